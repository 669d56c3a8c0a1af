#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXPreview.h"

namespace {

// A raw mosaic in which every site of a colour holds that colour's value.
std::vector<std::uint16_t> UniformMosaic(int w, int h, const std::int32_t cells[2][2], const int rgb[3])
{
    std::vector<std::uint16_t> raw(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int code = cells[y & 1][x & 1];
            raw[std::size_t(y) * w + x] = static_cast<std::uint16_t>(code == 0 ? rgb[0] : code == 3 ? rgb[2] : rgb[1]);
        }
    return raw;
}


} // namespace

TEST(Preview, GridBordersAndSizes)
{
    struct Case {
        int step, border;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{8, 4}, Case{9, 4}})
        EXPECT_EQ(PreviewGrid(1000, 800, c.step).border, c.border) << c.step;
    const LXpreviewGrid g = PreviewGrid(6000, 4000, 8);
    EXPECT_EQ(g.width, 749);
    EXPECT_EQ(g.height, 499);
    EXPECT_EQ(PreviewGrid(3, 3, 1).width, 0);  // too small for a site with its neighbours

    // The sites are those of the grid: a raw whose samples hold their column gives
    // border, border + step, ... in the preview (monochrome: copied as they are).
    const int w = 40, h = 12;
    std::vector<std::uint16_t> raw(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw[y * w + x] = static_cast<std::uint16_t>(100 * y + x);
    PMTRS_STX rec = MakeDevelopRecord();
    rec.siCameraMono = 1;
    LXpreview p;
    ASSERT_EQ(MakePreviewMosaic(raw.data(), w, h, rec, 5, p), 0);
    EXPECT_EQ(p.channels, 1);
    ASSERT_EQ(p.width, 8);   // (40 - 4 + 4) / 5: columns 2, 7 ... 37
    ASSERT_EQ(p.height, 2);  // (12 - 4 + 4) / 5: rows 2 and 7
    EXPECT_EQ(p.samples[0], 100 * 2 + 2);
    EXPECT_EQ(p.samples[1], 100 * 2 + 7);
    EXPECT_EQ(p.samples[7], 100 * 2 + 37);
    EXPECT_EQ(p.samples[8], 100 * 7 + 2);
}

TEST(Preview, UnitMosaicRefresh)
{
    PMTRS_STX rec{};
    rec.siXOfstMosaic = 1;
    ASSERT_EQ(UpdateUnitMosaic(rec), 0);
    EXPECT_EQ(+rec.a2ptypeUnitMosaic[0][0], 1);
    EXPECT_EQ(+rec.a2ptypeUnitMosaic[0][1], 0);
    EXPECT_EQ(+rec.a2ptypeUnitMosaic[1][0], 3);
    EXPECT_EQ(+rec.a2ptypeUnitMosaic[1][1], 2);

    rec.siXOfstMosaic = 2;
    EXPECT_EQ(UpdateUnitMosaic(rec), 10);
    EXPECT_EQ(+rec.a2ptypeUnitMosaic[1][0], 3);  // left as it was

    rec.siCameraMono = 1;
    EXPECT_EQ(UpdateUnitMosaic(rec), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(+rec.a2ptypeUnitMosaic[i / 2][i % 2], 0);
}

// A grey scene seen through a sensor whose red, green and blue respond with their own gains keeps
// its colour at every site: on an even surface, and up to and across the edges of lines two and
// four pixels wide, running down the columns or along the rows. The black level is taken off.
TEST(Preview, SiteInterpolationKeepsAGreySceneGreyAcrossEdges)
{
    const double gain[3] = {0.55, 1.0, 0.72};
    const int black = 150;
    struct Scene {
        const char* name;
        int (*level)(int x, int y);
    };
    const Scene scenes[] = {
        {"even", [](int, int) { return 1000; }},
        {"2-pixel lines down the columns", [](int x, int) { return (x >> 1) & 1 ? 2400 : 400; }},
        {"2-pixel lines along the rows", [](int, int y) { return (y >> 1) & 1 ? 2400 : 400; }},
        {"4-pixel lines down the columns", [](int x, int) { return (x >> 2) & 1 ? 2400 : 400; }},
        {"4-pixel lines along the rows", [](int, int y) { return (y >> 2) & 1 ? 2400 : 400; }},
    };
    const int w = 16;
    for (int xo = 0; xo < 2; ++xo)
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(scene.name);
            std::int32_t cells[2][2];
            GetUnitMosaic(xo, 0, cells);
            std::vector<std::uint16_t> raw(w * w);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x) {
                    const int code = cells[y & 1][x & 1];
                    const int channel = code == 0 ? 0 : (code == 3 ? 2 : 1);
                    raw[y * w + x] = static_cast<std::uint16_t>(black + gain[channel] * scene.level(x, y) + 0.5);
                }
            for (int y = 4; y < 12; ++y)
                for (int x = 4; x < 12; ++x) {
                    int rgb[3];
                    InterpolateSite(raw.data(), w, x, y, cells, rgb, black);
                    for (int c = 0; c < 3; ++c) {
                        const double expected = gain[c] * scene.level(x, y);
                        EXPECT_NEAR(rgb[c], expected, 2 + expected / 200)
                            << "channel " << c << " at " << x << "," << y << " (offset " << xo << ")";
                    }
                }
        }
}

