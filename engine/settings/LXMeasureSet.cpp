/*
 * Supplies ten default sampling layouts and converts a layout's stored fractions into pixel
 * corners for a given picture size.
 */
#include "engine/settings/LXMeasureSet.h"

#include "ground/platform/LXNarrowText.h"

bool LXMeasureSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXMeasureSetList::SetDefaults()
{
    for (int i = 1; i <= 10; ++i) {
        LXmeasureSet* m = AppendNew();
        LXStoreNarrow(m->name, wxString::Format("Set %d", i));
        m->ax = 0.08;
        m->ay = 0.08;
        m->bx = 0.08;
        m->by = 0.92;
        m->cx = 0.92;
        m->cy = 0.08;
        m->dx = 0.92;
        m->dy = 0.92;
        m->columns = 6;
        m->rows = 4;
        m->columnPixels = 70.0;
        m->rowPixels = 70.0;
    }
    SetCurrent(0);
    return true;
}

int LXMeasureSetList::GetGridCorners(std::int16_t n, int width, int height, std::int32_t xs[4],
                                     std::int32_t ys[4]) const
{
    const LXmeasureSet* m = Item(n);
    if (!m)
        return kLXNoNextSet;
    // A, C, D, B walks around the area; taking the corners in letter order would cross it.
    const double px[4] = {m->ax, m->cx, m->dx, m->bx};
    const double py[4] = {m->ay, m->cy, m->dy, m->by};
    for (int i = 0; i < 4; ++i) {
        // Adding 0.5 before the cut rounds to the nearest pixel: width 640 at 0.92 gives 588.8,
        // then 589.3, so 589.
        xs[i] = static_cast<std::int32_t>(width * px[i] + 0.5);
        ys[i] = static_cast<std::int32_t>(height * py[i] + 0.5);
    }
    // Stored numbers count from 1 so that 0 can mean none; 3 returns index 2.
    return m->nextSet >= 1 ? m->nextSet - 1 : kLXNoNextSet;
}
