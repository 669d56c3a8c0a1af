#include "engine/app/LXAppPrefs.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXDialogOpeners.h"
#include "engine/app/LXPrefsCheck.h"
#include "ground/records/LXDates.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXSetTable.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

const char kOptionsKind[] = "ZP_Options_V03";

// A kept base folder: the folder part of the stored path when the folders are kept and a record
// was given; otherwise (or when that part is empty) the fallback.
wxString KeptFolder(bool keep, const char* storedPath, std::size_t size, const wxString& fallback)
{
    wxString folder;
    if (keep)
        folder = FolderPart(LXLoadNarrow(storedPath, size));
    if (folder.empty())
        folder = fallback;
    return EnsureTrailingBackslash(folder);
}

}  // namespace

LXAppPrefs::LXAppPrefs() : lxStatePrefs{}, lxRangePrefs{}
{
    FillFixedDefaults(*this, *this);
}

// ---------------------------------------------------------------------------------------------
// Preferences file

wxString LXAppPrefs::PrefsFilePath() const
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    if (app.m_programFolder.empty() || app.m_prefsFolder.empty())
        return wxString();
    return app.m_prefsFolder + kOptionsKind + "Data.bin";
}

bool LXAppPrefs::ReadPrefs(wxString& err)
{
    err.clear();
    const wxString path = PrefsFilePath();
    FILE* f = path.empty() ? nullptr : std::fopen(path.fn_str(), "rb");
    if (f == nullptr) {
        err = "File Open Error -->  " + path;
        return false;
    }
    // Read into scratch blocks first, so that a short file never leaves the live blocks half
    // overwritten.
    auto state = std::make_unique<lxStatePrefs>();
    lxRangePrefs range{};
    if (std::fread(state.get(), sizeof(lxStatePrefs), 1, f) != 1 || std::ferror(f))
        err = "File Read Error -->  lxStatePrefs";
    if (err.empty() && (std::fread(&range, sizeof(lxRangePrefs), 1, f) != 1 || std::ferror(f)))
        err = "File Read Error --> lxRangePrefs";
    std::fclose(f);
    if (!err.empty())
        return false;
    // The file has no header or version: a file of the right length but holding other bytes
    // (zeroed, overwritten) is found by its fields and never taken as preferences.
    if (const wxString fault = LXPrefsFault(*state, range); !fault.empty()) {
        err = "File Read Error -->  " + path + " holds no valid preferences (" + fault + ")";
        return false;
    }
    StatePrefs() = *state;
    RangePrefs() = range;
    return true;
}

bool LXAppPrefs::WritePrefs(wxString& err)
{
    err.clear();
    const wxString path = PrefsFilePath();
    if (path.empty())
        return false;
    // The new file is written beside the old one and renamed over it once it is on the disk. A
    // file the user made read-only cannot be created anew, as on a system that honours the
    // read-only mark.
    LXReplacementFile out(path);
    if (!out.Ok()) {
        err = "File Write Error -->  " + path;
        return false;
    }
    if (!out.Write(&StatePrefs(), sizeof(lxStatePrefs)))
        err = "File Write Error -->  lxStatePrefs";
    if (err.empty() && !out.Write(&RangePrefs(), sizeof(lxRangePrefs)))
        err = "File Write Error -->  lxRangePrefs";
    if (err.empty() && !out.Commit())
        err = "File Write Error -->  " + path;
    return err.empty();
}

