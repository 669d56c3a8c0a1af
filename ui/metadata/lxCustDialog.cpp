/*
 * Edits the sets of custom names and flags for the file information fields and writes them to the
 * sets file. Init loads the sets and builds the controls; m_edit then holds a working copy of the
 * set shown, which the handlers change and the list and controls display. StoreToSet copies the
 * edits back into m_sets, and WriteSets puts m_sets on disk. Operations that store edits or change
 * the list of sets take a Snapshot first, so that a failed write can be undone in memory.
 * m_currentSet and the list's own current index have to be changed together.
 */
#include "ui/metadata/lxCustDialog.h"

#include <algorithm>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/settings/lxSetName.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxCustDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxCustDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, lxCustDialog::OnCancel)
    EVT_BUTTON(lxCustDialog::kChangeNameId, lxCustDialog::OnChangeName)
    EVT_BUTTON(lxCustDialog::kDeleteId, lxCustDialog::OnDelete)
    EVT_BUTTON(lxCustDialog::kAddId, lxCustDialog::OnAdd)
    EVT_BUTTON(lxCustDialog::kMoveUpId, lxCustDialog::OnMoveUp)
    EVT_BUTTON(lxCustDialog::kMoveDownId, lxCustDialog::OnMoveDown)
    EVT_BUTTON(lxCustDialog::kEditSetsId, lxCustDialog::OnEditSets)
    EVT_CHECKBOX(lxCustDialog::kRequiredId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kKeepId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kDateId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kPhoneId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kStateId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kRadioId, lxCustDialog::OnFlag)
    EVT_CHECKBOX(lxCustDialog::kColumnId, lxCustDialog::OnFlag)
    EVT_CHOICE(lxCustDialog::kFieldChoiceId, lxCustDialog::OnFieldChoice)
    EVT_CHOICE(lxCustDialog::kSetChoiceId, lxCustDialog::OnSetChoice)
    EVT_LIST_ITEM_SELECTED(lxCustDialog::kListId, lxCustDialog::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(lxCustDialog::kListId, lxCustDialog::OnItemDeselected)
    EVT_CLOSE(lxCustDialog::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr const char* kCustomInfoCaption = "Setup Custom File Info";
constexpr const char* kNameCaption = "File Info Set Name";
// Custom names and set names fill 32-byte slots: 31 characters and 31 bytes at most.
constexpr std::size_t kNameLimit = 31;

// A name without a slot gives an invalid bitmap, which callers have to test with IsOk.
wxBitmap SlotBitmap(const char* name)
{
    const int slot = LXAppBitmaps::BitmapSlotOfName(name);
    return slot >= 0 ? wxGetApp().m_bitmaps[slot] : wxBitmap();
}

// A bitmap button with its four pictures (normal, mouse over, pressed, disabled).
wxBitmapButton* PictureButton(wxWindow* parent, int id, const wxPoint& at, const wxSize& size, const char* normal,
                              const char* over, const char* pressed, const char* disabled, const wxString& tip)
{
    const wxBitmap shown = SlotBitmap(normal);
    // Without a normal picture the button gets a bitmap of its own size, so it keeps its place and
    // can still be pressed. The other three states are set only when their pictures exist.
    auto* button = new wxBitmapButton(parent, id, shown.IsOk() ? shown : wxBitmap(size.x, size.y), at, size,
                                      wxBU_EXACTFIT | wxBORDER_NONE);
    if (const wxBitmap b = SlotBitmap(over); b.IsOk())
        button->SetBitmapCurrent(b);
    if (const wxBitmap b = SlotBitmap(pressed); b.IsOk())
        button->SetBitmapPressed(b);
    if (const wxBitmap b = SlotBitmap(disabled); b.IsOk())
        button->SetBitmapDisabled(b);
    button->SetToolTip(tip);
    return button;
}

// Every id without a case of its own counts as the column flag, so a new check box bound to OnFlag
// needs a case here.
LXCustomFlag FlagOf(int id)
{
    switch (id) {
    case lxCustDialog::kRequiredId: return LXCustomFlag::Required;
    case lxCustDialog::kKeepId: return LXCustomFlag::Keep;
    case lxCustDialog::kDateId: return LXCustomFlag::Date;
    case lxCustDialog::kPhoneId: return LXCustomFlag::Phone;
    case lxCustDialog::kStateId: return LXCustomFlag::State;
    case lxCustDialog::kRadioId: return LXCustomFlag::Radio;
    default: return LXCustomFlag::Column;
    }
}

}  // namespace

// Sets up the bare window only. Init must succeed before the dialog is shown, because the handlers
// use m_sets and the controls without testing them for null.
lxCustDialog::lxCustDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kCustomInfoCaption, wxPoint(40, 20), wxSize(635, 465), wxDEFAULT_DIALOG_STYLE)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
    SetEscapeId(wxID_CANCEL);
    CentreOnScreen(wxBOTH);
    LXFitWhenShown(*this);
}

