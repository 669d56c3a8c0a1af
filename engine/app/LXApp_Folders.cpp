// Fixed names, choice lists, interface colours and the folder tree of the application object.
#include <cstring>

#include "engine/app/LXApp.h"
#include "engine/app/LXApp_WUtils.h"
#include "engine/app/LXLogs.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"

namespace {

constexpr int kFirstKind = 10120;
constexpr int kLastKind = 10135;

// Kind names by id 10120-10135 (10131 has none).
const char* const kKindNames[] = {
    "ZP_NShot_V00",   "ZP_Options_V03", "ZP_NLight_V00", "ZP_Capture_V00", "ZP_Factory_V00",
    "ZP_Custom_V00",  "ZP_IPTC_V00",    "ZP_Crop_V00",   "ZP_Measure_V00", "ZP_Sharpen_V00",
    "ZP_NShot_V00",   "",               "ZP_Meter_V00",  "ZP_Overlay_V00", "ZP_Output_V00",
    "ZP_Folders_V00"};

// The kinds that get a keep folder, in the order they are made.
const int kKeepKinds[] = {10120, 10121, 10122, 10123, 10125, 10126, 10124,
                          10132, 10127, 10128, 10129, 10135, 10134};

void Fill(wxArrayString& list, std::initializer_list<const char*> entries)
{
    list.clear();
    for (const char* e : entries)
        list.Add(e);
}

}  // namespace

bool LXApp::SetupNames(wxString& err)
{
    m_recycledFiles.clear();

    m_textFolderName = "ZP Text Files";
    m_prefsFolderName = "ZP Prefs Files";
    m_colorCalFolderName = "ZP Color Calibration Files";
    m_whiteBalanceFolderName = "ZP White Balance";
    m_dataFolderName = "ZP Data Files";
    m_iptcFolderName = "ZP IPTC Files";
    m_measurementFolderName = "ZP Measurement Files";
    m_toneFolderName = "ZP Tone Files";
    Fill(m_nshotTextFolderNames, {"ZP NShot", "ZP Panels", "ZP Exposure", "ZP Filters", "ZP NLight"});
    m_kindNames.clear();
    for (const char* k : kKindNames)
        m_kindNames.Add(k);
    Fill(m_nshotFileTags, {"ZEPHRA_NSHOT_LIGHTING", "ZEPHRA_NSHOT_EXPOSURE", "ZEPHRA_NSHOT_FILTER",
                           "ZEPHRA_NSHOT_NLIGHTS", "ZEPHRA_NSHOT_WAVELENGTHS"});
    m_picturesFolderName = "ZUZozorivo";
    m_recycleFolderName = "DEVevudor";
    m_viewFolderName = "View";
    m_autoFolderNone = "None";
    m_autoFolderClient = "Client";
    m_autoFolderDaily = "Daily";
    m_rawFolderName = "Raw";
    m_flatsFolderName = "Flats";
    m_flattenedFolderName = "Flattened";
    m_lowresFolderName = "Lowres";
    m_processedFolderName = m_edition == 2 ? "ColorProcessed" : "Processed";
    m_targetFolderName = "Target";
    m_dailyPrefix = "ZPDaily_";
    m_untitledName = "untitled";

    // The resolved capture folders start at the data root (the stand-in for a fixed drive).
    wxString fallback = LXProgramDataRoot();
    EnsureTrailingBackslash(fallback);
    m_captureFolderPath = fallback;
    m_processedFolderPath = fallback;
    m_lowresFolderPath = fallback;
    m_flatsFolderPath = fallback;
    m_flattenedFolderPath = fallback;
    m_targetFolderPath = fallback;
    m_flatFieldText.clear();

    LXStoreNarrow(m_untitledNameA, m_untitledName);
    LXStoreNarrow(m_extDng, "dng");
    LXStoreNarrow(m_extZep, "zep");
    LXStoreNarrow(m_extTif, "tif");
    LXStoreNarrow(m_extJpg, "jpg");

    m_paneColour = wxColour(218, 218, 218);
    m_dialogColour = wxColour(225, 225, 225);
    m_pageColour = wxColour(228, 228, 228);
    m_tabColour = wxColour(233, 233, 233);
    m_nshotBackColour = wxColour(235, 235, 235);
    m_nshotGroupColour = wxColour(208, 208, 208);
    m_textColour = wxColour(92, 92, 92);
    m_highlightColour = wxColour(40, 80, 160);
    m_warningColour = wxColour(255, 64, 64);
    m_accentColour = wxColour(60, 130, 120);
    m_fieldColour = wxColour(230, 230, 230);
    m_fieldTextColour = wxColour(110, 110, 110);

    Fill(m_badNameChars, {"\\", "/", ":", "*", "?", "\"", "<", ">", "|"});
    Fill(m_intensityUnits, {"Ink (Density)", "Actual", "Zone"});
    Fill(m_dimensionUnits, {"ins", "cms", "mms", "picas", "points", "pixels"});
    Fill(m_resolutionUnits, {"pixels/in", "pixels/cm", "pixels/mm"});
    Fill(m_panelPositions, {"ML", "MR", "RL", "RR"});
    Fill(m_colorModes, {"Nn", "Ns", "Sn", "Sw", "Ln"});
    m_contrastSteps.clear();
    for (int i = 10; i <= 30; ++i)
        m_contrastSteps.Add(wxString::Format("%d.%d", i / 10, i % 10));
    m_pushSteps.clear();
    for (int i = -15; i <= 20; ++i)
        m_pushSteps.Add(wxString::Format("%s%d.%d", i < 0 ? "-" : "+", std::abs(i) / 10, std::abs(i) % 10));
    Fill(m_luminanceCurves, {"1505", "1505_A", "1510", "1510_A", "1610", "1705", "1710", "2005", "2010",
                             "2210", "2210_A", "2500", "2505", "2510", "2515", "2520", "2525", "3010",
                             "4000"});
    m_gammaSteps = m_contrastSteps;
    Fill(m_renderingIntents, {"Perceptual", "Saturation", "Relative Colorimetric", "Absolute Colorimetric"});
    Fill(m_gridSizes, {"12", "16", "24", "32", "64"});
    Fill(m_gridColors, {"Red", "Green", "Blue", "Gray"});

    err.clear();
    return true;
}

