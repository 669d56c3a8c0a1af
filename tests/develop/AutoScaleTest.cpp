// Bad pixels, colour scaling, wavelet denoising and un-shrinking.
#include <cmath>

#include <wx/filename.h>

#include "AutoTestUtil.h"

using namespace autotest;

namespace {

// Gives tests access to single mosaic sites and to text files in the temporary folder.
class AutoScale : public AutoTest {
protected:
    // Finds a site by its full-size row and column, whether or not the state is shrunk. With
    // shrink 1 the four sites of a 2 x 2 block share one pixel and differ only in channel: for
    // iwidth 16, site (5, 7) lies in pixel 2 x 16 + 3 = 35.
    std::uint16_t& Sample(lxauto::State& s, int r, int c)
    {
        return s.image_buffer[static_cast<std::size_t>(r >> s.shrink) * s.iwidth + (c >> s.shrink)][s.cfa_color(r, c)];
    }
    void WriteText(const wxString& path, const std::string& text)
    {
        ASSERT_TRUE(WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end())));
    }
};

TEST_F(AutoScale, BadPixelsTakeTheMeanOfTheirNearestSameColourNeighbours)
{
    // A red site at column 10, row 20 among reds of 100 and 200 two sites away (none closer), and
    // a green site at column 13, row 4 among greens of 10.
    std::vector<std::uint16_t> frame(32 * 24, 1000);
    auto at = [&](int r, int c) -> std::uint16_t& { return frame[static_cast<std::size_t>(r) * 32 + c]; };
    at(20, 10) = 4000;
    // Sites two rows or columns away have the colour of the centre. The expected green of 10 also
    // means that the diagonal greens one site away, left at 1000, must not count as the same
    // colour.
    const int ring[8][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
    // (4 x 100 + 4 x 200) / 8 = 150 is the mean expected at the red site.
    for (int k = 0; k < 8; ++k)
        at(20 + ring[k][0], 10 + ring[k][1]) = k < 4 ? 100 : 200;
    at(4, 13) = 4000;
    for (int k = 0; k < 8; ++k)
        at(4 + ring[k][0], 13 + ring[k][1]) = 10;
    const std::string date = "2024:01:31 12:00:00";  // 1706702400 in UTC
    struct Case {
        const char* name;
        std::string file;
        bool dated;
        std::uint16_t red, green;
    };
    // An entry is column, row and time, and counts only if its time is not after the picture's.
    // Row 30 and column 40 fall outside the 32 x 24 frame, and the lone 13 is not a full entry, so
    // those samples stay 4000.
    const Case cases[] = {
        {"both listed", "10 20 0\n13 4 0\n", false, 150, 10},
        {"comments and junk", "# bad sites\n10 20 0 # the red one\nnot a line\n13\n", false, 150, 4000},
        {"outside the picture", "40 20 0\n10 30 0\n-1 4 0\n", false, 4000, 4000},
        {"newer than the picture", "10 20 1706702401\n13 4 1706702400\n", true, 4000, 10},
        {"undated picture takes only time 0 or less", "10 20 -5\n13 4 1\n", false, 150, 4000},
    };
    for (const Case& c : cases) {
        const wxString path = Fixture("bp.dng", MosaicDng({}, frame, [&](TiffBuilder& b, int ifd) {
                                          if (c.dated)
                                              b.Text(ifd, 306, date);
                                      }));
        wxFileName::Mkdir(TempPath("work/deeper"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        WriteText(TempPath("work/.badpixels"), c.file);
        lxauto::State s;
        s.working_folder = std::string(TempPath("work/deeper").utf8_str());  // the search climbs
        ASSERT_TRUE(Load(s, path)) << c.name;
        s.apply_bad_pixel_file();
        EXPECT_EQ(Sample(s, 20, 10), c.red) << c.name;
        EXPECT_EQ(Sample(s, 4, 13), c.green) << c.name;
        // A neighbour that went into the mean must itself stay as it was.
        EXPECT_EQ(Sample(s, 18, 8), 100) << c.name;
    }
    // No file anywhere up the tree: nothing changes.
    wxRemoveFile(TempPath("work/.badpixels"));
    lxauto::State s;
    s.working_folder = std::string(TempPath("work/deeper").utf8_str());
    ASSERT_TRUE(Load(s, Fixture("bp.dng", MosaicDng({}, frame))));
    s.apply_bad_pixel_file();
    EXPECT_EQ(Sample(s, 20, 10), 4000);
}

// The multipliers are the inverses of the neutral: 1 / 0.5 = 2, then 1, then 1 / 0.8 = 1.25. Red
// becomes 1000 x 2 x 65535 / 4095 = 32007.3, stored as 32007.
TEST_F(AutoScale, CameraWhiteBalanceScalesEachColourToTheWhiteLevel)
{
    struct Case {
        const char* name;
        std::function<void(TiffBuilder&, int)> extra;
        std::uint16_t red, green, blue;
    };
    // 1000 x multiplier x 65535 / (maximum - black), truncated.
    const Case cases[] = {
        {"neutral 0.5 1 0.8", [](TiffBuilder& b, int ifd) { b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false); }, 32007, 16003,
         20004},
        {"with black 100",
         [](TiffBuilder& b, int ifd) {
             b.Rationals(ifd, 50728, {0.5, 1, 0.8}, false);
             // Black comes off the sample as well as off the maximum: (1000 - 100) x 2 x 65535 /
             // 3995 = 29527.9, stored as 29527.
             b.Shorts(ifd, 50714, {100});
         },
         29527, 14763, 18454},
        {"no white balance", {}, 16003, 16003, 16003},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("wb.dng", MosaicDng({}, std::vector<std::uint16_t>(32 * 24, 1000), c.extra)))) << c.name;
        s.scale_colors();
        EXPECT_EQ(Sample(s, 0, 0), c.red) << c.name;
        EXPECT_EQ(Sample(s, 0, 1), c.green) << c.name;
        EXPECT_EQ(Sample(s, 1, 0), c.green) << c.name;
        EXPECT_EQ(Sample(s, 1, 1), c.blue) << c.name;
        EXPECT_EQ(s.maximum, 4095u - s.black) << c.name;
    }
}

