/*
 * Turns a tool id into a newly made panel, asking a replaceable factory before the built-in
 * classes, and resets the shared picture-window tool mode whenever a panel is destroyed.
 */
#include "engine/app/LXFrameIds.h"
#include "ui/tools/LXImageTools.h"

#include "engine/app/LXApp.h"
#include "ui/tools/LXImageMetric.h"
#include "ui/tools/LXImageSharp.h"

namespace {
LXImageToolFactory g_factory;
}  // namespace

LXPictTool::~LXPictTool()
{
    wxGetApp().m_pictureWindowList.m_mode = 0;
}

void LXSetImageToolFactory(LXImageToolFactory factory)
{
    g_factory = std::move(factory);
}

LXPictTool* LXMakeImageTool(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                               int reduced)
{
    // A set factory answers for every id: its null is returned as it is, without trying the real
    // panels.
    if (g_factory)
        return g_factory(toolId, host, owner, header, image, reduced);
    if (toolId == LXId::kSharpenTool)
        return new LXImageSharp(host, owner, header, image, reduced);
    if (toolId == LXId::kMeasurePanel)
        return new LXImageMetric(host, owner, header, image, reduced);
    return nullptr;
}