bool LXAppPrefs::LoadPrefs(wxString& err)
{
    err.clear();
    const wxString path = PrefsFilePath();
    bool ok;
    if (!path.empty() && wxFileName::Exists(path)) {
        ok = ReadPrefs(err);
        if (!ok && err.StartsWith("File Read Error") && wxFileName::FileExists(path)) {
            // A damaged file (cut short) would stop every later start too: it is kept beside
            // the new one under a numbered ".bad" name, the user is told which, and the program
            // goes on with the defaults.
            const wxString kept = LXSetAsideBadFile(path);
            if (!kept.empty()) {
                const wxString reason = err;
                SetPrefsDefaults();
                ok = WritePrefs(err);
                if (err.empty())
                    err = wxString::Format("%s\n\nThe damaged preferences file was kept as\n%s\n"
                                           "The program starts with the default preferences.",
                                           reason, kept);
                LXMessageBox(err, "Preferences", wxOK | wxCENTRE);
                if (ok)
                    err.clear();
                ApplyLoadClamps();
                return ok;
            }
        }
    } else {
        SetPrefsDefaults();
        ok = WritePrefs(err);
    }
    if (!err.empty())
        LXMessageBox(err, "Preferences", wxOK | wxCENTRE);
    ApplyLoadClamps();
    return ok;
}

void LXAppPrefs::ApplyLoadClamps()
{
    // A flats or target capture is a one-shot request and never survives a restart.
    m_fileSettings.flatsCapture = 0;
    m_fileSettings.targetCapture = 0;
    if (spiBitRate == 0)
        spiBitRate = 3000000;
    if (spiCsToDataDelay > 100)
        spiCsToDataDelay = 100;
    if (spiDataDelay > 100)
        spiDataDelay = 100;
    if (spiDataToCsDelay > 100)
        spiDataToCsDelay = 100;
}

void LXAppPrefs::FillFixedDefaults(lxStatePrefs& s, lxRangePrefs& r)
{
    s = lxStatePrefs{};
    r = lxRangePrefs{};
    s.m_thumbnailsShown = 1;
    s.m_detectDevices = 1;
    s.m_stopwatchState = 2;
    s.darkAccumulation = 4;
    s.m_developerToCapture = 1;
    s.m_presetChangeSelected = 1;
    s.dynamicDark = 1;
    s.focusBinning = 2;
    s.focusBuffers = 2;
    s.focusIntegration = 700;
    s.focusDensity = 2.5;
    s.focusPush = 0.0;
    s.m_measureSettings.appendDateTime = 1;  // with the zero after it, the int16 1 at 6,012
    s.m_keptFolderCount = 15;
    s.m_restoreAtStartup = 1;
    s.m_recentFolderCount = 60;
    s.m_fileSettings.flats.m_flatsOptionB = 1;
    s.m_fileSettings.flats.m_reflectancePercent = 9900;
    s.m_thumbMaxSize = 192;
    s.m_thumbDisplayPercent = 50;
    s.m_thumbSidePanelPercent = 50;
    s.m_filenamesUnderThumbs = 1;
    s.reserved54436[1] = 10;
    s.m_sampleSize = 5;
    s.m_intensityUnit = 2;
    s.m_dimensionUnit = 0;
    s.m_resolutionUnit = 2;
    s.m_displayResolution = 9.5;
    s.m_startMaximized = 1;
    s.m_colorManagementOn = 1;
    s.balancePower = 100.0;
    s.balanceDuration = 1.0;
    s.balanceLightLevel = 100;
    s.m_gridSizeIndex = 1;
    for (auto& code : s.m_panelCodes) {
        code[0] = '0';
        code[1] = '0';
        code[2] = '\n';
        code[3] = '\0';
    }
    // The shutter and lens block as its reset leaves it.
    s.m_speedCode = 10;
    s.m_apertureCode = 0;
    LXResetShutterFields(s);
    s.m_diskSpaceWarning = 1;
    s.m_diskSpaceThresholdGB = 2.0;
    s.spiBitRate = 3000000;
    r.coloursOn = 1;
}

void LXAppPrefs::SetPrefsDefaults()
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    FillFixedDefaults(*this, *this);
    LXStoreNarrow(m_measureSettings.labFolder, app.m_picturesFolder);
    LXStoreNarrow(m_measureSettings.dngFolder, app.m_programFolder);

    ResetFolderSettings(false, nullptr);

    // The capture base folder becomes the working folder, and the working blocks and the working
    // folder become the last-capture copies.
    LXApp& self = static_cast<LXApp&>(*this);
    self.SetWorkingFolder(LXLoadNarrow(m_fileSettings.captureBase));
    self.CopyMetadataBlocks(false);
}