lxCustDialog::~lxCustDialog() = default;

bool lxCustDialog::Init()
{
    LXApp& app = wxGetApp();
    // The list stays local until it has loaded with at least one set. As DeleteSet refuses to
    // remove the last one, m_sets always has a current set for the handlers to work on.
    auto sets = std::make_unique<LXCustomMetaList>(app.SetsFolder());
    if (!sets->Load() || sets->Count() == 0) {
        m_initError = "The custom file information sets cannot be read, or hold no set:\n" +
                      LXSetFilePath(app.SetsFolder(), kLXFileCustom);
        return false;
    }
    m_sets = std::move(sets);
    m_currentSet = m_sets->CurrentIndex();
    if (!CreateControls()) {
        m_initError = "Creating Controls";
        return false;
    }
    FillFromSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
    FillSetChoice();
    return true;
}

bool lxCustDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    std::vector<wxWindow*> styled;
    // Collects the controls that get the common font and look in the loop at the end, and returns
    // the pointer with its own type so that it can be assigned directly. The list and the picture
    // buttons do not go through it.
    const auto add = [&styled](auto* control) {
        styled.push_back(control);
        return control;
    };

    m_okButton = add(new wxButton(this, wxID_OK, "OK", wxPoint(10, 10), wxSize(70, -1)));
    m_cancelButton = add(new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(85, 10), wxSize(70, -1)));
    // Enter in a control that does not use the key itself triggers the default button, and so
    // leaves the dialog without storing.
    m_cancelButton->SetDefault();
    add(new wxStaticText(this, wxID_ANY, "Customized Sets", wxPoint(310, 15)));
    m_setChoice = add(new wxChoice(this, kSetChoiceId, wxPoint(415, 10), wxSize(180, -1)));
    m_editSetsButton = PictureButton(this, kEditSetsId, wxPoint(600, 12), wxSize(20, 20), "editt", "edit", "edits",
                                     "none", "Edit custom list");

    m_elapsedCheck = add(new wxCheckBox(this, kElapsedId, "Day Entered = Elapsed Time", wxPoint(10, 48),
                                        wxSize(200, -1)));
    m_list = new wxListView(this, kListId, wxPoint(10, 75), wxSize(360, 340), wxLC_REPORT | wxBORDER_SIMPLE);
    m_list->SetFont(font);
    m_list->SetForegroundColour(wxGetApp().m_textColour);
    m_list->InsertColumn(0, "File Info Name (chrs)", wxLIST_FORMAT_LEFT, 180);
    m_list->InsertColumn(1, "Custom Name", wxLIST_FORMAT_LEFT, 180);

    const int x = 410;
    add(new wxStaticText(this, wxID_ANY, "Custom Name", wxPoint(x, 48)));
    m_nameText = add(new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(x, 66), wxSize(180, -1), wxBORDER_SIMPLE));
    // Bound on the control itself, because it is created with wxID_ANY and the event table has no
    // id to match.
    m_nameText->Bind(wxEVT_TEXT, &lxCustDialog::OnNameText, this);
    m_changeNameButton = add(new wxButton(this, kChangeNameId, "Change Name", wxPoint(x, 98), wxSize(180, -1)));
    wxArrayString fields;
    // The labels are added in field order, so an index in this choice is the field number.
    // OnFieldChoice, OnAdd and OnDelete rely on that; the choice must not be sorted.
    for (int n = 0; n < LXCustomSetEdit::kFields; ++n)
        fields.push_back(kLXIptcFields[n].label);
    m_fieldChoice = add(new wxChoice(this, kFieldChoiceId, wxPoint(x, 136), wxSize(180, -1), fields));
    m_addButton = add(new wxButton(this, kAddId, "Add", wxPoint(x, 172), wxSize(85, -1)));
    m_deleteButton = add(new wxButton(this, kDeleteId, "Delete", wxPoint(x + 95, 172), wxSize(85, -1)));
    m_positionChoice = add(new wxChoice(this, wxID_ANY, wxPoint(x, 208), wxSize(55, -1)));
    m_moveDownButton = PictureButton(this, kMoveDownId, wxPoint(x + 60, 214), wxSize(20, 18), "dgbdnt", "dgbdn",
                                     "dgbdns", "none1", "Move name down in order");
    m_moveUpButton = PictureButton(this, kMoveUpId, wxPoint(x + 82, 214), wxSize(20, 18), "dgbupt", "dgbup",
                                   "dgbups", "none1", "Move name up in order");
    m_positionText = add(new wxStaticText(this, wxID_ANY, "Position", wxPoint(x + 108, 216)));

    m_requiredCheck = add(new wxCheckBox(this, kRequiredId, "Field must be entered by user ", wxPoint(x, 246)));
    m_keepCheck = add(new wxCheckBox(this, kKeepId, "Retain data when fields cleared ", wxPoint(x, 268)));
    m_columnCheck = add(new wxCheckBox(this, kColumnId, "New column", wxPoint(x, 290), wxSize(150, -1)));
    m_dateCheck = add(new wxCheckBox(this, kDateId, "mmddyyyy Format", wxPoint(x, 337), wxSize(180, -1)));
    m_phoneCheck = add(new wxCheckBox(this, kPhoneId, "xxx-xxx-xxxx Phone Format", wxPoint(x, 359), wxSize(180, -1)));
    m_stateCheck = add(new wxCheckBox(this, kStateId, "xx xxxxx State Zip Format", wxPoint(x, 381), wxSize(180, -1)));
    m_radioCheck = add(new wxCheckBox(this, kRadioId, "Two Radio Buttons (X/Y)", wxPoint(x, 403), wxSize(200, -1)));

    for (wxWindow* control : styled)
        LXStyleControl(control, font);
    return true;
}