bool LXApp::SetupFolders(wxString& err)
{
    err.clear();
    // The pictures root lives in the home folder. Without a usable one (no HOME and no account
    // home, or a path too long for the records that store it) start-up stops and says why: the
    // pictures never land in the temporary folder or at the file-system root.
    const wxString home = LXHomeFolder();
    if (home.empty()) {
        err = "No home folder is known for this user, so the pictures folder has no place.\n"
              "Set HOME to the user's home folder and start the program again.";
        return false;
    }
    if (m_programFolder.empty()) {
        err = "No folder is known for the program's data files.\n"
              "Set HOME to the user's home folder and start the program again.";
        return false;
    }
    const wxString root = home + kLXSep + m_picturesFolderName + kLXSep;
    if (std::strlen(root.utf8_str()) >= sizeof m_workingPath) {
        err = "The home folder's path is too long to hold the pictures folder:\n" + root;
        return false;
    }

    // Folders that cannot be made are not reported: the first file operation in them fails.
    m_baseFolder = m_programFolder;
    EnsureTrailingBackslash(m_baseFolder);

    wxString logs;
    if (GetDailyLogsFolder(logs, m_baseFolder))
        RemoveFileIfExists(logs + "LXhardware.txt");

    wxString prefsRoot = m_programFolder;
    EnsureTrailingBackslash(prefsRoot);
    prefsRoot += m_prefsFolderName + "_" + m_versionTag;
    EnsureTrailingBackslash(prefsRoot);

    m_prefsFolder = prefsRoot + "ZPdataPrefs";
    EnsureTrailingBackslash(m_prefsFolder);
    MakeDirectories(m_prefsFolder);

    m_prefsKeepFolder = prefsRoot + "ZPdataPrefsKeep";
    EnsureTrailingBackslash(m_prefsKeepFolder);
    MakeDirectories(m_prefsKeepFolder);
    m_keepFolders.clear();
    for (const int kind : kKeepKinds) {
        const wxString keep = m_prefsKeepFolder + KindName(kind);
        m_keepFolders.Add(keep);
        MakeDirectories(keep);
    }

    m_prefsSetsFolder = prefsRoot + "ZPdataPrefsSets";
    EnsureTrailingBackslash(m_prefsSetsFolder);
    MakeDirectories(m_prefsSetsFolder);

    m_dailyLogsFolder.clear();
    GetDailyLogsFolder(m_dailyLogsFolder, m_baseFolder);

    m_textFolder = m_baseFolder + m_textFolderName;
    EnsureTrailingBackslash(m_textFolder);
    MakeDirectories(m_textFolder);
    for (const wxString& sub : m_nshotTextFolderNames)
        MakeDirectories(m_textFolder + sub);

    m_colorCalFolder = m_baseFolder + m_colorCalFolderName;
    EnsureTrailingBackslash(m_colorCalFolder);
    MakeDirectories(m_colorCalFolder);
    wxString whiteBalance = m_colorCalFolder + m_whiteBalanceFolderName;
    MakeDirectories(EnsureTrailingBackslash(whiteBalance));

    SetDiagnosticLogPath(m_dailyLogsFolder);

    KeepDriveRoot(m_picturesRoot);
    m_picturesRoot += m_picturesFolderName;
    EnsureTrailingBackslash(m_picturesRoot);
    m_workingFolder = m_picturesRoot;
    m_picturesFolder = m_picturesRoot;
    MakeDirectories(m_picturesFolder);

    auto dataFolder = [this](wxString& member, const wxString& name) {
        member = m_baseFolder + name;
        EnsureTrailingBackslash(member);
        MakeDirectories(member);
    };
    dataFolder(m_dataFolder, m_dataFolderName);
    dataFolder(m_toneFolder, m_toneFolderName);
    dataFolder(m_textFolder, m_textFolderName);
    dataFolder(m_measurementFolder, m_measurementFolderName);
    dataFolder(m_iptcFolder, m_iptcFolderName);
    dataFolder(m_colorCalFolder, m_colorCalFolderName);

    m_exifToolPath = "/usr/bin/exiftool";
    m_identifyPath = "/usr/bin/identify";

    RemoveWriteLeftovers();
    return true;
}

wxString LXApp::KindName(int kind) const
{
    if (kind < kFirstKind || kind > kLastKind || m_kindNames.size() != kLastKind - kFirstKind + 1)
        return wxString();
    return m_kindNames[kind - kFirstKind];
}

void LXApp::GetDataFilePath(int kind, wxString& path) const
{
    if (m_programFolder.empty())
        return;
    path = m_prefsFolder;
    const wxString name = KindName(kind);
    if (!name.empty())
        path += name + "Data.bin";
}

void LXApp::WriteHardwareLog(const wxString& text)
{
    wxString folder;
    if (!GetDailyLogsFolder(folder, m_baseFolder))
        return;
    LXAppendToLog(folder + "ZPhardware.txt", text);
}

int LXApp::WriteTolmLog(const wxString& text)
{
    LXWriteTolmLine(TolmLogOn(), m_baseFolder, m_edition, m_tolmLogPath, text);
    return 0;
}

bool LXApp::TolmLogOn() const
{
    return m_tolmLog != 0;
}
