// The main window's preference-file commands: Init deletes a file so that it is rebuilt from the
// defaults, Save copies it out to a file the user names, Load copies a chosen file over it, and
// the "All Preferences" items do the same for every file of the preferences folder, keeping
// named copies of the whole set in folders of their own.
//
// Every copy goes through a temporary file and a rename, and a file whose size does not fit its
// kind is never loaded: the current file stays as it was.

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXPrefsDetected.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXRunCapture.h"
#include "ground/records/LXDates.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXPrefsFiles.h"
#include "engine/settings/LXSetTable.h"
#include "engine/settings/LXSettingsWriter.h"
#include "ui/settings/lxErrorDialog.h"

namespace {

// One file of the Init, Save and Load submenus.
struct PrefsItem {
    int initId, saveId, loadId;
    int fileId;
    const char* saveLabel;  // after "Save Preferences -> "
    const char* loadLabel;  // after "Load Preferences -> "
};

constexpr PrefsItem kItems[] = {
    {LXId::kInitOptionsSettings, LXId::kSaveGeneralSettings, LXId::kLoadGeneralSettings, kLXFileOptions, "Options + Settings", "Options +  Settings"},
    {10312, LXId::kSaveCaptureControl, 10336, kLXFileCapture, "Capture Controls", "Capture Controls"},
    {10313, LXId::kSaveNShotTable, 10337, kLXFileNShotAlias, "N-Shot Table", "N-Shot Table"},
    {10314, LXId::kSaveNLightSets, 10338, kLXFileNLight, "N-Light Sets", "N-Light Sets"},
    {10315, LXId::kSaveCustomMetadata, 10339, kLXFileCustom, "Custom Metadata", "Custom Metadata"},
    {10316, LXId::kSaveIptcMetadata, 10340, kLXFileIptc, "IPTC MetaData", "IPTC MetaData"},
    {10317, LXId::kSaveMeterRange, 10341, kLXFileMeter, "Meter Range", "Meter"},
    {10318, LXId::kSaveSharpen, 10342, kLXFileSharpen, "Sharpen", "Sharpen"},
    {10319, LXId::kSaveCrop, 10343, kLXFileCrop, "Crop", "Crop"},
    {LXId::kInitPreferencesLast, LXId::kSaveMeasurement, LXId::kLoadPreferencesLast, kLXFileMeasure, "Measurement", "Measure"},
};

const PrefsItem* ItemOf(int id)
{
    for (const PrefsItem& item : kItems)
        if (item.initId == id || item.saveId == id || item.loadId == id)
            return &item;
    return nullptr;
}

constexpr const char* kInitAllQuestion =
    "Init Preferences > All Preferences removes every file of the preferences folder for good:\n"
    "the options and settings, the capture sets, the N-shot tables, the N-light sets, the custom\n"
    "metadata and IPTC sets, the meter range, sharpen, crop and measurement sets.\n"
    "They are rebuilt with the built-in defaults; nothing brings the removed files back\n"
    "(a copy saved with Save Preferences > All Preferences can be loaded again).\n\n"
    "Remove all preferences and sets?";

constexpr const char* kBinFilter = "Binary Files (*.bin)|*.bin;*.BIN";

wxString WithPathSeparator(wxString folder)
{
    if (!folder.empty() && !wxFileName::IsPathSeparator(folder.Last()))
        folder += wxFileName::GetPathSeparator();
    return folder;
}

// The file's name without folder and extension.
wxString BareName(const wxString& path)
{
    return wxFileName(path).GetName();
}

// The dark settings of the preferences file that decide which dark a capture takes.
struct DarkSettings {
    std::uint8_t dynamicDark, clampOnCapture;
    bool operator==(const DarkSettings&) const = default;
};

DarkSettings DarkSettingsOf(const LXApp& app)
{
    return {app.dynamicDark, app.clampOnCapture};
}

// After the preferences were read again, the attached back's dark follows the settings read and
// the sensor's rule, as on connection; a capture already queued with the dark of before is
// queued again.
void FollowCameraDark(LXFrame& frame, LXApp& app, const DarkSettings& before)
{
    if (!LXFollowCameraDarkChoice(app))
        return;
    if (DarkSettingsOf(app) != before && app.m_cameraOpened != 0 && LXSession().runState.capturing == 0) {
        zpCancelIo();
        app.ClearCaptures();
        LXQueueCapture(frame, false);
    }
}

// A monochrome back's captures develop in grey: rebuilt capture sets take that again, as on
// connection.
void FollowCameraPresetMode(LXApp& app)
{
    const PMTRS_STX* params = zpCurrentParams();
    if (params != nullptr && (params->siCameraMono != 0 || params->siDevelopMono != 0))
        app.SetActivePresetMode(1);
}

// Reloads what the application object holds of a file that changed. What the device detection
// learnt of the attached devices (the lens, the light panels, the back's dark) stays as it is.
void Reload(LXFrame& frame, LXApp& app, int fileId, bool afterSingleLoad)
{
    wxString err;
    if (fileId == kLXFileOptions) {
        const DarkSettings before = DarkSettingsOf(app);
        LXReloadPrefsKeepingDevices(app, afterSingleLoad, err);
        FollowCameraDark(frame, app, before);
    } else if (fileId == kLXFileNShotAlias) {
        LXReloadNShotTables(app);
    } else if (fileId == kLXFileNLight) {
        app.LoadNLightSets();
    } else if (fileId == kLXFileCapture) {
        FollowCameraPresetMode(app);
    }
}

// Init all and Load all: every table the application object holds is read again.
void ReloadAll(LXFrame& frame, LXApp& app, bool monitorProfile)
{
    wxString err;
    const DarkSettings before = DarkSettingsOf(app);
    LXReloadPrefsKeepingDevices(app, false, err);
    LXReloadNShotTables(app);
    app.LoadNLightSets();
    if (monitorProfile)
        app.SetupMonitorProfile(err);
    app.CheckCaptureSets();
    FollowCameraPresetMode(app);
    FollowCameraDark(frame, app, before);
}

// Writes the preferences file from the application object; a failure is shown and ends the
// command, so a stale file is never copied as the current settings.
bool WriteCurrentPrefs(LXApp& app, wxWindow* parent)
{
    wxString err;
    if (app.WritePrefs(err))
        return true;
    LXMessageBox("The current settings could not be written to the preferences file:\n" +
                     (err.empty() ? app.PrefsFilePath() : err),
                 "Error Message", wxOK | wxICON_ERROR | wxCENTRE, parent);
    return false;
}

void ShowCopyResult(bool ok, const wxString& from, const wxString& to, const wxString& why, wxWindow* parent)
{
    wxString text = wxString::Format("%s to %s", BareName(from), BareName(to));
    if (!ok && !why.empty())
        text += "\n" + why;
    LXMessageBox(wxString::Format(ok ? "Copy successful: \n%s" : "Copy failed:     \n%s", text), wxString(),
                 wxOK | wxCENTRE, parent);
}

// Copies every file of the folder from into the folder to under the same name, adding one
// report line each. Files of the preferences folder's kinds must fit their kind.
void CopyAllFiles(LXApp& app, const wxString& from, const wxString& to)
{
    wxArrayString names;
    app.ListFiles(from, "*", names);
    for (const wxString& name : names) {
        wxString why;
        const bool ok = LXCopyPrefsFile(WithPathSeparator(from) + name, WithPathSeparator(to) + name,
                                        LXPrefsFileIdOfName(name), why);
        app.m_reportLines.Add((ok ? "Successful: " : "Failed:     ") + name);
    }
}

void ShowReport(wxWindow* parent, const wxString& title, const wxString& text, const wxArrayString& lines)
{
    lxErrorDialog report(parent, title, &lines);
    if (report.CreateControls(text, 0))
        report.ShowModal();
}

}  // namespace

