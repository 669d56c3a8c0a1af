/*
 * Edits the list of output folders and marks one of them as current. Init builds the controls,
 * loads the list and fills the choice, and must succeed before the dialog is shown, since handlers
 * such as OnAddFolder rely on m_folderList being set. Row i of the output choice stands for record
 * i of the list, so code that adds, trims or deletes changes both together. The kept number
 * reaches the count field through the validator's m_countText, and a number typed there trims the
 * list through OnCountText. OnOK writes the list and leaves the dialog open when that fails.
 */
#include "ui/dialogs/lxFoldDialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXBitmapArt.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"
#include "engine/settings/LXFolderSet.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxFoldDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxFoldDialog::OnOK)
    EVT_BUTTON(lxFoldDialog::kInputButtonId, lxFoldDialog::OnFolderButton)
    EVT_BUTTON(lxFoldDialog::kOutputButtonId, lxFoldDialog::OnFolderButton)
    EVT_TEXT(lxFoldDialog::kCountId, lxFoldDialog::OnCountText)
    EVT_CHOICE(lxFoldDialog::kOutputChoiceId, lxFoldDialog::OnOutputChoice)
    EVT_MENU(lxFoldDialog::kAddFolderId, lxFoldDialog::OnAddFolder)
    EVT_MENU(lxFoldDialog::kDeleteFolderId, lxFoldDialog::OnDeleteFolder)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The folder record's path field: 255 bytes of UTF-8 and the terminating zero.
constexpr std::size_t kPathBytes = sizeof(LXfolderSet::folder) - 1;

// Prefers the bitmap the application already holds; a name without a slot, or a slot whose bitmap
// is not valid, is loaded from the resources instead.
wxBitmap Glyph(const char* name)
{
    const int slot = LXAppBitmaps::BitmapSlotOfName(name);
    const wxBitmap& stored = slot >= 0 ? wxGetApp().m_bitmaps[slot] : wxNullBitmap;
    return stored.IsOk() ? stored : LXLoadBitmapResource(name);
}

wxBitmapButton* FolderButton(wxWindow* parent, int id, const wxPoint& at)
{
    auto* button = new wxBitmapButton(parent, id, Glyph("browt"), at, wxSize(20, 20), wxBORDER_NONE);
    button->SetBitmapCurrent(Glyph("brow"));
    button->SetBitmapPressed(Glyph("brows"));
    button->SetBitmapDisabled(Glyph("none"));
    button->SetToolTip("Select Folder to hold pictures");
    return button;
}

}  // namespace

lxFoldDialog::lxFoldDialog(wxWindow* parent)
{
    LXCreateSetDialog(*this, parent, "Folders");
}

lxFoldDialog::~lxFoldDialog() = default;

bool lxFoldDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    m_okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 10), wxSize(70, 24));
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(85, 10), wxSize(70, 24));
    auto* countCaption = new wxStaticText(this, wxID_ANY, "Number of Folders Names to keep", wxPoint(180, 15));
    // The 10 shows only until the validator copies m_countText into the field, which happens when
    // the modal dialog is initialised.
    m_countField = new wxTextCtrl(this, kCountId, "10", wxPoint(400, 10), wxSize(44, -1), wxBORDER_SIMPLE,
                                  wxTextValidator(wxFILTER_NUMERIC, &m_countText));
    auto* inputCaption = new wxStaticText(this, wxID_ANY, "Default Input Folder", wxPoint(20, 62));
    // Laid out as the output row; nothing fills it and its menu offers no command.
    m_inputChoice = new wxChoice(this, wxID_ANY, wxPoint(20, 82), wxSize(510, -1));
    m_inputButton = FolderButton(this, kInputButtonId, wxPoint(540, 85));
    auto* outputCaption = new wxStaticText(this, wxID_ANY, "Default Output Folder", wxPoint(20, 134));
    m_outputChoice = new wxChoice(this, kOutputChoiceId, wxPoint(20, 154), wxSize(510, -1));
    m_outputButton = FolderButton(this, kOutputButtonId, wxPoint(540, 157));
    for (wxWindow* w : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                        static_cast<wxWindow*>(countCaption), static_cast<wxWindow*>(m_countField),
                        static_cast<wxWindow*>(inputCaption), static_cast<wxWindow*>(m_inputChoice),
                        static_cast<wxWindow*>(m_inputButton), static_cast<wxWindow*>(outputCaption),
                        static_cast<wxWindow*>(m_outputChoice), static_cast<wxWindow*>(m_outputButton)})
        LXStyleControl(w, font);
    m_cancelButton->SetDefault();
    LXPlaceSetDialog(*this, wxSize(600, 280), wxPoint(20, 40));
    return m_outputChoice != nullptr && m_countField != nullptr;
}

