/*
 * Collects IPTC entries in a dialog and, on OK, turns them into the record, names and folders the
 * application works with. Init builds the controls and pages, restores the capture settings and
 * remembers the capture folder. After that the buttons and menus mostly act on lxDataTabs, which
 * holds the entries, the stored sets and the field table. OnOK hands over to StoreEntries, which
 * reads the tabs, writes the sets file and only then changes the application's state; its result
 * decides whether the dialog may close.
 */
#include "ui/metadata/lxIPTCDialog.h"

#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "engine/app/LXApp.h"
#include "formats/files/LXFile.h"
#include "engine/metadata/LXIptcTextFile.h"
#include "ui/metadata/LXMetadataSeams.h"
#include "ui/metadata/lxDataTabs.h"
#include "ui/metadata/lxFileData.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXPaths.h"
#include "ui/settings/LXDialogLook.h"
#include "ui/settings/lxCheckDialog.h"
#include "ui/settings/lxReadIPTCData.h"

wxBEGIN_EVENT_TABLE(lxIPTCDialog, wxDialog)
    EVT_BUTTON(lxIPTCDialog::kOkId, lxIPTCDialog::OnOK)
    EVT_BUTTON(lxIPTCDialog::kCancelId, lxIPTCDialog::OnCancel)
    EVT_BUTTON(lxIPTCDialog::kFunctionsId, lxIPTCDialog::OnFunctions)
    EVT_BUTTON(lxIPTCDialog::kClearAllId, lxIPTCDialog::OnButton)
    EVT_BUTTON(lxIPTCDialog::kClearPartId, lxIPTCDialog::OnButton)
    EVT_BUTTON(lxIPTCDialog::kEditSetsId, lxIPTCDialog::OnButton)
    EVT_CHOICE(lxIPTCDialog::kDataSetsId, lxIPTCDialog::OnButton)
    EVT_CLOSE(lxIPTCDialog::OnClose)
wxEND_EVENT_TABLE()

namespace {

constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt;*.TXT";

void StyleIptcControl(wxWindow* control)
{
    control->SetFont(LXDialogFont());
    control->SetBackgroundColour(wxGetApp().m_dialogColour);
    control->SetForegroundColour(wxGetApp().m_textColour);
}

}  // namespace

