/*
 * Fills the range-set table with 26 built-in sets and looks sets up by name. Each built-in set
 * joins a row of level limits with one of seven shared colour schemes. Loading hands the routine
 * that builds these sets to the base table, and a selection by name changes the current set in
 * memory, which the destructor writes out with the rest of a loaded table.
 */
#include "engine/settings/LXRangeSet.h"

#include <cstring>

#include "ground/platform/LXNarrowText.h"

// The m_loaded test keeps a table that was never loaded from replacing the stored file.
LXRangeSetList::~LXRangeSetList()
{
    if (m_loaded)
        Write();
}

// The base template knows nothing of range values, so it receives SetDefaults as a callback.
bool LXRangeSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

namespace {

// Index i across the three arrays gives the colour of range i: in the first scheme, range 0 is 0,
// 0, 255 and range 6 is 255, 0, 0.
struct Scheme {
    std::uint16_t red[7], green[7], blue[7];
};

// The two lowest and two highest ranges have the same colours in every scheme; only the middle
// three differ.
const Scheme kSchemes[7] = {
    {{0, 0, 128, 0, 128, 255, 255}, {0, 255, 0, 255, 128, 255, 0}, {255, 255, 255, 0, 0, 0, 0}},
    {{0, 0, 58, 150, 240, 255, 255}, {0, 255, 58, 100, 170, 255, 0}, {255, 255, 58, 128, 140, 0, 0}},
    {{0, 0, 48, 150, 240, 255, 255}, {0, 255, 48, 100, 170, 255, 0}, {255, 255, 48, 128, 140, 0, 0}},
    {{0, 0, 24, 150, 240, 255, 255}, {0, 255, 24, 100, 170, 255, 0}, {255, 255, 24, 128, 140, 0, 0}},
    {{0, 0, 128, 152, 240, 255, 255}, {0, 255, 0, 100, 170, 255, 0}, {255, 255, 255, 80, 140, 0, 0}},
    {{0, 0, 128, 0, 240, 255, 255}, {0, 255, 0, 255, 170, 255, 0}, {255, 255, 255, 0, 140, 0, 0}},
    {{0, 0, 24, 150, 240, 255, 255}, {0, 255, 24, 100, 170, 255, 0}, {255, 255, 24, 80, 140, 0, 0}},
};

struct Row {
    const char* name;
    std::uint16_t low[7], high[7];
    // Counted from 1, so SetDefaults subtracts 1 before indexing kSchemes.
    int scheme;  // 1..7
};

// Levels must stay within 0 to 255 and names must be non-empty and fit 32 bytes with their
// terminator, or LXRangeSetFault rejects the record. Ranges need not touch: in "Standard", levels
// 29 to 57 belong to none. The bound must match the number of rows, since a missing row would be
// zeroed and its scheme 0 would index kSchemes at -1.
const Row kRows[26] = {
    {"Standard", {1, 15, 58, 113, 186, 232, 241}, {14, 28, 68, 126, 196, 240, 255}, 1},
    {"Commercial", {1, 15, 58, 113, 186, 232, 241}, {14, 28, 68, 126, 196, 240, 255}, 1},
    {"World Wide Web", {0, 9, 58, 122, 186, 243, 252}, {8, 20, 68, 133, 196, 251, 255}, 1},
    {"ICC - Linear", {0, 7, 58, 122, 186, 243, 252}, {6, 18, 68, 133, 196, 251, 255}, 1},
    {"ICC - Lo Density", {0, 26, 81, 127, 187, 224, 236}, {25, 36, 91, 141, 197, 235, 255}, 1},
    {"ICC - Md Density", {1, 15, 58, 113, 186, 232, 241}, {14, 28, 68, 126, 196, 240, 255}, 1},
    {"ICC - Hi Density", {0, 9, 58, 123, 185, 236, 247}, {8, 22, 68, 133, 197, 246, 255}, 1},
    {"Portrait 2.5 : 1 Cool", {1, 10, 58, 116, 168, 237, 248}, {9, 23, 58, 128, 180, 247, 255}, 2},
    {"Portrait 2.5 : 1 Warm", {1, 10, 58, 91, 168, 237, 248}, {9, 23, 58, 103, 180, 247, 255}, 2},
    {"Portrait 2.5 : 1", {1, 10, 48, 78, 168, 237, 248}, {9, 23, 48, 92, 180, 247, 255}, 3},
    {"Portrait 2.2 : 1 Monochrome", {1, 10, 24, 53, 166, 237, 248}, {9, 23, 24, 66, 179, 247, 255}, 4},
    {"Print Press - Newsprint", {0, 40, 58, 122, 187, 215, 229}, {39, 50, 70, 133, 197, 228, 255}, 1},
    {"Print Press - Calendared", {0, 26, 81, 127, 187, 224, 236}, {25, 36, 91, 141, 197, 235, 255}, 1},
    {"Print Press - Coated Web", {1, 15, 58, 113, 186, 232, 241}, {14, 28, 68, 126, 196, 240, 255}, 1},
    {"Print Press - Sheet Fed", {0, 9, 58, 123, 185, 236, 247}, {8, 22, 68, 133, 197, 246, 255}, 1},
    {"RA4 Printer - Glossy", {1, 17, 58, 91, 168, 237, 249}, {16, 30, 68, 103, 180, 248, 255}, 5},
    {"RA4 Printer - Matte", {0, 9, 58, 91, 168, 238, 249}, {8, 19, 68, 103, 180, 248, 255}, 6},
    {"InkJet - Glossy", {1, 9, 58, 113, 186, 240, 249}, {8, 19, 68, 126, 196, 248, 255}, 5},
    {"InkJet - Matte", {1, 17, 58, 91, 168, 237, 249}, {16, 30, 68, 103, 180, 248, 255}, 5},
    {"InkJet - Watercolor", {0, 10, 58, 91, 168, 227, 239}, {9, 23, 68, 103, 180, 238, 255}, 7},
    {"Fuji Pictro - Glossy", {1, 9, 58, 113, 186, 240, 249}, {8, 19, 68, 126, 196, 248, 255}, 5},
    {"Fuji Pictro - Matte", {1, 17, 58, 91, 168, 237, 249}, {16, 30, 68, 103, 180, 248, 255}, 5},
    {"DyeSub - Glossy", {1, 9, 58, 113, 186, 240, 249}, {8, 19, 68, 126, 196, 248, 255}, 5},
    {"DyeSub - Matte", {1, 17, 58, 91, 168, 237, 249}, {16, 30, 68, 103, 180, 248, 255}, 5},
    {"Old Developers", {1, 15, 58, 113, 186, 232, 241}, {14, 28, 68, 126, 196, 240, 255}, 1},
    {"Multispectral", {1, 7, 50, 113, 179, 239, 254}, {3, 16, 71, 134, 202, 250, 255}, 1},
};

}  // namespace

