/*
 * Builds the fixed developer catalogue in memory, writes it out and looks sets up by name. Loading
 * passes a constant table row by row through one append routine, which also derives the tone code;
 * the write's result then decides whether the destructor writes again. Separate from the table, a
 * repair function pulls the tone values of a single developer set into the capture bar's ranges,
 * changing only the record it is given.
 */
#include "engine/settings/LXDeveloperSet.h"

#include <cstring>

#include "ground/platform/LXNarrowText.h"

LXDeveloperSetList::~LXDeveloperSetList()
{
    // Released after every use (every capture loads the table): a file that holds the table as
    // it stands is left alone.
    if (m_loaded)
        WriteUnlessHeld();
}

// Returns the result of the write, since nothing is read. The catalogue in memory is complete even
// when this gives false; the destructor then skips its own write, because m_loaded holds the same
// result.
bool LXDeveloperSetList::Load()
{
    SetPath();
    SetDefaults();
    // The file always holds the built-in sets. Every capture loads this table (the capture sets
    // name their developers): a file that holds them already is not written again.
    m_loaded = WriteUnlessHeld();
    return m_loaded;
}

wxString LXDeveloperToneCode(double densityMedium, double pushMedium)
{
    // Each value is scaled by ten and cut to an integer, then padded to two places. Density 2.5
    // with push 0.6 gives "25 6", and the blank becomes '0' for "2506". A negative push fills its
    // two places with the sign: 3.0 with -0.5 gives "30-5".
    wxString code = wxString::Format("%2d%2d", static_cast<int>(densityMedium * 10.0),
                                     static_cast<int>(pushMedium * 10.0));
    code.Replace(" ", "0");
    return code;
}

void LXDeveloperSetList::AddBuiltIn(const char* name, const char* colorCode, std::int16_t toneSource,
                                    double density, double push, double gamma, double densLow,
                                    double densMed, double densHigh, double pushLow, double pushMed,
                                    double pushHigh, const char* inputRgb, const char* inputGrey)
{
    LXdeveloperSet* d = AppendNew();
    LXStoreNarrow(d->name, name);
    LXStoreNarrow(d->toneCode, LXDeveloperToneCode(densMed, pushMed));
    LXStoreNarrow(d->colorCode, colorCode);
    d->density = density;
    d->push = push;
    d->gamma = gamma;
    d->toneSource = toneSource;
    // The outer two entries are the same for every built-in set; only the three middle steps come
    // from the caller.
    const double dens[5] = {1.0, densLow, densMed, densHigh, 3.0};
    const double pushes[5] = {0.0, pushLow, pushMed, pushHigh, 3.0};
    // The record is packed, so its double arrays start at offsets 94 and 134, which are not
    // multiples of eight. Copying bytes from aligned locals avoids using a misaligned double
    // pointer.
    std::memcpy(d->densityGroup, dens, sizeof dens);
    std::memcpy(d->pushGroup, pushes, sizeof pushes);
    LXStoreNarrow(d->inputRgb, inputRgb);
    LXStoreNarrow(d->inputGrey, inputGrey);
}