void lxCustDialog::OnNameText(wxCommandEvent&)
{
    const wxString text = m_nameText->GetValue();
    const wxString cut = LXCutToField(text, kNameLimit, kNameLimit);
    if (cut.length() == text.length())
        return;
    // ChangeValue sends no text event, whereas SetValue would run this handler again. It also
    // loses the caret position, hence the move to the end.
    m_nameText->ChangeValue(cut);
    m_nameText->SetInsertionPointEnd();
}

// ---- showing a set ----

void lxCustDialog::FillRows(const std::vector<int>& selected)
{
    // Mutes OnItemSelected and OnItemDeselected while the rows are rebuilt; otherwise each Select
    // below would run ShowRow on a half-filled list. A caller that wants the controls to follow
    // the new selection has to call ShowRow itself.
    m_filling = true;
    m_list->Freeze();
    m_list->DeleteAllItems();
    const std::vector<int> rows = m_edit.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int f = rows[r];
        const long row = static_cast<long>(r);
        m_list->InsertItem(row, wxString::Format("%s (%d)", kLXIptcFields[f].label, m_edit.Entry(f).maxChars));
        m_list->SetItem(row, 1, m_edit.Name(f));
        m_list->SetItemData(row, f);
    }
    // The numbers in selected refer to the rows as they are after the rebuild; numbers outside the
    // list are passed over, and the first one also gets the focus.
    for (int r : selected)
        if (r >= 0 && static_cast<std::size_t>(r) < rows.size())
            m_list->Select(r, true);
    if (!selected.empty() && selected.front() >= 0 && static_cast<std::size_t>(selected.front()) < rows.size())
        m_list->Focus(selected.front());
    m_list->Thaw();
    m_filling = false;
}