// ---------------------------------------------------------------------------------------------
// Files and Folders settings

void LXAppPrefs::ResetFolderSettings(bool keepFolders, const LXfileSettings* from)
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    LXfileSettings& fs = m_fileSettings;
    LXcalibrateSettings& cal = m_calibrateSettings;
    const bool keep = keepFolders && from != nullptr;

    // W: the working folder, where the bare file system root stands for the root of the system
    // drive; D: the root of the drive that holds it.
    wxString working = app.m_workingFolder;
    EnsureTrailingBackslash(working);
    ResolveSystemDriveRoot(working);
    wxString driveRoot = working;
    KeepDriveRoot(driveRoot);

    LXStoreNarrow(fs.captureBase, working);
    fs.captureAuto = 0;
    std::memset(fs.captureParts, 0, sizeof fs.captureParts);

    LXStoreNarrow(fs.flats.flatsBase, KeptFolder(keep, fs.flats.flatsFolderPath,
                                                 sizeof fs.flats.flatsFolderPath, driveRoot));
    fs.flats.flatsAuto = 0;
    std::memset(fs.flats.flatsParts, 0, sizeof fs.flats.flatsParts);

    LXStoreNarrow(fs.flats.flattenedBase, KeptFolder(keep, fs.flats.flattenedFolderPath,
                                                     sizeof fs.flats.flattenedFolderPath, working));
    fs.flats.flattenedAuto = 0;
    std::memset(fs.flats.flattenedParts, 0, sizeof fs.flats.flattenedParts);

    LXStoreNarrow(fs.processedBase, KeptFolder(keep, keep ? from->processedPath : nullptr,
                                               sizeof fs.processedPath, working));
    fs.processedAuto = 0;
    std::memset(fs.processedParts, 0, sizeof fs.processedParts);
    if (!keepFolders)
        fs.processedFormat = 0;

    LXStoreNarrow(fs.lowresBase, KeptFolder(keep, keep ? from->lowresPath : nullptr,
                                            sizeof fs.lowresPath, working));
    fs.m_lowResMode = 0;
    fs.lowresAuto = 0;
    std::memset(fs.lowresParts, 0, sizeof fs.lowresParts);
    if (!keepFolders)
        fs.lowresFormat = 10;

    LXStoreNarrow(cal.targetBase, KeptFolder(keep, cal.targetFolderPath, sizeof cal.targetFolderPath,
                                             driveRoot));
    cal.targetAuto = 0;
    std::memset(cal.targetParts, 0, sizeof cal.targetParts);

    LXStoreNarrow(fs.dailyFolderName, app.m_dailyPrefix + DateStamp());

    std::memset(fs.clientName, 0, sizeof fs.clientName);
    std::memset(fs.iptcClientName, 0, sizeof fs.iptcClientName);
    fs.clientNameSource = 0;
    std::memset(fs.clientIptcFields, 0, sizeof fs.clientIptcFields);
    std::memset(fs.clientIptcLengths, 0, sizeof fs.clientIptcLengths);
    fs.fileIptcSource = 0;
    std::memset(fs.fileIptcFields, 0, sizeof fs.fileIptcFields);
    std::memset(fs.fileIptcLengths, 0, sizeof fs.fileIptcLengths);
    fs.letterSuffix = 0;
    fs.m_entryField1Shown = 0;
    fs.digitCount = 3;
    fs.entryFieldWord = 0;
    fs.m_entryField2Iptc = 0;

    LXStoreNarrow(fs.fileBaseName, app.m_untitledName);
    LXStoreNarrow(fs.iptcFileBaseName, app.m_untitledName);
    LXStoreNarrow(fs.untitledText, app.m_untitledName);

    fs.suffixNumber = 1;
    fs.suffixLetter = 'A';
    fs.tileNaming = 0;
    fs.tileFolders = 0;
    fs.tileInFolderName = 0;
    fs.tileRowFirst = 0;
    fs.tileColumns = 1;
    fs.tileRows = 1;
    fs.tileColumn = 1;
    fs.tileRow = 1;
}

