/*
 * Loads the capture sets together with the developer table they draw on, and builds the six
 * built-in sets from fixed rows of names and numbers. Load must come first: it fills m_developers,
 * and LoadStandard is then given SetDefaults for the case where built-in records are needed.
 * SetDefaults appends one set per row and passes its three presets to FillPreset, which copies the
 * named developer set by value. Later adjustments therefore change the preset's own copy and leave
 * the developer table as it is.
 */
#include "engine/settings/LXCaptureSet.h"

#include <cstring>

#include "ground/platform/LXNarrowText.h"

bool LXCaptureSetList::Load()
{
    auto developers = std::make_unique<LXDeveloperSetList>(m_folder);
    // An empty developer table counts as a failure, since the built-in presets would find nothing
    // to copy. The member is replaced only after this test, so a failed call leaves the table of
    // an earlier successful one in place.
    if (!developers->Load() || developers->Count() == 0)
        return false;
    m_developerCount = developers->Count();
    m_developers = std::move(developers);

    // This has to follow the move above: the callback runs SetDefaults, which appends nothing
    // while m_developers is null.
    return LoadStandard([this] { SetDefaults(); });
}

void LXCaptureSetList::FillPreset(LXcapturePreset& p, const char* name, int mode, int iso,
                                  const char* developer, const char* colorCode,
                                  const wxString& inputRgb, const wxString& inputGrey,
                                  const wxString& outputRgb, const char* range, int presetFlag)
{
    // Clearing first gives the unused bytes and the switches not assigned below a defined value of
    // 0.
    std::memset(&p, 0, sizeof p);
    LXStoreNarrow(p.name, name);
    p.mode = static_cast<std::int16_t>(mode);
    p.iso = static_cast<std::int16_t>(iso);
    p.binningX = 1;
    p.binningY = 1;
    // When the developer name is not found, the copy stays zero apart from the colour code and
    // input profiles stored below.
    if (const LXdeveloperSet* d = m_developers ? m_developers->Find(developer) : nullptr)
        std::memcpy(&p.developer, d, sizeof p.developer);
    // The raw copy does not look for a terminator, so the last byte is forced to zero to keep the
    // name a closed string.
    std::memcpy(p.developer.toneCurveName, p.developer.toneCode, sizeof p.developer.toneCurveName);
    p.developer.toneCurveName[sizeof p.developer.toneCurveName - 1] = 0;
    // These three are stored after the developer copy, which would otherwise replace them with the
    // developer set's own values.
    LXStoreNarrow(p.developer.colorCode, colorCode);
    LXStoreNarrow(p.developer.inputRgb, inputRgb);
    LXStoreNarrow(p.developer.inputGrey, inputGrey);
    p.brightness = 1.0;
    // 12 pixels per mm is about 305 per inch (12 x 25.4 = 304.8). While change is 0 the value is
    // only stored and does not replace the picture's resolution.
    p.resolution = 12.0;
    p.units = 2;
    p.change = 0;
    LXStoreNarrow(p.range, range);
    p.presetFlag = static_cast<std::uint8_t>(presetFlag);
    LXStoreNarrow(p.sharpenName, "None");
    LXStoreNarrow(p.outputRgb, outputRgb);
    LXStoreNarrow(p.outputGry, "None");
    LXStoreNarrow(p.outputCmy, "None");
    p.render = 0;
    LXStoreNarrow(p.toneFile, "None");
}

namespace {

void SetSceneTones(LXdeveloperSet& developer)
{
    // Density 3.0 with push -0.5 is the identity tone curve: each linear level keeps its value,
    // and with neutral colour sectors the picture shows the scene's colours and its whole range.
    // The other built-in looks push and steepen it: "Commercial" (density 2.0, push 1.0) turns
    // every level above 36 % of the range white, "Standard" every level above 49 %.
    developer.density = 3.0;
    // The single values, element 2 of both group arrays and the tone code carry the same pair, so
    // a new density or push has to be entered in all of them.
    developer.push = -0.5;
    developer.densityGroup[2] = 3.0;
    developer.pushGroup[2] = -0.5;
    developer.toneSource = 0;
    LXStoreNarrow(developer.toneCode, LXDeveloperToneCode(3.0, -0.5));
    std::memcpy(developer.toneCurveName, developer.toneCode, sizeof developer.toneCurveName);
    developer.toneCurveName[sizeof developer.toneCurveName - 1] = 0;
}

}  // namespace