void lxCustDialog::FillPositions(int index)
{
    // One entry more than there are rows, so that a field can also be added after the last one.
    // With 5 rows the choice offers "1" to "6"; an index of 9 is clamped to 5, and -1 (nothing
    // selected) to 0.
    const int entries = m_edit.RowCount() + 1;
    m_positionChoice->Clear();
    for (int i = 1; i <= entries; ++i)
        m_positionChoice->Append(wxString::Format("%d", i));
    m_positionChoice->SetSelection(std::clamp(index, 0, entries - 1));
}

void lxCustDialog::ShowRow(int row, bool withField)
{
    // A row without a field leaves the controls as they are.
    const int f = m_edit.FieldAt(row);
    if (f < 0)
        return;
    const LXcustomEdit& e = m_edit.Entry(f);
    // Neither ChangeValue nor SetValue of a check box sends an event, so showing a row does not
    // run OnNameText or OnFlag and cannot alter m_edit.
    m_nameText->ChangeValue(m_edit.Name(f));
    // Positions count from 1 and choice entries from 0: position 3 selects entry 2.
    m_positionChoice->SetSelection(e.position - 1);
    m_requiredCheck->SetValue(e.required != 0);
    m_keepCheck->SetValue(e.keep != 0);
    m_dateCheck->SetValue(e.date != 0);
    m_phoneCheck->SetValue(e.phone != 0);
    m_stateCheck->SetValue(e.state != 0);
    m_radioCheck->SetValue(e.radio != 0);
    m_columnCheck->SetValue(e.column != 0);
    // The formats split a field into boxes of a 32-character field only.
    const bool formats = e.maxChars == 32;
    // For fields of any other length these four boxes still show the stored flags but cannot be
    // changed; the required, keep and column boxes are left alone.
    for (wxCheckBox* box : {m_dateCheck, m_phoneCheck, m_stateCheck, m_radioCheck})
        box->Enable(formats);
    if (withField) {
        m_fieldChoice->SetSelection(f);
        // The place in the field table, counted from 1: field 4 shows "(Normal: 5)".
        m_positionText->SetLabel(wxString::Format("(Normal: %d)", f + 1));
    }
}

void lxCustDialog::EnableAdd(bool on)
{
    m_addButton->Enable(on);
    m_fieldChoice->Enable(on);
}

void lxCustDialog::FillFromSet(const LXcustomMeta& set)
{
    // Has to come first, since all that follows reads the rows and flags from m_edit. Edits not
    // yet stored from the set shown before are lost here.
    m_edit.Load(set);
    const bool any = m_edit.RowCount() > 0;
    FillRows(any ? std::vector<int>{0} : std::vector<int>{});
    FillPositions(0);
    if (any) {
        ShowRow(0, true);
    } else {
        // Without a row there is nothing for ShowRow to show, so the flags left from the previous
        // set are cleared by hand.
        for (wxCheckBox* box : {m_requiredCheck, m_keepCheck, m_dateCheck, m_phoneCheck, m_stateCheck, m_radioCheck,
                                m_columnCheck})
            box->SetValue(false);
        m_positionText->SetLabel("Position");
    }
    m_elapsedCheck->SetValue(m_edit.m_elapsedTime);
    // The position choice and the IPTC field choice start at "Byline", where "Add" puts a field.
    FillPositions(std::max(0, m_edit.RowOf(0)));
    // Replaces what ShowRow put here for row 0, so the name box starts empty although the first
    // row is selected.
    m_nameText->ChangeValue(wxString());
    m_fieldChoice->SetSelection(0);
    // If field 0 is in row 3, the position choice stands at "4" and Add is off. If it has no row,
    // RowOf gives a negative number, the position falls back to "1" and Add is on.
    EnableAdd(m_edit.RowOf(0) < 0);
}