TEST(Preview, SiteInterpolationEdgeCases)
{
    const std::int32_t cells[2][2] = {{0, 1}, {2, 3}};
    const int w = 9;
    // A red site at (4, 4): own, the reds two away, every green, every blue.
    auto red = [&](int own, int reds, int greens, int blues) {
        std::vector<std::uint16_t> raw(w * w);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const int code = cells[y & 1][x & 1];
                raw[y * w + x] = static_cast<std::uint16_t>(code == 0 ? reds : (code == 3 ? blues : greens));
            }
        raw[4 * w + 4] = static_cast<std::uint16_t>(own);
        return raw;
    };
    struct Case {
        const char* name;
        int own, reds, greens, blues;
        int rgb[3];
    };
    const Case cases[] = {
        // The red at the green sites estimated (2 x 1000 + 2 x 600) / 4 = 800.
        {"the ratio of the site to its colour's estimate", 1000, 600, 800, 600, {1000, 1000, 750}},
        // An estimate of (2 x 16 + 2 x 10) / 4 = 13 is too dark for a ratio: the means stand.
        {"too dark for a ratio", 16, 10, 800, 600, {16, 800, 600}},
        {"an estimate of 20", 24, 16, 800, 600, {24, 800, 600}},
        {"an estimate of 21", 24, 18, 800, 600, {24, 24 * 800 / 21, 24 * 800 / 21 * 600 / 800}},
        // Samples above 4095 count as 4095, not as their low 12 bits.
        {"samples above the range", 5000, 5000, 5000, 5000, {4095, 4095, 4095}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> raw = red(c.own, c.reds, c.greens, c.blues);
        int rgb[3];
        InterpolateSite(raw.data(), w, 4, 4, cells, rgb);
        EXPECT_EQ(rgb[0], c.rgb[0]);
        EXPECT_EQ(rgb[1], c.rgb[1]);
        EXPECT_EQ(rgb[2], c.rgb[2]);
    }

    // Black taken off: the same site with 100 added to every sample and a black level of 100.
    std::vector<std::uint16_t> raw = red(1000, 600, 800, 600);
    for (std::uint16_t& v : raw)
        v = static_cast<std::uint16_t>(v + 100);
    int rgb[3];
    InterpolateSite(raw.data(), w, 4, 4, cells, rgb, 100);
    EXPECT_EQ(rgb[0], 1000);
    EXPECT_EQ(rgb[1], 1000);
    EXPECT_EQ(rgb[2], 750);
    // Samples below black count as black.
    InterpolateSite(raw.data(), w, 4, 4, cells, rgb, 2000);
    EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);

    const std::int32_t unknown[2][2] = {{7, 7}, {7, 7}};
    InterpolateSite(raw.data(), w, 4, 4, unknown, rgb);
    EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
}