TEST_F(AutoScale, DenoisingScalesTwelveBitLevelsToSixteen)
{
    // threshold 100 on a 12-bit file: 4095 x 2^5 is the first to reach 65,536, so scale is 4.
    const wxString path = Fixture("t.dng", MosaicDng({}, std::vector<std::uint16_t>(32 * 24, 1000),
                                                     [](TiffBuilder& b, int ifd) { b.Shorts(ifd, 50714, {10}); }));
    LXautoDevelopOptions o = TaggedOptions();
    o.thresholdSet = 1;
    o.thresholdValue = 100;
    lxauto::State s;
    const Result r = Develop(s, path, o);
    ASSERT_EQ(r.rc, 0);
    // Black moves with the samples, 10 x 16 = 160, and maximum ends as 4095 x 16 - 160 = 65360.
    EXPECT_EQ(s.black, 160u);
    EXPECT_EQ(s.maximum, 65520u - 160u);
    EXPECT_EQ(s.threshold, 100.0);
    EXPECT_EQ(s.shrink, 0) << "back to full size";
    // The same picture size as without denoising.
    const Result plain = Develop(path);
    EXPECT_EQ(r.width, plain.width);
    EXPECT_EQ(r.height, plain.height);
}

TEST_F(AutoScale, FlatAreasNearWhiteKeepTheirLevelThroughDenoising)
{
    for (std::uint16_t level : {4000, 4094, 2000}) {
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("f.dng", MosaicDng({}, std::vector<std::uint16_t>(32 * 24, level))), true));
        // Load shrinks by its half flag alone, so the threshold has to be set before scale_colors.
        s.threshold = 5;
        s.scale_colors();
        // Each sample is the level, made 16 times larger and scaled by 65535 / (4095 x 16).
        const double want = level * 65535.0 / 4095;
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 32; ++c) {
                const std::uint16_t v = Sample(s, r, c);
                ASSERT_NEAR(v, want, 20.0) << level << " " << r << " " << c;
                // Level 4094 should give about 65519, so the tolerance of 20 alone would let a
                // clipped 65535 pass.
                ASSERT_LT(v, 65535) << level;
            }
    }
}

// Each result is twice the sample plus its two neighbours at distance scale, not divided by the
// weight sum of 4, so a lone 7 gives 28. With three samples and scale 4, index -3 reflects to 3
// and then to 1.
TEST_F(AutoScale, HatFilterReflectsInsideLinesOfAnyLength)
{
    struct Case {
        std::vector<double> line;
        int scale;
        std::vector<double> out;
    };
    const Case cases[] = {
        // Long enough for the plain reflection: line[scale - i] and line[2 size - 2 - (i + scale)].
        {{1, 2, 3, 4, 5, 6}, 2, {2 + 3 + 3, 4 + 2 + 4, 6 + 1 + 5, 8 + 2 + 6, 10 + 3 + 5, 12 + 4 + 4}},
        // Shorter than the spread: reflected again and again, never outside.
        {{1, 2, 3}, 4, {4, 8, 12}},
        {{7}, 16, {28}},
    };
    for (const Case& c : cases) {
        std::vector<double> out(c.line.size());
        lxauto::State::hat_filter(out.data(), c.line.data(), 1, static_cast<int>(c.line.size()), c.scale);
        EXPECT_EQ(out, c.out) << c.line.size();
    }
}

TEST_F(AutoScale, UnshrinkPutsEachSampleBackAtItsSite)
{
    std::vector<std::uint16_t> frame(32 * 24);
    // The largest value is 767 x 5 = 3835, so the 768 samples are all different and one put at a
    // wrong site shows up.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>(i * 5 % 4000);
    lxauto::State half;
    ASSERT_TRUE(Load(half, Fixture("u.dng", MosaicDng({}, frame)), true));
    half.unshrink();
    EXPECT_EQ(half.shrink, 0);
    EXPECT_EQ(half.colors, 4);
    EXPECT_EQ(half.mix_green, 1);
    lxauto::State full;
    ASSERT_TRUE(Load(full, TempPath("u.dng")));
    // Compares whole pixels, so the channels that hold no sample must agree too.
    for (std::size_t i = 0; i < frame.size(); ++i)
        ASSERT_EQ(half.image_buffer[i], full.image_buffer[i]) << i;
}

}  // namespace