void lxCustDialog::FillSetChoice()
{
    m_setChoice->Clear();
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        m_setChoice->Append(LXLoadNarrow(m_sets->Item(i)->Name));
    // The entries follow the order of m_sets, so an entry's index is the set's index, as
    // OnSetChoice assumes. SetSelection sends no event and therefore does not start a switch of
    // sets.
    m_setChoice->SetSelection(m_currentSet);
}

void lxCustDialog::StoreToSet(LXcustomMeta& set) const
{
    // The elapsed-time box has no handler, so its state is in the control alone until it is read
    // here. Working on a copy lets the method stay const.
    LXCustomSetEdit edit = m_edit;
    edit.m_elapsedTime = m_elapsedCheck->GetValue();
    edit.Store(set);
}

bool lxCustDialog::HasChanges() const
{
    // The box is read as in StoreToSet; without that, a change of the elapsed-time box alone would
    // go unnoticed and be dropped when another set is chosen.
    LXCustomSetEdit edit = m_edit;
    edit.m_elapsedTime = m_elapsedCheck->GetValue();
    return edit.HasChanges(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
}

std::vector<int> lxCustDialog::SelectedRows() const
{
    // The rows come out in ascending order, which OnItemDeselected needs to find the nearest one.
    std::vector<int> rows;
    for (long r = m_list->GetFirstSelected(); r != -1; r = m_list->GetNextSelected(r))
        rows.push_back(static_cast<int>(r));
    return rows;
}

// ---- the field list ----

void lxCustDialog::OnItemSelected(wxListEvent& event)
{
    if (!m_filling)
        ShowRow(static_cast<int>(event.GetIndex()), true);
}

void lxCustDialog::OnItemDeselected(wxListEvent& event)
{
    if (m_filling)
        return;
    const int row = static_cast<int>(event.GetIndex());
    const std::vector<int> rows = SelectedRows();
    // With nothing selected any more, the controls keep showing the last row.
    if (rows.empty())
        return;
    // The nearest selected row above, else the nearest below.
    int shown = -1;
    // As the rows ascend, the last match is the nearest above: with rows 1, 3 and 6 still
    // selected, deselecting row 4 shows row 3. Deselecting row 0 matches none, and the first
    // selected row, 1, is shown.
    for (int r : rows)
        if (r < row)
            shown = r;
    if (shown < 0)
        shown = rows.front();
    // The field choice and the "Normal" label are left as they are.
    ShowRow(shown, false);
}

void lxCustDialog::OnFieldChoice(wxCommandEvent&)
{
    const int field = m_fieldChoice->GetSelection();
    const int row = m_edit.RowOf(field);
    // A field without a row can be added; one that has a row is selected in the list instead, and
    // Add goes off.
    if (row < 0) {
        EnableAdd(true);
        return;
    }
    EnableAdd(false);
    FillRows({row});
    // Called directly because FillRows mutes the selection handler.
    ShowRow(row, true);
}

void lxCustDialog::OnFlag(wxCommandEvent& event)
{
    // Sets the flag in all selected rows, not only in the one whose flags the boxes show. The list
    // has no column for flags, so it needs no refill.
    m_edit.SetFlag(SelectedRows(), FlagOf(event.GetId()), event.IsChecked());
}

void lxCustDialog::OnAdd(wxCommandEvent&)
{
    const int field = m_fieldChoice->GetSelection();
    // No position chosen: the field goes after the last row.
    if (!m_edit.Insert(field, m_positionChoice->GetSelection()))
        return;
    // The row is looked up again, since the position choice may have had no selection and so does
    // not tell where the field went.
    const int row = m_edit.RowOf(field);
    FillRows({row});
    // The list has grown by one row, so the position choice needs one more entry.
    FillPositions(row);
    ShowRow(row, true);
    EnableAdd(false);
}

void lxCustDialog::OnDelete(wxCommandEvent&)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    m_edit.Delete(rows);
    FillRows({});
    // The selection is read before FillPositions clears the choice, then clamped to the shorter
    // list. With 5 rows and "6" chosen, deleting two rows leaves "1" to "4" and selects "4".
    FillPositions(m_positionChoice->GetSelection());
    // If the chosen field was among those deleted, it can be added again.
    if (m_edit.RowOf(m_fieldChoice->GetSelection()) < 0)
        EnableAdd(true);
}

