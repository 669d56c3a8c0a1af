/*
 * Walks a preference block through a chain of checks and returns the name of the first field that
 * fails. Small local tables pair a name with a value and its limits, or with a text's address and
 * size, so one loop serves many fields of a kind; rules that need more than two limits are written
 * out between the tables. The numeric checks run before the texts, and the block is only read.
 */
#include "engine/app/LXPrefsCheck.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/app/LXPrefsBlocks.h"

namespace {

// The blocks are packed: every field is passed by value, and texts by their first byte and size.
bool Terminated(const char* text, std::size_t size)
{
    // The search stops at size, so a text filling its whole array without a zero is reported
    // instead of being read past its end. Bytes after the first zero are not looked at.
    return std::memchr(text, 0, size) != nullptr;
}

bool IntInRange(int value, int low, int high)
{
    // Both limits are themselves allowed.
    return value >= low && value <= high;
}

}  // namespace

wxString LXPrefsFault(const lxStatePrefs& s, const lxRangePrefs&)
{
    // The name doubles as the return value. Brace initialisation refuses narrowing, so a field of
    // a type that may not fit an int will not compile in this table.
    struct Switch {
        const char* name;
        int value;
    };
    // Switches that the program only ever stores as 0 or 1 (check boxes and menu ticks).
    for (const Switch& sw : std::initializer_list<Switch>{
             {"m_overviewShown", s.m_overviewShown},
             {"m_thumbnailsShown", s.m_thumbnailsShown},
             {"m_folderTreeShown", s.m_folderTreeShown},
             {"m_useNShotTable", s.m_useNShotTable},
             {"m_detectDevices", s.m_detectDevices},
             {"m_showTimer", s.m_showTimer},
             {"m_monitorOffDuringNShot", s.m_monitorOffDuringNShot},
             {"m_developerToCapture", s.m_developerToCapture},
             {"m_presetChangeSelected", s.m_presetChangeSelected},
             {"m_presetChangeAll", s.m_presetChangeAll},
             {"m_includeSubFolders", s.m_includeSubFolders},
             {"m_filenamesUnderThumbs", s.m_filenamesUnderThumbs},
             {"m_startMaximized", s.m_startMaximized},
             {"m_colorManagementOn", s.m_colorManagementOn},
             {"m_startAsPanel", s.m_startAsPanel},
         })
        if (!IntInRange(sw.value, 0, 1))
            return sw.name;

    struct Choice {
        const char* name;
        int value, low, high;
    };
    // A range is all this table can express. The sample size must also be odd, which is tested
    // further down.
    for (const Choice& c : std::initializer_list<Choice>{
             {"m_fullScreenState", s.m_fullScreenState, 0, 2},
             {"m_thumbDisplayPercent", s.m_thumbDisplayPercent, 10, 100},
             {"m_thumbSidePanelPercent", s.m_thumbSidePanelPercent, 10, 100},
             {"m_sampleSize", s.m_sampleSize, 1, 21},
             {"m_intensityUnit", s.m_intensityUnit, 0, 2},
             {"m_dimensionUnit", s.m_dimensionUnit, 0, 5},
             {"m_resolutionUnit", s.m_resolutionUnit, 0, 2},
             {"m_renderingIntent", s.m_renderingIntent, 0, 3},
             {"m_gridSizeIndex", s.m_gridSizeIndex, 0, 4},
             {"m_gridColorIndex", s.m_gridColorIndex, 0, 3},
         })
        if (!IntInRange(c.value, c.low, c.high))
            return c.name;
    const int thumb = s.m_thumbMaxSize;
    // Passes 128, 160, 192, 224 and 256 only; 200 is in range but leaves 8 when divided by 32, so
    // it is a fault.
    if (!IntInRange(thumb, 128, 256) || thumb % 32 != 0)
        return "m_thumbMaxSize";
    // The table above has already held the value to 1 to 21, so this leaves the odd sizes: 20
    // passes there and fails here.
    if (s.m_sampleSize % 2 == 0)
        return "m_sampleSize";
    const double resolution = s.m_displayResolution;
    // The finite test is needed for NaN, which compares false with everything and would slip
    // through both limits. Exactly 10000 is still accepted.
    if (!std::isfinite(resolution) || resolution <= 0 || resolution > 10000)
        return "m_displayResolution";

    // A pointer no longer knows its array's length, so the size travels beside it.
    struct Text {
        const char* name;
        const char* text;
        std::size_t size;
    };
    const LXfileSettings& f = s.m_fileSettings;
    // Each sizeof must name the array member itself; taken from a pointer it would give the
    // pointer's size. The two entry list rows share one name, so the result does not tell which of
    // them failed.
    for (const Text& t : std::initializer_list<Text>{
             {"paramFilePath", s.paramFilePath, sizeof s.paramFilePath},
             {"lastFile", s.m_measureSettings.lastFile, sizeof s.m_measureSettings.lastFile},
             {"labFolder", s.m_measureSettings.labFolder, sizeof s.m_measureSettings.labFolder},
             {"dngFolder", s.m_measureSettings.dngFolder, sizeof s.m_measureSettings.dngFolder},
             {"inputFolder", s.m_measureSettings.inputFolder, sizeof s.m_measureSettings.inputFolder},
             {"m_iptcPrependChars", s.m_iptcPrependChars, sizeof s.m_iptcPrependChars},
             {"m_importListFile", s.m_importListFile, sizeof s.m_importListFile},
             {"m_entryListFile", s.m_entryListFile[0], sizeof s.m_entryListFile[0]},
             {"m_entryListFile", s.m_entryListFile[1], sizeof s.m_entryListFile[1]},
             {"m_workingPath", s.m_workingPath, sizeof s.m_workingPath},
             {"captureBase", f.captureBase, sizeof f.captureBase},
             {"processedBase", f.processedBase, sizeof f.processedBase},
             {"lowresBase", f.lowresBase, sizeof f.lowresBase},
             {"captureFolder", f.captureFolder, sizeof f.captureFolder},
             {"processedPath", f.processedPath, sizeof f.processedPath},
             {"lowresPath", f.lowresPath, sizeof f.lowresPath},
             {"fileBaseName", f.fileBaseName, sizeof f.fileBaseName},
             {"customSetName", f.customSetName, sizeof f.customSetName},
             {"m_shutterName", s.m_shutterName, sizeof s.m_shutterName},
             {"m_lensName", s.m_lensName, sizeof s.m_lensName},
         })
        if (!Terminated(t.text, t.size))
            return t.name;
    // An empty name means that no check failed, so callers test for emptiness.
    return wxString();
}
