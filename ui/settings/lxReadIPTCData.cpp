/*
 * Lets the user choose a text file and set the prepend option, and carries that option between the
 * preferences and the controls. CreateControls loads the stored values, OnPrependText keeps the
 * characters within their field while they are edited, and OnOK writes them back. The chosen path
 * is not a preference: OnSelectFile leaves it in m_path for the caller. Cancel has no handler
 * here, so wxDialog's own closes the dialog and the preferences stay as they were.
 */
#include "ui/settings/lxReadIPTCData.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXBitmapArt.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"
#include "engine/app/LXTableBitmap.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxReadIPTCData, wxDialog)
    EVT_BUTTON(wxID_OK, lxReadIPTCData::OnOK)
    EVT_BUTTON(lxReadIPTCData::kBrowseId, lxReadIPTCData::OnSelectFile)
    EVT_TEXT(lxReadIPTCData::kPrependTextId, lxReadIPTCData::OnPrependText)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// A picture of the application's bitmap table by resource name; from the resources when the
// table has not been loaded.
}  // namespace

lxReadIPTCData::lxReadIPTCData(wxWindow* parent)
{
    LXCreateSetDialog(*this, parent, "Read IPTC Data Text File");
    LXPlaceSetDialog(*this, wxSize(450, 200), wxPoint(0, 0));
}

lxReadIPTCData::~lxReadIPTCData() = default;

bool lxReadIPTCData::CreateControls()
{
    const wxFont font = LXDialogFont();
    const wxColour fieldBackground = wxGetApp().m_pageColour;
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(25, 20), wxSize(65, -1));
    m_okButton->SetDefault();
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(100, 20), wxSize(65, -1));
    m_prependCheck = new wxCheckBox(this, wxID_ANY, "After reading, prepend file name with the following chars",
                                    wxPoint(25, 80));
    // The option's label is long; the characters field stands after it where the label, in
    // the dialog font, would otherwise run under the field.
    // (The box and its gap take about 24 pixels before the label.)
    LXStyleControl(m_prependCheck, font);
    // The label is measured in the control's own font, so the styling above must come first. A
    // label of 300 pixels ends at 349 and pushes the field to 355; one of 250 ends at 299 and the
    // field stays at 335.
    const int labelRight = 25 + 24 + m_prependCheck->GetTextExtent(m_prependCheck->GetLabel()).x;
    m_prependCheck->SetSize(wxSize(labelRight - 25, -1));
    const int prependLeft = std::max(335, labelRight + 6);
    m_prependText = new wxTextCtrl(this, kPrependTextId, wxString(), wxPoint(prependLeft, 78), wxSize(50, 20),
                                   wxBORDER_SIMPLE);
    m_fileLabel = new wxStaticText(this, wxID_ANY, "IPTC text file to read", wxPoint(25, 110), wxSize(100, -1));
    // Read-only, so the name shown changes only through the browse button, together with m_path.
    m_fileText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(135, 108), wxSize(250, 20),
                                wxBORDER_SIMPLE | wxTE_READONLY);
    m_browseButton = new wxBitmapButton(this, kBrowseId, LXTableBitmap("BROWT"), wxPoint(393, 108), wxSize(20, 20),
                                        wxBORDER_NONE);
    m_browseButton->SetBitmapCurrent(LXTableBitmap("BROW"));
    m_browseButton->SetBitmapPressed(LXTableBitmap("BROWS"));
    m_browseButton->SetBitmapDisabled(LXTableBitmap("NONE"));
    m_browseButton->SetToolTip("Select Text Data File");
    for (wxWindow* control : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                              static_cast<wxWindow*>(m_prependCheck), static_cast<wxWindow*>(m_prependText),
                              static_cast<wxWindow*>(m_fileLabel), static_cast<wxWindow*>(m_fileText),
                              static_cast<wxWindow*>(m_browseButton)})
        LXStyleControl(control, font);
    // LXStyleControl has just given these two the dialog background, so their own colour must be
    // set after the loop.
    m_prependText->SetBackgroundColour(fieldBackground);
    m_fileText->SetBackgroundColour(fieldBackground);

    const LXApp& app = wxGetApp();
    m_prependCheck->SetValue(app.m_iptcPrependAfterRead != 0);
    // SetValue sends a text event, so the stored characters pass through OnPrependText as typed
    // ones do.
    m_prependText->SetValue(LXLoadNarrow(app.m_iptcPrependChars));
    return true;
}

void lxReadIPTCData::OnPrependText(wxCommandEvent&)
{
    // The member is null until CreateControls has stored the new field; an event that comes
    // earlier is ignored.
    if (m_prependText == nullptr)
        return;
    const wxString text = m_prependText->GetValue();
    const wxString cut = LXCutToField(text, kPrependBytes, kPrependBytes);
    // The cut is a start of the text, so equal lengths mean nothing was removed, and the cursor is
    // left where the user has it. Ten two-byte characters take 20 bytes and are cut to seven, 14
    // bytes, because an eighth would need 16.
    if (cut.length() == text.length())
        return;
    // ChangeValue sends no text event, so this handler does not call itself; it does move the
    // cursor to the start, hence the next line.
    m_prependText->ChangeValue(cut);
    m_prependText->SetInsertionPointEnd();
}

void lxReadIPTCData::OnSelectFile(wxCommandEvent&)
{
    const wxString path = LXChooseFile("Select IPTC Data File", wxGetApp().m_iptcFolder, wxString(),
                                       "Text Files (*.txt)|*.txt;*.TXT", wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    // A cancelled file dialog gives an empty path, and an earlier choice then stays in place.
    if (path.empty())
        return;
    m_fileText->ChangeValue(FileNamePart(path));
    m_path = path;
}

void lxReadIPTCData::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    app.m_iptcPrependAfterRead = m_prependCheck->GetValue() ? 1 : 0;
    // At most 15 bytes, cut at a character boundary, the rest of the field zero.
    LXStoreNarrow(app.m_iptcPrependChars, LXCutToField(m_prependText->GetValue(), kPrependBytes, kPrependBytes));
    // OK does not ask for a file, so m_path may still be empty when the dialog returns wxID_OK.
    EndModal(wxID_OK);
}