TEST(Preview, UniformMosaicGivesUniformPreviewForEveryLayout)
{
    const int colour[3] = {1200, 2600, 700};
    for (int xo = 0; xo < 2; ++xo)
        for (int yo = 0; yo < 2; ++yo)
            for (int step : {1, 3, 8}) {
                PMTRS_STX rec = MakeDevelopRecord();
                rec.siXOfstMosaic = static_cast<std::int16_t>(xo);
                rec.siYOfstMosaic = static_cast<std::int16_t>(yo);
                std::int32_t cells[2][2];
                GetUnitMosaic(rec.siXOfstMosaic, rec.siYOfstMosaic, cells);
                const auto raw = UniformMosaic(64, 48, cells, colour);
                LXpreview p;
                ASSERT_EQ(MakePreviewMosaic(raw.data(), 64, 48, rec, step, p), 0);
                ASSERT_EQ(p.channels, 3);
                for (std::size_t i = 0; i < p.samples.size(); ++i)
                    ASSERT_EQ(p.samples[i], colour[i % 3]) << xo << yo << " step " << step << " at " << i;
            }
}

// Grey lines one pixel wide, as fine as the mosaic, seen through a sensor whose red, green and
// blue respond with their own gains, with noise. Each reduced preview pixel stands for many sites
// and must show them as what they are together: grey, at the lines' mean level. (Taken one
// interpolated site a pixel, the preview showed a share of them in a false colour: the site's
// choice between its row and its column is a toss-up on such lines.)
TEST(Preview, ReducedPreviewShowsFineGreyLinesGrey)
{
    const double gain[3] = {0.55, 1.0, 0.72};
    const int black = 150, bright = 2400, dark = 400;
    struct Scene {
        const char* name;
        bool (*lit)(int x, int y);
    };
    const Scene scenes[] = {
        {"down the odd columns", [](int x, int) { return (x & 1) != 0; }},
        {"down the even columns", [](int x, int) { return (x & 1) == 0; }},
        {"along the odd rows", [](int, int y) { return (y & 1) != 0; }},
        {"along the even rows", [](int, int y) { return (y & 1) == 0; }},
    };
    const int w = 96, h = 80;
    for (int xo = 0; xo < 2; ++xo)
        for (int yo = 0; yo < 2; ++yo)
            for (const Scene& scene : scenes) {
                PMTRS_STX rec = MakeDevelopRecord();
                rec.siXOfstMosaic = static_cast<std::int16_t>(xo);
                rec.siYOfstMosaic = static_cast<std::int16_t>(yo);
                rec.siLit4095LvlDark = black;
                std::int32_t cells[2][2];
                GetUnitMosaic(xo, yo, cells);
                std::mt19937 rng(7);
                std::normal_distribution<double> noise(0.0, 1.0);
                std::vector<std::uint16_t> raw(std::size_t(w) * h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int code = cells[y & 1][x & 1];
                        const double level =
                            gain[code == 0 ? 0 : (code == 3 ? 2 : 1)] * (scene.lit(x, y) ? bright : dark);
                        raw[std::size_t(y) * w + x] = static_cast<std::uint16_t>(
                            black + level + 0.3 * std::sqrt(level) * noise(rng) + 0.5);
                    }
                for (const int step : {2, 3, 4, 7}) {
                    SCOPED_TRACE(std::string(scene.name) + ", mosaic offset " + std::to_string(xo) + "," +
                                 std::to_string(yo) + ", step " + std::to_string(step));
                    LXpreview p;
                    ASSERT_EQ(MakePreviewMosaic(raw.data(), w, h, rec, step, p), 0);
                    ASSERT_EQ(p.channels, 3);
                    ASSERT_GT(p.width * p.height, 100);
                    // Balanced by the gains, red and blue within a fifth of green (the false
                    // colours were off by half and more); green within a tenth of the lines'
                    // mean.
                    int coloured = 0, offLevel = 0;
                    std::string first;
                    for (int i = 0; i < p.width * p.height; ++i) {
                        const double r = p.samples[3 * i] / gain[0], g = p.samples[3 * i + 1] / gain[1],
                                     b = p.samples[3 * i + 2] / gain[2];
                        const bool grey = std::abs(r - g) <= 0.2 * g && std::abs(b - g) <= 0.2 * g;
                        offLevel += std::abs(g - (bright + dark) / 2.0) > 0.1 * (bright + dark) / 2.0;
                        if (!grey && coloured++ == 0)
                            first = "pixel " + std::to_string(i % p.width) + "," +
                                    std::to_string(i / p.width) + " balanced " + std::to_string(int(r)) +
                                    "/" + std::to_string(int(g)) + "/" + std::to_string(int(b));
                    }
                    EXPECT_EQ(coloured, 0)
                        << "pixels far from grey of " << p.width * p.height << "; the first: " << first;
                    EXPECT_EQ(offLevel, 0) << "pixels off the lines' mean level of " << p.width * p.height;
                }
            }
}