bool LXDeveloperSetList::SetDefaults()
{
    // The rows below are filled by position, so the member order here must match their columns:
    // values in use, then density low, medium, high, then push low, medium, high.
    struct Row {
        const char* name;
        const char* color;
        double dens, push, gamma, dl, dm, dh, pl, pm, ph;
    };
    // The explicit size makes a surplus row a compile error. A missing row would still compile and
    // leave a zeroed one at the end, with null text pointers handed to AddBuiltIn.
    static const Row kRows[kLXDeveloperSetCount] = {
        {"Standard", "Nn", 2.7, 1.0, 2.2, 2.4, 2.7, 3.0, 0.5, 1.0, 1.5},
        {"Commercial", "Nn", 2.0, 1.0, 2.2, 1.7, 2.0, 2.3, 0.5, 1.0, 1.5},
        {"World Wide Web", "Nn", 2.5, 1.0, 2.2, 1.6, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"ICC - Linear", "Nn", 4.0, 1.0, 2.2, 0.0, 4.0, 0.0, 0.5, 1.0, 1.5},
        {"ICC - Lo Density", "Nn", 1.8, 1.0, 2.2, 1.5, 1.8, 2.0, 0.5, 1.0, 1.5},
        {"ICC - Md Density", "Nn", 1.0, 1.0, 2.2, 1.8, 2.0, 2.5, 0.5, 1.0, 1.5},
        {"ICC - Hi Density", "Nn", 2.6, 1.0, 2.2, 2.2, 2.6, 3.0, 0.5, 1.0, 1.5},
        {"Portrait 2.5 : 1 Cool", "Nn", 2.5, 1.0, 2.2, 2.1, 2.5, 2.9, 0.5, 1.0, 1.5},
        {"Portrait 2.5 : 1 Warm", "Nn", 2.5, 1.0, 2.2, 2.2, 2.5, 2.8, 0.5, 1.0, 1.5},
        {"Portrait 2.5 : 1", "Ln", 2.5, 1.0, 2.2, 2.2, 2.5, 2.8, 0.5, 1.0, 1.5},
        {"Portrait 2.2 : 1 Monochrome", "Nn", 2.5, 1.0, 2.2, 1.8, 2.2, 2.6, 0.5, 1.0, 1.5},
        {"Print Press - Newsprint", "Nn", 1.5, 1.0, 2.2, 1.2, 1.5, 1.8, 0.5, 1.0, 1.5},
        {"Print Press - Calendared", "Nn", 1.6, 1.0, 2.2, 1.5, 1.6, 2.2, 0.5, 1.0, 1.5},
        {"Print Press - Coated Web", "Nn", 2.0, 1.0, 2.2, 1.6, 2.0, 2.5, 0.5, 1.0, 1.5},
        {"Print Press - Sheet Fed", "Nn", 1.8, 1.0, 2.2, 1.5, 1.8, 2.1, 0.5, 1.0, 1.5},
        {"RA4 Printer - Glossy", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"RA4 Printer - Matte", "Nn", 2.5, 1.0, 2.2, 1.8, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"InkJet - Glossy", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"InkJet - Matte", "Nn", 2.5, 1.0, 2.2, 1.7, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"InkJet - Watercolor", "Nn", 2.0, 1.0, 2.2, 1.5, 2.0, 2.5, 0.5, 1.0, 1.5},
        {"Fuji Pictro - Glossy", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"Fuji Pictro - Matte", "Nn", 2.5, 1.0, 2.2, 1.8, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"DyeSub - Glossy", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"DyeSub - Matte", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 3.0, 0.5, 1.0, 1.5},
        {"Fundus - RF", "Nn", 2.0, 1.0, 2.2, 1.7, 2.0, 2.5, 1.0, 1.5, 2.0},
        {"Fundus - FA", "Nn", 1.3, 2.5, 2.2, 1.1, 1.3, 1.8, 1.8, 2.2, 2.8},
        {"Fundus - RGB", "Nn", 2.5, 1.0, 2.2, 2.0, 2.5, 2.9, 0.1, 0.6, 1.1},
        {"Mono - Studio", "Nn", 2.3, 1.6, 2.2, 2.3, 2.5, 2.7, 0.1, 0.6, 1.1},
        {"Mono - Field", "Nn", 2.3, 1.0, 2.2, 2.6, 2.8, 3.0, 0.5, 1.0, 1.5},
        {"Mono - Linear", "Ln", 4.0, 0.0, 1.0, 3.0, 3.0, 3.0, -0.5, -0.5, -0.5},
    };
    // Row order becomes record order. Every built-in set gets tone source 0 (computed) and empty
    // input profile names.
    for (const Row& r : kRows)
        AddBuiltIn(r.name, r.color, 0, r.dens, r.push, r.gamma, r.dl, r.dm, r.dh, r.pl, r.pm, r.ph,
                   "", "");
    return true;
}

namespace {

// A NaN is replaced too, as it fails both comparisons of the range tests.
void FitToRange(double& value, double medium, bool (*inRange)(double))
{
    if (!inRange(value))
        value = medium;
}

}  // namespace

void LXFitToBarRanges(LXdeveloperSet& developer)
{
    // The work is done on local copies because FitToRange takes a double by reference, which must
    // not be bound to a misaligned member of the packed record.
    double density[5], push[5];
    std::memcpy(density, developer.densityGroup, sizeof density);
    std::memcpy(push, developer.pushGroup, sizeof push);
    const double densityMedium = LXDensityInRange(density[2]) ? density[2] : kLXDensityHighest;
    const double pushMedium = LXPushInRange(push[2]) ? push[2] : kLXPushHighest;
    // Entries 0 and 4 are the fixed ends of the groups and are left as they are.
    for (int k = 1; k <= 3; ++k) {
        FitToRange(density[k], densityMedium, LXDensityInRange);
        FitToRange(push[k], pushMedium, LXPushInRange);
    }
    double inUse = developer.density, pushInUse = developer.push;
    FitToRange(inUse, densityMedium, LXDensityInRange);
    FitToRange(pushInUse, pushMedium, LXPushInRange);
    developer.density = inUse;
    developer.push = pushInUse;
    std::memcpy(developer.densityGroup, density, sizeof density);
    std::memcpy(developer.pushGroup, push, sizeof push);
}

// The pointer refers to a record the table owns, so it must not be deleted or used after that
// record is gone.
LXdeveloperSet* LXDeveloperSetList::Find(const char* name)
{
    for (auto& rec : m_items)
        if (LXFieldEquals(rec->name, name))
            return rec.get();
    return nullptr;
}
