// Demosaicing: bilinear, VNG, PPG and AHD, chosen by the interpolation quality.
#include "AutoTestUtil.h"

using namespace autotest;

namespace {

// Tests work at two levels. Prepare runs the loading stages by hand on a State, so that a test can
// call one interpolation method and read image_buffer right after it; Develop with Quality goes
// through the whole developer and compares finished pictures. The first shows exact pixel values,
// the second which method the quality picks.
class AutoDemosaic : public AutoTest {
protected:
    // Loaded, scaled and at full size, ready to be demosaiced.
    void Prepare(lxauto::State& s, const wxString& path)
    {
        ASSERT_TRUE(Load(s, path));
        s.scale_colors();
        s.unshrink();
        s.iheight = s.height;
        s.iwidth = s.width;
    }
    std::vector<lxauto::Pixel> Pixels(const lxauto::State& s)
    {
        return std::vector<lxauto::Pixel>(s.image_buffer.get(),
                                          s.image_buffer.get() + static_cast<std::size_t>(s.width) * s.height);
    }
    LXautoDevelopOptions Quality(int q)
    {
        LXautoDevelopOptions o = TaggedOptions();
        // The value goes together with its flag. The cast holds 0 to 255, so the 200 of the first
        // test arrives unchanged.
        o.interpolationSet = 1;
        o.interpolationValue = static_cast<std::uint8_t>(q);
        return o;
    }
    wxString Scene(const char* name, int w = 96, int h = 72)
    {
        WriterDng d;
        d.width = w;
        d.height = h;
        d.white[0] = 0.6;
        d.white[2] = 0.75;
        const wxString path = TempPath(name);
        WriteWriterDng(path, d, SceneMosaic(w, h, 11));
        return path;
    }
};

TEST_F(AutoDemosaic, ARedGreenBlueMosaicTakesBilinearAtQualityZeroAndVngOtherwise)
{
    const wxString path = Scene("q.dng");
    const Result bilinear = Develop(path, Quality(0));
    const Result vng = Develop(path, Quality(1));
    ASSERT_EQ(bilinear.rc, 0);
    ASSERT_EQ(vng.rc, 0);
    // The equalities below mean something only if the two methods differ on this scene; were the
    // quality ignored, they would all hold and this line would fail.
    EXPECT_NE(bilinear.rgb, vng.rgb);
    // 2 and 3 choose other methods for a two-colour mosaic, but with three colours they end in
    // VNG, as does a value beyond the known ones.
    for (int q : {2, 3, 200}) {
        const Result r = Develop(path, Quality(q));
        ASSERT_EQ(r.rc, 0) << q;
        EXPECT_EQ(r.rgb, vng.rgb) << q;
    }
    // Without the option, the quality is 2: VNG too.
    EXPECT_EQ(Develop(path).rgb, vng.rgb);
}

TEST_F(AutoDemosaic, BilinearAveragesEachColourOfTheNeighbourhood)
{
    // Red 400, greens 1000 and 1600 (the blue row's), blue 2200: at a red site the colour-1
    // greens are left and right, the colour-3 ones above and below, blue at the corners.
    std::vector<std::uint16_t> frame(32 * 24);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c)
            frame[static_cast<std::size_t>(r) * 32 + c] =
                static_cast<std::uint16_t>((r & 1) == 0 ? ((c & 1) == 0 ? 400 : 1000) : ((c & 1) == 0 ? 1600 : 2200));
    // Makes the two greens beside the site unequal, so that their average can be told from a copy
    // of one neighbour.
    frame[10 * 32 + 11] = 1400;  // one colour-1 green to the right of red site (10, 10)
    lxauto::State s;
    Prepare(s, Fixture("b.dng", MosaicDng({}, frame)));
    s.bilinear_interpolate();
    // Scaling stretches the 12-bit range to 16 bits, k being about 16.004, and drops the fraction
    // before any averaging. So 400 gives 6401, and the greens 1000 and 1400 give 16003 and 22405,
    // whose mean is 19204.
    const double k = 65535.0 / 4095;
    const lxauto::Pixel& p = s.image_buffer[10 * 32 + 10];
    EXPECT_EQ(p[0], static_cast<int>(400 * k));
    EXPECT_EQ(p[1], (static_cast<int>(1000 * k) + static_cast<int>(1400 * k)) / 2);
    EXPECT_EQ(p[3], static_cast<int>(1600 * k));
    EXPECT_EQ(p[2], static_cast<int>(2200 * k));
}

TEST_F(AutoDemosaic, AColourMissingAroundASiteKeepsItsValue)
{
    // Blue only on every eighth row: sites four rows away see none around them.
    std::vector<std::uint8_t> cfa = {0, 2};
    for (int r = 1; r < 8; ++r) {
        cfa.push_back(0);
        cfa.push_back(1);
    }
    MosaicShape shape;
    shape.cfa = cfa;
    lxauto::State s;
    // The pattern's size is given as 8 by 2, so the 16 entries are read as eight rows; blue then
    // stands in rows 0, 8 and 16, at odd columns.
    Prepare(s, Fixture("sparse.dng", MosaicDng(shape, std::vector<std::uint16_t>(32 * 24, 1000), [](TiffBuilder& b, int ifd) {
                           b.Shorts(ifd, 33421, {8, 2});
                       })));
    ASSERT_EQ(s.colors, 4) << "three colours, the second green apart";
    s.bilinear_interpolate();
    EXPECT_EQ(s.image_buffer[4 * 32 + 6][2], 0) << "no blue within one site";
    EXPECT_NE(s.image_buffer[1 * 32 + 6][2], 0) << "blue one row up";
}