void LXAppPrefs::RestoreCaptureSettings(bool endSeries)
{
    const LXApp& app = static_cast<const LXApp&>(*this);
    LXBusyScope busy;
    // Never overwrite the working blocks while the capture pipeline copies them into a job.
    while (app.m_pushingJob.load() != 0)
        wxMilliSleep(50);
    if (endSeries) {
        LXfileSettings& last = m_lastFileSettings;
        if (last.flatsCapture != 0 || last.targetCapture != 0) {
            last.suffixNumber = 1;
            last.suffixLetter = 'A';
        }
        last.flatsCapture = 0;
        last.targetCapture = 0;
    }
    m_fileSettings = m_lastFileSettings;
    m_iptcMeta = m_lastIptcMeta;
    m_calibrateSettings = m_lastCalibrateSettings;
}

void LXAppPrefs::GetNameComponent(const LXiptcMeta& record, int n, wxString& out) const
{
    if (n < 0 || n >= kLXIptcFieldCount)
        return;
    const LXiptcFieldInfo& field = kLXIptcFields[n];
    if (field.isText)
        out = LXLoadNarrow(LXIptcFieldSlot(record, n), field.slot);
    if (out.length() > field.maxChars)
        out.Truncate(field.maxChars);
}

namespace {

// Joins the two IPTC parts of a built name: each part whose length is not 0 is the field's text
// cut to the length, or "untitled" cut to the length when the field is empty; one trailing blank
// is removed from the whole.
wxString BuildIptcName(const LXApp& app, const LXiptcMeta& record, const std::uint8_t fields[2],
                       const std::uint8_t lengths[2])
{
    wxString name;
    for (int i = 0; i < 2; ++i) {
        if (lengths[i] == 0)
            continue;
        wxString part;
        app.GetNameComponent(record, fields[i], part);
        if (part.empty())
            part = app.m_untitledName;
        name += part.Left(lengths[i]);
    }
    if (name.EndsWith(" "))
        name.RemoveLast();
    return name;
}

}  // namespace

bool LXAppPrefs::BuildIptcClientName(LXfileSettings* settings, const LXiptcMeta* iptc)
{
    const LXfileSettings& s = settings != nullptr ? *settings : m_fileSettings;
    const LXiptcMeta& record = settings != nullptr && iptc != nullptr ? *iptc : m_iptcMeta;
    const bool build = settings != nullptr ? s.clientNameSource == 1 : s.clientNameSource != 0;
    if (build) {
        // The client name is kept in the working settings only.
        LXStoreNarrow(m_fileSettings.iptcClientName,
                      BuildIptcName(static_cast<const LXApp&>(*this), record, s.clientIptcFields, s.clientIptcLengths));
    }
    return true;
}

bool LXAppPrefs::BuildIptcBaseName(LXfileSettings* settings, const LXiptcMeta* iptc)
{
    const LXfileSettings& s = settings != nullptr ? *settings : m_fileSettings;
    const LXiptcMeta& record = settings != nullptr && iptc != nullptr ? *iptc : m_iptcMeta;
    if (s.fileIptcSource != 0) {
        const wxString name = BuildIptcName(static_cast<const LXApp&>(*this), record, s.fileIptcFields, s.fileIptcLengths);
        if (settings != nullptr)
            LXStoreNarrow(settings->iptcFileBaseName, name);
        LXStoreNarrow(m_fileSettings.iptcFileBaseName, name);
    }
    return true;
}