// A grey scene bright enough to clip the sensor, seen through channels of the white point's
// gains (green, the largest, clipping first): where one channel has clipped and the others not
// yet, they are taken clipped where the colour path clips them, so that the scene stays grey at
// every interpolated site and in every reduced preview pixel, on an even surface over the clip
// and on lines whose bright half clips. (Taken as they came, the channels not yet clipped stood
// above the clipped green: neutral highlights turned pink and lilac.) The lines of one pixel are
// judged in the reduced preview only: a single site there is the mosaic's own ambiguity.
TEST(Preview, AClippedGreySceneStaysGrey)
{
    PMTRS_STX rec = MakeCameraRecord();
    const double w[3] = {rec.afdWhtPtResetRGB[0], rec.afdWhtPtResetRGB[1], rec.afdWhtPtResetRGB[2]};
    const double gain[3] = {w[0] / w[1], 1.0, w[2] / w[1]};
    const int black = rec.siLit4095LvlDark;
    const double W = 4095 - black;  // green clips here, above black
    struct Scene {
        const char* name;
        double (*level)(int x, int y);  // in green's range: 1 clips it
        bool sites;
    };
    const Scene scenes[] = {
        {"even, over the clip", [](int, int) { return 1.3; }, true},
        {"even, just under the clip", [](int, int) { return 0.97; }, true},
        {"lines of 1 pixel down the columns", [](int x, int) { return x & 1 ? 1.6 : 0.72; }, false},
        {"lines of 1 pixel along the rows", [](int, int y) { return y & 1 ? 1.6 : 0.72; }, false},
        {"lines of 2 pixels down the columns", [](int x, int) { return (x >> 1) & 1 ? 1.6 : 0.72; }, true},
        {"lines of 4 pixels along the rows", [](int, int y) { return (y >> 2) & 1 ? 1.6 : 0.72; }, true},
    };
    const int width = 64, height = 48;
    for (int xo = 0; xo < 2; ++xo)
        for (const Scene& scene : scenes) {
            rec.siXOfstMosaic = static_cast<std::int16_t>(xo);
            std::int32_t cells[2][2];
            GetUnitMosaic(xo, 0, cells);
            std::vector<std::uint16_t> raw(std::size_t(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int code = cells[y & 1][x & 1];
                    const double level = black + gain[code == 0 ? 0 : (code == 3 ? 2 : 1)] * scene.level(x, y) * W;
                    raw[std::size_t(y) * width + x] = static_cast<std::uint16_t>(std::min(4095.0, level + 0.5));
                }
            // Grey: balanced by the gains, red and blue within 2 % of green.
            auto grey = [&](const int rgb[3]) {
                const double r = rgb[0] / gain[0], g = rgb[1], b = rgb[2] / gain[2];
                return std::abs(r - g) <= 0.02 * g + 2 && std::abs(b - g) <= 0.02 * g + 2;
            };
            auto show = [&](const int rgb[3]) {
                return std::to_string(int(rgb[0] / gain[0])) + "/" + std::to_string(rgb[1]) + "/" +
                       std::to_string(int(rgb[2] / gain[2]));
            };
            if (scene.sites) {
                SCOPED_TRACE(std::string(scene.name) + " at sites, mosaic offset " + std::to_string(xo));
                const LXMosaicClip clip = LXMosaicClipOf(rec);
                int coloured = 0;
                for (int y = 4; y < height - 4; ++y)
                    for (int x = 4; x < width - 4; ++x) {
                        int rgb[3];
                        InterpolateSite(raw.data(), width, x, y, cells, rgb, black, clip);
                        if (!grey(rgb) && coloured++ == 0)
                            ADD_FAILURE() << "at " << x << "," << y << " balanced " << show(rgb);
                    }
                EXPECT_EQ(coloured, 0);
            }
            for (const int step : {2, 4, 7}) {
                SCOPED_TRACE(std::string(scene.name) + ", mosaic offset " + std::to_string(xo) + ", step " +
                             std::to_string(step));
                LXpreview p;
                ASSERT_EQ(MakePreviewMosaic(raw.data(), width, height, rec, step, p), 0);
                ASSERT_EQ(p.channels, 3);
                int coloured = 0;
                for (int i = 0; i < p.width * p.height; ++i) {
                    const int rgb[3] = {p.samples[3 * i], p.samples[3 * i + 1], p.samples[3 * i + 2]};
                    if (!grey(rgb) && coloured++ == 0)
                        ADD_FAILURE() << "pixel " << i % p.width << "," << i / p.width << " balanced " << show(rgb);
                }
                EXPECT_EQ(coloured, 0) << "of " << p.width * p.height;
            }
        }
}

TEST(Preview, DevelopTurnsByOrientation)
{
    // Diagnostic samples show their low byte, so every display pixel names its preview site.
    PMTRS_STX rec = MakeDevelopRecord();
    rec.diagBytes = 2;
    LXpreview p;
    p.width = 300;
    p.height = 200;
    p.channels = 1;
    p.samples.resize(300 * 200);
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 300; ++j)
            p.samples[i * 300 + j] = static_cast<std::uint16_t>((i * 7 + j * 3) & 0xFF);
    auto luts = NewBlock();
    auto site = [&](int i, int j) { return static_cast<std::uint8_t>((i * 7 + j * 3) & 0xFF); };

    PreviewDisplay turned(200, 300, 1);
    ASSERT_EQ(DevelopPreview(turned.view, PreviewView(p), 2, rec, *luts, 0), 0);
    for (int j = 0; j < 300; ++j)  // first row into the last column, top to bottom
        ASSERT_EQ(turned.Grey(199, j), site(0, j)) << j;
    EXPECT_EQ(turned.Grey(0, 0), site(199, 0));

    PreviewDisplay ccw(200, 300, 1);
    ASSERT_EQ(DevelopPreview(ccw.view, PreviewView(p), 1, rec, *luts, 0), 0);
    EXPECT_EQ(ccw.Grey(0, 0), site(0, 299));    // top-right corner to top-left
    EXPECT_EQ(ccw.Grey(0, 299), site(0, 0));    // top-left to bottom-left
    EXPECT_EQ(ccw.Grey(199, 299), site(199, 0));

    PreviewDisplay half(300, 200, 1);
    ASSERT_EQ(DevelopPreview(half.view, PreviewView(p), 4, rec, *luts, 0), 0);
    EXPECT_EQ(half.Grey(299, 199), site(0, 0));
    EXPECT_EQ(half.Grey(0, 0), site(199, 299));
    EXPECT_EQ(half.Colour(0, 0)[0], site(199, 299));

    // A display image smaller than the preview is never written past its buffers.
    PreviewDisplay small(100, 50, 1);
    ASSERT_EQ(DevelopPreview(small.view, PreviewView(p), 0, rec, *luts, 0), 0);
    EXPECT_EQ(small.grey[100 * 50], 0xEE);
    EXPECT_EQ(small.colour[100 * 50], 0xEE);
}

