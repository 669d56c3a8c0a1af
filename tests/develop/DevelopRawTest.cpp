// The raw-frame developers on small frames whose results can be worked by hand: the demosaic
// of each colour-filter layout, the dark threshold, the colour path's limits, the turning, the
// rows and columns the loops do not reach, and the helpers run before developing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "DevelopTestSupport.h"
#include "common/LXTestSupport.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXFile.h"

namespace {

// The colour of site (x, y) in a layout whose first row starts with colour `first` (0 red,
// 1 green of a red row) and whose first column starts with colour row `firstRow`.
int SiteColour(int x, int y, int xOffset, int yOffset)
{
    return 2 * ((y + yOffset) % 2) + (x + xOffset) % 2;
}

std::uint16_t RggbValue(int colour)
{
    return colour == 0 ? 800 : colour == 3 ? 3200 : 1600;
}

TEST(DevelopRawTest, EachColourFilterLayoutDemosaicsToTheSceneColour)
{
    // A scene of one colour (red 800, green 1600, blue 3200) seen through each layout gives
    // that colour at every site when the layout is read from the record's offsets.
    auto luts = PlainLuts();
    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "offsets " << o[0] << ", " << o[1]);
        LXimage raw(true);
        FillRawImage(raw, 12, 10, 1, [&](int x, int y, int) { return RggbValue(SiteColour(x, y, o[0], o[1])); });
        PMTRS_STX p = FrameRecord(12, 10, o[0], o[1]);
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, 0, false, out), 0);
        for (int y = 0; y < out.m_height; ++y)
            for (int x = 0; x < out.m_width; ++x) {
                const std::uint8_t* px = PixelAt(out, x, y);
                ASSERT_EQ(px[0], 50) << x << "," << y;
                ASSERT_EQ(px[1], 100) << x << "," << y;
                ASSERT_EQ(px[2], 200) << x << "," << y;
            }
    }
}

TEST(DevelopRawTest, OffsetsOneAndZeroGiveTheGreenRedBlueGreenPattern)
{
    PMTRS_STX p = FrameRecord(8, 8, 1, 0);
    ASSERT_EQ(LXDevelop::SetMosaicUnit(p), 0);
    std::int32_t cells[2][2];
    std::memcpy(cells, p.a2ptypeUnitMosaic, sizeof cells);
    EXPECT_EQ(cells[0][0], 1);
    EXPECT_EQ(cells[0][1], 0);
    EXPECT_EQ(cells[1][0], 3);
    EXPECT_EQ(cells[1][1], 2);

    // An offset above 1 is refused and leaves the cells as they were.
    p.siXOfstMosaic = 2;
    EXPECT_EQ(LXDevelop::SetMosaicUnit(p), 10);
    std::int32_t after[2][2];
    std::memcpy(after, p.a2ptypeUnitMosaic, sizeof after);
    EXPECT_EQ(std::memcmp(after, cells, sizeof cells), 0);
}

TEST(DevelopRawTest, MonochromeCameraTakesEverySiteAsARedCentre)
{
    // Through a colour layout, a monochrome record reads the blue site (3, 3) as a red centre:
    // its own value as red, the direct neighbours as green, the diagonals as blue.
    auto luts = PlainLuts();
    LXimage raw(true);
    FillRawImage(raw, 12, 10, 1, [](int x, int y, int) { return RggbValue(SiteColour(x, y, 0, 0)); });
    PMTRS_STX p = FrameRecord(12, 10);
    p.siCameraMono = 1;
    LXimage out(true);
    ASSERT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, 0, false, out), 0);
    const std::uint8_t* blueSite = PixelAt(out, 1, 1);
    EXPECT_EQ(blueSite[0], 200);
    EXPECT_EQ(blueSite[1], 100);
    EXPECT_EQ(blueSite[2], 50);
}

