// The simulated studio's scenes and sensor as a back renders them: the diffuser's even field, the
// sensor's known fall-off, and the settings that choose them for a started program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ground/platform/LXZpdevSim.h"

namespace {

// The signal of each active pixel of a frame without noise: the frame less the same shape's
// dark frame (dark level, fixed pattern and dark current alike), in frame pixels.
struct Signal {
    int width = 0, height = 0;
    std::vector<double> at;
    double operator()(int x, int y) const { return at[static_cast<std::size_t>(y) * width + x]; }
};

Signal SignalOf(LXZpSimFrameShape shape)
{
    shape.noise = false;
    const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape);
    shape.closedShutter = true;
    const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(shape);
    Signal s;
    int fw = 0, fh = 0, ax = 0, ay = 0;
    EXPECT_TRUE(LXZpSimFrameSize(shape, fw, fh));
    EXPECT_TRUE(LXZpSimActiveArea(shape, ax, ay, s.width, s.height));
    s.at.resize(static_cast<std::size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y + ay) * fw + x + ax;
            s.at[static_cast<std::size_t>(y) * s.width + x] = double(lit[i]) - double(dark[i]);
        }
    return s;
}

// The mean signal of the samples of one site (dx, dy) of the 2 x 2 colour cell in a square of
// side 2n whose corner is (x, y) (even).
double SiteMean(const Signal& s, int x, int y, int n, int dx, int dy)
{
    double sum = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            sum += s(x + 2 * i + dx, y + 2 * j + dy);
    return sum / (n * n);
}

}  // namespace

// Behind a diffuser every pixel of a channel gets the same light: each site of the colour cell
// holds one level all over the frame (to the renderer's rounding). With a sensor fall-off the
// corners get 1 - share of the centre's light and the middle of an edge 1 - share / 2; without
// one the chart's frames are the same as ever.
TEST(SimulatedStudio, TheDiffusersFieldIsEvenAndTheSensorsFallOffIsAsStated)
{
    struct Case {
        const char* model;
        int binning;
        double falloff;
    } const cases[] = {{"R8068", 1, 0.0}, {"R8068", 1, 0.2}, {"K4", 4, 0.35}, {"R746", 2, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " binned " + std::to_string(c.binning) + ", fall-off " +
                     std::to_string(c.falloff));
        LXZpSimFrameShape shape;
        shape.model = c.model;
        shape.binX = shape.binY = c.binning;
        shape.exposureMs = 100;
        shape.scene = LXZpScene::Diffuser;
        shape.falloff = c.falloff;
        const Signal s = SignalOf(shape);
        ASSERT_GT(s.width, 64);
        const int n = 8;  // squares of 16 x 16 samples
        const int cx = (s.width / 2 - n) & ~1, cy = (s.height / 2 - n) & ~1;
        const int right = (s.width - 2 * n) & ~1, bottom = (s.height - 2 * n) & ~1;
        for (int site = 0; site < 4; ++site) {
            const int dx = site & 1, dy = site >> 1;
            const double centre = SiteMean(s, cx, cy, n, dx, dy);
            ASSERT_GT(centre, 500.0) << "the diffuser is lit";
            const double corner = SiteMean(s, 0, 0, n, dx, dy);
            const double farCorner = SiteMean(s, right, bottom, n, dx, dy);
            const double edge = SiteMean(s, right, cy, n, dx, dy);
            // The squares' own distance from the corner and edge costs under a tenth of the share.
            const double tolerance = 0.003 + 0.1 * c.falloff;
            EXPECT_NEAR(corner / centre, 1.0 - c.falloff, tolerance) << "site " << site;
            EXPECT_NEAR(farCorner / centre, 1.0 - c.falloff, tolerance) << "site " << site;
            EXPECT_NEAR(edge / centre, 1.0 - c.falloff / 2, tolerance) << "site " << site;
        }
        if (c.falloff == 0.0) {
            // Even to the rounding: one level of every site all over the frame.
            for (int site = 0; site < 4; ++site) {
                const int dx = site & 1, dy = site >> 1;
                const double centre = s(cx + dx, cy + dy);
                for (int y = dy; y < s.height; y += 37 * 2)
                    for (int x = dx; x < s.width; x += 41 * 2)
                        ASSERT_NEAR(s(x, y), centre, 1.0) << "at " << x << "," << y;
            }
        }
    }
    // A fall-off of none leaves the chart's frame as it was.
    LXZpSimFrameShape chart;
    chart.model = "R8068";
    chart.frameNumber = 5;
    const std::vector<std::uint16_t> before = LXZpSimRenderFrame(chart);
    chart.falloff = 0.0;
    EXPECT_TRUE(LXZpSimRenderFrame(chart) == before);
    chart.falloff = 0.2;
    EXPECT_FALSE(LXZpSimRenderFrame(chart) == before) << "a fall-off darkens the chart's frame too";
}

// The settings of a started program's scene, and the frame log's line that carries them.
TEST(SimulatedStudio, TheEnvironmentChoosesTheSceneAndTheFallOff)
{
    struct Case {
        const char* scene;
        const char* falloff;
        LXZpScene wantScene;
        double wantFalloff;
    } const cases[] = {
        {nullptr, nullptr, LXZpScene::Chart, 0.0},       {"chart", "0", LXZpScene::Chart, 0.0},
        {"diffuser", "0.2", LXZpScene::Diffuser, 0.2},   {"flat", nullptr, LXZpScene::Flat, 0.0},
        {"mirror", "0.9", LXZpScene::Chart, 0.9},        {"diffuser", "0.95", LXZpScene::Diffuser, 0.0},
        {"diffuser", "-0.1", LXZpScene::Diffuser, 0.0},  {"diffuser", "0.2x", LXZpScene::Diffuser, 0.0},
        {"diffuser", "", LXZpScene::Diffuser, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene ? c.scene : "(unset)") + " / " + (c.falloff ? c.falloff : "(unset)"));
        const LXZpSimSceneSettings settings = LXZpSimParseSceneSettings(c.scene, c.falloff);
        EXPECT_EQ(settings.scene, c.wantScene);
        EXPECT_EQ(settings.falloff, c.wantFalloff);
    }
    LXZpSimFrameShape shape;
    shape.model = "K4";
    shape.scene = LXZpScene::Diffuser;
    shape.falloff = 0.25;
    LXZpSimFrameShape back;
    ASSERT_TRUE(LXZpSimParseShapeLine(LXZpSimShapeLine(shape), back));
    EXPECT_EQ(back.scene, LXZpScene::Diffuser);
    EXPECT_EQ(back.falloff, 0.25);
}