bool LXCaptureSetList::SetDefaults()
{
    if (!m_developers)
        return false;
    const wxString mon = m_profiles.monitor;
    const wxString grey = m_profiles.grey;
    const wxString out = m_profiles.defaultOutput;
    const wxString none = "None";

    struct PresetRow {
        const char* name;
        int mode, iso;
        const char* developer;
        const char* color;
        const wxString* inRgb;
        const wxString* inGrey;
        const wxString* outRgb;
        const char* range;
        int flag;
    };
    struct SetRow {
        const char* name;
        PresetRow presets[3];
    };
    // The rows hold pointers to the local profile strings above. The table must not become static,
    // or a second call would read strings that no longer exist.
    const SetRow kSets[6] = {
        // The first, active preset renders the scene as it is (see SetSceneTones); the
        // commercial and portrait looks follow it.
        {"Default",
         {{"Linear", 0, 100, "ICC - Linear", "Ln", &mon, &none, &out, "ICC - Linear", 0},
          {"Comm", 0, 100, "Commercial", "Nn", &mon, &none, &out, "Commercial", 0},
          {"Port", 0, 100, "Portrait 2.5 : 1", "Sn", &mon, &none, &out, "Portrait 2.5 : 1", 0}}},
        {"Fundus",
         {{"RGB", 0, 100, "Fundus - RGB", "Nn", &out, &none, &none, "Commercial", 0},
          {"RF", 1, 200, "Fundus - RF", "Nn", &none, &none, &none, "Portrait 2.5 : 1", 1},
          {"FA", 1, 400, "Fundus - FA", "Nn", &none, &none, &none, "Commercial", 0}}},
        {"Printing",
         {{"COAT", 0, 100, "Print Press - Coated Web", "Nn", &out, &none, &none,
           "Print Press - Coated Web", 0},
          {"SHEET", 0, 100, "Print Press - Sheet Fed", "Nn", &out, &none, &none,
           "Print Press - Sheet Fed", 1},
          {"NEWS", 0, 100, "Print Press - Newsprint", "Nn", &out, &none, &none,
           "Print Press - Newsprint", 0}}},
        {"Portrait",
         {{"Warm", 0, 100, "Portrait 2.5 : 1 Warm", "Sn", &mon, &none, &out, "Portrait 2.5 : 1", 0},
          {"Cool", 0, 100, "Portrait 2.5 : 1 Cool", "Nn", &mon, &none, &out, "Portrait 2.5 : 1", 1},
          {"B/W", 1, 100, "Portrait 2.2 : 1 Monochrome", "Nn", &mon, &none, &none,
           "Portrait 2.5 : 1", 0}}},
        {"Mono",
         {{"Studio", 1, 100, "Mono - Studio", "Nn", &none, &grey, &none, "Commercial", 0},
          {"Field", 1, 100, "Mono - Field", "Nn", &none, &grey, &none, "Portrait 2.5 : 1", 1},
          {"Linear", 1, 100, "Mono - Linear", "Ln", &none, &grey, &none, "Commercial", 0}}},
        {"Multispectral",
         {{"Linear", 1, 100, "Mono - Linear", "Nn", &none, &grey, &none, "Multispectral", 0},
          {"Gam2.2", 1, 100, "Mono - Linear", "Ln", &none, &grey, &none, "Multispectral", 1},
          {"Pushed", 1, 100, "Mono - Linear", "Ln", &none, &grey, &none, "Multispectral", 0}}},
    };
    for (int s = 0; s < 6; ++s) {
        LXcaptureSet* set = AppendNew();
        LXStoreNarrow(set->name, kSets[s].name);
        // Only the first set gets the active flag, and each set starts on its first preset,
        // whatever the presetFlag values in its rows.
        set->active = s == 0 ? 1 : 0;
        set->activePreset = 0;
        for (int k = 0; k < 3; ++k) {
            const PresetRow& r = kSets[s].presets[k];
            FillPreset(set->preset[k], r.name, r.mode, r.iso, r.developer, r.color, *r.inRgb,
                       *r.inGrey, *r.outRgb, r.range, r.flag);
            // Runs after FillPreset, whose developer copy would undo it, and before
            // LXFitToBarRanges, which so receives the final tone values.
            if (s == 0 && k == 0)
                SetSceneTones(set->preset[k].developer);
            LXFitToBarRanges(set->preset[k].developer);
            // Index 5 is the "Multispectral" row, so this number must follow when rows are added
            // or moved. Its presets do replace the picture's resolution, with 600 pixels per inch.
            if (s == 5) {
                set->preset[k].change = 1;
                set->preset[k].resolution = 600.0;
                set->preset[k].units = 0;
            }
        }
    }
    return true;
}
