// The simulated back's renderer: the frames it makes on the vector units of a processor are the
// frames it makes one sample at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/LXZpdevSim.h"

// Frames come out the same whether the simulated back renders them eight samples at a time (on
// processors that can) or one at a time: dark frames and the masked border of a full readout,
// both taps, the "K0" row wander, hot pixels, lit charts and flats, binned frames, frames without
// noise, and rows of a width that is no multiple of eight.
TEST(SimulatedFrames, AreTheSameWithAndWithoutTheVectorUnits)
{
    struct Case {
        const char* model;
        int binning;
        bool closed;
        LXZpScene scene;
        bool noise;
    };
    const Case cases[] = {
        {"K0", 4, true, LXZpScene::Chart, true},   {"K4", 8, true, LXZpScene::Chart, true},
        {"R746", 4, true, LXZpScene::Chart, true}, {"K0", 4, false, LXZpScene::Chart, true},
        {"R6", 1, true, LXZpScene::Chart, true},   {"R8068", 1, false, LXZpScene::Chart, true},
        {"K4", 4, false, LXZpScene::Flat, true},   {"R8068", 1, false, LXZpScene::Flat, true},
        {"K0", 4, false, LXZpScene::Chart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.closed ? " dark" : " lit") + (c.noise ? "" : " without noise"));
        LXZpSimFrameShape shape;
        shape.model = c.model;
        shape.seed = 11;
        shape.frameNumber = 3;
        shape.binX = shape.binY = c.binning;
        shape.iso = 200;
        shape.exposureMs = c.closed ? 4000 : 60;  // lit: the chart's white stays below the clip
        shape.fullReadout = true;
        shape.closedShutter = c.closed;
        shape.scene = c.scene;
        shape.noise = c.noise;
        shape.flaws = {{1, 400, 0, 400, 100000}, {2, 0, 300, 100000, 300}, {1, 1000, 1200, 1001, 1200}};
        LXZpSimSetVectorRendering(false);
        const std::vector<std::uint16_t> single = LXZpSimRenderFrame(shape);
        LXZpSimSetVectorRendering(true);
        const std::vector<std::uint16_t> eight = LXZpSimRenderFrame(shape);
        ASSERT_FALSE(single.empty());
        EXPECT_TRUE(single == eight);
    }
}
