// The simulated back's renderer: the frames it makes on the vector units of a processor are the
// frames it makes one sample at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ground/platform/LXZpdevSim.h"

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

// A binned pixel holds the mean of the sites of its cell, as a binned sensor gathers its cell:
// its signal (the frame less its dark frame, both without noise and each rounded to whole
// levels) is the mean of the unbinned frame's signals over its cell, in the chart's patches, its ramp and its lines of one, two and
// four pixels. The binned frame used to take one site's column for the whole cell, so the line
// band of one pixel read its dark lines alone (0.15 of white instead of 0.475).
TEST(SimulatedFrames, ABinnedPixelHoldsTheMeanOfItsCell)
{
    struct Case {
        const char* model;
        int binning;
    };
    const Case cases[] = {{"R746", 2}, {"R746", 4}, {"R9M", 2}, {"R8068", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " binned " + std::to_string(c.binning));
        LXZpSimFrameShape shape;
        shape.model = c.model;
        shape.seed = 5;
        shape.frameNumber = 2;
        shape.iso = 100;
        shape.exposureMs = 80;  // the chart's white below the clip
        shape.noise = false;
        auto signal = [&shape](int binning, int& width, int& height) {
            shape.binX = shape.binY = binning;
            shape.closedShutter = false;
            const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape);
            shape.closedShutter = true;
            const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(shape);
            EXPECT_TRUE(LXZpSimFrameSize(shape, width, height));
            std::vector<double> s(lit.size());
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = double(lit[i]) - double(dark[i]);
            return s;
        };
        int W = 0, H = 0, w = 0, h = 0;
        const std::vector<double> full = signal(1, W, H);
        const std::vector<double> binned = signal(c.binning, w, h);
        ASSERT_EQ(w, W / c.binning);
        // The patches, the ramp and the lines: the top three quarters of the chart.
        int off = 0;
        double lineBand = 0, lineWhite = 0;
        for (int y = 0; y < h * 3 / 4; ++y)
            for (int x = 0; x < w; ++x) {
                double mean = 0;
                for (int j = 0; j < c.binning; ++j)
                    for (int i = 0; i < c.binning; ++i)
                        mean += full[static_cast<std::size_t>(y * c.binning + j) * W + x * c.binning + i];
                mean /= c.binning * c.binning;
                const double got = binned[static_cast<std::size_t>(y) * w + x];
                if (std::abs(got - mean) > 2.0 && ++off <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << ", its cell's mean " << mean;
                if (y == h * 5 / 8 && x < w / 3) {
                    lineBand += got;
                    lineWhite += binned[static_cast<std::size_t>(h * 3 / 8) * w + w - 1];
                }
            }
        EXPECT_EQ(off, 0);
        // The line band of one pixel: half its dark lines, half its bright ones, as near white
        // as the ramp's end says.
        EXPECT_NEAR(lineBand / lineWhite, (0.15 + 0.8) / 2, 0.02);
    }
}
