/*
 * Builds a tabbed entry form from the custom field table and moves text between its controls and
 * IPTC records. CreatePages has to succeed first: it loads the field table and the list of sets,
 * computes the layout and has AddField create the controls. FillDataSets and SelectDataSet then
 * show a stored set through SetEntries, GetEntries collects the controls into a record, and
 * EditSets changes the list and writes it out. m_dataSet is the index of the chosen set, while
 * m_record is a copy that FillDataSets and EditSets refresh and SelectDataSet leaves alone. The
 * owner, whose choice control mirrors the list, may be null.
 */
#include "ui/metadata/lxDataTabs.h"

#include <cstring>

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/metadata/LXIptcEntry.h"
#include "ui/metadata/lxIPTCDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/records/LXDates.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/settings/lxSetName.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Keeps a box to what its part of the record holds, counted as the record stores the text (in
// UTF-8 bytes): a key that would take the text beyond `limit` is refused, and a text that grows
// beyond `slot` (a paste) is cut to it. The toolkit's maximum length is not used: it would also cut
// a stored value as long as its slot, to nothing.
void LimitSlotTyping(wxTextCtrl* ctrl, std::size_t limit, std::size_t slot)
{
    ctrl->Bind(wxEVT_CHAR, [ctrl, limit](wxKeyEvent& event) {
        const wxChar key = event.GetUnicodeKey();
        // Arrow and function keys have no Unicode value, and Backspace, Tab and Enter lie below
        // the space character, so they pass even when the box is full, as do Ctrl and Alt
        // combinations.
        const bool typed = key != WXK_NONE && key >= WXK_SPACE && key != WXK_DELETE && !event.ControlDown() &&
                           !event.AltDown();
        if (typed) {
            long from = 0, to = 0;
            ctrl->GetSelection(&from, &to);
            wxString after = ctrl->GetValue();
            // The key replaces the selection, so the test runs on the text as it would become.
            // With a limit of 2 and "12" in the box, "3" at the end gives 3 bytes and is refused;
            // with the "1" selected it gives "32" and passes.
            after.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), wxString(key));
            if (after.utf8_str().length() > limit) {
                wxBell();
                // Returning without Skip() swallows the key; the control never sees it.
                return;
            }
        }
        event.Skip();
    });
    ctrl->Bind(wxEVT_TEXT, [ctrl, slot](wxCommandEvent& event) {
        if (ctrl->GetValue().utf8_str().length() > slot) {
            const std::string cut = LXToUtf8Cut(ctrl->GetValue(), slot);
            // ChangeValue sends no text event, so the cut does not re-enter this handler. SetField
            // fills the boxes the same way, so stored values do not pass through this cut either.
            ctrl->ChangeValue(wxString::FromUTF8(cut.data(), cut.size()));
            ctrl->SetInsertionPointEnd();
        }
        event.Skip();
    });
}

// The position in this list is the number kept in m_urgency: 1 shows "High", 5 "Normal", 8 "None",
// and 0 the blank entry. Reordering or inserting entries would change the meaning of stored
// records.
const char* const kUrgencies[] = {"", "High", "2", "3", "4", "Normal", "6", "7", "None"};

const wxColour kEntryText(60, 130, 120);
const wxColour kEntryBack(228, 228, 228);
const wxColour kRetainedBack(230, 230, 230);
const wxColour kFieldLabelText(110, 110, 110);