TEST(DevelopRawTest, DarkSitesTakePlainNeighbourAveragesFromAnEstimateOf20Down)
{
    // Red sites 20 around the red site (6, 6); greens 1000, blues 2000. The estimate N of the
    // centre's red at its green neighbours is (2 C + two reds two away) / 4 = (2 C + 40) / 4;
    // the blue follows the ratio of the site's green to the greens beside the diagonals (1000).
    struct Case {
        std::uint16_t centre;
        int n;
        int green, blue;
    };
    const Case cases[] = {
        {20, 20, 1000, 2000},                                       // dark: plain averages
        {21, 20, 1000, 2000},                                       // (42 + 40) / 4 is still 20
        {22, 21, 22 * 1000 / 21, 22 * 1000 / 21 * 2000 / 1000},    // ratio correction by N
    };
    auto luts = PlainLuts();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centre << ", N " << c.n);
        LXimage raw(true);
        FillRawImage(raw, 12, 12, 1, [&](int x, int y, int) -> std::uint16_t {
            const int colour = SiteColour(x, y, 0, 0);
            if (colour == 0)
                return x == 6 && y == 6 ? c.centre : 20;
            return colour == 3 ? 2000 : 1000;
        });
        PMTRS_STX p = FrameRecord(12, 12);
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopColor16(raw, p, *luts, 0, out), 0);
        EXPECT_EQ(Sample16At(out, 4, 4, 0), c.centre * 16);
        EXPECT_EQ(Sample16At(out, 4, 4, 1), c.green * 16);
        EXPECT_EQ(Sample16At(out, 4, 4, 2), c.blue * 16);
    }
}

TEST(DevelopRawTest, ColourPathLimitsChromaChannelsAndSamples)
{
    // Three-shot frames take R, G and B straight from the samples, so each case is one pixel
    // through the colour path.
    struct Case {
        const char* name;
        std::uint16_t r, g, b;
        std::function<void(LXlutBlock&)> tables;
        int expectedRed;
    };
    const Case cases[] = {
        {"chroma -300 is limited to -255 before the sector look-up", 300, 0, 0,
         [](LXlutBlock& l) {
             l.chromaAxes[0][0] = -4096;
             l.hueSectorMap[0][255] = 1;
             l.sectorMatrices[1][0][0] = 8192;
         },
         600 >> 4},
        {"a negative channel gives 0", 1000, 1000, 0, [](LXlutBlock& l) { l.sectorMatrices[0][0][1] = -8192; }, 0},
        {"a channel above 4095 after the tone gain gives 4095", 3000, 3000, 3000,
         [](LXlutBlock& l) {
             for (auto& r : l.toneRatio)
                 r = 8192;
         },
         255},
        {"a sample above 4095 counts as 4095, not its low 12 bits", 5000, 0, 0, [](LXlutBlock&) {}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto luts = PlainLuts();
        c.tables(*luts);
        LXimage raw(true);
        FillRawImage(raw, 6, 6, 3, [&](int, int, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; });
        PMTRS_STX p = FrameRecord(6, 6);
        p.shotCount = p.shotTotal = 3;
        p.tripleShot = 1;
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopThreeShot8(raw, p, *luts, 0, out), 0);
        EXPECT_EQ(PixelAt(out, 0, 0)[0], c.expectedRed);
    }
}

// A three-shot picture's planes are raw samples: those that no dark frame corrected still hold
// the sensor's black level, which the developer takes off each plane (floored at 0) before the
// colour path; a dark-corrected picture's samples are taken as they are.
TEST(DevelopRawTest, ThreeShotPlanesLoseTheBlackLevelTheyStillHold)
{
    struct Case {
        const char* name;
        std::uint8_t darkDone;
        std::int16_t black;
        std::uint16_t sample;
        int expected;  // 8-bit output of the plain tables: the value / 16
    };
    const Case cases[] = {
        {"black left in: taken off", 0, 160, 1760, 100},
        {"below the black level: 0", 0, 160, 100, 0},
        {"dark-corrected: as it is", 1, 160, 1760, 110},
        {"no black level stated", 0, 0, 1760, 110},
    };
    auto luts = PlainLuts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXimage raw(true);
        FillRawImage(raw, 6, 6, 3, [&](int, int, int) { return c.sample; });
        PMTRS_STX p = FrameRecord(6, 6);
        p.shotCount = p.shotTotal = 3;
        p.tripleShot = 1;
        p.darkDone = c.darkDone;
        p.siLit4095LvlDark = c.black;
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopThreeShot8(raw, p, *luts, 0, out), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(PixelAt(out, 2, 2)[k], c.expected) << "channel " << k;
    }
}

