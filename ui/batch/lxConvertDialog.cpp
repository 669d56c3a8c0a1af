/*
 * Lets the user pick a source folder of .zep files and a target folder for DNG files, and lists
 * the .zep files found. CreateControls builds the widgets and then runs Init, which restores the
 * folders held in the application; a restored or newly browsed source folder goes through
 * FillZepList. Picks stay in the dialog's members until OnOK copies both to the application and
 * ends the modal loop. The application's file list, however, changes as soon as a source folder is
 * listed, even if the user then cancels.
 */
#include "ui/batch/lxConvertDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXAppBitmaps.h"
#include "engine/app/LXBitmapArt.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/settings/LXDialogLook.h"

// clang-format off
wxBEGIN_EVENT_TABLE(lxConvertDialog, wxDialog)
    EVT_BUTTON(wxID_OK, lxConvertDialog::OnOK)
    EVT_BUTTON(lxConvertDialog::kZepBrowseId, lxConvertDialog::OnBrowse)
    EVT_BUTTON(lxConvertDialog::kDngBrowseId, lxConvertDialog::OnBrowse)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Prefers the bitmap already held in the application's table and otherwise loads the resource
// named for that slot. A loaded bitmap is returned without being put in the table. The slot
// indexes the table directly, so the caller must pass one that lies inside it.
wxBitmap ConvertSlotBitmap(int slot)
{
    if (wxGetApp().m_bitmaps[slot].IsOk())
        return wxGetApp().m_bitmaps[slot];
    return LXLoadBitmapResource(LXAppBitmaps::BitmapSlotName(slot));
}

}  // namespace

// The parent window owns and deletes the button. The id matters: each dialog's OnBrowse tells its
// two buttons apart by it.
wxBitmapButton* LXMakeFolderButton(wxWindow* parent, int id, const wxPoint& at, const wxString& tip)
{
    auto* button = new wxBitmapButton(parent, id, ConvertSlotBitmap(252), at, wxSize(20, 20), wxBORDER_NONE);
    button->SetBitmapCurrent(ConvertSlotBitmap(250));
    button->SetBitmapPressed(ConvertSlotBitmap(251));
    button->SetBitmapDisabled(ConvertSlotBitmap(1));
    button->SetToolTip(tip);
    return button;
}

// The label and the list are children of the page, not of the notebook, so they show and hide with
// it. The dialog fills the list through m_zepList.
lxConvertTabs::lxConvertTabs(wxWindow* parent, const wxPoint& at, const wxSize& size)
    : wxNotebook(parent, wxID_ANY, at, size)
{
    const LXApp& app = wxGetApp();
    m_page = new wxPanel(this, wxID_ANY);
    m_page->SetBackgroundColour(app.m_dialogColour);
    m_zepLabel = new wxStaticText(m_page, wxID_ANY, "ZEP Files", wxPoint(10, 8));
    LXStyleControl(m_zepLabel, LXHeadingFont());
    m_zepList = new wxListBox(m_page, wxID_ANY, wxPoint(10, 28), wxSize(250, 195), 0, nullptr, wxLB_SINGLE);
    LXStyleControl(m_zepList, LXDialogFont());
    AddPage(m_page, "Zep-to-Dng", true);
    LXStyleControl(this, LXDialogFont());
}

lxConvertTabs::~lxConvertTabs() = default;

lxConvertDialog::lxConvertDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxPoint(40, 20), wxSize(600, 480), wxDEFAULT_DIALOG_STYLE)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
    // The Cancel button closes the dialog through the toolkit's own handling.
    SetEscapeId(5101);
    // Replaces the start position of 40, 20 passed to the base class.
    CentreOnScreen(wxBOTH);
}

lxConvertDialog::~lxConvertDialog() = default;

