#pragma once
// The tool panels of the picture window as the window sees them: the sharpen tool and the metric
// tool (a grid of Lab sample boxes over the picture). A tool panel is an event handler that
// builds its controls into the host (the window's tool pane) when it opens; the host pushes it
// onto its handlers while it is open and deletes it when it closes. Tests put a panel of their
// own in place through LXSetImageToolFactory.

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/tools/LXImageParent.h"

class wxWindow;
struct LXheader;
struct LXimage;
struct LXpicture;

// A tool panel of the picture window: the panel base with the picture window's entry header
// and the reduced flag.
class LXPictTool : public LXImageParent {
public:
    LXPictTool(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced,
               const wxString& title)
        : LXImageParent(host, owner, image, title), m_reduced(reduced)
    {
        m_header = header;
    }
    // Builds the panel into the host; false when it cannot (the host then closes it).
    virtual bool Open() = 0;
    // Sets the picture-window tool mode back to none (as every closed panel does).
    ~LXPictTool() override;

    int m_reduced;
};

class LXImageSharp;
class LXImageMetric;

// Makes the panel of a tool id (10392 sharpen, 10394 metric); tests replace it, an empty
// function restores the real panels.
using LXImageToolFactory =
    std::function<LXPictTool*(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                                 int reduced)>;
void LXSetImageToolFactory(LXImageToolFactory factory);
LXPictTool* LXMakeImageTool(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                               int reduced);
