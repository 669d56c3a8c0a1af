/*
 * Fills the list of sharpen sets, handing the table's standard load a fallback that appends three
 * built-in sets and makes the first current.
 */
#include "engine/settings/LXSharpenSet.h"

#include "ground/platform/LXNarrowText.h"

bool LXSharpenSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXSharpenSetList::SetDefaults()
{
    struct Row {
        const char* name;
        std::int16_t blur, sharp, gain, kernel;
    };
    // Gain is held times ten, so 200 is a gain of 20.
    static const Row kRows[3] = {{"Default 0/4/200/4", 0, 4, 200, 4},
                                 {"Sharp 0/4/400/5", 0, 4, 400, 5},
                                 {"Sharp 0/4/800/6", 0, 4, 800, 6}};
    for (const Row& r : kRows) {
        LXsharpenSet* s = AppendNew();
        LXStoreNarrow(s->name, r.name);
        s->blur = r.blur;
        s->sharp = r.sharp;
        s->gain = r.gain;
        s->kernel = r.kernel;
    }
    SetCurrent(0);
    return true;
}