// The fixed width without auto-resize keeps the right edge of each label in place, so
// right-aligned texts of different lengths line up beside their boxes.
wxStaticText* AddLabel(wxWindow* page, const wxString& text, const wxPoint& at, int width, const wxColour& colour)
{
    auto* label = new wxStaticText(page, wxID_ANY, text, at, wxSize(width, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    label->SetFont(LXDialogFont());
    label->SetForegroundColour(colour);
    label->SetBackgroundColour(wxGetApp().m_dialogColour);
    return label;
}

// Entries with Keep set get their own background, which marks the fields that ClearEntries(true)
// leaves filled.
void StyleEntry(wxWindow* control, const LXcustomField& entry)
{
    control->SetFont(LXDialogFont());
    control->SetForegroundColour(kEntryText);
    control->SetBackgroundColour(entry.Keep ? kRetainedBack : kEntryBack);
}

}  // namespace

lxDataTabs::lxDataTabs(wxWindow* parent, lxIPTCDialog* owner, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxNotebook(parent, id, pos, size, 0, "notebook"), m_owner(owner)
{
}

lxDataTabs::~lxDataTabs() = default;

bool lxDataTabs::CreatePages(wxString& error)
{
    LXApp& app = wxGetApp();
    SetBackgroundColour(app.m_dialogColour);
    // This fills m_fieldTable, which the layout below and every later field access index into, so
    // it has to come before both. A negative result ends the setup before any page exists.
    if (app.GetCustomSet(-1, &m_customSet, m_fieldTable) < 0) {
        error = "The custom file information sets cannot be read, or hold no set:\n" +
                LXSetFilePath(app.SetsFolder(), kLXFileCustom);
        return false;
    }
    m_iptcSets = std::make_unique<LXIptcMetaList>(app.SetsFolder());
    if (!m_iptcSets->Load()) {
        error = "The IPTC sets file cannot be read:\n" + LXSetFilePath(app.SetsFolder(), kLXFileIptc);
        return false;
    }
    const LXFileInfoLayout layout = LXLayoutFileInfo(m_fieldTable);
    for (int p = 0; p < layout.pages; ++p) {
        auto* page = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
        page->SetBackgroundColour(app.m_dialogColour);
        page->SetForegroundColour(app.m_textColour);
        // The titles cover two pages; a layout with more would repeat "Page 2". The first page is
        // the one selected.
        AddPage(page, p == 0 ? "Page 1" : "Page 2", p == 0);
        m_pages.push_back(page);
    }
    for (const LXLaidField& laid : layout.fields)
        AddField(laid);
    return true;
}

// Creates the controls of one laid-out entry and records them in m_fields. SetField and GetField
// later tell the kinds apart by which pointers are set: urgency, radios or boxes. The Field keeps
// an index into m_fieldTable, not a copy of the entry, so the table must keep its order while the
// form lives.
void lxDataTabs::AddField(const LXLaidField& laid)
{
    const LXcustomField& entry = m_fieldTable[laid.entry];
    wxWindow* page = m_pages[static_cast<std::size_t>(laid.page)];
    const wxColour labelColour = entry.Reqd ? wxGetApp().m_warningColour : kFieldLabelText;
    const wxString text = LXLoadNarrow(entry.Label);
    // The label is 100 wide and starts at laid.x, which leaves a gap of 10 before the box.
    const int bx = laid.x + 110;
    Field field;
    field.laid = laid;
    switch (laid.control) {
    case LXFieldControl::Urgency: {
        field.label = AddLabel(page, text, wxPoint(laid.x, laid.y + 2), 100, labelColour);
        wxArrayString items;
        for (const char* u : kUrgencies)
            items.push_back(u);
        field.urgency = new wxChoice(page, laid.firstId, wxPoint(bx, laid.y), wxSize(laid.boxWidth / 2, -1), items);
        StyleEntry(field.urgency, entry);
        // Replaces the entry text colour that StyleEntry has just set; the order of the two calls
        // matters.
        field.urgency->SetForegroundColour(wxGetApp().m_textColour);
        break;
    }
    case LXFieldControl::Choice: {
        const LXChoiceParts parts = LXSplitChoiceLabel(text);
        field.label = AddLabel(page, parts.first, wxPoint(laid.x, laid.y), 100, labelColour);
        // wxRB_GROUP starts a new group here, and the second button joins it by being created next
        // without the flag. Another radio button created between them would join the group too.
        field.radios[0] = new wxRadioButton(page, laid.firstId, "", wxPoint(bx, laid.y), wxDefaultSize, wxRB_GROUP);
        AddLabel(page, parts.second, wxPoint(bx + 25, laid.y), 50, labelColour);
        field.radios[1] = new wxRadioButton(page, laid.firstId + 1, "", wxPoint(bx + 80, laid.y), wxDefaultSize);
        break;
    }
    case LXFieldControl::Text: {
        field.label = AddLabel(page, text, wxPoint(laid.x, laid.y), 100, labelColour);
        struct Box {
            int offset, width, limit;
            const char* tip;
        };
        std::vector<Box> boxes;
        switch (LXEntryKindOf(entry)) {
        case LXEntryKind::Date:
            // The offsets leave 5 between the parts: the first ends at 30 and the second starts at
            // 35, ends at 65 and is followed by the third at 70.
            boxes = {{0, 30, 2, "mmddyyyy Format"}, {35, 30, 2, "mmddyyyy Format"}, {70, 40, 4, "mmddyyyy Format"}};
            break;
        case LXEntryKind::Phone:
            boxes = {{0, 35, 3, "xxx-xxx-xxxx Phone Format"},
                     {40, 35, 3, "xxx-xxx-xxxx Phone Format"},
                     {80, 40, 4, "xxx-xxx-xxxx Phone Format"}};
            break;
        case LXEntryKind::StateZip:
            boxes = {{0, 30, 2, "xx xxxxx State Zip Format"}, {35, 45, 5, "xx xxxxx State Zip Format"}};
            break;
        case LXEntryKind::Plain:
            // As many characters as the record's slot takes: a value may fill it.
            boxes = {{0, laid.boxWidth, LXEntryLimit(entry), nullptr}};
            break;
        }
        const long style = wxBORDER_SIMPLE | (laid.multiLine ? wxTE_MULTILINE : 0);
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const Box& box = boxes[b];
            // Each part takes the next id after firstId, so a date or phone entry uses three
            // consecutive ids and a state entry two.
            auto* ctrl = new wxTextCtrl(page, laid.firstId + static_cast<int>(b), "", wxPoint(bx + box.offset, laid.y - 1),
                                        wxSize(box.width, laid.boxHeight), style);
            StyleEntry(ctrl, entry);
            // The box keeps its column's width: a long value scrolls inside it. Fitted to show its
            // value whole, a box holding a full By-line grew over the next column's label.
            ctrl->SetMaxSize(wxSize(box.width, -1));
            ctrl->SetToolTip(box.tip ? wxString(box.tip) : wxString::Format("Max characters: %d", LXEntryLimit(entry)));
            // A plain box shows its whole slot (a value written by another program fills it);
            // the parts of a date, phone or state box are as long as they may be typed.
            const int slot = LXEntryKindOf(entry) == LXEntryKind::Plain ? LXEntryLimit(entry) : box.limit;
            // A limit of 0 or less installs no handlers; cast to an unsigned size, a negative one
            // would become huge, and 0 would refuse every character.
            if (box.limit > 0)
                LimitSlotTyping(ctrl, static_cast<std::size_t>(box.limit), static_cast<std::size_t>(slot));
            field.boxes[b] = ctrl;
        }
        // GetField fills entry 6 from DateStamp() and ignores the box, so typing here would have
        // no effect.
        if (entry.Indx == 6)
            field.boxes[0]->Disable();
        break;
    }
    }
    m_fields.push_back(field);
}

// Shows one field of a record without sending text events. The urgency is read straight from its
// member; the other kinds go through the stored text, which is split to match the controls.
void lxDataTabs::SetField(const Field& field, const LXiptcMeta& record)
{
    const LXcustomField& entry = m_fieldTable[field.laid.entry];
    if (field.urgency) {
        const int u = record.m_urgency;
        // A value outside 0 to 8 has no entry in the choice and shows as blank.
        field.urgency->SetSelection(u >= 0 && u <= 8 ? u : 0);
        return;
    }
    const wxString stored = LXGetIptcField(record, entry.Indx);
    if (field.radios[0]) {
        // The result is 1 or 2 for the matching button. With 0 neither button is touched, so the
        // pair keeps its earlier state; ClearEntries sets the first button itself for that reason.
        const int which = LXSelectChoice(stored, entry);
        if (which > 0)
            field.radios[which - 1]->SetValue(true);
        return;
    }
    const LXEntryParts parts = LXSplitEntry(stored, entry);
    const wxString* texts[3] = {&parts.a, &parts.b, &parts.c};
    for (int b = 0; b < 3; ++b)
        if (field.boxes[b])
            field.boxes[b]->ChangeValue(*texts[b]);
}

// Writes one field into the record, or returns false and leaves that field of the record unchanged
// when the formatter yields no value, as for an incomplete entry.
bool lxDataTabs::GetField(const Field& field, LXiptcMeta& record)
{
    const LXcustomField& entry = m_fieldTable[field.laid.entry];
    if (entry.Indx == 6) {
        LXSetIptcField(record, 6, DateStamp());
        return true;
    }
    if (field.urgency) {
        // GetSelection() gives -1 when nothing is selected; this is stored as 0, the blank
        // urgency.
        record.m_urgency = static_cast<std::int16_t>(std::max(0, field.urgency->GetSelection()));
        return true;
    }
    std::optional<wxString> stored;
    if (field.radios[0]) {
        stored = LXFormatChoice(field.radios[0]->GetValue(), field.radios[1]->GetValue(), entry);
    } else {
        // Entries with fewer than three boxes pass empty strings for the missing parts, so one
        // formatter call serves the plain, date, phone and state kinds.
        const auto text = [&](int b) { return field.boxes[b] ? field.boxes[b]->GetValue() : wxString(); };
        stored = LXFormatEntry(text(0), text(1), text(2), entry);
    }
    if (!stored)
        return false;
    LXSetIptcField(record, entry.Indx, stored->Left(static_cast<std::size_t>(LXEntryLimit(entry))));
    return true;
}

void lxDataTabs::SetEntries(const LXiptcMeta& record)
{
    for (const Field& field : m_fields)
        SetField(field, record);
}

// Goes on after a failing field so that the caller can name every incomplete one at once. The
// complete fields are already in the record by then, so a caller that must not keep a partial
// result passes a copy, as EditSets does.
bool lxDataTabs::GetEntries(LXiptcMeta& record, wxArrayString* incomplete)
{
    bool complete = true;
    for (const Field& field : m_fields) {
        if (!GetField(field, record)) {
            complete = false;
            if (incomplete)
                incomplete->push_back(LXLoadNarrow(m_fieldTable[field.laid.entry].Label));
        }
    }
    return complete;
}

// Empties the fields by showing a zeroed record, and sets radio pairs to their first button. With
// keepRetained, entries marked Keep are passed over and stay as they are.
void lxDataTabs::ClearEntries(bool keepRetained)
{
    LXiptcMeta empty{};
    for (const Field& field : m_fields) {
        if (keepRetained && m_fieldTable[field.laid.entry].Keep)
            continue;
        if (field.radios[0])
            field.radios[0]->SetValue(true);
        else
            SetField(field, empty);
    }
    if (m_owner && m_owner->m_dataSets && m_owner->m_dataSets->GetCount() > 0)
        m_owner->m_dataSets->SetSelection(0);
}

// Rebuilds the owner's choice and shows set 0. With no sets the choice ends up empty and the
// fields keep their contents.
void lxDataTabs::FillDataSets()
{
    wxChoice* choice = m_owner ? m_owner->m_dataSets : nullptr;
    if (choice)
        choice->Clear();
    if (!m_iptcSets || m_iptcSets->Count() == 0)
        return;
    m_dataSet = 0;
    if (choice) {
        for (std::int16_t i = 0; i < m_iptcSets->Count(); ++i)
            choice->Append(LXLoadNarrow(m_iptcSets->Item(i)->m_name));
        choice->SetSelection(0);
    }
    std::memcpy(static_cast<void*>(&m_record), m_iptcSets->Item(0), sizeof m_record);
    SetEntries(m_record);
}

void lxDataTabs::SelectDataSet(int n)
{
    if (!m_iptcSets || n < 0 || n >= m_iptcSets->Count())
        return;
    m_dataSet = n;
    SetEntries(*m_iptcSets->Item(static_cast<std::int16_t>(n)));
}

void lxDataTabs::EditSets()
{
    if (!m_iptcSets)
        return;
    LXIptcMetaList& sets = *m_iptcSets;
    // SelectDataSet does not update m_record, so the chosen set is fetched here. Save As then
    // starts from the full stored record, and members that no field on the form covers carry over
    // into the new set.
    if (sets.Count() > 0 && m_dataSet >= 0 && m_dataSet < sets.Count())
        std::memcpy(static_cast<void*>(&m_record), sets.Item(static_cast<std::int16_t>(m_dataSet)), sizeof m_record);

    // Set 0 is the working set "Current": it keeps its name and its place, so it is neither
    // renamed nor deleted here.
    lxSetEdit menu("File Info Editor");
    menu.m_canRename = m_dataSet != 0 ? 1 : 0;
    menu.m_canSaveAs = 1;
    menu.m_canDelete = m_dataSet != 0 ? 1 : 0;
    menu.m_canCopy = 0;
    menu.AppendItems();
    wxWindow* at = m_owner ? static_cast<wxWindow*>(m_owner) : this;
    const int command = LXPopupMenu(at, menu, wxPoint(520, 35));
    // Closing the menu without a command ends here too, before anything has changed.
    if (command != lxSetEdit::kRename && command != lxSetEdit::kSaveAs && command != lxSetEdit::kDelete)
        return;

    // Save As stores the shown entries: an incomplete one stores nothing.
    LXiptcMeta record = m_record;
    wxArrayString incomplete;
    // The test of the command comes first, so Rename and Delete never read the form, and
    // incomplete fields do not block them.
    if (command == lxSetEdit::kSaveAs && !GetEntries(record, &incomplete)) {
        wxString text = "These fields are incomplete; nothing was stored:";
        for (const wxString& label : incomplete)
            text += "\n" + label;
        LXMessageBox(text, "File Info", wxOK | wxICON_INFORMATION, at);
        return;
    }

    wxArrayString names;
    for (std::int16_t i = 0; i < sets.Count(); ++i)
        names.push_back(LXLoadNarrow(sets.Item(i)->m_name));
    lxSetName dialog(at, "File Info Set Name", command, command == lxSetEdit::kDelete);
    const wxString proposed = command == lxSetEdit::kSaveAs ? wxString("untitled") : LXLoadNarrow(record.m_name);
    if (!dialog.Setup(proposed, 31, static_cast<std::int16_t>(m_dataSet), 0, names) || LXRunModal(dialog) != wxID_OK)
        return;
    const wxString entered = dialog.m_newName;
    if (command != lxSetEdit::kDelete && entered.empty()) {
        LXMessageBox("A set needs a name.", "File Info Set Name", wxOK | wxICON_INFORMATION, at);
        return;
    }

    const int before = m_dataSet;
    switch (command) {
    case lxSetEdit::kSaveAs: {
        // A set of that name takes the entries and keeps its name, place and flags (the working
        // set too, when its name is given); a new name is added at the end and becomes the chosen
        // set. The other sets, set 0 among them, stay as they are.
        int existing = dialog.m_existingIndex;
        // An index below 1 does not say whether the name belongs to set 0, so the working set's
        // name is compared directly.
        if (existing < 1 && sets.Count() > 0 && LXFieldEquals(sets.Item(0)->m_name, entered.utf8_str().data()))
            existing = 0;
        // Stores with the entries the name of the custom set whose fields the form was built from.
        std::memcpy(record.m_customSetName, m_customSet.Name, sizeof record.m_customSetName);
        if (existing >= 0 && existing < sets.Count()) {
            const LXiptcMeta& target = *sets.Item(static_cast<std::int16_t>(existing));
            std::memcpy(record.m_name, target.m_name, sizeof record.m_name);
            record.m_current = target.m_current;
            record.m_setFlag = target.m_setFlag;
            sets.Set(static_cast<std::int16_t>(existing), record);
        } else {
            LXStoreNarrow(record.m_name, entered);
            record.m_current = 0;
            record.m_setFlag = 1;
            sets.Append(record);
            m_dataSet = sets.Count() - 1;
        }
        m_record = record;
        break;
    }
    case lxSetEdit::kRename: {
        // Only the name changes; the set keeps its stored entries.
        if (m_dataSet < 1 || m_dataSet >= sets.Count())
            return;
        const std::int16_t same = sets.FindByName(entered.utf8_str().data());
        // A match with the set itself is let through, so confirming the unchanged name is no
        // conflict.
        if (same >= 0 && same != m_dataSet) {
            LXMessageBox("A set named \"" + entered + "\" exists already.", "File Info Set Name",
                         wxOK | wxICON_INFORMATION, at);
            return;
        }
        LXStoreNarrow(sets.Item(static_cast<std::int16_t>(m_dataSet))->m_name, entered);
        break;
    }
    case lxSetEdit::kDelete: {
        const int deleteIndex = dialog.m_deleteIndex;
        // Index 0 is refused here as well as in the menu, because the dialog reports its own
        // index, which need not be m_dataSet. The form goes back to set 0 and nothing is written.
        if (deleteIndex < 1 || deleteIndex >= sets.Count()) {
            FillDataSets();
            return;
        }
        std::int16_t n = static_cast<std::int16_t>(deleteIndex);
        sets.Remove(n);
        m_dataSet = 0;
        sets.SetCurrent(0);
        break;
    }
    default:
        return;
    }
    if (!sets.Write()) {
        LXMessageBox("The IPTC sets could not be saved to\n" + sets.Path(), "File Info", wxOK | wxICON_INFORMATION, at);
        // Rereading the file drops the change that could not be saved, so the list matches the
        // disk again.
        sets.Clear();
        sets.Read();
        // The reread list may be shorter than before. With a former index of 4 and 3 sets read,
        // the result is 2; with no sets, the inner maximum turns -1 into 0.
        m_dataSet = std::min<int>(before, std::max<int>(0, sets.Count() - 1));
    }
    // After a deletion the form may still show the removed set, so it is refilled from set 0. Save
    // As and Rename only rebuild the names below, which leaves what the user has typed on the
    // form.
    if (command == lxSetEdit::kDelete) {
        FillDataSets();
        return;
    }
    if (wxChoice* choice = m_owner ? m_owner->m_dataSets : nullptr) {
        choice->Clear();
        for (std::int16_t i = 0; i < sets.Count(); ++i)
            choice->Append(LXLoadNarrow(sets.Item(i)->m_name));
        if (sets.Count() > 0)
            choice->SetSelection(m_dataSet);
    }
}
