/*
 * Loads the graphic sets or creates a single default one, and writes a loaded table back on
 * destruction.
 */
#include "engine/settings/LXGraphicSet.h"

#include "ground/platform/LXNarrowText.h"

LXGraphicSetList::~LXGraphicSetList()
{
    if (m_loaded)
        Write();
}

bool LXGraphicSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXGraphicSetList::SetDefaults()
{
    LXgraphicSet* g = AppendNew();
    // Flags the only default set as current directly.
    g->current = 1;
    LXStoreNarrow(g->name, "Default");
    g->parameterA = 480;
    g->option = 1;
    LXStoreNarrow(g->text, "Default");
    return true;
}