// A frame whose developed colour changes from site to site.
void GradientFrame(LXimage& raw, int w, int h)
{
    FillRawImage(raw, w, h, 1, [](int x, int y, int) { return static_cast<std::uint16_t>(300 + 23 * x + 41 * y); });
}

TEST(DevelopRawTest, OutputSizeCountsOneRowAndColumnMoreThanTheLoopsAndRepeatsTheirNeighbours)
{
    // A 103 x 53 frame: the loops reach columns 2 .. 100 and rows 2 .. 50 (99 x 49 sites); the
    // output is 100 x 50, its last column and row repeating their neighbours.
    auto luts = PlainLuts();
    LXimage raw(true);
    GradientFrame(raw, 103, 53);
    PMTRS_STX p = FrameRecord(103, 53);
    LXimage out(true);
    ASSERT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, 0, false, out), 0);
    ASSERT_EQ(out.m_width, 100);
    ASSERT_EQ(out.m_height, 50);
    EXPECT_NE(std::memcmp(PixelAt(out, 97, 10), PixelAt(out, 98, 10), 3), 0);
    for (int y = 0; y < out.m_height; ++y)
        ASSERT_EQ(std::memcmp(PixelAt(out, 99, y), PixelAt(out, 98, y), 3), 0) << y;
    EXPECT_NE(std::memcmp(PixelAt(out, 0, 48), PixelAt(out, 0, 47), 3 * 100), 0);
    EXPECT_EQ(std::memcmp(PixelAt(out, 0, 49), PixelAt(out, 0, 48), 3 * 100), 0);

    // The three-shot developers reach the last column themselves; only the last row repeats.
    LXimage rgb(true);
    FillRawImage(rgb, 103, 53, 3, [](int x, int y, int k) { return static_cast<std::uint16_t>(200 + 17 * x + 29 * y + k); });
    PMTRS_STX q = FrameRecord(103, 53);
    LXimage three(true);
    ASSERT_EQ(LXDevelop::DevelopThreeShot8(rgb, q, *luts, 0, three), 0);
    ASSERT_EQ(three.m_width, 100);
    EXPECT_NE(std::memcmp(PixelAt(three, 99, 5), PixelAt(three, 98, 5), 3), 0);
    EXPECT_EQ(PixelAt(three, 99, 5)[0], (200 + 17 * 101 + 29 * 7) >> 4);
    EXPECT_EQ(std::memcmp(PixelAt(three, 0, 49), PixelAt(three, 0, 48), 3 * 100), 0);
}

// The developed picture as a binary PPM file.
void WritePpm(const LXimage& out, const wxString& path)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", out.m_width, out.m_height);
    for (int y = 0; y < out.m_height; ++y)
        for (int x = 0; x < out.m_width; ++x)
            std::fwrite(PixelAt(out, x, y), 1, 3, f);
    std::fclose(f);
}

class DevelopTurnTest : public LXTempDirTest {};

TEST_F(DevelopTurnTest, OrientationCodesTurnAsImageMagickRotates)
{
    LX_REQUIRE_TOOL("convert");
    auto luts = PlainLuts();
    LXimage raw(true);
    GradientFrame(raw, 103, 53);
    PMTRS_STX p = FrameRecord(103, 53);
    LXimage upright(true);
    ASSERT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, 0, false, upright), 0);
    const wxString uprightPath = TempPath("upright.ppm");
    WritePpm(upright, uprightPath);
    struct Case {
        int code;
        const char* degrees;  // ImageMagick turns clockwise
    };
    const Case cases[] = {{1, "270"}, {2, "90"}, {4, "180"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        LXimage turned(true);
        ASSERT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, c.code, false, turned), 0);
        if (c.code != 4) {
            // The 100 x 50 picture stands 50 wide and 100 high.
            EXPECT_EQ(turned.m_width, 50);
            EXPECT_EQ(turned.m_height, 100);
        }
        const wxString expected = TempPath(wxString::Format("rotated%d.rgb", c.code));
        const LXToolResult r = LXRunTool({"convert", std::string(uprightPath.utf8_str()), "-rotate", c.degrees,
                                          "rgb:" + std::string(expected.utf8_str())});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(LXReadBytes(expected), Bytes(turned));
    }
}