void lxCustDialog::OnChangeName(wxCommandEvent&)
{
    const wxString name = m_nameText->GetValue();
    // An empty box changes nothing, so a field's name cannot be blanked this way. Length needs no
    // test here, because OnNameText has already cut the text.
    if (name.empty())
        return;
    const std::vector<int> rows = SelectedRows();
    m_edit.Rename(rows, name);
    // Selects the same rows again, so that several fields stay chosen for the next change.
    FillRows(rows);
}

void lxCustDialog::OnMoveDown(wxCommandEvent&)
{
    std::vector<int> rows = SelectedRows();
    const int position = m_edit.MoveDown(rows);
    // Zero means that nothing moved, and the list is left alone. Any other result is a position
    // counted from 1, so 3 selects entry 2. FillRows then takes rows as the row numbers after the
    // move.
    if (position == 0)
        return;
    FillRows(rows);
    m_positionChoice->SetSelection(position - 1);
}

void lxCustDialog::OnMoveUp(wxCommandEvent&)
{
    std::vector<int> rows = SelectedRows();
    const int position = m_edit.MoveUp(rows);
    if (position == 0)
        return;
    FillRows(rows);
    m_positionChoice->SetSelection(position - 1);
}

// ---- storing and the sets ----

std::vector<LXcustomMeta> lxCustDialog::Snapshot() const
{
    // Holds the sets by value, so later changes to m_sets do not reach it.
    std::vector<LXcustomMeta> sets;
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        sets.push_back(*m_sets->Item(i));
    return sets;
}

void lxCustDialog::Restore(const std::vector<LXcustomMeta>& snapshot)
{
    // Replaces every set in the list, so a reference obtained from Item earlier must not be used
    // afterwards. m_currentSet is then read back from the list to keep the two in step.
    m_sets->Clear();
    for (const LXcustomMeta& set : snapshot)
        m_sets->Append(set);
    m_currentSet = m_sets->CurrentIndex();
}

bool lxCustDialog::WriteSets(const std::vector<LXcustomMeta>& snapshot)
{
    // The snapshot must date from before the caller's first change, or a failed write would keep
    // part of it. On false the list is already back, and the caller should leave the screen alone
    // so that the user's edits survive.
    if (m_sets->Write())
        return true;
    LXMessageBox("The custom file information sets could not be saved to\n" + m_sets->Path(), kCustomInfoCaption,
                 wxOK | wxICON_INFORMATION, this);
    Restore(snapshot);
    return false;
}

void lxCustDialog::OnOK(wxCommandEvent&)
{
    const std::vector<LXcustomMeta> snapshot = Snapshot();
    StoreToSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
    m_sets->SetCurrent(static_cast<std::int16_t>(m_currentSet));
    // After a failed write the dialog stays open with the edits still in m_edit, so the user can
    // try again or cancel.
    if (WriteSets(snapshot))
        LXEndDialog(*this, wxID_OK);
}

void lxCustDialog::OnCancel(wxCommandEvent&)
{
    // Drops the edits in m_edit, but sets already saved, renamed or deleted through the set menu
    // were written at that time and stay so.
    LXEndDialog(*this, wxID_CANCEL);
}

void lxCustDialog::OnClose(wxCloseEvent&)
{
    // Closing the window counts as Cancel and goes through LXEndDialog, so it also works when the
    // dialog is not shown modally.
    LXEndDialog(*this, wxID_CANCEL);
}

void lxCustDialog::OnSetChoice(wxCommandEvent&)
{
    const int chosen = m_setChoice->GetSelection();
    if (chosen < 0 || chosen >= m_sets->Count())
        return;
    // Answering No discards the edits, because FillFromSet below loads the chosen set over them.
    if (HasChanges() &&
        LXMessageBox("Changes have been made to the set.\n Save changes?", "Changes Made", wxYES_NO) == wxYES) {
        const std::vector<LXcustomMeta> snapshot = Snapshot();
        // m_currentSet still names the set being left, so the edits go there and not into the one
        // just chosen.
        StoreToSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
        if (!WriteSets(snapshot)) {
            // The edits stay on screen, and so does their set.
            m_setChoice->SetSelection(m_currentSet);
            return;
        }
    }
    // The switch is recorded in the file by its next write.
    m_currentSet = chosen;
    m_sets->SetCurrent(static_cast<std::int16_t>(chosen));
    FillFromSet(*m_sets->Item(static_cast<std::int16_t>(chosen)));
}