TEST(Preview, DiagnosticAndMonochromeValues)
{
    struct Case {
        int diag;
        std::uint16_t sample;
        std::uint8_t shown;
    };
    const Case cases[] = {{4, 4095, 255}, {4, 16, 1}, {2, 4095, 255}, {2, 256, 0}, {2, 258, 2}};
    auto luts = NewBlock();
    for (const Case& c : cases) {
        PMTRS_STX rec = MakeDevelopRecord();
        rec.diagBytes = static_cast<std::uint8_t>(c.diag);
        LXpreview p;
        p.width = p.height = 1;
        p.channels = 1;
        p.samples = {c.sample};
        PreviewDisplay d(1, 1, 1);
        ASSERT_EQ(DevelopPreview(d.view, PreviewView(p), 0, rec, *luts, 0), 0);
        EXPECT_EQ(d.Grey(0, 0), c.shown) << c.diag << " " << c.sample;
        EXPECT_EQ(d.Colour(0, 0)[0], c.shown);
    }

    PMTRS_STX mono = MakeDevelopRecord();
    mono.siCameraMono = 1;
    LXpreview p;
    p.width = 2;
    p.height = 1;
    p.channels = 1;
    p.samples = {1000, 60000};
    PreviewDisplay d(2, 1, 1);
    ASSERT_EQ(DevelopPreview(d.view, PreviewView(p), 0, mono, *luts, 0), 0);
    EXPECT_EQ(d.Grey(0, 0), luts->toneGamma8[1000]);
    EXPECT_EQ(d.Grey(1, 0), luts->toneGamma8[4095]);
}

