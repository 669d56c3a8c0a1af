#pragma once
// The tool panels of the picture window as the window sees them: the sharpen tool and the metric
// tool (a grid of Lab sample boxes over the picture). A tool panel is an event handler that
// builds its controls into the host (the window's tool pane) when it opens; the host pushes it
// onto its handlers while it is open and deletes it when it closes.
//
// The panels themselves are not built yet: their Open says so in the main window's status line
// and fails, so the picture window closes the tool again and stays without one. The metric
// tool's fields, which the picture window's grid reads and writes, are complete, and tests put a
// panel of their own in place through LXSetImageToolFactory.

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/LXImageParent.h"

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

class LXImageSharp : public LXPictTool {
public:
    LXImageSharp(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced)
        : LXPictTool(host, owner, header, image, reduced, "Sharpen")
    {}
    bool Open() override;
};

class LXImageMetric : public LXPictTool {
public:
    LXImageMetric(wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image, int reduced)
        : LXPictTool(host, owner, header, image, reduced, "Measurement")
    {}
    bool Open() override;
    // Shows the corners and counts in the panel's controls; sets the start-corner buttons.
    virtual void FillControls() {}
    virtual void UpdateButtons() {}

    static constexpr int kMaxSamples = 100000;
    int m_cornerX[4] = {0, 0, 0, 0};  // K0..K3 in image pixels, in the sampler's order
    int m_cornerY[4] = {0, 0, 0, 0};
    int m_startCorner = 0;            // 0..3
    int m_lineFlag = 0;               // 1: samples on the line K0-K1; 0: the quadrilateral
    std::int16_t m_countA = 1;        // cA: rows, or the samples of a line
    std::int16_t m_countB = 1;        // cB: columns
    std::int16_t m_sampleWidth = 1;   // sample box in image pixels
    std::int16_t m_sampleHeight = 1;
    std::uint8_t m_dngMode = 0;       // one rectangle for the DNG file sampler
    int m_sampleCount = 0;
    std::vector<std::uint8_t> m_rowStart = std::vector<std::uint8_t>(kMaxSamples);
    std::vector<std::uint32_t> m_x0 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_y0 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_x1 = std::vector<std::uint32_t>(kMaxSamples);
    std::vector<std::uint32_t> m_y1 = std::vector<std::uint32_t>(kMaxSamples);
};

// Makes the panel of a tool id (10392 sharpen, 10394 metric); tests replace it, an empty
// function restores the real panels.
using LXImageToolFactory =
    std::function<LXPictTool*(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                                 int reduced)>;
void LXSetImageToolFactory(LXImageToolFactory factory);
LXPictTool* LXMakeImageTool(int toolId, wxWindow* host, LXpicture* owner, LXheader* header, LXimage* image,
                               int reduced);
