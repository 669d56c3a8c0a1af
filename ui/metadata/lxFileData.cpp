/*
 * Lets the user pick which two IPTC fields feed a pair of entry fields and whether each is shown.
 * LXRunFileDataDialog drives it in a fixed order: construct, CreateControls, Init, then the modal
 * run; Init writes to the controls, so they must exist first. OnCommand keeps the four byte
 * members in step with the check boxes and choices. Nothing reaches the application until OnOK
 * packs those members into both settings blocks through StoreEntryFields, so closing in another
 * way leaves the settings as they were.
 */
#include "ui/metadata/lxFileData.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "engine/app/LXApp.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

wxBEGIN_EVENT_TABLE(lxFileData, wxDialog)
    EVT_BUTTON(lxFileData::kOkId, lxFileData::OnOK)
    EVT_CHECKBOX(lxFileData::kShow1Id, lxFileData::OnCommand)
    EVT_CHECKBOX(lxFileData::kShow2Id, lxFileData::OnCommand)
    EVT_CHOICE(lxFileData::kField1Id, lxFileData::OnCommand)
    EVT_CHOICE(lxFileData::kField2Id, lxFileData::OnCommand)
wxEND_EVENT_TABLE()

namespace {

void Style(wxWindow* control)
{
    control->SetFont(LXDialogFont());
    control->SetBackgroundColour(wxGetApp().m_dialogColour);
    control->SetForegroundColour(wxGetApp().m_textColour);
}

// The entry-field bytes of a Files and Folders block: field 1 shown, then a word holding field 2
// shown (low byte) and field 1's IPTC number (high byte), then field 2's IPTC number.
void StoreEntryFields(LXfileSettings& fs, std::uint8_t show1, std::uint8_t show2, std::uint8_t field1,
                      std::uint8_t field2)
{
    fs.m_entryField1Shown = show1;
    // With show2 = 1 and field1 = 5 the word is 5 * 256 + 1 = 1281. A field1 of 255 sets the top
    // bit and makes the signed word negative, so a reader must mask with 0xFF after the shift, as
    // Init does.
    fs.entryFieldWord = static_cast<std::int16_t>(show2 | (field1 << 8));
    fs.m_entryField2Iptc = field2;
}

}  // namespace

lxFileData::lxFileData(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Data Entry Fields", wxPoint(20, 40), wxSize(380, 200),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
    // Esc and the Cancel button, which has no entry in the event table, both end the dialog
    // through this id.
    SetEscapeId(kCancelId);
    // The controls get the room their texts need in the toolkit's font when the dialog is shown;
    // the dialog then lies whole on the screen, over whatever opened it.
    CentreOnScreen(wxBOTH);
    LXFitWhenShown(*this);
}

lxFileData::~lxFileData() = default;

bool lxFileData::CreateControls()
{
    m_okButton = new wxButton(this, kOkId, "OK", wxPoint(10, 10), wxSize(70, 22));
    m_cancelButton = new wxButton(this, kCancelId, "Cancel", wxPoint(90, 10), wxSize(70, 22));
    const char* labels[2] = {"Show Field 1", "Show Field 2"};
    for (int i = 0; i < 2; ++i) {
        m_show[i] = new wxCheckBox(this, kShow1Id + i, labels[i], wxPoint(10, 55 + 40 * i), wxSize(120, -1));
        m_choice[i] = new wxChoice(this, kField1Id + i, wxPoint(140, 52 + 40 * i), wxSize(200, -1));
    }
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(m_show[0]), static_cast<wxWindow*>(m_show[1]),
                        static_cast<wxWindow*>(m_choice[0]), static_cast<wxWindow*>(m_choice[1])})
        Style(w);
    m_okButton->SetDefault();
    return true;
}

void lxFileData::Init()
{
    LXApp& app = wxGetApp();
    LXcustomMeta set{};
    LXcustomField fields[kLXIptcFieldCount]{};
    // When no custom set can be fetched m_items stays empty, and the choices then offer nothing to
    // select.
    if (app.GetCustomSet(-1, &set, fields) >= 0)
        m_items = LXEntryFieldItems(fields);
    const LXfileSettings& fs = app.m_fileSettings;
    m_showField1 = fs.m_entryField1Shown;
    m_showField2 = static_cast<std::uint8_t>(fs.entryFieldWord & 0xFF);
    m_field1 = static_cast<std::uint8_t>((fs.entryFieldWord >> 8) & 0xFF);
    m_field2 = fs.m_entryField2Iptc;
    const std::uint8_t shown[2] = {m_showField1, m_showField2};
    const std::uint8_t field[2] = {m_field1, m_field2};
    for (int i = 0; i < 2; ++i) {
        m_choice[i]->Clear();
        for (const LXEntryFieldItem& item : m_items)
            m_choice[i]->Append(item.label);
        m_choice[i]->SetSelection(LXEntryFieldItemOf(m_items, field[i]));
        m_show[i]->SetValue(shown[i] != 0);
        // The choice of a field that is not shown is greyed but keeps its selection, so ticking
        // the box again brings the same field back.
        m_choice[i]->Enable(shown[i] != 0);
    }
}

void lxFileData::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == kShow1Id || id == kShow2Id) {
        // The ids of the two boxes are consecutive, as are those of the two choices, so the
        // difference is the row: 6002 - 6001 = 1 picks the second.
        const int i = id - kShow1Id;
        const std::uint8_t on = m_show[i]->GetValue() ? 1 : 0;
        (i == 0 ? m_showField1 : m_showField2) = on;
        m_choice[i]->Enable(on != 0);
        Refresh();
        return;
    }
    const int i = id - kField1Id;
    const int item = m_choice[i]->GetSelection();
    // The position in the list is not the IPTC number; m_items translates it. No selection (-1) or
    // a position past the list gives 255, the value the members start with.
    const std::uint8_t field =
        item >= 0 && static_cast<std::size_t>(item) < m_items.size() ? static_cast<std::uint8_t>(m_items[item].field) : 255;
    (i == 0 ? m_field1 : m_field2) = field;
}

void lxFileData::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    StoreEntryFields(app.m_fileSettings, m_showField1, m_showField2, m_field1, m_field2);
    StoreEntryFields(app.m_lastFileSettings, m_showField1, m_showField2, m_field1, m_field2);
    LXEndDialog(*this, kOkId);
}

bool LXRunFileDataDialog(wxWindow* parent)
{
    lxFileData dialog(parent);
    if (!dialog.CreateControls()) {
        LXMessageBox("Creating Controls", "Setup Fields", wxOK | wxICON_INFORMATION, parent);
        return false;
    }
    dialog.Init();
    return LXRunModal(dialog) == lxFileData::kOkId;
}