// Appends without clearing first, so a call on a filled table adds the 26 sets behind those
// already there.
void LXRangeSetList::SetDefaults()
{
    for (const Row& r : kRows) {
        LXrangeSet* s = AppendNew();
        LXStoreNarrow(s->name, r.name);
        s->fixed = 1;
        // "Portrait 2.5 : 1" has scheme 3 and so takes kSchemes[2], whose middle grey of 48 equals
        // that row's low and high of 48.
        const Scheme& c = kSchemes[r.scheme - 1];
        for (int i = 0; i < 7; ++i) {
            s->low[i] = r.low[i];
            s->high[i] = r.high[i];
            s->red[i] = c.red[i];
            s->green[i] = c.green[i];
            s->blue[i] = c.blue[i];
        }
    }
}

bool LXRangeSetList::SelectByName(const char* name, std::uint16_t out[kLXMeterRangeValues])
{
    // Returning here leaves both the current set and out untouched.
    if (!name || !*name)
        return false;
    for (std::size_t j = 0; j < m_items.size(); ++j) {
        if (LXFieldEquals(m_items[j]->name, name)) {
            SetCurrent(static_cast<std::int16_t>(j));
            // One copy covers all five arrays because the packed record holds them back to back:
            // 35 values of 2 bytes from offset 36 end at 106, the record size. In out, low starts
            // at 0, high at 7, red at 14, green at 21 and blue at 28, so reordering the fields
            // would change what callers receive.
            std::memcpy(out, reinterpret_cast<const std::uint8_t*>(m_items[j].get()) +
                                 offsetof(LXrangeSet, low),
                        kLXMeterRangeValues * sizeof(std::uint16_t));
            return true;
        }
    }
    return false;
}
