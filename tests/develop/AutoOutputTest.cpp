// The last stages: median passes, colour conversion, pixel aspect, the output curve and the
// orientation of the written picture.
#include <cmath>

#include "AutoTestUtil.h"

using namespace autotest;

namespace {

class AutoOutput : public AutoTest {
protected:
    // A state holding a w x h picture of three colours, every pixel `value`.
    void Picture(lxauto::State& s, int w, int h, lxauto::Pixel value)
    {
        s.width = s.iwidth = static_cast<std::uint16_t>(w);
        s.height = s.iheight = static_cast<std::uint16_t>(h);
        s.colors = 3;
        s.image_buffer = lxauto::AllocatePixels(static_cast<std::size_t>(w) * h);
        for (int i = 0; i < w * h; ++i)
            s.image_buffer[i] = value;
    }
    lxauto::Pixel& At(lxauto::State& s, int r, int c) { return s.image_buffer[static_cast<std::size_t>(r) * s.width + c]; }
};

TEST_F(AutoOutput, MedianPassesRemoveAnOutliersColourDifference)
{
    lxauto::State s;
    Picture(s, 10, 10, {1000, 1000, 1000, 0});
    At(s, 5, 5)[0] = 5000;   // red outlier inside
    At(s, 3, 4)[2] = 100;    // blue outlier inside
    At(s, 0, 4)[0] = 5000;   // on the edge: untouched
    s.med_passes = 1;
    s.chroma_median();
    EXPECT_EQ(At(s, 5, 5)[0], 1000);
    EXPECT_EQ(At(s, 3, 4)[2], 1000);
    EXPECT_EQ(At(s, 5, 5)[1], 1000) << "green is the reference";
    EXPECT_EQ(At(s, 0, 4)[0], 5000);
    // No passes: nothing changes.
    lxauto::State none;
    Picture(none, 10, 10, {1000, 1000, 1000, 0});
    At(none, 5, 5)[0] = 5000;
    none.chroma_median();
    EXPECT_EQ(At(none, 5, 5)[0], 5000);
}

TEST_F(AutoOutput, ColourConversionAppliesTheCameraMatrixOrPassesCameraValues)
{
    lxauto::State s;
    Picture(s, 4, 4, {1000, 2000, 3000, 0});
    s.raw_color = 0;
    const double m[3][4] = {{2, -0.5, 0, 0}, {0, 1, 0, 0}, {0.1, 0, 1.5, 0}};
    std::memcpy(s.rgb_cam, m, sizeof(m));
    At(s, 1, 1) = {60000, 0, 0, 0};
    s.convert_to_rgb();
    EXPECT_EQ(At(s, 0, 0)[0], 1000);  // 2000 - 1000
    EXPECT_EQ(At(s, 0, 0)[1], 2000);
    EXPECT_EQ(At(s, 0, 0)[2], 4600);  // 100 + 4500
    EXPECT_EQ(At(s, 1, 1)[0], 65535) << "clipped";
    EXPECT_EQ(s.channel_histogram[0 * 8192 + (1000 >> 3)], 15);
    EXPECT_EQ(s.channel_histogram[2 * 8192 + (4600 >> 3)], 15);

    lxauto::State raw;
    Picture(raw, 4, 4, {1000, 2000, 3000, 0});
    raw.raw_color = 1;
    raw.convert_to_rgb();
    EXPECT_EQ(At(raw, 2, 2), (lxauto::Pixel{1000, 2000, 3000, 0}));
    EXPECT_EQ(raw.channel_histogram[1 * 8192 + (2000 >> 3)], 16);
}

TEST_F(AutoOutput, OutputCurveTakesItsWhiteFromTheBrightestPercent)
{
    struct Case {
        const char* name;
        int countAtTop;     // pixels of red at bin 5000 (samples 40,000 to 40,007)
        bool noAutoBright;
        double bright;
        std::vector<std::pair<int, int>> entries;  // index, byte
    };
    const Case cases[] = {
        // More than 1 % at 40,000 and above, none at 40,008: white 5000, 40,000 is 255.
        {"white 5000", 101, false, 1.0, {{40000, 255}, {20000, 180}, {0, 0}}},
        // Exactly 1 %: not more, the search goes on down to the rest.
        {"exactly one percent", 100, false, 1.0, {{800, 255}}},
        // Fixed white: 8191 x 8 = 65,528 is 255 and the curve runs over i / 65,528.
        {"no automatic brightening", 101, true, 1.0, {{65528, 255}, {32764, 180}, {8192, 85}, {1000, 17}, {0, 0}}},
        {"brightness 2", 101, true, 2.0, {{32764, 255}, {16382, 180}}},
        {"brightness 0 counts as 1", 101, true, 0.0, {{65528, 255}, {32764, 180}}},
        {"negative brightness counts as 1", 101, true, -3.0, {{32764, 180}}},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        s.width = s.height = 100;
        s.colors = 3;
        s.no_auto_bright = c.noAutoBright;
        s.bright = c.bright;
        s.channel_histogram.assign(4 * 8192, 0);
        s.channel_histogram[0 * 8192 + 5000] = c.countAtTop;
        s.channel_histogram[0 * 8192 + 100] = 10000 - c.countAtTop;
        s.channel_histogram[1 * 8192 + 100] = 10000;
        s.channel_histogram[2 * 8192 + 100] = 10000;
        std::vector<std::uint8_t> table(65536);
        s.build_output_curve(table.data());
        for (const auto& [index, byte] : c.entries)
            EXPECT_EQ(table[index], byte) << c.name << " at " << index;
        EXPECT_TRUE(std::is_sorted(table.begin(), table.end())) << c.name;
    }
}

TEST_F(AutoOutput, OrientationCodesTurnTheWrittenPicture)
{
    // Source 3 wide, 2 high; pixel (r, c) holds a value of its own.
    struct Case {
        int code;
        int width, height;
        std::vector<int> rows;  // source index (r * 3 + c) of each written pixel, row by row
    };
    const Case cases[] = {
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {1, 2, 3, {2, 5, 1, 4, 0, 3}},  // counter-clockwise: first row is the last column
        {2, 2, 3, {3, 0, 4, 1, 5, 2}},  // clockwise: first row is column 0 from the bottom up
        {4, 3, 2, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        Picture(s, 3, 2, {0, 0, 0, 0});
        for (int i = 0; i < 6; ++i)
            s.image_buffer[i] = {static_cast<std::uint16_t>(i * 9000), static_cast<std::uint16_t>(i * 9000 + 1000),
                                 static_cast<std::uint16_t>(i * 9000 + 2000), 0};
        s.no_auto_bright = 1;
        s.channel_histogram.assign(4 * 8192, 0);
        s.flip = c.code;
        std::vector<std::uint8_t> table(65536);
        s.build_output_curve(table.data());
        std::vector<std::uint8_t> out(18, 0);
        s.write_rgb_buffer(out.data());
        EXPECT_EQ(s.width, c.width) << c.code;
        EXPECT_EQ(s.height, c.height) << c.code;
        EXPECT_EQ(s.iwidth, 3) << c.code;
        EXPECT_EQ(s.iheight, 2) << c.code;
        for (int k = 0; k < 6; ++k)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out[3 * k + ch], table[c.rows[k] * 9000 + ch * 1000]) << c.code << " pixel " << k;
    }
}

TEST_F(AutoOutput, FilesAreTurnedByTheirOrientation)
{
    auto develop = [&](int orientation) {
        WriterDng d;
        d.width = 64;
        d.height = 48;
        d.orientation = orientation;
        const wxString path = TempPath("o.dng");
        WriteWriterDng(path, d, SceneMosaic(64, 48, 2));
        return Develop(path);
    };
    const Result upright = develop(0);
    ASSERT_EQ(upright.rc, 0);
    // Picture codes 1, 2, 4 are written as TIFF orientations 8, 6, 3.
    for (int code : {1, 2, 4}) {
        const Result r = develop(code);
        ASSERT_EQ(r.rc, 0) << code;
        const bool quarter = code != 4;
        EXPECT_EQ(r.width, quarter ? 48 : 64) << code;
        EXPECT_EQ(r.height, quarter ? 64 : 48) << code;
        for (int i = 0; i < r.height; ++i)
            for (int j = 0; j < r.width; ++j) {
                const int sr = code == 1 ? j : code == 2 ? 47 - j : 47 - i;
                const int sc = code == 1 ? 63 - i : code == 2 ? i : 63 - j;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(r.rgb[(static_cast<std::size_t>(i) * r.width + j) * 3 + ch],
                              upright.rgb[(static_cast<std::size_t>(sr) * 64 + sc) * 3 + ch])
                        << code << " " << i << " " << j;
            }
    }
    // TIFF orientations without a turn of whole quarters (mirrored ones) give no turn.
    for (std::uint32_t orientation : {2u, 4u, 5u, 7u}) {
        const std::vector<std::uint16_t> frame = SceneMosaic(32, 24, 4);
        const Result plain = Develop(Fixture("p.dng", MosaicDng({}, frame)));
        const Result r = Develop(Fixture("m.dng", MosaicDng({}, frame, [&](TiffBuilder& b, int ifd) {
                                             b.Shorts(ifd, 274, {orientation});
                                         })));
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.rgb, plain.rgb) << orientation;
    }
}