// Keeps a copy of every row at the moment the developer calls it finished: a row reported before
// all its pixels were developed shows in the copy.
class RowRecorder : public LXdevelopedRows {
public:
    explicit RowRecorder(bool wanted) : m_wanted(wanted) {}
    bool Begin(const LXimage& out) override
    {
        ++begins;
        m_out = &out;
        return m_wanted;
    }
    void Finished(int end) override
    {
        ends.push_back(end);
        const std::uint8_t* data = m_out->m_samplesPerPixel == 1 ? m_out->m_pixels : m_out->m_colourPixels;
        const std::size_t rowBytes = Bytes(*m_out).size() / std::size_t(m_out->m_height);
        const std::size_t from = copy.size() / rowBytes;
        copy.insert(copy.end(), data + from * rowBytes, data + std::size_t(end) * rowBytes);
    }
    int begins = 0;
    std::vector<int> ends;
    std::vector<std::uint8_t> copy;

private:
    bool m_wanted;
    const LXimage* m_out = nullptr;
};

TEST(DevelopRawTest, RowsSpreadOverThreadsGiveTheSameBytes)
{
    // Every developer, every turn: one thread and several (more than the 83 rows' blocks, and
    // an uneven count) write the same bytes. The frame is taller than one block of rows, so
    // the threads really share it.
    auto luts = PlainLuts();
    LXimage raw(true), rgb(true);
    GradientFrame(raw, 97, 83);
    FillRawImage(rgb, 97, 83, 3, [](int x, int y, int k) { return static_cast<std::uint16_t>(150 + 19 * x + 37 * y + 5 * k); });
    PMTRS_STX p = FrameRecord(97, 83);
    // Each developer also hands its rows out as they are finished: every row reported is final,
    // the counts grow and end with the height, whatever the threads and the turn.
    using Developer = std::function<int(int code, LXimage& out, int threads, LXdevelopedRows* rows)>;
    struct Case {
        const char* name;
        Developer develop;
    };
    const Case cases[] = {
        {"colour 16",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopColor16(raw, p, *luts, c, o, t, r);
         }},
        {"colour 8",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopColor8(raw, p, *luts, c, false, o, t, r);
         }},
        {"colour 8, four bytes",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopColor8(raw, p, *luts, c, true, o, t, r);
         }},
        {"grey 16",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopMonoFromMosaic(raw, p, *luts, c, true, o, t, r);
         }},
        {"mono camera 8",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopMonoCamera(raw, p, *luts, c, false, o, t, r);
         }},
        {"three-shot 16",
         [&](int c, LXimage& o, int t, LXdevelopedRows* r) {
             return LXDevelop::DevelopThreeShot16(rgb, p, *luts, c, o, t, r);
         }},
        {"diagnostic", [&](int c, LXimage& o, int t,
                           LXdevelopedRows* r) { return LXDevelop::DevelopDiagnostic(raw, &p, c, o, t, r); }},
    };
    for (const Case& k : cases)
        for (int code : {0, 1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << k.name << ", code " << code);
            LXimage one(true);
            ASSERT_EQ(k.develop(code, one, 1, nullptr), 0);
            for (int threads : {1, 3, 16}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                LXimage many(true);
                RowRecorder rows(true);
                ASSERT_EQ(k.develop(code, many, threads, &rows), 0);
                EXPECT_EQ(Bytes(many), Bytes(one));
                EXPECT_EQ(rows.begins, 1);
                EXPECT_EQ(rows.copy, Bytes(one));
                ASSERT_FALSE(rows.ends.empty());
                EXPECT_TRUE(std::is_sorted(rows.ends.begin(), rows.ends.end(), std::less_equal<int>()));
                EXPECT_EQ(rows.ends.back(), one.m_height);
                // Rows not wanted are not reported; the picture is the same.
                LXimage declined(true);
                RowRecorder none(false);
                ASSERT_EQ(k.develop(code, declined, threads, &none), 0);
                EXPECT_EQ(Bytes(declined), Bytes(one));
                EXPECT_EQ(none.begins, 1);
                EXPECT_TRUE(none.ends.empty());
            }
        }
    // A developer that fails before sizing its output never begins.
    PMTRS_STX outside = p;
    outside.siXEndGood = 500;
    LXimage failed(true);
    RowRecorder rows(true);
    EXPECT_EQ(LXDevelop::DevelopMonoCamera(raw, outside, *luts, 0, false, failed, 3, &rows),
              kLXdevelopGeometryError);
    EXPECT_EQ(rows.begins, 0);
    EXPECT_TRUE(rows.ends.empty());
}

