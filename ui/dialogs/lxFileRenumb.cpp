/*
 * Asks for the number or letter from which picture files are renumbered.
 * LXRenumberSelectedPictures runs the dialog with an empty field and hands m_value to the
 * application object after OK. Each text change reaches OnStartText, which lets GetTextCounter
 * read the field and then stores the start as text in m_value. m_busy shuts that handler off while
 * the controls are built and while it works on the field itself.
 */
#include "ui/dialogs/lxFileRenumb.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "ui/app/LXTextFields.h"
#include "ui/frame/LXFrame.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/viewer/lxSideWindow.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxFileRenumb, wxDialog)
    EVT_TEXT(lxFileRenumb::kStartId, lxFileRenumb::OnStartText)
wxEND_EVENT_TABLE()
// clang-format on

lxFileRenumb::lxFileRenumb(wxWindow* parent, const wxString& title)
{
    LXCreateSetDialog(*this, parent, title);
}

bool lxFileRenumb::CreateControls(const wxString& initial)
{
    // Set before the field exists, because creating it with a text may send a text event that
    // would otherwise be taken as typing.
    m_busy = 1;
    const bool letters = wxGetApp().m_fileSettings.letterSuffix != 0;
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 10), wxSize(65, 24));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(80, 10), wxSize(65, 24));
    auto* caption = new wxStaticText(this, wxID_ANY, "Starting Number", wxPoint(160, 15));
    m_startField =
        new wxTextCtrl(this, kStartId, initial, wxPoint(265, 10), wxSize(60, -1), wxBORDER_SIMPLE | wxTE_PROCESS_ENTER);
    // Return in the field takes the number typed there, as OK does (Cancel stays the default of
    // the dialog's other controls).
    m_startField->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        // The event goes through the OK button and up to the dialog. This class handles no OK
        // itself, so wxDialog's own handler ends the modal loop with wxID_OK.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(m_okButton);
        m_okButton->GetEventHandler()->ProcessEvent(ok);
    });
    // wxRB_GROUP starts the group here and Numeric joins it, so setting one clears the other.
    m_alphaRadio = new wxRadioButton(this, wxID_ANY, "Alpha", wxPoint(345, 6), wxSize(90, -1), wxRB_GROUP);
    m_numericRadio = new wxRadioButton(this, wxID_ANY, "Numeric", wxPoint(345, 32), wxSize(90, -1));
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(caption), static_cast<wxWindow*>(m_startField),
                        static_cast<wxWindow*>(m_alphaRadio), static_cast<wxWindow*>(m_numericRadio)})
        LXStyleControl(w, font);
    // The radio buttons only show how the files are numbered.
    (letters ? m_alphaRadio : m_numericRadio)->SetValue(true);
    m_alphaRadio->Disable();
    m_numericRadio->Disable();
    m_cancelButton->SetDefault();
    LXPlaceSetDialog(*this, wxSize(470, 110), wxPoint(20, 40));
    m_startField->SetFocus();
    m_busy = 0;
    return true;
}

void lxFileRenumb::OnStartText(wxCommandEvent&)
{
    if (m_busy)
        return;
    m_busy = 1;
    const LXfileSettings& settings = wxGetApp().m_fileSettings;
    const bool letters = settings.letterSuffix != 0;
    const std::int16_t digits = settings.digitCount == 0 ? 3 : settings.digitCount;
    if (m_startField->GetValue().empty()) {
        // An emptied field names no start: nothing is renumbered.
        m_value.clear();
    } else {
        char letter = 0;
        std::int16_t number = 0;
        GetTextCounter(m_startField, letters, digits, letter, number);
        if (letters) {
            m_value = letter != 0 ? wxString(letter) : wxString();
        } else {
            // The number shown, which may pass the 16-bit counter of five digits.
            long shown = 0;
            // The field is read again after GetTextCounter, as a long, since 99999 does not fit
            // the 16-bit number. Formatting the value drops leading zeros, so a field showing 007
            // gives 7.
            m_value = m_startField->GetValue().ToLong(&shown) ? wxString::Format("%ld", shown) : wxString();
        }
    }
    m_busy = 0;
}

void LXRenumberSelectedPictures(LXFrame& frame)
{
    LXApp& app = wxGetApp();
    if (app.PictureCount() == 0)
        return;
    auto* dialog = new lxFileRenumb(&frame, "Renumber selected files");
    dialog->CreateControls(wxString());
    const int result = dialog->ShowModal();
    const wxString value = dialog->m_value;
    dialog->Destroy();
    // Cancel and an empty start both end here, before the application object is asked to renumber
    // anything.
    if (result != wxID_OK || value.empty())
        return;
    app.RenumberPictureFiles(value);
    if (frame.m_sideWindow != nullptr)
        frame.m_sideWindow->RefreshThumbnails(false);
}
