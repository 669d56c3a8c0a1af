#pragma once
// Capture sets: named groups of three capture presets ("ZP_Capture_V00Data.bin"). A preset is
// everything needed to take and develop a capture one way: mode, ISO, binning, a full copy of a
// developer set, profiles, meter range set, resolution, sharpening and tone file.
//
// The capture table owns the developer table it loaded (its default sets copy developer sets by
// name), so releasing a capture table also rewrites the developer-set file.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXSetChecks.h"
#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXcapturePreset {
    char name[8];                // at most 7 characters
    std::int16_t mode;           // 0 RGB, other values grey
    std::int16_t iso;
    std::int16_t binningX;
    std::int16_t binningY;
    LXdeveloperSet developer;
    std::uint8_t noAutoBrighten;  // 0: the automatic developer brightens the picture
    std::uint8_t unused263;
    std::uint8_t adjustBrightness;
    std::uint8_t setInterpolation;
    std::uint8_t setDarkness;
    std::uint8_t setSaturation;
    std::uint8_t setWavelet;
    std::uint8_t unused269;
    std::uint8_t median3x3;
    std::uint8_t unused271[7];
    char autoCode[4];            // "AU" or " "
    double brightness;
    std::uint8_t interpolation;
    std::uint16_t darkness;
    std::uint16_t saturation;
    std::uint16_t wavelet;
    std::uint8_t outputColorValue;
    std::uint8_t medianPasses;   // passes of the 3 x 3 median filter
    std::uint8_t unused299[7];
    std::int16_t developerType;
    char range[32];              // meter range set name
    std::uint8_t presetFlag;
    std::uint8_t keepFlag1;
    std::uint8_t keepFlag2;
    std::uint8_t unused343;
    std::uint8_t useAssignedCrop;
    std::int16_t change;         // 1: the resolution below replaces the picture's
    double resolution;
    std::uint8_t units;          // 0 px/inch, 1 px/cm, 2 px/mm
    char sharpenName[32];        // "None" for none
    std::uint8_t sharpenBlur;    // low bytes of the sharpen set's values
    std::uint8_t sharpenAmount;
    std::uint8_t sharpenGain;
    std::uint8_t sharpenKernel;
    std::uint8_t filter;
    char outputRgb[36];
    char outputGry[36];
    char outputCmy[36];
    std::int16_t render;
    char toneFile[32];
    std::uint8_t unused535[32];
};

struct LXcaptureSet {
    char name[32];
    std::int16_t active;         // 1 on the active set
    std::int16_t activePreset;   // 0, 1 or 2
    LXcapturePreset preset[3];
};
#pragma pack(pop)

static_assert(sizeof(LXcapturePreset) == 567);
static_assert(offsetof(LXcapturePreset, mode) == 8 && offsetof(LXcapturePreset, iso) == 10 &&
              offsetof(LXcapturePreset, binningX) == 12 && offsetof(LXcapturePreset, binningY) == 14 &&
              offsetof(LXcapturePreset, developer) == 16 &&
              offsetof(LXcapturePreset, noAutoBrighten) == 262 &&
              offsetof(LXcapturePreset, adjustBrightness) == 264 &&
              offsetof(LXcapturePreset, median3x3) == 270 && offsetof(LXcapturePreset, autoCode) == 278 &&
              offsetof(LXcapturePreset, brightness) == 282 &&
              offsetof(LXcapturePreset, interpolation) == 290 &&
              offsetof(LXcapturePreset, darkness) == 291 && offsetof(LXcapturePreset, wavelet) == 295 &&
              offsetof(LXcapturePreset, medianPasses) == 298 &&
              offsetof(LXcapturePreset, developerType) == 306 && offsetof(LXcapturePreset, range) == 308 &&
              offsetof(LXcapturePreset, presetFlag) == 340 && offsetof(LXcapturePreset, keepFlag1) == 341 &&
              offsetof(LXcapturePreset, keepFlag2) == 342 &&
              offsetof(LXcapturePreset, useAssignedCrop) == 344 &&
              offsetof(LXcapturePreset, change) == 345 && offsetof(LXcapturePreset, resolution) == 347 &&
              offsetof(LXcapturePreset, units) == 355 && offsetof(LXcapturePreset, sharpenName) == 356 &&
              offsetof(LXcapturePreset, sharpenBlur) == 388 && offsetof(LXcapturePreset, filter) == 392 &&
              offsetof(LXcapturePreset, outputRgb) == 393 && offsetof(LXcapturePreset, outputGry) == 429 &&
              offsetof(LXcapturePreset, outputCmy) == 465 && offsetof(LXcapturePreset, render) == 501 &&
              offsetof(LXcapturePreset, toneFile) == 503 && offsetof(LXcapturePreset, unused535) == 535);
static_assert(offsetof(LXcapturePreset, developer) + offsetof(LXdeveloperSet, inputRgb) == 190 &&
              offsetof(LXcapturePreset, developer) + offsetof(LXdeveloperSet, inputGrey) == 226);
static_assert(sizeof(LXcaptureSet) == 1737);
static_assert(offsetof(LXcaptureSet, active) == 32 && offsetof(LXcaptureSet, activePreset) == 34 &&
              offsetof(LXcaptureSet, preset) == 36 && sizeof(LXcapturePreset) * 1 + 36 == 603);

// The three profile names of the colour set-up that the built-in capture sets use.
struct LXCaptureProfileNames {
    wxString monitor;        // the screen profile (or its override)
    wxString grey;           // "Gray Gamma 22.icc" when present
    wxString defaultOutput;  // "sRGB Color Space Profile.icm", or empty
};

class LXCaptureSetList : public LXSetTable<LXcaptureSet, 32> {
public:
    LXCaptureSetList(const wxString& folder, const LXCaptureProfileNames& profiles = {})
        : LXSetTable(folder, kLXFileCapture), m_profiles(profiles)
    {
    }

    // Loads the developer sets, then the capture sets. A missing file is created with the six
    // built-in sets. A file that cannot be read, is not a whole number of sets or holds a damaged
    // one is checked as every set file is (LXSetTable::LoadStandard): kept aside as "<name>.bad",
    // its sound sets kept (the built-in sets when none is), the user told; when it cannot be set
    // aside, it is left untouched and the result is false.
    bool Load();

    // Appends the six built-in capture sets; false when there is no developer table.
    bool SetDefaults();
    wxString RecordFault(const LXcaptureSet& r) const override { return LXCaptureSetFault(r); }
    bool SetAsideUnreadable() const override { return true; }

    LXDeveloperSetList* Developers() { return m_developers.get(); }
    std::int16_t DeveloperCount() const { return m_developerCount; }

private:
    void FillPreset(LXcapturePreset& p, const char* name, int mode, int iso, const char* developer,
                    const char* colorCode, const wxString& inputRgb, const wxString& inputGrey,
                    const wxString& outputRgb, const char* range, int presetFlag);

    std::unique_ptr<LXDeveloperSetList> m_developers;
    std::int16_t m_developerCount = 0;
    LXCaptureProfileNames m_profiles;
};