void LXFrame::OnInitPreferences(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnInitPreferences", event);
    const PrefsItem* item = ItemOf(event.GetId());
    if (item == nullptr)
        return;
    LXApp& app = wxGetApp();
    wxString path;
    app.GetDataFilePath(item->fileId, path);
    // A settings write still on its way would bring the removed file back.
    LXWaitForSettingsWrites();
    // A file that is not there is already at its defaults.
    if (path.empty() || (wxFileName::Exists(path) && !wxRemoveFile(path))) {
        LXMessageBox(path, "Initialization Failure", wxOK | wxCENTRE, this);
        return;
    }
    Reload(*this, app, item->fileId, false);
}

void LXFrame::OnSavePreferences(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnSavePreferences", event);
    const PrefsItem* item = ItemOf(event.GetId());
    if (item == nullptr)
        return;
    LXApp& app = wxGetApp();
    if (item->fileId == kLXFileOptions && !WriteCurrentPrefs(app, this))
        return;
    const wxString kind = app.KindName(item->fileId);
    const wxString title = wxString("Save Preferences -> ") + item->saveLabel;
    const wxString target = LXChooseFile(title, WithPathSeparator(app.m_prefsKeepFolder) + kind,
                                         kind + "_" + DateStamp(), kBinFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                                         this);
    if (target.empty())
        return;
    wxString source;
    app.GetDataFilePath(item->fileId, source);
    wxString why;
    const bool ok = LXCopyPrefsFile(source, target, 0, why);
    ShowCopyResult(ok, source, target, why, this);
}