TEST_F(AutoDemosaic, VngKeepsBilinearValuesWhereThereAreNoGradientsAndAtTheEdges)
{
    // Flat per colour: every gradient is 0 and VNG changes nothing.
    std::vector<std::uint16_t> flat(32 * 24);
    // Four levels: 500 and 700 in even rows, 800 and 1000 in odd ones. The two greens differ (700
    // and 800), yet each is constant among its own kind.
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c)
            flat[static_cast<std::size_t>(r) * 32 + c] = static_cast<std::uint16_t>(500 + 300 * (r & 1) + 200 * (c & 1));
    const wxString flatPath = Fixture("flat.dng", MosaicDng({}, flat));
    for (const wxString& path : {flatPath, Scene("scene.dng", 64, 48)}) {
        lxauto::State a, b;
        Prepare(a, path);
        Prepare(b, path);
        a.bilinear_interpolate();
        b.vng_interpolate();
        const std::vector<lxauto::Pixel> pa = Pixels(a), pb = Pixels(b);
        const int w = a.width, h = a.height;
        int differ = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const bool edge = r < 2 || c < 2 || r >= h - 2 || c >= w - 2;
                const bool same = pa[static_cast<std::size_t>(r) * w + c] == pb[static_cast<std::size_t>(r) * w + c];
                if (edge || path == flatPath) {
                    ASSERT_TRUE(same) << r << " " << c;
                }
                differ += !same;
            }
        // Without a lower bound a VNG that changed nothing would pass too. For 64 x 48 at least
        // 769 of the 3072 pixels have to differ, of which 2640 lie inside the border.
        if (path != flatPath) {
            EXPECT_GT(differ, w * h / 4) << "VNG changes the scene's inside";
        }
    }
}

TEST_F(AutoDemosaic, TwoColourMosaicsTakePatternedGroupingAndHomogeneityDirected)
{
    // A checkerboard of two colours, flat: both methods give the flat levels inside.
    MosaicShape shape;
    shape.cfa = {0, 1, 1, 0};
    std::vector<std::uint16_t> frame(40 * 30);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            frame[static_cast<std::size_t>(r) * 40 + c] = ((r + c) & 1) ? 2000 : 1000;
    shape.width = 40;
    shape.height = 30;
    const wxString path = Fixture("two.dng", MosaicDng(shape, frame));
    const int k0 = static_cast<int>(1000 * 65535.0 / 4095), k1 = static_cast<int>(2000 * 65535.0 / 4095);
    for (int quality : {2, 3}) {
        lxauto::State s;
        Prepare(s, path);
        // With two colours the qualities 2 and 3 reach their own methods; with three this loop
        // would test VNG twice.
        ASSERT_EQ(s.colors, 2);
        s.quality = quality;
        s.demosaic();
        for (int r = 5; r < 25; ++r)
            for (int c = 5; c < 35; ++c) {
                const lxauto::Pixel& p = s.image_buffer[static_cast<std::size_t>(r) * 40 + c];
                ASSERT_EQ(p[0], k0) << quality << " " << r << " " << c;
                ASSERT_EQ(p[1], k1) << quality << " " << r << " " << c;
            }
    }
    // On a scene the two differ from each other and from VNG: each ran.
    std::vector<std::uint16_t> scene = SceneMosaic(40, 30, 3);
    const wxString scenePath = Fixture("two-scene.dng", MosaicDng(shape, scene));
    const Result ppg = Develop(scenePath, Quality(2)), ahd = Develop(scenePath, Quality(3)), vng = Develop(scenePath, Quality(1));
    ASSERT_EQ(ppg.rc, 0);
    ASSERT_EQ(ahd.rc, 0);
    EXPECT_NE(ppg.rgb, ahd.rgb);
    EXPECT_NE(ppg.rgb, vng.rgb);
}

TEST_F(AutoDemosaic, ResultsDoNotDependOnTheNumberOfThreads)
{
    const wxString path = Scene("t.dng", 160, 120);
    for (int q : {0, 1}) {
        std::vector<std::uint8_t> first;
        for (int threads : {1, 3, 8}) {
            lxauto::State s;
            // threads is the one setting that changes between the runs of a quality, and the State
            // is new each time, so a difference in the bytes can come only from how the work was
            // shared out.
            s.threads = threads;
            s.thread_grain = 1;
            const Result r = Develop(s, path, Quality(q));
            ASSERT_EQ(r.rc, 0);
            // The run with one thread comes first and becomes the reference. The vector is
            // declared per quality, so a bilinear picture is not held against a VNG one.
            if (first.empty())
                first = r.rgb;
            EXPECT_EQ(r.rgb, first) << q << " " << threads;
        }
    }
}

}  // namespace