TEST(Preview, ColourPathAndSeparation)
{
    PMTRS_STX rec = MakeCameraRecord();
    LXpreview p;
    p.width = 1;
    p.height = 1;
    p.channels = 3;
    p.samples = {900, 2500, 1400};
    auto luts = NewBlock();
    PreviewDisplay all(1, 1), green(1, 1);
    ASSERT_EQ(DevelopPreview(all.view, PreviewView(p), 0, rec, *luts, 0), 0);
    ASSERT_EQ(DevelopPreview(green.view, PreviewView(p), 0, rec, *luts, 2), 0);

    int o[4];
    LXColorPixel(*luts, 900, 2500, 1400, o);
    const std::uint8_t want[3] = {luts->gamma8[LXToneScale(*luts, o[2], o[3])],
                                  luts->gamma8[LXToneScale(*luts, o[1], o[3])],
                                  luts->gamma8[LXToneScale(*luts, o[0], o[3])]};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(all.Colour(0, 0)[k], want[k]);
        EXPECT_EQ(green.Colour(0, 0)[k], want[k]);  // the colour buffer keeps all three
    }
    EXPECT_EQ(all.Grey(0, 0), luts->toneGamma8[o[3]]);
    EXPECT_EQ(green.Grey(0, 0), want[1]);

    // Tables that cannot be built: -1 and nothing written.
    rec.fdGammaMntr = 9.0;
    PreviewDisplay untouched(1, 1);
    EXPECT_EQ(DevelopPreview(untouched.view, PreviewView(p), 0, rec, *luts, 0), -1);
    EXPECT_EQ(untouched.Grey(0, 0), 0xEE);
}