int lxCustDialog::FindSet(const wxString& name) const
{
    // The comparison is exact, including case, and the first match wins.
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        if (LXLoadNarrow(m_sets->Item(i)->Name) == name)
            return i;
    return -1;
}

void lxCustDialog::Refuse(const wxString& text)
{
    LXMessageBox(text, kNameCaption, wxOK | wxICON_INFORMATION, this);
}

void lxCustDialog::OnEditSets(wxCommandEvent&)
{
    // This reference points into the list. It is used for the menu and the name dialog only,
    // before a command can rebuild the list.
    const LXcustomMeta& current = *m_sets->Item(static_cast<std::int16_t>(m_currentSet));
    const bool builtIn = current.builtIn != 0;
    lxSetEdit menu("File Info Sets Editor");
    menu.m_canRename = builtIn ? 0 : 1;
    menu.m_canSaveAs = 1;
    // Delete is offered for a user set, and only while another set would remain. DeleteSet tests
    // both again, because the name dialog returns an index of its own.
    menu.m_canDelete = builtIn || m_sets->Count() < 2 ? 0 : 1;
    menu.m_canCopy = 0;
    menu.AppendItems();
    const int command = LXPopupMenu(this, menu, wxPoint(480, 55));
    // Any other result, such as a menu closed without a choice, ends here.
    if (command != lxSetEdit::kRename && command != lxSetEdit::kSaveAs && command != lxSetEdit::kDelete)
        return;

    wxArrayString names;
    for (std::int16_t i = 0; i < m_sets->Count(); ++i)
        names.push_back(LXLoadNarrow(m_sets->Item(i)->Name));
    wxString entered;
    int position = 0, deleteIndex = -1;
    bool after = true;
    {
        // The block ends the name dialog before the command runs, so its results are copied out
        // first.
        lxSetName dialog(this, kNameCaption, command, false);
        if (!dialog.Setup(LXLoadNarrow(current.Name), static_cast<std::int16_t>(kNameLimit),
                          static_cast<std::int16_t>(m_currentSet), current.builtIn, names) ||
            LXRunModal(dialog) != wxID_OK)
            return;
        entered = dialog.m_newName;
        position = dialog.m_position;
        after = dialog.m_after;
        deleteIndex = dialog.m_deleteIndex;
    }
    switch (command) {
    case lxSetEdit::kSaveAs: SaveSetAs(entered, position, after); break;
    case lxSetEdit::kRename: RenameSet(entered); break;
    case lxSetEdit::kDelete: DeleteSet(deleteIndex); break;
    default: break;
    }
    // Names, order and the current set may have changed, so the choice is rebuilt after every
    // command, even a refused one.
    FillSetChoice();
}