// Must run before the dialog is shown: the constructor makes no controls, and Init and FillZepList
// write through the pointers set here.
bool lxConvertDialog::CreateControls()
{
    const wxFont font = LXDialogFont();
    const wxFont bold = LXHeadingFont();
    // 5100 and 5101 are the values of wxID_OK and wxID_CANCEL, so the event table's wxID_OK entry
    // catches this button.
    m_okButton = new wxButton(this, 5100, "OK", wxPoint(10, 10), wxSize(70, -1));
    m_cancelButton = new wxButton(this, 5101, "Cancel", wxPoint(90, 10), wxSize(70, -1));
    m_zepLabel = new wxStaticText(this, wxID_ANY, "ZEP File Folder", wxPoint(10, 52));
    // Read-only, so the text changes only where Init and OnBrowse set it together with the folder
    // member.
    m_zepText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(10, 70), wxSize(540, 22),
                               wxTE_READONLY | wxBORDER_SIMPLE);
    m_zepBrowse = LXMakeFolderButton(this, kZepBrowseId, wxPoint(556, 71), "Select Folder");
    m_dngLabel = new wxStaticText(this, wxID_ANY, "DNG (Saved) File Folder", wxPoint(10, 102));
    m_dngText = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(10, 120), wxSize(540, 22),
                               wxTE_READONLY | wxBORDER_SIMPLE);
    m_dngBrowse = LXMakeFolderButton(this, kDngBrowseId, wxPoint(556, 121), "Select Raw Folder");
    m_tabs = new lxConvertTabs(this, wxPoint(5, 160), wxSize(585, 263));
    // The casts give the braced list a single element type, which the loop needs because the
    // pointers are of different classes.
    for (wxWindow* control : {static_cast<wxWindow*>(m_okButton), static_cast<wxWindow*>(m_cancelButton),
                              static_cast<wxWindow*>(m_zepText), static_cast<wxWindow*>(m_dngText),
                              static_cast<wxWindow*>(m_zepBrowse), static_cast<wxWindow*>(m_dngBrowse)})
        LXStyleControl(control, font);
    LXStyleControl(m_zepLabel, bold);
    LXStyleControl(m_dngLabel, bold);
    m_okButton->SetDefault();
    Init();
    return true;
}

void lxConvertDialog::Init()
{
    LXApp& app = wxGetApp();
    m_zepFolder.clear();
    m_dngFolder.clear();
    m_zepText->ChangeValue(wxString());
    m_dngText->ChangeValue(wxString());
    m_tabs->m_zepList->Clear();
    // A remembered folder may have gone since it was stored. Its field then stays empty, and OnOK
    // refuses until the user browses for one.
    if (!app.m_zepFolder.empty() && FolderExists(app.m_zepFolder)) {
        m_zepFolder = app.m_zepFolder;
        m_zepText->ChangeValue(m_zepFolder);
        FillZepList(m_zepFolder);
    }
    if (!app.m_dngFolder.empty() && FolderExists(app.m_dngFolder)) {
        m_dngFolder = app.m_dngFolder;
        m_dngText->ChangeValue(m_dngFolder);
    }
}

// Rows are appended in file-list order, so row n shows the name part of entry n.
void lxConvertDialog::FillZepList(const wxString& folder)
{
    LXApp& app = wxGetApp();
    app.ListFiles(folder, "*.zep", app.m_fileList);
    m_tabs->m_zepList->Clear();
    for (const wxString& name : app.m_fileList)
        m_tabs->m_zepList->Append(FileNamePart(name));
}

void lxConvertDialog::OnBrowse(wxCommandEvent& event)
{
    const bool zep = event.GetId() == kZepBrowseId;
    const wxString& current = zep ? m_zepFolder : m_dngFolder;
    // With no folder picked yet, the chooser starts in the working folder.
    const wxString start = current.empty() ? wxGetApp().m_workingFolder : current;
    const wxString chosen = LXChooseFolder("Select Folder", start, 0, this);
    // An empty result means nothing was chosen; the old folder, text and list stay.
    if (chosen.empty())
        return;
    if (zep) {
        m_zepFolder = chosen;
        m_zepText->ChangeValue(chosen);
        FillZepList(chosen);
    } else {
        m_dngFolder = chosen;
        m_dngText->ChangeValue(chosen);
    }
}

void lxConvertDialog::OnOK(wxCommandEvent&)
{
    // Trimming copies leaves the members untouched when OK is refused. A folder made only of
    // blanks trims to empty and is refused too.
    wxString zep = m_zepFolder;
    wxString dng = m_dngFolder;
    zep.Trim(true);
    dng.Trim(true);
    // An empty folder would become the root folder: neither read from nor written to.
    if (zep.empty() || dng.empty()) {
        LXMessageBox("Please choose both the ZEP file folder and the DNG folder.", GetTitle(),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    LXApp& app = wxGetApp();
    // Reached only when both folders passed, so a refused OK stores neither.
    app.m_zepFolder = EnsureTrailingBackslash(zep);
    app.m_dngFolder = EnsureTrailingBackslash(dng);
    EndModal(5100);
}
