/*
 * Loads the graphic sets, supplying one current "Default" set for a new file, and writes the table
 * back on destruction after a successful load.
 */
#include "settings/LXGraphicSet.h"

#include "platform/LXNarrowText.h"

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
    g->current = 1;
    LXStoreNarrow(g->name, "Default");
    g->value34 = 480;
    g->flag42 = 1;
    LXStoreNarrow(g->text, "Default");
    return true;
}
