#include "tools/LXImageTools.h"

#include "app/LXApp.h"
#include "frame/LXFrame.h"

namespace {

LXImageToolFactory g_factory;

bool NotYetSupported(const char* what)
{
    if (LXFrame* frame = wxGetApp().m_frame; frame != nullptr)
        frame->SetStatusField(8, wxString(what) + ": not yet supported");
    wxLogMessage("%s: not yet supported", what);
    return false;
}

}  // namespace

LXPictTool::~LXPictTool()
{
    wxGetApp().m_pictureWindowList.m_mode = 0;
}

bool LXImageSharp::Open()
{
    return NotYetSupported("Sharpen tool");
}

bool LXImageMetric::Open()
{
    return NotYetSupported("Measurement tool");
}

void LXSetImageToolFactory(LXImageToolFactory factory)
{
    g_factory = std::move(factory);
}

LXPictTool* LXMakeImageTool(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                               int reduced)
{
    if (g_factory)
        return g_factory(toolId, host, owner, header, image, reduced);
    if (toolId == 10392)
        return new LXImageSharp(host, owner, header, image, reduced);
    if (toolId == 10394)
        return new LXImageMetric(host, owner, header, image, reduced);
    return nullptr;
}