TEST(Preview, ThumbnailPlacementAndBevel)
{
    const int c = 128;
    PreviewDisplay d(1200, 800);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x) {
            std::uint8_t* p = &d.colour[(std::size_t(y) * 1200 + x) * 3];
            p[0] = static_cast<std::uint8_t>(x / 10);
            p[1] = static_cast<std::uint8_t>(y / 10);
            p[2] = 7;
        }
    LXthumbnail t;
    ASSERT_EQ(MakeThumbnail(d.view, 1200, 800, false, c, t), 0);
    EXPECT_EQ(t.width, 120);
    EXPECT_EQ(t.height, 80);
    ASSERT_EQ(t.pixels.size(), std::size_t(c) * c * 3);
    auto px = [&](int x, int y) { return &t.pixels[(std::size_t(y) * c + x) * 3]; };
    // Picture pixel (x, y) at (4 + x, 24 + y), sampled every 10 display pixels.
    EXPECT_EQ(px(4 + 50, 24 + 30)[0], 50);
    EXPECT_EQ(px(4 + 50, 24 + 30)[1], 30);
    EXPECT_EQ(px(4 + 119, 24 + 79)[0], 119);
    EXPECT_EQ(px(60, 10)[0], 225);   // background above the picture
    EXPECT_EQ(px(60, 110)[2], 225);  // and below it

    // Row 0 is 255 but for the left columns of the frame (250, 240 after 255) and its last three.
    EXPECT_EQ(px(0, 0)[1], 255);
    EXPECT_EQ(px(1, 0)[1], 250);
    EXPECT_EQ(px(2, 0)[1], 240);
    for (int x = 3; x < c - 3; ++x)
        ASSERT_EQ(px(x, 0)[1], 255) << x;
    EXPECT_EQ(px(c - 3, 0)[0], 192);
    EXPECT_EQ(px(c - 2, 0)[0], 96);
    EXPECT_EQ(px(c - 1, 0)[0], 80);
    for (int y = 0; y < c - 3; ++y)
        ASSERT_EQ(px(0, y)[2], 255) << y;
    EXPECT_EQ(px(0, c - 3)[0], 192);
    EXPECT_EQ(px(0, c - 2)[0], 96);
    EXPECT_EQ(px(0, c - 1)[0], 80);
    for (int x = 0; x < c; ++x)
        ASSERT_EQ(px(x, c - 1)[1], 80) << x;
    EXPECT_EQ(px(1, 1)[0], 250);
    EXPECT_EQ(px(2, 60)[0], 240);

    // Grey thumbnails use one byte per pixel in the first c x c bytes.
    std::fill(d.grey.begin(), d.grey.end(), 33);
    ASSERT_EQ(MakeThumbnail(d.view, 1200, 800, true, c, t), 0);
    EXPECT_EQ(t.pixels[std::size_t(60) * c + 60], 33);
    EXPECT_EQ(t.pixels[std::size_t(c) * c + 5], 225);

    LXdisplayView none;
    EXPECT_EQ(MakeThumbnail(none, 1200, 800, false, c, t), -1);
}