bool lxFoldDialog::Init()
{
    if (!CreateControls()) {
        wxGetApp().ShowMessage("Folder Dialog", "Creating Controls", 0);
        return false;
    }
    // The list is loaded into a local first, so a failed load leaves m_folderList null and
    // LXShowDefaultFolders does not show the dialog.
    auto list = std::make_unique<LXFolderSetList>(wxGetApp().SetsFolder());
    if (!list->Load(kLXFileOutput))
        return false;
    m_folderList = std::move(list);
    m_count = wxGetApp().m_keptFolderCount;
    FillOutputList();
    return true;
}

void lxFoldDialog::FillOutputList()
{
    m_updating = 1;
    m_countText = wxString::Format("%d", m_count);
    m_outputChoice->Clear();
    for (std::int16_t i = 0; i < m_folderList->Count(); ++i)
        m_outputChoice->Append(LXLoadNarrow(m_folderList->Item(i)->folder));
    SelectCurrent();
    m_updating = 0;
}

void lxFoldDialog::SelectCurrent()
{
    if (m_folderList && m_folderList->Count() > 0)
        m_outputChoice->SetSelection(m_folderList->CurrentIndex());
}

bool lxFoldDialog::TransferDataToWindow()
{
    const bool ok = wxDialog::TransferDataToWindow();
    // The field shows the kept number whether or not the toolkit reported its change.
    if (m_folderList)
        TrimToCount();
    return ok;
}

void lxFoldDialog::TrimToCount()
{
    while (m_folderList->Count() > std::max<int>(m_count, 1)) {
        // New folders are appended, so the lowest index is the oldest. The current folder is
        // spared: when it is record 0, record 1 goes instead. The loop keeps at least one record,
        // even for a count of 0, so two or more are left here and index 1 exists.
        std::int16_t oldest = m_folderList->CurrentIndex() != 0 ? 0 : 1;
        m_outputChoice->Delete(static_cast<unsigned>(oldest));
        m_folderList->Remove(oldest);
    }
    SelectCurrent();
}

void lxFoldDialog::OnCountText(wxCommandEvent&)
{
    // The list is still null while CreateControls builds the field, whose first text may already
    // send an event.
    if (m_updating || !m_folderList)
        return;
    m_updating = 1;
    m_countText = m_countField->GetValue();
    // A text that begins with a whole number counts by it; anything else keeps the count. A
    // number beyond the 16-bit count is read as its nearest bound, never wrapped.
    const std::string text(m_countText.utf8_str());
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start when it finds no digits, so an empty field or a lone minus
    // sign trims nothing. 2.5 counts as 2, and 40000 becomes 32767 before the cast.
    if (end != text.c_str()) {
        m_count = static_cast<std::int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
        TrimToCount();
    }
    m_updating = 0;
}

void lxFoldDialog::OnOutputChoice(wxCommandEvent& event)
{
    m_folderList->SetCurrent(static_cast<std::int16_t>(event.GetSelection()));
}

