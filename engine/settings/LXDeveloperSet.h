#pragma once
// Developer sets: the fixed catalogue of 30 named bundles of develop parameters (tone curve,
// colour code, gamma, input profiles). Each capture preset holds a full copy of one of them.
// The table never reads its file: every Load rebuilds the catalogue and writes the file
// ("ZP_Factory_V00Data.bin"), and releasing a loaded table writes it again.

#include <cstddef>
#include <cstdint>

#include "engine/settings/LXSetTable.h"

#pragma pack(push, 1)
struct LXdeveloperSet {
    char name[32];
    char toneCode[16];       // medium density and medium push, "%2d%2d" x 10 with blanks as '0'
    char toneCurveName[16];  // stored tone curve chosen in the capture dialog
    char colorCode[4];       // "Nn", "Ln", ...
    double density;
    double push;             // 1.0 = no push
    double gamma;
    std::int16_t toneSource; // 0 computed from density and push, 2 the stored curve
    double densityGroup[5];  // 1.0, low, medium, high, 3.0
    double pushGroup[5];     // 0.0, low, medium, high, 3.0
    char inputRgb[36];
    char inputGrey[36];
};
#pragma pack(pop)

static_assert(sizeof(LXdeveloperSet) == 246);
static_assert(offsetof(LXdeveloperSet, toneCode) == 32 &&
              offsetof(LXdeveloperSet, toneCurveName) == 48 &&
              offsetof(LXdeveloperSet, colorCode) == 64 && offsetof(LXdeveloperSet, density) == 68 &&
              offsetof(LXdeveloperSet, push) == 76 && offsetof(LXdeveloperSet, gamma) == 84 &&
              offsetof(LXdeveloperSet, toneSource) == 92 &&
              offsetof(LXdeveloperSet, densityGroup) == 94 &&
              offsetof(LXdeveloperSet, pushGroup) == 134 && offsetof(LXdeveloperSet, inputRgb) == 174 &&
              offsetof(LXdeveloperSet, inputGrey) == 210);

constexpr int kLXDeveloperSetCount = 30;

// The ranges the capture bar offers: density 1.0 to 3.0 and stored push -0.5 to 3.0 (shown -1.5
// to +2.0), the ends of its sliders.
constexpr double kLXDensityLowest = 1.0;
constexpr double kLXDensityHighest = 3.0;
constexpr double kLXPushLowest = -0.5;
constexpr double kLXPushHighest = 3.0;
inline bool LXDensityInRange(double density)
{
    return density >= kLXDensityLowest && density <= kLXDensityHighest;
}
inline bool LXPushInRange(double push)
{
    return push >= kLXPushLowest && push <= kLXPushHighest;
}

// Brings the tone values of a developer set copied into a capture preset within the bar's ranges:
// a density or push in use, or a low, medium or high step, that lies outside its range becomes
// the medium step (the range's upper end when the medium step is outside it too). Some catalogue
// sets carry values of their own outside them ("ICC - Linear": density 4.0 with the steps 0.0 and
// 0.0), which a preset's buttons would otherwise set.
void LXFitToBarRanges(LXdeveloperSet& developer);

class LXDeveloperSetList : public LXSetTable<LXdeveloperSet> {
public:
    explicit LXDeveloperSetList(const wxString& folder) : LXSetTable(folder, kLXFileFactory) {}
    // Writes the file again when the table was loaded.
    ~LXDeveloperSetList() override;

    // Rebuilds the 30 built-in sets and writes the file; Write's result.
    bool Load();
    // Appends the 30 built-in sets in catalogue order.
    bool SetDefaults();
    // The first set whose name equals name byte for byte, or null.
    LXdeveloperSet* Find(const char* name);
    // The file is never read: there is nothing of it to check.
    wxString RecordFault(const LXdeveloperSet&) const override { return wxString(); }

    // Appends one built-in set (the tone code is made from the medium density and push).
    void AddBuiltIn(const char* name, const char* colorCode, std::int16_t toneSource, double density,
                    double push, double gamma, double densLow, double densMed, double densHigh,
                    double pushLow, double pushMed, double pushHigh, const char* inputRgb,
                    const char* inputGrey);
};

// The tone code text of a medium density and push ("2710", "2506", "30-5").
wxString LXDeveloperToneCode(double densityMedium, double pushMedium);
