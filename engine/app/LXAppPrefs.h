#pragma once
// Preference state of the application object: the two preference blocks and the services
// around them (the preferences file, the Files and Folders settings blocks, the monitor profile
// and the units of measure).
//
// LXApp derives from this class, and this class derives from the two fixed-layout blocks, so
// every preference field is reached as wxGetApp().m_fieldName and the blocks themselves as
// static_cast<lxStatePrefs&>(wxGetApp()) (the preferences file is these two blocks, raw).
// Everything here runs on the GUI thread.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/app/LXPrefsBlocks.h"

class LXAppPrefs : public lxStatePrefs, public lxRangePrefs {
public:
    LXAppPrefs();

    lxStatePrefs& StatePrefs() { return *this; }
    const lxStatePrefs& StatePrefs() const { return *this; }
    lxRangePrefs& RangePrefs() { return *this; }
    const lxRangePrefs& RangePrefs() const { return *this; }

    // ---- Preferences file ------------------------------------------------------------------
    // The file: the preferences folder + "ZP_Options_V03" + "Data.bin"; empty while the program
    // folder is not known.
    wxString PrefsFilePath() const;
    // Reads the file when it exists, else makes the defaults and writes them; shows a failure
    // under "Preferences" and leaves its text in err (start-up then ends with "Setup Failure").
    // Then clears the one-shot flats and target requests and brings the SPI settings into range.
    bool LoadPrefs(wxString& err);
    // Reads both blocks. They are replaced only when the whole file was read: a short or
    // unreadable file leaves them as they were.
    bool ReadPrefs(wxString& err);
    // Writes both blocks to a temporary file beside the preferences file and renames it over the
    // old one, so a failed write never leaves a short file behind. An empty path writes nothing
    // and returns false with err empty.
    bool WritePrefs(wxString& err);
    // Fills both blocks with their defaults (folders, naming and the working folder included).
    void SetPrefsDefaults();
    // The fixed defaults of the blocks that depend on nothing else; the constructor uses them.
    static void FillFixedDefaults(lxStatePrefs& state, lxRangePrefs& range);

    // ---- Files and Folders settings --------------------------------------------------------
    // Resets the folder and naming settings of the working LXfileSettings. With keepFolders and a
    // record, base folders are kept from the folder parts of the named paths.
    void ResetFolderSettings(bool keepFolders, const LXfileSettings* from);
    // Copies the last-capture blocks back over the working ones; with endSeries a pending flats or
    // target capture is ended first (its series restarts at 1 / "A").
    void RestoreCaptureSettings(bool endSeries);
    // The IPTC-built client name and file base name (see the definitions). Both return true.
    bool BuildIptcClientName(LXfileSettings* settings, const LXiptcMeta* iptc);
    bool BuildIptcBaseName(LXfileSettings* settings, const LXiptcMeta* iptc);
    // out = IPTC field n (0-27) of the record cut to its maximum length; for 15 (Urgency, a number)
    // out is only cut to one character; any other n leaves out as it was.
    void GetNameComponent(const LXiptcMeta& record, int n, wxString& out) const;

    // ---- Monitor colour profile ------------------------------------------------------------
    // Finds the colour folder (m_colorFolder), makes the standard profiles that are missing,
    // decides which profile describes the monitor and loads it. Never fails; err is left empty.
    void SetupMonitorProfile(wxString& err);

    wxString m_rgbProfileName;    // RGB working and display profile (file name in the colour folder)
    wxString m_grayProfileName;   // "Gray Gamma 22.icc" when present
    wxString m_srgbProfileName;   // "sRGB Color Space Profile.icm", empty when m_rgbProfileName is it
    std::uint8_t m_profileHeaders[6][24] = {};  // bytes 12-35 of profile headers; [1] RGB, [2] grey
    std::int32_t m_rgbProfileSize = 0;          // size of the loaded RGB profile, 0 when none
    std::int32_t m_grayProfileSize = 0;
    std::vector<std::uint8_t> m_profileData;    // the profile loaded last, whole

    // ---- Units of measure ------------------------------------------------------------------
    // Internal units: pixels, pixels per millimetre, levels 0-255. A negative unit, mode or
    // resolution argument means the preference value.
    std::int32_t LengthToPixels(double length, double resolution, int unit) const;
    void SizeToPixels(double& width, double& height, double& resolution) const;
    void FormatLength(double pixels, double resolution, int unit, wxString& text) const;
    void FormatInchLength(double inches, int unit, double resolution, wxString& text) const;
    void FormatResolutionValue(double resolution, int unit, wxString& text) const;
    void FormatResolution(double value, int fromUnit, int toUnit, wxString& text) const;
    void FormatSize(int width, int height, double resolution, wxString& text, int lengthUnit = -1,
                    int resolutionUnit = -1) const;
    void FormatSizeFromLengths(double width, double height, wxString& text, int lengthUnit = -1,
                               double resolution = -1, int resolutionUnit = -1) const;
    void FormatLevel(int level, wxString& text, bool fixedWidth = false, int mode = -1) const;
    wxString UnitName(wxString& text, int unit = -1, bool append = false) const;
    wxString ResolutionUnitName(wxString& text, int unit = -1, bool append = false) const;
    double ResolutionPerMm(double value, int unit = -1) const;
    bool ParseLength(const wxString& text, double& value, double resolution = -1, int unit = -1) const;
    bool ParseResolution(const wxString& text, double& value, int unit = -1) const;
    bool ParseLevel(const wxString& text, int& level, int mode = -1) const;

private:
    double DisplayResolution(double resolution) const;
    void ApplyLoadClamps();
};
