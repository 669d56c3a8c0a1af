/*
 * Checks the display renders against known sites, table entries and the per-site helpers. A test
 * makes a record, builds its lookup tables, describes the source samples with an LXsampleView and
 * the target with an LXdisplayView, renders, and compares bytes. Position tests use samples that
 * name their own site; value tests look the expected byte up in the same tables or run
 * LXColourPath. Output buffers start out as 0xEE, so a byte still holding that value after a
 * render was not written, while 0 means cleared or black.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXDisplayRender.h"
#include "formats/processing/LXPreview.h"

namespace {

// Target buffers with 32 spare bytes behind the pixels. The byte counts in the view leave the
// spare bytes out, so a test can read the first byte past the picture and see whether a render
// overran it. The view points into the two vectors, so a copy of this struct would still write to
// the buffers of the original.
struct Output {
    std::vector<std::uint8_t> colour, grey;
    LXdisplayView view;
    // The width is widened to size_t before the multiplication, so the product is not formed in
    // int.
    Output(int w, int h) : colour(std::size_t(w) * h * 3 + 32, 0xEE), grey(std::size_t(w) * h + 32, 0xEE)
    {
        view.colour = colour.data();
        view.colourBytes = std::size_t(w) * h * 3;
        view.grey = grey.data();
        view.greyBytes = std::size_t(w) * h;
        view.width = w;
        view.height = h;
    }
    // Rows are view.width bytes apart, without padding: in a 24-wide output, (5, 2) is byte 53.
    std::uint8_t G(int x, int y) const { return grey[std::size_t(y) * view.width + x]; }
    // Points at three bytes in the order blue, green, red, the order LXColourPath fills its bgr
    // array in.
    const std::uint8_t* C(int x, int y) const { return &colour[(std::size_t(y) * view.width + x) * 3]; }
};

// A 16-bit source whose samples name their site: low byte = 16 x row + column (shown as such by
// a diagnostic record with diagBytes 2).
struct Named {
    std::vector<std::uint16_t> samples;
    LXsampleView view;
    // The values stay distinct in their low byte up to 16 x 16, where the last sample is 16 x 15 +
    // 15 = 255. A wider or taller source would give two sites the same name.
    Named(int w, int h) : samples(std::size_t(w) * h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                samples[std::size_t(y) * w + x] = static_cast<std::uint16_t>(16 * y + x);
        view.samples = samples.data();
        view.width = w;
        view.height = h;
        view.visX0 = 0;
        view.visY0 = 0;
        // The end of the visible rectangle is inclusive, so the whole source ends at w - 1 and h -
        // 1.
        view.visX1 = w - 1;
        view.visY1 = h - 1;
    }
};

// The byte a diagnostic render must show for source site (x, y), by the same formula that Named
// fills its samples with; (3, 0) gives 3 and (2, 1) gives 18.
std::uint8_t Site(int x, int y)
{
    return static_cast<std::uint8_t>(16 * y + x);
}

// With diagBytes 2 the mono render shows the low byte of a sample instead of its tone value, so a
// test can tell which site was drawn without involving the tone curve.
PMTRS_STX Diagnostic()
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.diagBytes = 2;
    return rec;
}

// EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
// that returns one. A failed build is therefore reported, but the calling test carries on with the
// block. The caller owns the block.
std::unique_ptr<LXlutBlock> BuiltLuts(const PMTRS_STX& rec)
{
    auto b = NewBlock();
    EXPECT_EQ(BuildDevelopLuts(&rec, b.get()), 0);
    return b;
}

} // namespace

TEST(Render, ZoomFillsBlocksAndStepSkipsSites)
{
    const PMTRS_STX rec = Diagnostic();
    auto luts = BuiltLuts(rec);
    Named src(8, 8);
    // Each site becomes a 3 x 3 block, so 8 sites fill 24 pixels; output pixel (7, 4) belongs to
    // site (2, 1) and must show 18.
    src.view.zoom = 3;
    Output out(24, 24);
    ASSERT_EQ(RenderDisplayMono(src.view, out.view, rec, *luts), 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(out.G(x, y), Site(x / 3, y / 3)) << x << "," << y;

    Named wide(16, 16);
    // One site in four is taken in both directions, so 16 sites give 4 pixels; output (3, 2) shows
    // site (12, 8), named 140.
    wide.view.step = 4;
    Output sparse(4, 4);
    ASSERT_EQ(RenderDisplayMono(wide.view, sparse.view, rec, *luts), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(sparse.G(x, y), Site(4 * x, 4 * y));
}

TEST(Render, OrientationPlacesTheBlocks)
{
    const PMTRS_STX rec = Diagnostic();
    auto luts = BuiltLuts(rec);
    // Two neighbouring corners are enough to pin down an orientation, mirror images included. Code
    // 1 turns counter-clockwise: in the 2 x 4 output, site (0, 0) goes to the bottom left and (3,
    // 0) to the top left. Code 2 turns clockwise and code 4 is a half turn, which keeps the 4 x 2
    // shape.
    struct Case {
        int code, outW, outH;
        int topLeftX, topLeftY;    // where site (0, 0) lands
        int topRightX, topRightY;  // where site (3, 0) lands
    };
    const Case cases[] = {
        {0, 4, 2, 0, 0, 3, 0},
        {1, 2, 4, 0, 3, 0, 0},
        {2, 2, 4, 1, 0, 1, 3},
        {4, 4, 2, 3, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Named src(4, 2);
        src.view.orientation = c.code;
        // The quarter turns swap the output's width and height, so its size comes from the case
        // and not from the source.
        Output out(c.outW, c.outH);
        ASSERT_EQ(RenderDisplayMono(src.view, out.view, rec, *luts), 0) << c.code;
        EXPECT_EQ(out.G(c.topLeftX, c.topLeftY), Site(0, 0)) << c.code;
        EXPECT_EQ(out.G(c.topRightX, c.topRightY), Site(3, 0)) << c.code;
        EXPECT_EQ(out.grey[std::size_t(c.outW) * c.outH], 0xEE) << "no write past the block area";
    }
}

TEST(Render, MonoRefusalsAndCounts)
{
    const PMTRS_STX rec = Diagnostic();
    auto luts = BuiltLuts(rec);
    Named src(10, 3);
    // Columns 0 to 9 at step 2 give the five sites 0, 2, 4, 6 and 8, and the one visible row gives
    // a single output row. The output is 8 wide, so three pixels are left over.
    src.view.step = 2;
    src.view.visX1 = 9;
    src.view.visY1 = 0;
    Output out(8, 1);
    ASSERT_EQ(RenderDisplayMono(src.view, out.view, rec, *luts), 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out.G(x, 0), Site(2 * x, 0));
    for (int x = 5; x < 8; ++x)
        EXPECT_EQ(out.G(x, 0), 0) << "cleared, not drawn";

    // Five sites do not fit in three pixels: the render still succeeds, stops after site 4, and
    // leaves the first spare byte alone.
    Output narrow(3, 1);
    ASSERT_EQ(RenderDisplayMono(src.view, narrow.view, rec, *luts), 0);
    EXPECT_EQ(narrow.G(2, 0), Site(4, 0));
    EXPECT_EQ(narrow.grey[3], 0xEE);

    // Each entry breaks a single field of a view that is otherwise accepted. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct Bad {
        const char* what;
        void (*spoil)(LXsampleView&);
    };
    const Bad bad[] = {
        {"two samples", [](LXsampleView& v) { v.samplesPerPixel = 2; }},
        {"zoom 0", [](LXsampleView& v) { v.zoom = 0; }},
        {"step 0", [](LXsampleView& v) { v.step = 0; }},
        {"negative start", [](LXsampleView& v) { v.visX0 = -1; }},
        {"12 bits", [](LXsampleView& v) { v.bitsPerSample = 12; }},
        {"start past the end", [](LXsampleView& v) { v.visX0 = 12; }},
    };
    for (const Bad& b : bad) {
        // A fresh copy per case keeps one spoiled field from leaking into the next; the copy still
        // reads the samples of src.
        LXsampleView v = src.view;
        b.spoil(v);
        Output o(8, 1);
        // A refusal has to come before the output is cleared, otherwise the first byte would be 0
        // and not 0xEE.
        EXPECT_EQ(RenderDisplayMono(v, o.view, rec, *luts), 1) << b.what;
        EXPECT_EQ(o.G(0, 0), 0xEE) << b.what << ": output untouched";
    }
}

TEST(Render, DiagnosticAndGreyValues)
{
    struct Case {
        int diag;
        std::uint16_t sample;
        int shown;  // -1: toneGamma8 of the sample
    };
    // Besides the -1 described above, -2 stands for the tone entry of 4095: sample 5000 lies past
    // the 12-bit range and must be held at its top. With diag 2, sample 258 = 256 + 2 shows its
    // low byte, 2.
    const Case cases[] = {{4, 4095, 255}, {2, 258, 2}, {0, 1000, -1}, {0, 5000, -2}};
    for (const Case& c : cases) {
        PMTRS_STX rec = MakeDevelopRecord();
        rec.diagBytes = static_cast<std::uint8_t>(c.diag);
        auto luts = BuiltLuts(rec);
        std::uint16_t s = c.sample;
        LXsampleView v;
        v.samples = &s;
        v.width = v.height = 1;
        // The view covers a single sample, so the last visible column and row are both 0.
        v.visX1 = v.visY1 = 0;
        Output o(1, 1);
        ASSERT_EQ(RenderDisplayMono(v, o.view, rec, *luts), 0);
        const int want = c.shown == -1 ? luts->toneGamma8[1000] : c.shown == -2 ? luts->toneGamma8[4095] : c.shown;
        EXPECT_EQ(o.G(0, 0), want) << c.diag << " " << c.sample;
    }
}

TEST(Render, LiveFramesSubtractBlackAndClamp)
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.fdGammaMntr = 1.0;
    auto luts = BuiltLuts(rec);
    // Two frames one after another; the second is shown.
    std::vector<std::uint16_t> frames(2 * 4 * 2, 0);
    // A frame is 4 x 2 = 8 samples, so the second starts at sample 8. The first stays all zero,
    // which makes reading the wrong frame visible as the entry for 0.
    std::uint16_t* second = frames.data() + 8;
    // With black 120 these become: below 0, 0, 1880, 5000, exactly 4095, below 0, 59880 and 180.
    // They cover both sides of each end of the 0 to 4095 range.
    const std::uint16_t values[8] = {100, 120, 2000, 5120, 4215, 0, 60000, 300};
    std::memcpy(second, values, sizeof values);
    LXsampleView v;
    v.samples = frames.data();
    v.width = 4;
    v.height = 2;
    v.visX1 = 3;
    v.visY1 = 1;
    v.plane = 1;
    // The distance between frames is given in bytes, two for each of the 8 samples, while plane
    // counts frames.
    v.planeBytes = 8 * 2;

    Output zoomed(4, 2);
    std::vector<std::uint8_t> ovBuf(64, 0xEE);
    LXdisplayView overview;
    overview.grey = ovBuf.data();
    overview.greyBytes = 64;
    overview.width = 4;
    overview.height = 2;
    ASSERT_EQ(RenderDisplayZoomed(v, zoomed.view, overview, rec, *luts, 120, false), 0);
    EXPECT_EQ(zoomed.G(0, 0), luts->toneGamma8[0]);      // 100 below black 120
    EXPECT_EQ(zoomed.G(2, 0), luts->toneGamma8[1880]);
    EXPECT_EQ(zoomed.G(3, 0), luts->toneGamma8[4095]);   // 5000 above black: clamped, not 904
    EXPECT_EQ(zoomed.G(2, 1), luts->toneGamma8[4095]);   // 60000: clamped
    // Guards the clamp checks above: 5000 cut to its low 12 bits would be 5000 - 4096 = 904, and
    // if both entries held the same byte, a wrapped index would pass unnoticed.
    EXPECT_NE(luts->toneGamma8[904], luts->toneGamma8[4095]);

    Output sampled(4, 2);
    // Step 1 takes each frame sample, so the output has the frame's own 4 x 2 size and the same
    // positions can be checked as in the zoomed view.
    sampled.view.sampleStep = 1;
    ASSERT_EQ(RenderDisplaySampled(sampled.view, v, rec, *luts, 120), 0);
    EXPECT_EQ(sampled.G(0, 0), luts->toneGamma8[0]);
    EXPECT_EQ(sampled.G(3, 0), luts->toneGamma8[4095]);
    EXPECT_EQ(sampled.G(2, 1), luts->toneGamma8[4095]);  // a bright sample never wraps to black
    EXPECT_EQ(sampled.G(3, 1), luts->toneGamma8[180]);
}

TEST(Render, ZoomedOverviewTurns)
{
    PMTRS_STX rec = Diagnostic();
    rec.diagBytes = 0;
    rec.fdGammaMntr = 1.0;
    // Flip 2 turns both pictures clockwise, so the 4 x 2 visible rectangle needs a 2 x 4 view.
    rec.siDevelopFlip = 2;
    auto luts = BuiltLuts(rec);
    const int fw = 800, fh = 600;
    std::vector<std::uint16_t> frame(std::size_t(fw) * fh);
    // A frame split into a bright left and a dark right half shows the direction of the turn:
    // after a counter-clockwise one the bright half would be at the bottom.
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            frame[std::size_t(y) * fw + x] = static_cast<std::uint16_t>(x < fw / 2 ? 4095 : 0);
    LXsampleView v;
    v.samples = frame.data();
    v.width = fw;
    v.height = fh;
    v.visX0 = 100;
    v.visY0 = 100;
    v.visX1 = 103;
    v.visY1 = 101;
    Output view(2, 4);
    // The 8 bytes behind the 400 x 300 overview stay outside greyBytes and serve as a guard.
    std::vector<std::uint8_t> ovBuf(400 * 300 + 8, 0xEE);
    LXdisplayView overview;
    overview.grey = ovBuf.data();
    overview.greyBytes = 400 * 300;
    overview.width = 400;
    overview.height = 300;
    ASSERT_EQ(RenderDisplayZoomed(v, view.view, overview, rec, *luts, 0, true), 0);
    // The render rewrites the overview's description: it goes in as 400 x 300 and comes back as
    // 300 x 400. The byte count stays 120,000, so the same buffer still fits. The end values visX1
    // and cropY1 equal the width and height here, unlike the inclusive ends of the sample view.
    EXPECT_EQ(overview.width, 300);
    EXPECT_EQ(overview.height, 400);
    EXPECT_EQ(overview.greyBytes, 300u * 400u);
    EXPECT_EQ(overview.visX1, 300);
    EXPECT_EQ(overview.cropY1, 400);
    // Turned clockwise: the frame's left (bright) half becomes the overview's top half.
    EXPECT_EQ(ovBuf[std::size_t(10) * 300 + 150], 255);
    // Row 390 of 400 lies in the lower half, which holds the frame's dark right side.
    EXPECT_EQ(ovBuf[std::size_t(390) * 300 + 150], 0);
    EXPECT_EQ(ovBuf[400 * 300], 0xEE);
    // The visible columns 100 to 103 all lie left of column 400, so the whole zoomed view is
    // bright.
    EXPECT_EQ(view.G(1, 0), 255);

    // Without an overview buffer nothing is drawn.
    LXdisplayView empty;
    Output untouched(2, 4);
    // The call still reports 0, although the main view is left undrawn as well.
    ASSERT_EQ(RenderDisplayZoomed(v, untouched.view, empty, rec, *luts, 0, true), 0);
    EXPECT_EQ(untouched.G(0, 0), 0xEE);
}

TEST(Render, ThreeShotSeparationsAndColour)
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.fdGammaMntr = 1.0;
    auto luts = BuiltLuts(rec);
    // Runs the tone table backwards: it returns the first sample value that is shown as the given
    // byte. The table must contain that byte, since the -1 for no match would become 65535 in the
    // casts below.
    auto indexOf = [&](int byte) {
        for (int i = 0; i < 4096; ++i)
            if (luts->toneGamma8[i] == byte)
                return i;
        return -1;
    };
    std::uint16_t px[3] = {static_cast<std::uint16_t>(indexOf(100)), static_cast<std::uint16_t>(indexOf(200)),
                           static_cast<std::uint16_t>(indexOf(50))};
    LXsampleView v;
    v.samples = px;
    v.samplesPerPixel = 3;
    v.width = v.height = 1;
    v.visX1 = v.visY1 = 0;
    // The luminance entry agrees with the weights 0.299, 0.587 and 0.114: 29.9 + 117.4 + 5.7 =
    // 153. Red, green and blue are given different levels so that a mixed-up channel shows.
    const int want[] = {100, 100, 200, 50, 153};  // 0 (red), 1, 2, 3, 4 luminance
    for (int sep = 0; sep <= 4; ++sep) {
        Output o(1, 1);
        ASSERT_EQ(RenderDisplaySeparation(v, o.view, *luts, sep), 0);
        EXPECT_EQ(o.G(0, 0), want[sep]) << sep;
    }

    Output colour(1, 1);
    ASSERT_EQ(RenderDisplayRgbPlain(v, colour.view, *luts), 0);
    std::uint8_t bgr[3], grey;
    // The expected bytes come from the colour path itself, so this checks that the render passes
    // the three samples on in the right order, not the colour arithmetic.
    LXColourPath(*luts, px[0], px[1], px[2], 0, bgr, grey);
    EXPECT_EQ(std::memcmp(colour.C(0, 0), bgr, 3), 0);
    EXPECT_EQ(colour.G(0, 0), grey);
}

TEST(Render, RawRendersInterpolateLikeThePreview)
{
    PMTRS_STX rec = MakeCameraRecord();
    auto luts = BuiltLuts(rec);
    const int w = 20, h = 16;
    std::vector<std::uint16_t> raw(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw[y * w + x] = static_cast<std::uint16_t>(300 + 97 * ((x * 7 + y * 3) % 29));
    LXsampleView v;
    v.samples = raw.data();
    v.width = w;
    v.height = h;
    v.visX0 = 2;
    v.visY0 = 2;
    v.visX1 = 17;
    v.visY1 = 13;
    v.step = 3;
    // Columns 2 to 17 at step 3 give 6 sites and rows 2 to 13 give 4, the last at column 17 and
    // row 11.
    Output rgb(6, 4), red(6, 4);
    ASSERT_EQ(RenderDisplayRgb(v, rgb.view, rec, *luts), 0);
    ASSERT_EQ(RenderDisplayRaw(v, red.view, rec, *luts, 1), 0);
    std::int32_t cells[2][2];
    std::memcpy(cells, rec.a2ptypeUnitMosaic, sizeof cells);
    // Each colour clipped where the colour path clips it, as the preview and the develop take it.
    const LXMosaicClip clip = LXMosaicClipOf(luts->whiteLevels, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            int c[3];
            // Output pixel (j, i) maps back to source site (2 + 3j, 2 + 3i), because the visible
            // rectangle starts at (2, 2).
            InterpolateSite(raw.data(), w, 2 + 3 * j, 2 + 3 * i, cells, c, 0, clip);
            std::uint8_t bgr[3], grey;
            LXColourPath(*luts, c[0], c[1], c[2], 0, bgr, grey);
            ASSERT_EQ(std::memcmp(rgb.C(j, i), bgr, 3), 0) << i << "," << j;
            ASSERT_EQ(rgb.G(j, i), grey);
            // Separation 1 is red, the last of the three bytes in B G R order.
            ASSERT_EQ(red.G(j, i), bgr[2]);
        }
    EXPECT_EQ(red.colour[0], 0xEE);  // the separation render leaves the colour buffer alone

    // A visible rectangle reaching the edges draws black there instead of reading outside.
    v.visX0 = 0;
    v.visY0 = 0;
    v.visX1 = w - 1;
    v.visY1 = h - 1;
    v.step = 1;
    Output whole(w, h);
    ASSERT_EQ(RenderDisplayRgb(v, whole.view, rec, *luts), 0);
    EXPECT_EQ(whole.G(0, 0), 0);
    EXPECT_EQ(whole.G(w - 1, h - 1), 0);
    // An output smaller than the blocks is clipped.
    v.zoom = 2;
    // At zoom 2 the 20 x 16 sites would need 40 x 32 pixels. Bytes 25 and 75 are the first ones
    // past a 5 x 5 picture in grey and in colour.
    Output clipped(5, 5);
    ASSERT_EQ(RenderDisplayRgb(v, clipped.view, rec, *luts), 0);
    EXPECT_EQ(clipped.grey[25], 0xEE);
    EXPECT_EQ(clipped.colour[75], 0xEE);
}

// The raw renders work a row of sites at a time (eight sites at once at step 1); every site must
// still be the one InterpolateSite and the colour path give, whatever the mosaic's phase, the
// step, the black level, the row's length (runs of eight and what is left) or the samples:
// clipped highlights, darks whose estimates are too low for a ratio, sharp edges and noise.
TEST(Render, RawRendersGiveTheSiteBySiteInterpolationAtEveryPhaseAndStep)
{
    struct Case {
        int xOffset, yOffset, step, black, x0, y0;
    };
    // Step 1 meets all four mosaic phases, since that is where eight sites are done at once. An
    // even step always lands on the same cell of the 2 x 2 mosaic, while an odd one alternates
    // between cells, so both kinds are listed. The starting points shift the phase once more.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0},   {1, 0, 1, 0, 1, 0},   {0, 1, 1, 250, 0, 1}, {1, 1, 1, 250, 3, 2},
        {0, 0, 2, 0, 0, 0},   {1, 1, 2, 250, 1, 1}, {0, 1, 3, 0, 2, 0},   {1, 0, 3, 250, 1, 2},
        {0, 0, 4, 250, 0, 0}, {1, 1, 5, 0, 2, 3},   {0, 1, 8, 250, 1, 0},
    };
    // At step 1 from column 0 the drawn sites run from 2 to 80, which is 79: nine runs of eight
    // and seven left over. Starting at column 3 leaves six over.
    const int w = 83, h = 29;
    std::vector<std::uint16_t> raw(std::size_t(w) * h);
    // The fixed seed gives the same samples on each run, so a failing site can be reproduced.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The low bits of such a generator repeat after short periods, so the lowest eight are
            // dropped.
            const std::uint32_t r = next() >> 8;
            int v;
            if (x < 12)
                v = static_cast<int>(r % 60);                    // darks: estimates below 21
            else if (x > 70)
                v = 3600 + static_cast<int>(r % 496);            // highlights past the clip
            else if ((x / 5 + y / 3) % 2 == 0)
                v = 400 + 40 * ((x * 7 + y * 3) % 29);           // edges and fine lines
            else
                v = static_cast<int>(r % 4096);                  // noise over the whole range
            raw[std::size_t(y) * w + x] = static_cast<std::uint16_t>(v);
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.xOffset << "," << c.yOffset << " step " << c.step
                                        << " black " << c.black << " from " << c.x0 << "," << c.y0);
        PMTRS_STX rec = MakeCameraRecord();
        rec.siXOfstMosaic = static_cast<std::int16_t>(c.xOffset);
        rec.siYOfstMosaic = static_cast<std::int16_t>(c.yOffset);
        auto luts = BuiltLuts(rec);
        LXsampleView v;
        v.samples = raw.data();
        v.width = w;
        v.height = h;
        v.visX0 = c.x0;
        v.visY0 = c.y0;
        v.visX1 = w - 1;
        v.visY1 = h - 1;
        v.step = c.step;
        // Counts the sites from the start to the inclusive end: from column 2 at step 3 that is 80
        // / 3 + 1 = 27 columns. The output has exactly this size, so each of its pixels is
        // compared.
        const int cols = (w - 1 - c.x0) / c.step + 1, rows = (h - 1 - c.y0) / c.step + 1;
        Output rgb(cols, rows), grey(cols, rows);
        ASSERT_EQ(RenderDisplayRgb(v, rgb.view, rec, *luts, c.black), 0);
        ASSERT_EQ(RenderDisplayRaw(v, grey.view, rec, *luts, 2, c.black), 0);
        std::int32_t cells[2][2];
        std::memcpy(cells, rec.a2ptypeUnitMosaic, sizeof cells);
        // The clip depends on the black level, so it has to be built from the same level that the
        // renders were given.
        const LXMosaicClip clip = LXMosaicClipOf(luts->whiteLevels, c.black);
        int drawn = 0;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const int x = c.x0 + j * c.step, y = c.y0 + i * c.step;
                // Starts as black, which is what a site too close to the edge must show.
                std::uint8_t bgr[3] = {0, 0, 0}, g = 0;
                // Sites fewer than two samples from an edge are not interpolated; the renders must
                // leave exactly these black.
                if (x >= 2 && y >= 2 && x < w - 2 && y < h - 2) {
                    int px[3];
                    InterpolateSite(raw.data(), w, x, y, cells, px, c.black, clip);
                    LXColourPath(*luts, px[0], px[1], px[2], 0, bgr, g);
                    ++drawn;
                }
                ASSERT_EQ(std::memcmp(rgb.C(j, i), bgr, 3), 0) << "site " << x << "," << y;
                ASSERT_EQ(rgb.G(j, i), g) << "site " << x << "," << y;
                // Separation 2 is green, the middle byte of the colour path's result.
                ASSERT_EQ(grey.G(j, i), bgr[1]) << "site " << x << "," << y;
            }
        // Makes sure the case compared interpolated sites and not just the black border.
        EXPECT_GT(drawn, 0);
    }
}

TEST(Render, SampledFillsTheTurnedOutput)
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.diagBytes = 0;
    rec.fdGammaMntr = 1.0;
    rec.siDevelopFlip = 1;
    auto luts = BuiltLuts(rec);
    const int fw = 12, fh = 8;
    std::vector<std::uint16_t> frame(fw * fh);
    // Row and column can both be read off the value: 700 is row 6, column 10.
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            frame[y * fw + x] = static_cast<std::uint16_t>(100 * y + 10 * x);
    LXsampleView v;
    v.samples = frame.data();
    v.width = fw;
    v.height = fh;
    Output out(4, 6);  // turned: 4 frame rows by 6 frame columns at step 2
    // Output pixel (x, y) shows frame row 2x and column 10 - 2y, so x follows the rows downwards
    // and y runs back through the columns.
    out.view.sampleStep = 2;
    ASSERT_EQ(RenderDisplaySampled(out.view, v, rec, *luts, 0), 0);
    // Counter-clockwise: frame (row 0, column 0) lands bottom-left, (row 0, column 10) top-left.
    EXPECT_EQ(out.G(0, 5), luts->toneGamma8[0]);
    EXPECT_EQ(out.G(0, 0), luts->toneGamma8[100]);
    // The top right pixel is row 6, column 10, the last row and column that step 2 reaches.
    EXPECT_EQ(out.G(3, 0), luts->toneGamma8[600 + 100]);
    EXPECT_EQ(out.grey[24], 0xEE);
}

// The zoomed renders of a mosaic take off the black level the samples still hold, once: a
// capture whose samples hold the black level and one whose black was already taken off show
// the same picture, and samples below black show black.
TEST(Render, RawRendersTakeTheBlackLevelOffOnce)
{
    PMTRS_STX rec = MakeCameraRecord();
    auto luts = BuiltLuts(rec);
    const int w = 8, h = 8, black = 256;
    struct Case {
        const char* name;
        int sample;  // every site of the flat mosaic
        int black;   // the level the render is told the samples hold
        int above;   // what the colour path must see at every site
    } const cases[] = {
        {"holding the black level", black + 400, black, 400},
        {"the black already taken off", 400, 0, 400},
        {"below the black level", black - 50, black, 0},
        {"a record without a black level", black + 400, 0, black + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a flat mosaic the interpolated red, green and blue are all the sample's own level, so
        // one number per case describes the expected result at each site.
        std::vector<std::uint16_t> raw(std::size_t(w) * h, static_cast<std::uint16_t>(c.sample));
        LXsampleView v;
        v.samples = raw.data();
        v.width = w;
        v.height = h;
        // Columns and rows 2 to 5 of an 8 x 8 mosaic keep two samples from each edge, so no pixel
        // is black merely for lying on the border.
        v.visX0 = 2;
        v.visY0 = 2;
        v.visX1 = 5;
        v.visY1 = 5;
        v.step = 1;
        Output rgb(4, 4), grey(4, 4);
        ASSERT_EQ(RenderDisplayRgb(v, rgb.view, rec, *luts, c.black), 0);
        ASSERT_EQ(RenderDisplayRaw(v, grey.view, rec, *luts, 0, c.black), 0);
        // A monochrome capture's samples hold the same black: its zoomed view takes it off too.
        Output mono(4, 4);
        ASSERT_EQ(RenderDisplayMono(v, mono.view, rec, *luts, c.black), 0);
        std::uint8_t bgr[3], g;
        LXColourPath(*luts, c.above, c.above, c.above, 0, bgr, g);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                ASSERT_EQ(std::memcmp(rgb.C(x, y), bgr, 3), 0) << x << "," << y;
                ASSERT_EQ(rgb.G(x, y), g) << x << "," << y;
                // Separation 0 of the raw render is compared with the grey byte of the colour
                // path, not with a single channel.
                ASSERT_EQ(grey.G(x, y), g) << x << "," << y;
                ASSERT_EQ(mono.G(x, y), luts->toneGamma8[c.above]) << x << "," << y;
            }
    }
}