// The preview's rows are developed a row at a time into place; every display pixel must be the
// one the colour path (or the grey rule) gives for the preview site that the orientation puts
// there, for every orientation, separation and picture kind, on a display smaller or larger than
// the turned preview (pixels outside are never written), and with tables whose sums need 64 bits.
TEST(Preview, RowsDevelopEveryPixelAsTheColourPathOfItsSite)
{
    struct Kind {
        const char* name;
        PMTRS_STX record;
    };
    PMTRS_STX steep = MakeCameraRecord();  // tone ratios far beyond 32-bit products
    for (int k = 1; k < kPmtrsToneLutSize; ++k)
        steep.asiToneLut[k] = 4095;
    PMTRS_STX strong = MakeCameraRecord();  // a balanced row near zero: coefficients beyond 32-bit sums
    strong.a2fdMatRGBmFromRGBf_Basic[0][0] = 1.9;
    strong.a2fdMatRGBmFromRGBf_Basic[0][1] = -1.0;
    strong.a2fdMatRGBmFromRGBf_Basic[0][2] = 0.0;
    PMTRS_STX mono = MakeDevelopRecord();
    mono.siCameraMono = 1;
    PMTRS_STX diagnostic = MakeDevelopRecord();
    diagnostic.diagBytes = 4;
    const Kind kinds[] = {{"colour", MakeCameraRecord()}, {"steep tone", steep}, {"strong matrix", strong},
                          {"mono", mono}, {"diagnostic", diagnostic}};

    const int pw = 23, ph = 17;
    LXpreview p;
    p.width = pw;
    p.height = ph;
    p.channels = 3;
    std::uint32_t state = 12345;
    for (int k = 0; k < pw * ph * 3; ++k) {
        state = state * 1664525u + 1013904223u;
        p.samples.push_back(static_cast<std::uint16_t>((state >> 8) % 4500));
    }
    // Display sizes: as turned, smaller, larger.
    const int sizes[][2] = {{0, 0}, {-5, -3}, {4, 6}};
    for (const Kind& kind : kinds) {
        auto luts = NewBlock();
        ASSERT_EQ(BuildDevelopLuts(&kind.record, luts.get()), 0) << kind.name;
        if (&kind.record == &kinds[1].record) {
            ASSERT_GT(*std::max_element(std::begin(luts->toneRatio), std::end(luts->toneRatio)), 1 << 20);
        }
        if (&kind.record == &kinds[2].record) {
            long long widest = 0;
            for (const auto& sector : luts->sectorMatrices)
                for (const auto& row : sector)
                    widest = std::max(widest, std::llabs(row[0]) + std::llabs(row[1]) + std::llabs(row[2]));
            ASSERT_GT(widest, 1 << 20);
        }
        const bool grey = kind.record.diagBytes != 0 || IsPreviewMono(kind.record);
        for (const int orientation : {0, 1, 2, 4})
            for (const auto& size : sizes)
                for (const int separation : {0, 1, 2, 3, 4}) {
                    const bool turned = orientation == 1 || orientation == 2;
                    const int dw = (turned ? ph : pw) + size[0], dh = (turned ? pw : ph) + size[1];
                    PreviewDisplay d(dw, dh);
                    ASSERT_EQ(DevelopPreview(d.view, PreviewView(p), orientation, kind.record, *luts, separation), 0);
                    std::vector<bool> written(std::size_t(dw) * dh, false);
                    for (int i = 0; i < ph; ++i)
                        for (int j = 0; j < pw; ++j) {
                            int x, y;
                            LXOrientBlock(orientation, ph, pw, i, j, x, y);
                            if (x < 0 || y < 0 || x >= dw || y >= dh)
                                continue;
                            written[std::size_t(y) * dw + x] = true;
                            const std::uint16_t* s = &p.samples[(std::size_t(i) * pw + j) * 3];
                            std::uint8_t bgr[3], g;
                            if (grey) {
                                g = kind.record.diagBytes == 4 ? static_cast<std::uint8_t>(s[0] >> 4)
                                                               : luts->toneGamma8[std::min<int>(s[0], 4095)];
                                bgr[0] = bgr[1] = bgr[2] = g;
                            } else {
                                LXColourPath(*luts, s[0], s[1], s[2], separation, bgr, g);
                            }
                            const std::string where = std::string(kind.name) + " orientation " +
                                                      std::to_string(orientation) + " separation " +
                                                      std::to_string(separation) + " at " + std::to_string(x) +
                                                      "," + std::to_string(y);
                            ASSERT_EQ(d.Grey(x, y), g) << where;
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(d.Colour(x, y)[c], bgr[c]) << where;
                        }
                    for (int y = 0; y < dh; ++y)
                        for (int x = 0; x < dw; ++x)
                            if (!written[std::size_t(y) * dw + x]) {
                                ASSERT_EQ(d.Grey(x, y), 0xEE) << kind.name << " " << x << "," << y;
                            }
                    ASSERT_EQ(d.grey[std::size_t(dw) * dh], 0xEE);
                    ASSERT_EQ(d.colour[std::size_t(dw) * dh * 3], 0xEE);
                }
    }
}