TEST_F(AutoOutput, DefaultScaleStretchesNonSquarePixels)
{
    const std::vector<std::uint16_t> frame = SceneMosaic(40, 30, 6);
    struct Case {
        std::vector<double> scale;
        int width, height;
    };
    const Case cases[] = {{{2, 1}, 80, 30}, {{1, 2}, 40, 60}, {{1, 1}, 40, 30}, {{3, 2}, 60, 30}};
    for (const Case& c : cases) {
        MosaicShape recipe;
        recipe.width = 40;
        recipe.height = 30;
        const Result r = Develop(Fixture("s.dng", MosaicDng(recipe, frame, [&](TiffBuilder& b, int ifd) {
                                             b.Rationals(ifd, 50718, c.scale, false);
                                         })));
        ASSERT_EQ(r.rc, 0) << c.scale[0] << "/" << c.scale[1];
        EXPECT_EQ(r.width, c.width) << c.scale[0] << "/" << c.scale[1];
        EXPECT_EQ(r.height, c.height) << c.scale[0] << "/" << c.scale[1];
    }
    // Stretching by 2 across: each source column's value appears at its even column.
    lxauto::State s;
    Picture(s, 4, 2, {0, 0, 0, 0});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 2; ++r)
            At(s, r, c) = {static_cast<std::uint16_t>(1000 * c), 0, 0, 0};
    s.pixel_aspect = 2.0;
    s.stretch();
    ASSERT_EQ(s.width, 8);
    const std::uint16_t want[8] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(At(s, 1, c)[0], want[c]) << c;
}

TEST_F(AutoOutput, StaggeredLayoutsAreTurnedByFortyFiveDegrees)
{
    // 40 x 30 sites, CFALayout 2: half the row, 20, is the staggered width; the picture is
    // 19 / sqrt(0.5) = 26 wide and (30 - 19) / sqrt(0.5) = 15 high.
    MosaicShape recipe;
    recipe.width = 40;
    recipe.height = 30;
    const Result r = Develop(Fixture("fuji.dng", MosaicDng(recipe, std::vector<std::uint16_t>(40 * 30, 2000), [](TiffBuilder& b, int ifd) {
                                         b.Shorts(ifd, 50711, {2});
                                     })));
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.width, 26);
    EXPECT_EQ(r.height, 15);
    // A flat frame stays flat and grey in the middle of the turned picture.
    const std::uint8_t* middle = &r.rgb[(static_cast<std::size_t>(7) * 26 + 13) * 3];
    EXPECT_GT(middle[0], 0);
    EXPECT_EQ(middle[0], middle[1]);
    EXPECT_EQ(middle[1], middle[2]);
}

}  // namespace