void lxCustDialog::SaveSetAs(const wxString& name, int position, bool after)
{
    if (name.empty()) {
        Refuse("A set needs a name.");
        return;
    }
    const std::vector<LXcustomMeta> snapshot = Snapshot();
    const int existing = FindSet(name);
    if (existing >= 0) {
        // A user set of that name is replaced; a built-in one keeps its fields.
        if (m_sets->Item(static_cast<std::int16_t>(existing))->builtIn != 0) {
            Refuse("\"" + name + "\" is a built-in set and cannot be replaced.\nSave the set under another name.");
            return;
        }
        StoreToSet(*m_sets->Item(static_cast<std::int16_t>(existing)));
        m_currentSet = existing;
    } else {
        // The new set starts as a copy of the set shown (so "Keyword 10" to "Keyword 12" keep
        // their entries) and takes the dialog's fields.
        LXcustomMeta set = *m_sets->Item(static_cast<std::int16_t>(m_currentSet));
        // The whole slot is cleared, so no tail of a longer old name stays behind the new one.
        std::memset(set.Name, 0, sizeof set.Name);
        LXStoreNarrow(set.Name, name);
        // A copy of a built-in set becomes a user set, which can be renamed and deleted.
        set.builtIn = 0;
        StoreToSet(set);
        const int count = static_cast<int>(snapshot.size());
        // With 4 sets, position 1 and after set, the new set goes in at 2. Position 9 is clamped
        // to 3 and, with after set, gives 4, the end of the list. The clamp needs at least one
        // set, which Init and DeleteSet ensure.
        const int chosen = std::clamp(position, 0, count - 1);
        const int at = after ? chosen + 1 : chosen;
        // The insertion is made in a second copy, because the snapshot must stay unchanged for
        // WriteSets to restore. The list is then refilled in the new order.
        std::vector<LXcustomMeta> sets = snapshot;
        sets.insert(sets.begin() + at, set);
        m_sets->Clear();
        for (const LXcustomMeta& s : sets)
            m_sets->Append(s);
        m_currentSet = at;
    }
    m_sets->SetCurrent(static_cast<std::int16_t>(m_currentSet));
    if (WriteSets(snapshot))
        FillFromSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
}

void lxCustDialog::RenameSet(const wxString& name)
{
    if (name.empty()) {
        Refuse("A set needs a name.");
        return;
    }
    const int other = FindSet(name);
    // Finding the set itself is no clash: entering its present name passes and simply stores the
    // edits.
    if (other >= 0 && other != m_currentSet) {
        Refuse("The name \"" + name + "\" is already used by another set.");
        return;
    }
    LXcustomMeta& set = *m_sets->Item(static_cast<std::int16_t>(m_currentSet));
    if (set.builtIn != 0)
        return;
    const std::vector<LXcustomMeta> snapshot = Snapshot();
    // Renaming also stores the pending edits of the set, and the same write saves both.
    StoreToSet(set);
    std::memset(set.Name, 0, sizeof set.Name);
    LXStoreNarrow(set.Name, name);
    if (WriteSets(snapshot))
        FillFromSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
}

void lxCustDialog::DeleteSet(int index)
{
    if (index < 0 || index >= m_sets->Count())
        return;
    const LXcustomMeta& doomed = *m_sets->Item(static_cast<std::int16_t>(index));
    if (doomed.builtIn != 0) {
        Refuse("\"" + LXLoadNarrow(doomed.Name) + "\" is a built-in set and cannot be deleted.");
        return;
    }
    if (m_sets->Count() < 2) {
        Refuse("The last set cannot be deleted.");
        return;
    }
    const std::vector<LXcustomMeta> snapshot = Snapshot();
    const bool wasCurrent = index == m_currentSet;
    // A variable of its own, as its value after Remove serves as the index of the set to show
    // next.
    std::int16_t removed = static_cast<std::int16_t>(index);
    m_sets->Remove(removed);
    if (wasCurrent)
        m_currentSet = removed;  // the set that followed, or the new last one
    else if (index < m_currentSet)
        --m_currentSet;
    // Deleting set 1 while set 3 is shown moves m_currentSet to 2, which is still the same set;
    // deleting one behind the set shown changes nothing.
    m_sets->SetCurrent(static_cast<std::int16_t>(m_currentSet));
    // When another set was deleted, the controls are not refilled, so edits not yet stored in the
    // set shown survive.
    if (WriteSets(snapshot) && wasCurrent)
        FillFromSet(*m_sets->Item(static_cast<std::int16_t>(m_currentSet)));
}

int LXRunCustomFileInfoDialog(wxWindow* parent)
{
    lxCustDialog dialog(parent);
    // A dialog that failed to initialise is never shown; the reason is reported over the parent,
    // and the caller gets the same result as for Cancel.
    if (!dialog.Init()) {
        LXMessageBox(dialog.InitError(), kCustomInfoCaption, wxOK | wxICON_INFORMATION, parent);
        return wxID_CANCEL;
    }
    return LXRunModal(dialog);
}