lxIPTCDialog::lxIPTCDialog(wxWindow* parent, int mode)
    : wxDialog(parent, wxID_ANY, "File Info", wxPoint(20, 5), wxSize(690, 465),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_mode(mode)
{
    SetBackgroundColour(wxGetApp().m_dialogColour);
    SetEscapeId(kCancelId);
    // The fields get the room their texts need in the toolkit's font when the dialog is shown (a
    // choice is taller than a text row on GTK); the dialog then lies whole on the screen.
    CentreOnScreen(wxBOTH);
    LXFitWhenShown(*this);
}

lxIPTCDialog::~lxIPTCDialog() = default;

bool lxIPTCDialog::CreateControls()
{
    LXApp& app = wxGetApp();
    int x = 5;
    // Places a button at x and moves x past it with a gap of 5. The widths 60, 60, 65, 65 and 65
    // take x from 5 to 70, 135, 205, 275 and 345; the label, choice and picture button after them
    // are placed from that last value, so a changed width shifts them all.
    const auto button = [&](int id, const char* label, int width) {
        auto* b = new wxButton(this, id, label, wxPoint(x, 8), wxSize(width, 23));
        StyleIptcControl(b);
        x += width + 5;
        return b;
    };
    m_okButton = button(kOkId, "OK", 60);
    m_cancelButton = button(kCancelId, "Cancel", 60);
    m_clearAll = button(kClearAllId, "Clear All", 65);
    m_clearPart = button(kClearPartId, "Clear Part", 65);
    m_functions = button(kFunctionsId, "Functions", 65);
    auto* label = new wxStaticText(this, wxID_ANY, "Data Sets", wxPoint(x + 10, 12));
    StyleIptcControl(label);
    m_dataSets = new wxChoice(this, kDataSetsId, wxPoint(x + 75, 8), wxSize(193, -1));
    StyleIptcControl(m_dataSets);
    // The button needs a valid bitmap, so a plain 20 by 20 one is used when the picture was not
    // loaded; the other states are set only when their pictures are there.
    const wxBitmap& normal = app.m_bitmaps[17];
    // Without a border: the toolkit's button frame would leave no room for the picture.
    m_editSets = new wxBitmapButton(this, kEditSetsId, normal.IsOk() ? normal : wxBitmap(20, 20),
                                    wxPoint(x + 275, 8), wxSize(20, 20), wxBU_EXACTFIT | wxBORDER_NONE);
    if (app.m_bitmaps[15].IsOk())
        m_editSets->SetBitmapCurrent(app.m_bitmaps[15]);
    if (app.m_bitmaps[16].IsOk())
        m_editSets->SetBitmapPressed(app.m_bitmaps[16]);
    if (app.m_bitmaps[1].IsOk())
        m_editSets->SetBitmapDisabled(app.m_bitmaps[1]);
    m_editSets->SetToolTip("Edit IPTC list");

    m_panel = new wxPanel(this, wxID_ANY, wxPoint(5, 50), wxSize(675, 380));
    m_panel->SetBackgroundColour(app.m_dialogColour);
    m_tabs = new lxDataTabs(m_panel, this, wxID_ANY, wxPoint(0, 0), wxSize(675, 380));
    // On failure the reason is left in m_initError for LXRunFileInfoDialog to show. The controls
    // already made belong to their parent windows and go with the dialog.
    if (!m_tabs->CreatePages(m_initError))
        return false;
    m_okButton->SetDefault();
    return true;
}

bool lxIPTCDialog::Init()
{
    if (!CreateControls())
        return false;
    LXApp& app = wxGetApp();
    app.RestoreCaptureSettings(true);
    // Taken after the restore, so OnOK compares against the folder in force while the dialog is
    // open, not the one from before it.
    m_captureFolder = app.m_captureFolderPath;
    m_tabs->FillDataSets();
    wxString title;
    if (app.GetCustomSetName(-1, title))
        SetTitle(title);
    return true;
}

void lxIPTCDialog::ShowIncomplete(const wxArrayString& labels)
{
    wxString text = "These fields are incomplete; nothing was stored:";
    for (const wxString& label : labels)
        text += "\n" + label;
    LXMessageBox(text, "File Info", wxOK | wxICON_INFORMATION, this);
}

bool lxIPTCDialog::StoreEntries()
{
    LXApp& app = wxGetApp();
    lxDataTabs& tabs = *m_tabs;
    // Starts from a copy of the tabs' record, not from an empty one, so slots of fields that the
    // custom set does not lay out keep their values, and an incomplete entry leaves tabs.m_record
    // untouched.
    LXiptcMeta record = tabs.m_record;
    wxArrayString incomplete;
    if (!tabs.GetEntries(record, &incomplete)) {
        ShowIncomplete(incomplete);
        return false;
    }
    std::memcpy(record.m_customSetName, tabs.m_customSet.Name, sizeof record.m_customSetName);

    // Set 0 "Current" (made first when the file holds no set) and the file; a failed write changes
    // nothing.
    LXIptcMetaList& sets = *tabs.m_iptcSets;
    // An empty list gets a set first, because the lines below read and replace set 0. The flag
    // lets a failed write remove that set again instead of putting an old one back.
    const bool made = sets.Count() == 0;
    if (made)
        sets.AppendNew();
    // Only the stored copy is named "Current"; record keeps the name it came with for the working
    // block. Zeroing the whole name first leaves no bytes of the old one behind the terminator.
    LXiptcMeta current = record;
    std::memset(current.m_name, 0, sizeof current.m_name);
    std::strcpy(current.m_name, "Current");
    const LXiptcMeta previous = *sets.Item(0);
    sets.Set(0, current);
    sets.SetCurrent(0);
    // The file is written before the application's record, names and folders change, so a failed
    // write returns with those untouched.
    if (!sets.Write()) {
        if (made) {
            std::int16_t first = 0;
            sets.Remove(first);
        } else {
            sets.Set(0, previous);
        }
        LXMessageBox("The IPTC sets could not be saved to\n" + sets.Path(), "File Info", wxOK | wxICON_INFORMATION,
                     this);
        return false;
    }
    tabs.m_record = record;
    tabs.m_dataSet = 0;

    const wxString before = app.m_captureFolderPath;
    app.m_iptcMeta = record;
    LXfileSettings& fs = app.m_fileSettings;
    if (fs.clientNameSource != 0) {
        // An empty client part gets "untitled" in the bar's entry field, only when that entry
        // field is the very field the part is taken from and holds no text.
        const int entryFields[2] = {(fs.entryFieldWord >> 8) & 0xFF, fs.m_entryField2Iptc};
        // For example, when entry field 1 holds IPTC field 5, client part 0 is taken from field 5
        // with a length of 8 and that field is blank, the working record gets "untitled" there.
        // With a length of 0 nothing is filled in. The sets file and tabs.m_record were settled
        // earlier and keep the blank.
        for (int part = 0; part < 2; ++part) {
            wxString text;
            app.GetNameComponent(app.m_iptcMeta, fs.clientIptcFields[part], text);
            if (text.empty() && fs.clientIptcLengths[part] != 0 && entryFields[part] == fs.clientIptcFields[part])
                app.SetIptcField(app.m_iptcMeta, entryFields[part], "untitled");
        }
    }
    // Names and folders are built from the record, so this waits until the record and its
    // "untitled" texts are in place.
    app.BuildIptcBaseName(nullptr, nullptr);
    app.BuildIptcClientName(nullptr, nullptr);
    app.ResolveProcessedFolder(nullptr);
    app.ResolveCaptureFolder(nullptr);
    app.ResolveFlattenedFolder(nullptr, nullptr);
    EnsureTrailingBackslash(app.m_captureFolderPath);
    if (app.m_captureFolderPath != before && fs.restartSuffix) {
        fs.suffixNumber = 1;
        fs.suffixLetter = 'A';
    }
    // A folder that cannot be made is named in a message and the folder from before takes its
    // place. The entries stay stored and the result is still true, so the dialog closes.
    if (!MakeDirectories(app.m_captureFolderPath)) {
        LXMessageBox(app.m_captureFolderPath, "Invalid Folder", wxOK | wxICON_INFORMATION, this);
        app.m_captureFolderPath = before;
    }
    app.SetWorkingFolder(app.m_captureFolderPath);
    app.CopyMetadataBlocks(false);
    return true;
}

void lxIPTCDialog::OnOK(wxCommandEvent&)
{
    LXApp& app = wxGetApp();
    wxString working = LXLoadNarrow(app.m_workingPath);
    wxString lastWorking = LXLoadNarrow(app.m_lastFileSettings.captureFolder);
    // Both paths get a closing backslash first, so a missing one does not count as a difference.
    // The restore has to come before StoreEntries: done afterwards, it could replace what was just
    // stored.
    if (EnsureTrailingBackslash(working) != EnsureTrailingBackslash(lastWorking))
        app.RestoreCaptureSettings(true);
    if (!StoreEntries())
        return;
    int code = kOkId;
    // Only mode 0 reports a changed capture folder with its own end code; in another mode the
    // dialog ends with the plain OK code even after a change.
    if (m_mode == 0 && m_captureFolder != app.m_captureFolderPath)
        code = kReadFolderCode;
    LXEndDialog(*this, code);
}

void lxIPTCDialog::OnCancel(wxCommandEvent&)
{
    LXEndDialog(*this, kCancelId);
}

void lxIPTCDialog::OnClose(wxCloseEvent&)
{
    LXEndDialog(*this, kCancelId);
}

void lxIPTCDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kClearAllId:
        m_tabs->ClearEntries(false);
        break;
    case kClearPartId:
        m_tabs->ClearEntries(true);
        break;
    case kDataSetsId:
        if (m_tabs->m_iptcSets && m_tabs->m_iptcSets->Count() > 0)
            m_tabs->SelectDataSet(m_dataSets->GetSelection());
        break;
    case kEditSetsId:
        m_tabs->EditSets();
        break;
    default:
        break;
    }
}