std::unique_ptr<wxMenu> lxFoldDialog::MakeFolderMenu(int buttonId) const
{
    auto menu = std::make_unique<wxMenu>("Folder Setup");
    if (buttonId == kOutputButtonId) {
        menu->Append(kAddFolderId, "Add Folder");
        menu->Append(kDeleteFolderId, "Delete Current Folder From List.");
        menu->Enable(kDeleteFolderId, m_folderList && m_folderList->Count() > 1);
    }
    return menu;
}

void lxFoldDialog::OnFolderButton(wxCommandEvent& event)
{
    // PopupMenu does not take ownership and returns when the menu closes, so the menu only has to
    // live through this call.
    const std::unique_ptr<wxMenu> menu = MakeFolderMenu(event.GetId());
    // These points repeat the button positions in CreateControls and have to change with them.
    PopupMenu(menu.get(), event.GetId() == kOutputButtonId ? wxPoint(540, 157) : wxPoint(540, 85));
}

void lxFoldDialog::OnAddFolder(wxCommandEvent&)
{
    const wxString path = LXChooseFolder("Select folder", wxString(), wxDD_DEFAULT_STYLE, this);
    if (path.empty())
        return;
    // Measured in UTF-8 bytes, the form the record keeps: 200 characters of two bytes make 400 and
    // are refused. Cutting the path to fit would name a different folder.
    if (std::string(path.utf8_str()).size() > kPathBytes) {
        LXMessageBox("The folder path is longer than the list can hold (255 bytes):\n" + path, "Folder Dialog",
                     wxOK | wxCENTRE, this);
        return;
    }
    // A folder already listed is made current instead of being added twice. The comparison is
    // exact, so a path in different case counts as new.
    for (std::int16_t i = 0; i < m_folderList->Count(); ++i) {
        if (LXLoadNarrow(m_folderList->Item(i)->folder) == path) {
            m_folderList->SetCurrent(i);
            m_outputChoice->SetSelection(i);
            return;
        }
    }
    // A full list gives up record 0 even when it is the current one, because the new folder
    // becomes current anyway. With 10 kept and 10 held, the new record ends at index 9.
    if (m_folderList->Count() == m_count && m_folderList->Count() > 0) {
        std::int16_t first = 0;
        m_folderList->Remove(first);
        m_outputChoice->Delete(0);
    }
    LXfolderSet* record = m_folderList->AppendNew();
    LXStoreNarrow(record->folder, path);
    m_outputChoice->Append(path);
    const std::int16_t last = static_cast<std::int16_t>(m_folderList->Count() - 1);
    m_outputChoice->SetSelection(last);
    m_folderList->SetCurrent(last);
}

void lxFoldDialog::OnDeleteFolder(wxCommandEvent&)
{
    // The last record stays, even when the command arrives with its item disabled.
    if (m_folderList->Count() <= 1)
        return;
    std::int16_t index = m_folderList->CurrentIndex();
    m_outputChoice->Delete(static_cast<unsigned>(index));
    m_folderList->Remove(index);
    m_folderList->SetCurrent(index);
    m_outputChoice->SetSelection(index);
}

// Takes the place of wxDialog's own OK handling: the event is not skipped, so no validation or
// transfer from the fields runs before EndModal.
void lxFoldDialog::OnOK(wxCommandEvent&)
{
    // An emptied list is written as an empty file.
    const bool written = m_folderList->Count() > 0 ? m_folderList->Write()
                                                   : LXWriteFileReplacing(m_folderList->Path(), "", 0);
    if (!written) {
        LXMessageBox("The folder list could not be saved:\n" + m_folderList->Path(), "Folder Dialog",
                     wxOK | wxICON_ERROR | wxCENTRE, this);
        // The dialog stays open with the list as edited, so the user can try again or cancel.
        return;
    }
    EndModal(wxID_OK);
}

void LXShowDefaultFolders(LXFrame& frame)
{
    {
        // The inner scope destroys the dialog, and the list it owns, before the frame is asked to
        // repaint.
        lxFoldDialog dialog(&frame);
        if (dialog.Init())
            dialog.ShowModal();
    }
    frame.Refresh();
}