TEST(DevelopRawTest, MonochromeCameraDevelopsTheWholeGoodAreaAndLimitsSamples)
{
    auto luts = PlainLuts();
    LXimage raw(true);
    FillRawImage(raw, 10, 8, 1, [](int x, int y, int) { return static_cast<std::uint16_t>(x == 3 && y == 2 ? 5000 : 160 * x); });
    PMTRS_STX p = FrameRecord(10, 8);
    p.siXBegGood = 1;
    p.siYBegGood = 2;
    p.siXEndGood = 8;
    p.siYEndGood = 6;
    for (bool sixteen : {false, true}) {
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopMonoCamera(raw, p, *luts, 0, sixteen, out), 0);
        ASSERT_EQ(out.m_width, 8);
        ASSERT_EQ(out.m_height, 5);
        ASSERT_EQ(out.m_samplesPerPixel, 1);
        if (sixteen) {
            EXPECT_EQ(Sample16At(out, 0, 1, 0), 160 * 16);
            EXPECT_EQ(Sample16At(out, 2, 0, 0), 4095 * 16);  // 5000 counts as 4095
        } else {
            EXPECT_EQ(PixelAt(out, 7, 4)[0], (160 * 8) >> 4);
            EXPECT_EQ(PixelAt(out, 2, 0)[0], 255);
        }
    }
}

TEST(DevelopRawTest, DiagnosticShowsTheLowByteOrTheSampleShiftedByFour)
{
    LXimage raw(true);
    FillRawImage(raw, 6, 4, 1, [](int x, int, int) { return static_cast<std::uint16_t>(0x0AB0 + x); });
    PMTRS_STX p = FrameRecord(6, 4);
    for (int mode : {2, 4}) {
        p.diagBytes = static_cast<std::uint8_t>(mode);
        LXimage out(true);
        ASSERT_EQ(LXDevelop::DevelopDiagnostic(raw, &p, 0, out), 0);
        ASSERT_EQ(out.m_width, 6);
        ASSERT_EQ(out.m_height, 4);
        EXPECT_EQ(PixelAt(out, 5, 3)[0], mode == 2 ? 0xB5 : 0xAB) << mode;
    }
    LXimage none(true);
    EXPECT_EQ(LXDevelop::DevelopDiagnostic(raw, nullptr, 0, none), 0);
    EXPECT_EQ(LXField(none.m_pixels), nullptr);
}