void lxIPTCDialog::OnFunctions(wxCommandEvent&)
{
    wxMenu menu("Data Functions");
    menu.Append(kEntryFieldsItem, "Setup Capture Bar Entry Fields");
    menu.Append(kFromPictureItem, "Load Data from Selected Picture");
    menu.AppendSeparator();
    menu.Append(kLoadTextItem, "Load Data from Text File");
    menu.Append(kSaveTextItem, "Save Data to Text File");
    menu.AppendSeparator();
    menu.Append(kCloseItem, "Close");
    LXApp& app = wxGetApp();
    menu.Enable(kFromPictureItem, app.GetPicture(app.m_currentPicture) != nullptr);
    // The menu opens just below the Functions button, which spans x 275 to 340 and ends at y 31.
    // Choosing Close reaches the default case of RunFunction and does nothing.
    RunFunction(LXPopupMenu(this, menu, wxPoint(295, 35)));
}

void lxIPTCDialog::RunFunction(int item)
{
    LXApp& app = wxGetApp();
    switch (item) {
    case kEntryFieldsItem:
        LXRunFileDataDialog(this);
        break;
    case kFromPictureItem: {
        // Read into a scratch header: the open picture's own header keeps its state.
        LXpicture* picture = app.GetPicture(app.m_currentPicture);
        if (!picture)
            break;
        auto header = std::make_unique<LXheader>();
        LXiptcMeta record{};
        if (ReadHeaderOnly(picture, header.get()) == 0)
            app.CopyIptcFields(record, header->m_iptc);
        m_tabs->SetEntries(record);
        break;
    }
    case kLoadTextItem: {
        LXiptcMeta record{};
        if (ReadIptcTextFile(record))
            m_tabs->SetEntries(record);
        break;
    }
    case kSaveTextItem: {
        // Starts from an empty record, so only laid-out fields reach the text file, unlike
        // StoreEntries, which keeps the other slots.
        LXiptcMeta record{};
        wxArrayString incomplete;
        if (!m_tabs->GetEntries(record, &incomplete)) {
            ShowIncomplete(incomplete);
            break;
        }
        WriteIptcTextFile(record);
        break;
    }
    default:
        break;
    }
}