void LXFrame::OnLoadPreferences(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnLoadPreferences", event);
    const PrefsItem* item = ItemOf(event.GetId());
    if (item == nullptr)
        return;
    LXApp& app = wxGetApp();
    const wxString kind = app.KindName(item->fileId);
    const wxString title = wxString("Load Preferences -> ") + item->loadLabel;
    const wxString source = LXChooseFile(title, WithPathSeparator(app.m_prefsKeepFolder) + kind, wxString(), kBinFilter,
                                         wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    if (source.empty())
        return;
    wxString target;
    app.GetDataFilePath(item->fileId, target);
    wxString why;
    const bool ok = LXCopyPrefsFile(source, target, item->fileId, why);
    ShowCopyResult(ok, source, target, why, this);
    Reload(*this, app, item->fileId, true);
}

void LXFrame::OnAllPreferences(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnAllPreferences", event);
    LXApp& app = wxGetApp();
    app.m_reportLines.Clear();
    wxString err;
    switch (event.GetId()) {
    case LXId::kInitAllPreferences: {
        // Nothing brings the files back: the user is asked first, and only Yes removes them.
        if (LXMessageBox(kInitAllQuestion, "Init All Preferences", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING | wxCENTRE,
                         this) != wxYES)
            return;
        LXWaitForSettingsWrites();  // none brings a removed file back
        wxArrayString names;
        app.ListFiles(app.m_prefsFolder, "*", names);
        for (const wxString& name : names)
            wxRemoveFile(WithPathSeparator(app.m_prefsFolder) + name);
        ReloadAll(*this, app, true);
        break;
    }
    case LXId::kLoadAllPreferences: {
        const wxString folder =
            LXChooseFolder("SELECT FOLDER FROM ZPdataChoicesSets", app.m_prefsSetsFolder, wxDD_DIR_MUST_EXIST, this);
        if (folder.empty())
            return;
        CopyAllFiles(app, folder, app.m_prefsFolder);
        ShowReport(this, "LOAD All Preferences", "Files Loaded", app.m_reportLines);
        ReloadAll(*this, app, false);
        break;
    }
    case LXId::kSaveAllPreferences: {
        if (!WriteCurrentPrefs(app, this))
            return;
        const std::optional<wxString> name = LXGetTextEntry("Please enter name of folder", "Saving all Preferences",
                                                            "ZPdataPrefs_" + DateStamp(), this);
        if (!name)
            return;
        const wxString part = app.CleanNamePart(*name);
        if (part.empty())
            return;
        const wxString folder = WithPathSeparator(app.m_prefsSetsFolder) + part + wxFileName::GetPathSeparator();
        if (!MakeDirectories(folder)) {
            LXMessageBox(folder, "Error Message", wxOK | wxICON_ERROR | wxCENTRE, this);
            return;
        }
        CopyAllFiles(app, app.m_prefsFolder, folder);
        ShowReport(this, "SAVE All Preferences", "Files Saved", app.m_reportLines);
        break;
    }
    default:
        return;
    }
    RefreshHorizBar(true);
    LayoutPanes();
    RefreshPanes();
}