TEST(DevelopRawTest, GeometryThatDoesNotFitTheSamplesIsRefused)
{
    auto luts = PlainLuts();
    LXimage raw(true);
    GradientFrame(raw, 20, 16);
    struct Case {
        const char* name;
        std::function<void(PMTRS_STX&)> change;
    };
    const Case cases[] = {
        {"sensor wider than the samples", [](PMTRS_STX& p) { p.siCntPxlsX = 40; }},
        {"good area beyond the frame", [](PMTRS_STX& p) { p.siXEndGood = 30; p.siCntPxlsX = 20; p.siXBegGood = 25; }},
        {"good area reversed", [](PMTRS_STX& p) { p.siYBegGood = 12; p.siYEndGood = 3; }},
        {"negative sensor size", [](PMTRS_STX& p) { p.siCntPxlsY = -16; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX p = FrameRecord(20, 16);
        c.change(p);
        LXimage out(true);
        EXPECT_EQ(LXDevelop::DevelopColor8(raw, p, *luts, 0, false, out), kLXdevelopGeometryError);
        EXPECT_EQ(LXDevelop::DevelopMonoCamera(raw, p, *luts, 0, false, out), kLXdevelopGeometryError);
    }
}

TEST(DevelopRawTest, DefaultGoodAreaFillsOnlyZeroValuesOfKnownSensors)
{
    LXheader header;
    header.Init(2392, 1722);
    struct Case {
        const char* name;
        std::int16_t width, height, xEnd;
        std::int16_t expected[4];
    };
    const Case cases[] = {
        {"known size, all zero", 2392, 1722, 0, {2, 2, 2391, 1721}},
        {"known size, end already set", 2392, 1722, 2300, {2, 2, 2300, 1721}},
        {"2048 square", 2048, 2048, 0, {11, 9, 2042, 2041}},
        {"unknown size", 1000, 800, 0, {0, 0, 0, 0}},
        {"zero size takes the header's", 0, 0, 0, {2, 2, 2391, 1721}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX p{};
        p.siCntPxlsX = c.width;
        p.siCntPxlsY = c.height;
        p.siXEndGood = c.xEnd;
        LXDevelop::SetDefaultGoodArea(p, header);
        EXPECT_EQ(p.siXBegGood, c.expected[0]);
        EXPECT_EQ(p.siYBegGood, c.expected[1]);
        EXPECT_EQ(p.siXEndGood, c.expected[2]);
        EXPECT_EQ(p.siYEndGood, c.expected[3]);
    }
}

TEST(DevelopRawTest, SameDevelopSettingsComparesEveryTableInputExactly)
{
    PMTRS_STX base = FrameRecord(10, 10);
    base.parGamma = 2.2;
    std::memcpy(base.parName, "Portrait", 9);
    std::memcpy(base.parColor, "Nn", 3);
    struct Case {
        const char* name;
        std::function<void(PMTRS_STX&)> change;
        bool same;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"identical", [](PMTRS_STX&) {}, true},
        {"a field the tables do not read", [](PMTRS_STX& p) { p.sharpBlur = 9; p.siCntPxlsX = 4; }, true},
        {"x offset", [](PMTRS_STX& p) { p.siXOfstMosaic = 1; }, false},
        {"y offset", [](PMTRS_STX& p) { p.siYOfstMosaic = 1; }, false},
        {"black level", [](PMTRS_STX& p) { p.siLit4095LvlDark = 1; }, false},
        {"camera matrix, last value", [](PMTRS_STX& p) { double m[3][3]; std::memcpy(m, p.a2fdMatRGBmFromRGBf_Basic, sizeof m); m[2][2] = 1e-12; std::memcpy(p.a2fdMatRGBmFromRGBf_Basic, m, sizeof m); }, false},
        {"XYZ matrix", [](PMTRS_STX& p) { double m[3][3]; std::memcpy(m, p.a2fdMatXYZcieFromRGBm, sizeof m); m[1][0] = 0.5; std::memcpy(p.a2fdMatXYZcieFromRGBm, m, sizeof m); }, false},
        {"white point", [](PMTRS_STX& p) { double w[3]; std::memcpy(w, p.afdWhtPtResetRGB, sizeof w); w[1] = 1.0000001; std::memcpy(p.afdWhtPtResetRGB, w, sizeof w); }, false},
        {"white point NaN", [&](PMTRS_STX& p) { double w[3]; std::memcpy(w, p.afdWhtPtResetRGB, sizeof w); w[0] = nan; std::memcpy(p.afdWhtPtResetRGB, w, sizeof w); }, false},
        {"develop set name", [](PMTRS_STX& p) { p.parName[0] = 'p'; }, false},
        {"colour setting", [](PMTRS_STX& p) { p.parColor[1] = 's'; }, false},
        {"density", [](PMTRS_STX& p) { p.parDens = 0.01; }, false},
        {"push", [](PMTRS_STX& p) { p.parPush = -1; }, false},
        {"gamma", [](PMTRS_STX& p) { p.parGamma = 2.2000001; }, false},
        {"tone mode", [](PMTRS_STX& p) { p.parFactory = 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX other = base;
        c.change(other);
        EXPECT_EQ(LXDevelop::SameDevelopSettings(base, other), c.same);
        EXPECT_EQ(LXDevelop::SameDevelopSettings(other, base), c.same);
    }
    PMTRS_STX withNan = base;
    withNan.parDens = nan;
    EXPECT_FALSE(LXDevelop::SameDevelopSettings(withNan, withNan));
}

}  // namespace