bool lxIPTCDialog::WriteIptcTextFile(const LXiptcMeta& record)
{
    wxString path = LXChooseFile("IPTC Data File", wxGetApp().m_iptcFolder, "", kTextFilter, wxFD_SAVE, this);
    if (path.empty())
        return false;
    // The toolkit's save chooser adds no extension to a typed name; the file gets ".txt", the
    // only kind that "Load Data from Text File" lists.
    if (!path.Lower().EndsWith(".txt"))
        path += ".txt";
    return LXSaveIptcText(path, record, m_tabs->m_fieldTable);
}

bool lxIPTCDialog::ReadIptcTextFile(LXiptcMeta& record)
{
    wxString path, prefix;
    bool prepend = false;
    {
        // The inner block destroys the file dialog before the next window opens, so the path, tick
        // and prefix are copied out first.
        lxReadIPTCData reader(this);
        if (!reader.CreateControls() || LXRunModal(reader) != wxID_OK)
            return false;
        path = reader.m_path;
        prepend = reader.m_prependCheck->GetValue();
        prefix = reader.m_prependText->GetValue();
    }
    std::string bytes;
    if (!LXReadIptcBytes(path, bytes)) {
        LXMessageBox("Cannot open file", "File Error", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    const LXIptcTextIn in = LXParseIptcText(bytes, m_tabs->m_fieldTable);
    if (!in.ok) {
        LXMessageBox(in.error, in.caption, wxOK | wxICON_INFORMATION, this);
        return false;
    }
    {
        // The user sees what was parsed before it counts; a refusal, like each failure above,
        // returns with record untouched.
        lxCheckDialog check(this, "Approve data read from file", wxString());
        if (!check.CreateControls(kLXIptcTextHeader) || !check.SetLines(in.approval) || LXRunModal(check) != wxID_OK)
            return false;
    }
    std::memcpy(static_cast<void*>(&record), &in.record, sizeof record);
    // The prefix goes onto the file's name only after approval, so a refused file keeps its name.
    if (prepend)
        LXPrependToFileName(path, prefix);
    return true;
}

int LXRunFileInfoDialog(wxWindow* parent, int mode)
{
    lxIPTCDialog dialog(parent, mode);
    if (!dialog.Init()) {
        LXMessageBox(dialog.InitError(), "File Info", wxOK | wxICON_INFORMATION, parent);
        return lxIPTCDialog::kCancelId;
    }
    return LXRunModal(dialog);
}
