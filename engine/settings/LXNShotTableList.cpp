/*
 * Loads the N-shot tables and N-light sets, and supplies the built-in record for a given place.
 * Defaults and single replacements come from the same fill functions, so both agree.
 */
#include "engine/settings/LXNShotTableList.h"

bool LXNShotTableList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXNShotTableList::BuiltInAt(std::size_t index, NShotTable& out) const
{
    if (index >= static_cast<std::size_t>(kNShotTableCount))
        return false;
    // Tables are numbered from 1 here, so index 0 asks for table 1.
    LXFillDefaultNShotTable(out, static_cast<int>(index) + 1);
    return true;
}

bool LXNShotTableList::SetDefaults()
{
    for (int i = 1; i <= kNShotTableCount; ++i)
        LXFillDefaultNShotTable(*AppendNew(), i);
    SetCurrent(0);
    return true;
}

bool LXNLightSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXNLightSetList::BuiltInAt(std::size_t index, NLightSet& out) const
{
    if (index >= static_cast<std::size_t>(kNLightSetCount))
        return false;
    // Light sets are numbered from 0, so the index passes unchanged.
    LXFillDefaultNLightSet(out, static_cast<int>(index));
    return true;
}

bool LXNLightSetList::SetDefaults()
{
    for (int i = 0; i < kNLightSetCount; ++i)
        LXFillDefaultNLightSet(*AppendNew(), i);
    return true;
}
