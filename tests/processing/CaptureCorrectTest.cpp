#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureCorrectFixtures.h"
#include "DevelopFixtures.h"
#include "formats/processing/LXCaptureCorrect.h"
#include "formats/processing/LXlutBlock.h"

namespace {

class CaptureCorrect : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec = MakeDevelopRecord();
        ASSERT_EQ(BuildDevelopLuts(&rec, luts.get()), 0);
        rec.siCntPxlsX = 16;
        rec.siCntPxlsY = 8;
        rec.siCameraHbin = 1;
        rec.siCameraVbin = 1;
    }
    PMTRS_STX rec{};
    std::unique_ptr<LXlutBlock> luts = NewBlock();
};

std::vector<std::uint16_t> Ramp(std::size_t n, int start = 100, int step = 10)
{
    std::vector<std::uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint16_t>(start + step * static_cast<int>(i % 64));
    return v;
}

}  // namespace

TEST_F(CaptureCorrect, DarkIsMaskedFlooredAndAppliedOnce)
{
    std::vector<std::uint16_t> s(128, 1000);
    s[70] = 100;                // below its dark: 0
    s[71] = 4096 + 500;         // upper bits ignored
    std::vector<std::int16_t> dark(128, 150);
    dark[72] = -20;             // a negative dark value raises the sample
    SampleBuffer buf(s);
    rec.flawDone = 1;
    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count,
                             "K9", false),
              0);
    EXPECT_EQ(buf[70], 0);
    EXPECT_EQ(buf[71], 350);
    EXPECT_EQ(buf[72], 1020);
    EXPECT_EQ(buf[0], 850);
    EXPECT_EQ(rec.darkDone, 1);
    EXPECT_EQ(rec.gainDone, 0) << "without a gain map the flag keeps its value";

    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count,
                             "K9", false),
              0);
    EXPECT_EQ(buf[0], 850) << "a dark already applied is not applied again";
}

TEST_F(CaptureCorrect, DarkLevelBlockIsNotSubtracted)
{
    // The first 64 samples of a dark that carries its level block hold metadata; they correct
    // with the dark's black level instead.
    std::vector<std::int16_t> dark(128, 150);
    dark[0] = 40;
    for (int k = 1; k < 64; ++k)
        dark[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(3000 + k);
    std::memcpy(reinterpret_cast<char*>(dark.data()) + 68, "ZEPH", 4);
    SampleBuffer buf(std::vector<std::uint16_t>(128, 1000));
    rec.flawDone = 1;
    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count,
                             "K9", false),
              0);
    for (std::size_t i : {0ul, 1ul, 34ul, 35ul, 63ul})
        EXPECT_EQ(buf[i], 960) << i;
    EXPECT_EQ(buf[64], 850);

    // Without "ZEPH" the same values are dark values.
    PMTRS_STX plain = rec;
    plain.darkDone = 0;
    std::memcpy(reinterpret_cast<char*>(dark.data()) + 68, "ZEPX", 4);
    SampleBuffer other(std::vector<std::uint16_t>(128, 4000));
    ASSERT_EQ(CorrectCapture(plain, *luts, {dark.data(), dark.size()}, {}, &other.pixels,
                             other.count, "K9", false),
              0);
    EXPECT_EQ(other[1], 4000 - 3001);
}

TEST_F(CaptureCorrect, MismatchedCalibrationBuffersAreSkippedAndLogged)
{
    LogCapture log;
    std::vector<std::int16_t> dark(127, 10);  // one sample short
    std::vector<std::int16_t> gain(100, 2500);
    SampleBuffer buf(std::vector<std::uint16_t>(128, 1000));
    rec.flawDone = 1;
    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {gain.data(), gain.size()},
                             &buf.pixels, buf.count, "K9", false),
              0);
    EXPECT_EQ(buf[100], 1000);
    EXPECT_EQ(rec.darkDone, 0);
    EXPECT_EQ(rec.gainDone, 0);
    EXPECT_EQ(log.lines.size(), 2u);

    SampleBuffer small(std::vector<std::uint16_t>(100, 1000));
    EXPECT_EQ(CorrectCapture(rec, *luts, {}, {}, &small.pixels, small.count, "K9", false), 1)
        << "a buffer smaller than the picture";
    std::uint8_t* none = nullptr;
    std::size_t zero = 0;
    EXPECT_EQ(CorrectCapture(rec, *luts, {}, {}, &none, zero, "K9", false), 1);
}

// A dark frame corrects only a frame of its own size, on the saving road and on the Triple-Shot's
// quick road alike. A full-resolution dark that is still selected when a 2 x 2 binned capture
// arrives holds four times the samples: subtracted index by index it would put the dark's rows and
// hot columns in the wrong places.
TEST_F(CaptureCorrect, ADarkOfAnotherFrameSizeIsNotApplied)
{
    rec.siCntPxlsX = 8;
    rec.siCntPxlsY = 4;
    rec.siCameraHbin = 2;
    rec.siCameraVbin = 2;
    // Corrects an 8 x 4 frame of 1000s with the dark on either road; returns the corrected samples.
    auto correct = [this](bool triple, const std::vector<std::int16_t>& dark) {
        rec.darkDone = 0;
        rec.flawDone = 1;
        const std::vector<std::uint16_t> frame(8 * 4, 1000);
        if (triple) {
            LXimage image(true);
            image.m_width = 8;
            image.m_height = 4;
            image.m_pixelBytes = 8 * 4 * 2;
            image.m_pixels = NewSampleBuffer(frame);
            EXPECT_EQ(QuickCorrectTriple(&rec, luts.get(), {dark.data(), dark.size()}, {}, &image, "K9"), 0);
            return std::vector<std::uint16_t>(image.Samples16(), image.Samples16() + 8 * 4);
        }
        SampleBuffer buf(frame);
        EXPECT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count, "K9", false), 0);
        std::vector<std::uint16_t> out(8 * 4);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = buf[i];
        return out;
    };
    for (const bool triple : {false, true}) {
        SCOPED_TRACE(triple ? "Triple-Shot road" : "saving road");
        struct Case {
            const char* name;
            std::size_t darkSamples;
        };
        for (const Case& c : {Case{"the unbinned dark", 16 * 8}, Case{"one sample too many", 8 * 4 + 1}}) {
            SCOPED_TRACE(c.name);
            LogCapture log;
            std::vector<std::int16_t> dark(c.darkSamples, 150);
            for (std::size_t y = 0; y < 8; ++y)
                if (c.darkSamples == 16 * 8)
                    dark[y * 16 + 5] = 400;  // a hot column of the unbinned sensor
            const std::vector<std::uint16_t> out = correct(triple, dark);
            for (std::size_t i = 0; i < out.size(); ++i)
                EXPECT_EQ(out[i], 1000) << i;
            EXPECT_EQ(rec.darkDone, 0);
            EXPECT_EQ(log.lines.size(), 1u) << "the skipped dark is not logged";
        }
        // The dark of the binned frame itself is applied.
        const std::vector<std::uint16_t> out = correct(triple, std::vector<std::int16_t>(8 * 4, 150));
        EXPECT_EQ(out[9], 850);
        EXPECT_EQ(rec.darkDone, 1);
    }
}

TEST_F(CaptureCorrect, GainSkipsTheFirstRowExceptInTripleShots)
{
    std::vector<std::int16_t> gain(128, 2500);  // one stop: doubles
    SampleBuffer buf(std::vector<std::uint16_t>(128, 1000));
    rec.flawDone = 1;
    ASSERT_EQ(CorrectCapture(rec, *luts, {}, {gain.data(), gain.size()}, &buf.pixels, buf.count,
                             "K9", false),
              0);
    EXPECT_EQ(buf[15], 1000) << "first row kept";
    EXPECT_EQ(buf[16], 2000);
    EXPECT_EQ(rec.gainDone, 1);
    ASSERT_EQ(CorrectCapture(rec, *luts, {}, {gain.data(), gain.size()}, &buf.pixels, buf.count,
                             "K9", false),
              0);
    EXPECT_EQ(buf[16], 2000) << "gainDone keeps the map from being applied twice";

    PMTRS_STX again = rec;
    again.gainDone = 0;
    again.flawDone = 0;
    SampleBuffer second(std::vector<std::uint16_t>(128, 1000));
    ASSERT_EQ(ApplyGainAndFlaws(again, *luts, {gain.data(), gain.size()}, &second.pixels,
                                second.count, nullptr),
              0);
    EXPECT_EQ(second[0], 1000);
    EXPECT_EQ(second[127], 2000);
    EXPECT_EQ(again.flawDone, 1) << "an empty flaw table completes";

    PMTRS_STX triple = rec;
    triple.gainDone = 0;
    LXimage image(true);
    image.m_width = 16;
    image.m_height = 8;
    image.m_pixelBytes = 256;
    image.m_pixels = NewSampleBuffer(std::vector<std::uint16_t>(128, 1000));
    ASSERT_EQ(QuickCorrectTriple(&triple, luts.get(), {}, {gain.data(), gain.size()}, &image, "K9"), 0);
    EXPECT_EQ(image.Samples16()[0], 2000) << "the triple shot gains the first row too";
    EXPECT_EQ(triple.gainDone, 1);

    // A gain of 0 gives the samples back.
    std::vector<std::int16_t> unity(128, 0);
    PMTRS_STX flat = rec;
    flat.gainDone = 0;
    SampleBuffer ramp(Ramp(128, 100, 7));
    ASSERT_EQ(CorrectCapture(flat, *luts, {}, {unity.data(), unity.size()}, &ramp.pixels,
                             ramp.count, "K9", false),
              0);
    for (std::size_t i = 16; i < 128; ++i)
        EXPECT_EQ(ramp[i], 100 + 7 * (i % 64)) << i;
}

// A "K4" full readout with no dark frame: each tap's dark level comes from its own masked
// columns (left of the area for the first tap, right of it for the second), so a second tap that
// sits 12 levels higher leaves no step at the split.
// The gain map applied band by band as the dark comes off (LXApplyGainSpan, then the flaws
// alone) gives the picture the whole pass gives, whatever the bands' bounds, first row included;
// and it is due exactly when the whole pass would apply it.
TEST_F(CaptureCorrect, GainAppliedInBandsGivesTheWholePassesPicture)
{
    const std::size_t n = 128;
    std::vector<std::int16_t> gain(n);
    std::vector<std::uint16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        gain[i] = static_cast<std::int16_t>(static_cast<int>(i * 37 % 5001) - 2500);
        samples[i] = static_cast<std::uint16_t>(i * 131 % 4096 | (i % 5 == 0 ? 0x3000 : 0));
    }
    rec.siCntFlaws = 1;  // a bad column, filled along the rows after the gain
    rec.asiFlawType[0] = 1;
    rec.asiFlawXBeg[0] = rec.asiFlawXEnd[0] = 5;
    rec.asiFlawYBeg[0] = 2;
    rec.asiFlawYEnd[0] = 4;
    PMTRS_STX whole = rec;
    SampleBuffer expected(samples);
    ASSERT_EQ(ApplyGainAndFlaws(whole, *luts, {gain.data(), n}, &expected.pixels, expected.count, nullptr), 0);
    ASSERT_EQ(whole.gainDone, 1);
    for (const std::size_t band : {std::size_t{16}, std::size_t{48}, std::size_t{7}, n}) {
        SCOPED_TRACE(::testing::Message() << "bands of " << band << " samples");
        PMTRS_STX banded = rec;
        ASSERT_TRUE(LXGainDue(banded, {gain.data(), n}, n));
        SampleBuffer got(samples);
        for (std::size_t from = 0; from < n; from += band)
            LXApplyGainSpan(banded, *luts, {gain.data(), n}, reinterpret_cast<std::uint16_t*>(got.pixels), from,
                            std::min(from + band, n));
        banded.gainDone = 1;
        ASSERT_EQ(ApplyGainAndFlaws(banded, *luts, {gain.data(), n}, &got.pixels, got.count, nullptr), 0);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
        EXPECT_EQ(banded.flawDone, 1);
    }

    struct DueCase {
        const char* name;
        int gainDone;
        std::size_t mapSamples;
        std::size_t pictureSamples;
        bool due;
    };
    for (const DueCase& c : {DueCase{"a fitting map", 0, n, n, true}, DueCase{"a larger buffer", 0, n, n + 16, true},
                             DueCase{"applied already", 1, n, n, false}, DueCase{"a map too short", 0, n - 1, n, false},
                             DueCase{"a map too long", 0, n + 1, n, false},
                             DueCase{"a buffer too small", 0, n, n - 1, false}}) {
        SCOPED_TRACE(c.name);
        PMTRS_STX r = rec;
        r.gainDone = static_cast<std::uint8_t>(c.gainDone);
        std::vector<std::int16_t> map(c.mapSamples, 100);
        EXPECT_EQ(LXGainDue(r, {map.data(), map.size()}, c.pictureSamples), c.due);
    }
    EXPECT_FALSE(LXGainDue(rec, {}, n)) << "no map";
}

// The gain is applied as the tables say, sample for sample, to every 12-bit level with any upper
// bits under gains from the lowest to the highest (the exponent cut at both ends), within a span
// that starts and ends anywhere: the samples beside it keep their values.
TEST_F(CaptureCorrect, GainFollowsTheTablesForEveryLevelAndGain)
{
    const std::int16_t gains[] = {-32768, -32767, -32766, -20001, -7500, -2501, -1, 0,
                                  1,      2499,   2500,   7501,   20000, 32765, 32766, 32767};
    const std::size_t width = 256, levels = 4096;
    const std::size_t n = width + levels * std::size(gains);  // the first row is never gained
    rec.siCntPxlsX = static_cast<std::int16_t>(width);
    rec.siCntPxlsY = static_cast<std::int16_t>(n / width);
    ASSERT_EQ(n % width, 0u);
    std::vector<std::uint16_t> samples(n);
    std::vector<std::int16_t> gain(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = i < width ? i : i - width;
        samples[i] = static_cast<std::uint16_t>((k % levels) | ((k * 2654435761u >> 7) & 0xF000));
        gain[i] = i < width ? 2500 : gains[k / levels];
    }
    for (const auto& [from, to] : {std::pair{std::size_t{0}, n}, std::pair{width + 3, n - 5}}) {
        SCOPED_TRACE(::testing::Message() << "samples " << from << " .. " << to);
        std::vector<std::uint16_t> got = samples;
        LXApplyGainSpan(rec, *luts, {gain.data(), n}, got.data(), from, to);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const bool gained = i >= std::max(from, width) && i < to;
            const std::uint16_t want =
                gained ? static_cast<std::uint16_t>(LXApplyLogGain(*luts, samples[i] & 4095, gain[i])) : samples[i];
            if (got[i] != want && ++wrong <= 5)
                ADD_FAILURE() << "sample " << i << " (" << samples[i] << ", gain " << gain[i] << "): " << got[i]
                              << " for " << want;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(CaptureCorrect, K4WithoutADarkTakesEachTapsLevelFromItsMaskedColumns)
{
    // Readout of 12 x 4: masked columns 0-1 (first tap) and 10-11 (second), masked rows 0 and 3;
    // the 8 x 2 area starts at column 2, row 1; its second tap at area column 4.
    rec.siCntPxlsX = 8;
    rec.siCntPxlsY = 2;
    rec.flawDone = 1;
    rec.darkDone = 0;
    std::strcpy(rec.achFileCorDark, "1234_1_1_00100d.tif");
    SetNoteInteger(rec.achNoteA, 2);
    SetNoteInteger(rec.achNoteB, 1);
    SetNoteInteger(rec.achNoteC, 12);
    std::vector<std::uint16_t> frame(12 * 4);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 12; ++x) {
            const bool secondTap = x >= 6;
            const bool active = y >= 1 && y <= 2 && x >= 2 && x < 10;
            frame[y * 12 + x] = static_cast<std::uint16_t>((secondTap ? 112 : 100) + (active ? 500 : 0));
        }
    frame[1 * 12 + 3] = 4095;  // clipped in the first tap
    frame[2 * 12 + 8] = 4095;  // and in the second
    SampleBuffer buf(frame);
    ASSERT_EQ(CorrectCapture(rec, *luts, {}, {}, &buf.pixels, buf.count, "K4", false), 0);
    ASSERT_EQ(buf.count, 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const bool clipped = i == 1 || i == 8 + 6;
        EXPECT_EQ(buf[i], clipped ? 4095 : 500) << "sample " << i;
    }
    EXPECT_EQ(LXField(rec.darkDone), 1) << "the taps' dark was taken off";
    EXPECT_STREQ(rec.achFileCorDark, "") << "no dark file was applied";

    // A frame that already is the picture has no masked columns: it is corrected as it arrived,
    // without a cut and without a word.
    rec.darkDone = 0;
    std::vector<std::uint16_t> picture(16, 600);
    SampleBuffer same(picture);
    ASSERT_EQ(CorrectCapture(rec, *luts, {}, {}, &same.pixels, same.count, "K4", false), 0);
    ASSERT_EQ(same.count, 16u);
    EXPECT_EQ(same[0], 600);
    EXPECT_EQ(LXField(rec.darkDone), 0);
}

// Frames of a real size are corrected in runs shared out to the workers: every sample of a frame
// of several runs gets its own tap level, dark and gain, the first row no gain, and none is
// corrected twice or left out at a run's edge.
TEST_F(CaptureCorrect, AFrameOfManyRunsIsCorrectedSampleForSample)
{
    constexpr std::size_t kW = 600, kH = 400;  // 240,000 samples: several runs
    auto light = [](std::size_t x, std::size_t y) { return static_cast<int>(200 + (x * 7 + y * 13) % 1500); };
    std::vector<std::int16_t> gain(kW * kH);
    for (std::size_t i = 0; i < gain.size(); ++i)
        gain[i] = static_cast<std::int16_t>((i % 3) * 1250);  // none, half a stop, one stop
    auto expected = [&](std::size_t x, std::size_t y) {
        const std::size_t i = y * kW + x;
        return y == 0 ? light(x, y) : LXApplyLogGain(*luts, light(x, y), gain[i]);
    };
    struct Case {
        const char* name;
        const char* model;
        bool readout;  // a "K4" readout with masked columns, else the picture with a dark frame
    };
    for (const Case& c : {Case{"K4 readout, taps from the masked columns", "K4", true},
                          Case{"picture with a dark frame", "K9", false}}) {
        SCOPED_TRACE(c.name);
        PMTRS_STX r = rec;
        r.siCntPxlsX = kW;
        r.siCntPxlsY = kH;
        r.flawDone = 1;
        r.darkDone = 0;
        r.gainDone = 0;
        // The readout: 8 masked columns each side (first tap 100, second 112), 2 masked rows above
        // and below. The dark frame: a level of its own for each sample.
        const std::size_t rowLength = c.readout ? kW + 16 : kW, rows = c.readout ? kH + 4 : kH;
        const std::size_t col = c.readout ? 8 : 0, row = c.readout ? 2 : 0;
        SetNoteInteger(r.achNoteA, static_cast<std::uint32_t>(col));
        SetNoteInteger(r.achNoteB, static_cast<std::uint32_t>(row));
        SetNoteInteger(r.achNoteC, static_cast<std::uint32_t>(rowLength));
        std::vector<std::int16_t> dark;
        if (!c.readout) {
            dark.resize(kW * kH);
            for (std::size_t i = 0; i < dark.size(); ++i)
                dark[i] = static_cast<std::int16_t>(50 + i % 29);
        }
        std::vector<std::uint16_t> frame(rowLength * rows);
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < rowLength; ++x) {
                const bool active = y >= row && y < row + kH && x >= col && x < col + kW;
                const int black = !c.readout ? dark[y * kW + x] : x < col + kW / 2 ? 100 : 112;
                frame[y * rowLength + x] =
                    static_cast<std::uint16_t>(black + (active ? light(x - col, y - row) : 0));
            }
        SampleBuffer buf(frame);
        ASSERT_EQ(CorrectCapture(r, *luts, {dark.empty() ? nullptr : dark.data(), dark.size()},
                                 {gain.data(), gain.size()}, &buf.pixels, buf.count, c.model, false),
                  0);
        ASSERT_EQ(buf.count, kW * kH);
        EXPECT_EQ(LXField(r.darkDone), 1);
        EXPECT_EQ(LXField(r.gainDone), 1);
        int wrong = 0;
        for (std::size_t y = 0; y < kH; ++y)
            for (std::size_t x = 0; x < kW; ++x)
                if (buf[y * kW + x] != expected(x, y) && ++wrong <= 10)
                    ADD_FAILURE() << "sample " << x << "," << y << ": " << buf[y * kW + x] << " for "
                                  << expected(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(CaptureCorrect, K4CutsTheActiveAreaWithBinnedNotes)
{
    // Notes: first column 8, first row 4, row length 40 (unbinned); 2 x 2 binning halves them.
    rec.siCntPxlsX = 6;
    rec.siCntPxlsY = 3;
    rec.siCameraHbin = 2;
    rec.siCameraVbin = 2;
    rec.flawDone = 1;
    SetNoteInteger(rec.achNoteA, 8);
    SetNoteInteger(rec.achNoteB, 4);
    SetNoteInteger(rec.achNoteC, 40);
    std::vector<std::uint16_t> frame(20 * 5);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>(i);
    SampleBuffer buf(frame);
    // A dark frame of the picture's size (zero) stands for the dark: the masked columns' levels
    // are then not taken off.
    const std::vector<std::int16_t> noDark(18, 0);
    ASSERT_EQ(CorrectCapture(rec, *luts, {noDark.data(), noDark.size()}, {}, &buf.pixels, buf.count, "K4", false), 0);
    ASSERT_EQ(buf.count, 18u);
    EXPECT_EQ(buf[0], 2 * 20 + 4);
    EXPECT_EQ(buf[5], 2 * 20 + 9);
    EXPECT_EQ(buf[17], 4 * 20 + 9);

    // The three-shot correction uses the notes as stored.
    std::vector<std::uint16_t> wide(40 * 7);
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<std::uint16_t>(i);
    LXimage image(true);
    image.m_width = 40;
    image.m_height = 7;
    image.m_pixelBytes = static_cast<std::int32_t>(wide.size() * 2);
    image.m_pixels = NewSampleBuffer(wide);
    ASSERT_EQ(QuickCorrectTriple(&rec, luts.get(), {}, {}, &image, "K4"), 0);
    EXPECT_EQ(image.m_width, 6);
    EXPECT_EQ(image.m_height, 3);
    EXPECT_EQ(+image.m_pixelBytes, 36);
    EXPECT_EQ(image.Samples16()[0], 4 * 40 + 8);
    EXPECT_EQ(image.Samples16()[17], 6 * 40 + 13);

    // Notes that place the area outside the frame: logged, nothing read out of bounds.
    LogCapture log;
    SetNoteInteger(rec.achNoteC, 400);
    SampleBuffer bad(frame);
    EXPECT_EQ(CorrectCapture(rec, *luts, {}, {}, &bad.pixels, bad.count, "K4", false), 1);
    EXPECT_EQ(bad.count, 100u);
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(CaptureCorrect, K0WithClampingCorrectsTheFullFrameThenCuts)
{
    constexpr std::size_t W = 7359, H = 5519;
    rec.siCntPxlsX = 7216;
    rec.siCntPxlsY = 5412;
    rec.flawDone = 1;
    std::vector<std::uint16_t> frame(W * H);
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x)
            frame[y * W + x] = static_cast<std::uint16_t>(1000 + (x % 100) + 2 * (y % 100));
    std::vector<std::int16_t> dark(W * H, 0);
    for (std::size_t y = 0; y < H; ++y)
        dark[y * W + 76] = 30;  // the image's first column
    SampleBuffer buf(frame);
    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count,
                             "K0", true),
              0);
    ASSERT_EQ(buf.count, 7216u * 5412u);
    EXPECT_EQ(buf[0], 1000 + 76 + 2 * 38 - 30);
    EXPECT_EQ(buf[1], 1000 + 77 + 2 * 38);
    EXPECT_EQ(buf[7216u * 5412u - 1], 1000 + (7291 % 100) + 2 * (5449 % 100));
    EXPECT_EQ(rec.darkDone, 1);

    // Without clamping the same model is corrected as it arrives.
    PMTRS_STX plain = rec;
    plain.darkDone = 0;
    plain.siCntPxlsX = 16;
    plain.siCntPxlsY = 8;
    SampleBuffer small(std::vector<std::uint16_t>(128, 500));
    ASSERT_EQ(CorrectCapture(plain, *luts, {}, {}, &small.pixels, small.count, "K0", false), 0);
    EXPECT_EQ(small.count, 128u);
}

namespace {

// The black level of row y of half `half` of a "K0" readout binned `bin` x `bin`: 150, plus a
// slow wave of 8 levels that stands otherwise in each half (whole levels).
int K0WanderingLevel(int half, std::size_t y, std::size_t bin)
{
    const double phase = half == 0 ? 0.0 : 2.5;
    return 150 + static_cast<int>(std::lround(
                     8.0 * std::sin(6.283185307179586 * static_cast<double>(y * bin) / 1300.0 + phase)));
}

}  // namespace

// A "K0" full readout that no dark frame corrects (a back whose captures go without a signature):
// its black level wanders down the rows, differently in each half, so each row of each half
// loses its own level, read in the half's masked reference columns, before the picture is cut
// out. (The readout used to be cut first and saved with one black level for both halves: a step
// at the split that moved up and down the rows.)
TEST_F(CaptureCorrect, K0WithoutADarkTakesEachRowsLevelFromItsMaskedColumns)
{
    struct Case {
        const char* name;
        std::size_t bin;
        std::size_t rowLength, rows, col, row, split;  // the readout; the picture; the right half
    };
    // A binned readout arrives in a buffer made for the whole sensor's.
    const Case cases[] = {
        {"full readout", 1, 7359, 5519, 76, 38, 3682},
        {"2 x 2 binned readout", 2, 3679, 2759, 38, 19, 1841},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t width = 7216 / c.bin, height = 5412 / c.bin;
        rec.siCntPxlsX = static_cast<std::int16_t>(width);
        rec.siCntPxlsY = static_cast<std::int16_t>(height);
        rec.siCameraHbin = static_cast<std::uint8_t>(c.bin);
        rec.siCameraVbin = static_cast<std::uint8_t>(c.bin);
        rec.flawDone = 1;
        rec.darkDone = 0;
        rec.darkTime = 1234;
        std::strcpy(rec.achFileCorDark, "K0_1_1.ads");
        // Every sample holds its row's level in its half; the picture 500 more. The masked
        // columns left of the picture belong to the left half, those right of it to the right.
        std::vector<std::uint16_t> frame(7359u * 5519u, 0);
        for (std::size_t y = 0; y < c.rows; ++y)
            for (std::size_t x = 0; x < c.rowLength; ++x) {
                const bool active = x >= c.col && x < c.col + width && y >= c.row && y < c.row + height;
                frame[y * c.rowLength + x] = static_cast<std::uint16_t>(
                    K0WanderingLevel(x < c.split ? 0 : 1, y, c.bin) + (active ? 500 : 0));
            }
        frame[(c.row + 100) * c.rowLength + 33 / c.bin] = 4000;  // a hot masked pixel
        frame[(c.row + 10) * c.rowLength + c.col + 5] = 4095;   // clipped, left half
        frame[(c.row + 20) * c.rowLength + c.split + 5] = 4095;  // clipped, right half
        frame[(c.row + 30) * c.rowLength + c.col + 7] = 100;    // below its row's level
        SampleBuffer buf(frame);
        ASSERT_EQ(CorrectCapture(rec, *luts, {}, {}, &buf.pixels, buf.count, "K0", false), 0);
        ASSERT_EQ(buf.count, width * height) << "the picture is cut out";
        double sum[2] = {0, 0};
        std::size_t n[2] = {0, 0};
        int worst = 0;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                const int v = buf[y * width + x];
                if ((y == 10 && x == 5) || (y == 20 && x == c.split - c.col + 5)) {
                    EXPECT_EQ(v, 4095) << "a clipped sample stays clipped";
                    continue;
                }
                if (y == 30 && x == 7) {
                    EXPECT_EQ(v, 0) << "a sample below its level is floored";
                    continue;
                }
                const int half = x + c.col < c.split ? 0 : 1;
                sum[half] += v;
                ++n[half];
                worst = std::max(worst, std::abs(v - 500));
            }
        // A row's level is averaged with its neighbours' and taken off in whole levels.
        EXPECT_LE(worst, 1);
        EXPECT_NEAR(sum[0] / static_cast<double>(n[0]), 500.0, 0.1);
        EXPECT_NEAR(sum[1] / static_cast<double>(n[1]), 500.0, 0.1);
        EXPECT_EQ(LXField(rec.darkDone), 1) << "the dark was taken off";
        EXPECT_STREQ(rec.achFileCorDark, "") << "no dark file was applied";
        EXPECT_EQ(LXField(rec.darkTime), 0);
    }
}

// A "K0" full readout with a dark frame of the picture's size: the picture is cut out and the
// dark subtracted from it, the masked columns' levels are not taken off; a frame that is neither
// the picture nor the sensor's readout is not corrected, and says so.
TEST_F(CaptureCorrect, K0WithADarkFrameCutsItsReadoutFirst)
{
    rec.siCntPxlsX = 7216;
    rec.siCntPxlsY = 5412;
    rec.flawDone = 1;
    rec.darkDone = 0;
    std::vector<std::uint16_t> frame(7359u * 5519u);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>(200 + i % 1000);
    const std::vector<std::int16_t> dark(7216u * 5412u, 40);
    SampleBuffer buf(frame);
    ASSERT_EQ(CorrectCapture(rec, *luts, {dark.data(), dark.size()}, {}, &buf.pixels, buf.count, "K0", false),
              0);
    ASSERT_EQ(buf.count, 7216u * 5412u);
    // The picture's first sample is frame sample (76, 38), less its dark.
    EXPECT_EQ(buf[0], 200 + (38 * 7359 + 76) % 1000 - 40);
    EXPECT_EQ(buf[7216u * 5412u - 1], 200 + (5449 * 7359 + 7291) % 1000 - 40);
    EXPECT_EQ(LXField(rec.darkDone), 1);

    LogCapture log;
    rec.darkDone = 0;
    SampleBuffer odd(std::vector<std::uint16_t>(7216u * 5412u + 100, 300));
    EXPECT_EQ(CorrectCapture(rec, *luts, {}, {}, &odd.pixels, odd.count, "K0", false), 1);
    EXPECT_EQ(odd.count, 7216u * 5412u + 100);
    EXPECT_EQ(odd[0], 300);
    EXPECT_EQ(LXField(rec.darkDone), 0);
    EXPECT_FALSE(log.lines.empty());
}

TEST(InterpolateFlawRun, RunsUseTheirOwnColourPhase)
{
    struct Case {
        const char* name;
        int x0, x1;
        int result;
        std::vector<int> changed;  // columns that change
    };
    const Case cases[] = {
        {"one column", 5, 5, 0, {5}},
        {"two columns", 5, 6, 0, {5, 6}},
        {"three columns", 4, 6, 0, {4, 5, 6}},
        {"left neighbour missing", 1, 1, 10, {}},
        {"right neighbour missing", 10, 10, 10, {}},
        {"turned the wrong way", 6, 5, 10, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> s(12 * 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 12; ++x)
                s[static_cast<std::size_t>(y * 12 + x)] = static_cast<std::uint16_t>(100 * x + (x % 3) * 37 + y);
        const auto before = s;
        EXPECT_EQ(InterpolateFlawRun(12, 3, c.x0, 1, c.x1, 1, s.data(), true), c.result) << c.name;
        for (int x = 0; x < 12; ++x) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), x) != c.changed.end();
            if (!changed) {
                EXPECT_EQ(s[static_cast<std::size_t>(12 + x)], before[static_cast<std::size_t>(12 + x)])
                    << c.name << " column " << x;
            }
        }
        EXPECT_EQ(std::vector<std::uint16_t>(s.begin(), s.begin() + 12),
                  std::vector<std::uint16_t>(before.begin(), before.begin() + 12))
            << c.name << ": other rows untouched";
    }
    // One column wide: from two columns left and two right (n = 1, m = 0).
    std::vector<std::uint16_t> s(12, 0);
    s[3] = 300;
    s[5] = 4095;
    s[7] = 700;
    ASSERT_EQ(InterpolateFlawRun(12, 1, 5, 0, 5, 0, s.data(), true), 0);
    EXPECT_EQ(s[5], 500);
    // Two columns: each from its own phase.
    std::vector<std::uint16_t> t = {0, 0, 0, 200, 400, 9, 9, 800, 1000, 0, 0, 0};
    ASSERT_EQ(InterpolateFlawRun(12, 1, 5, 0, 6, 0, t.data(), true), 0);
    EXPECT_EQ(t[5], 500) << "columns 3 and 7";
    EXPECT_EQ(t[6], 700) << "columns 4 and 8";
    // Along columns: the same with rows.
    std::vector<std::uint16_t> col(7, 0);
    col[1] = 100;
    col[2] = 200;
    col[5] = 500;
    col[6] = 800;
    ASSERT_EQ(InterpolateFlawRun(1, 7, 0, 3, 0, 4, col.data(), false), 0);
    EXPECT_EQ(col[3], 300) << "rows 1 and 5";
    EXPECT_EQ(col[4], 500) << "rows 2 and 6";
    EXPECT_EQ(InterpolateFlawRun(1, 7, 0, 1, 0, 1, col.data(), false), 10) << "no row two above";
    EXPECT_EQ(InterpolateFlawRun(1, 7, 0, 3, 0, 4, nullptr, false), 10);
}

TEST_F(CaptureCorrect, FlawTableBinningAndFailures)
{
    rec.siCntPxlsX = 12;
    rec.siCntPxlsY = 6;
    rec.siCameraHbin = 2;
    rec.siCameraVbin = 2;
    rec.siCntFlaws = 1;
    rec.asiFlawType[0] = 1;
    rec.asiFlawXBeg[0] = 10;  // column 5 after binning
    rec.asiFlawXEnd[0] = 10;
    rec.asiFlawYBeg[0] = 1;   // row 0 after binning: raised to 1
    rec.asiFlawYEnd[0] = 3;   // row 1
    std::vector<std::uint16_t> s(72, 1000);
    for (int y = 0; y < 6; ++y)
        s[static_cast<std::size_t>(y * 12 + 5)] = 4000;
    s[12 + 3] = 600;
    s[12 + 7] = 800;
    ASSERT_EQ(CorrectFlawTable(rec, s.data()), 0);
    EXPECT_EQ(s[5], 4000) << "row 0 is not corrected";
    EXPECT_EQ(s[12 + 5], 700);
    EXPECT_EQ(s[24 + 5], 4000);

    SampleBuffer buf(std::vector<std::uint16_t>(72, 1000));
    rec.diagBytes = 1;
    ASSERT_EQ(CorrectCapture(rec, *luts, {}, {}, &buf.pixels, buf.count, "K9", false), 0);
    EXPECT_EQ(rec.flawDone, 0) << "a diagnostic picture keeps its flaws";

    rec.diagBytes = 0;
    rec.siCntFlaws = 2;
    rec.asiFlawType[1] = 2;
    rec.asiFlawXBeg[1] = 0;
    rec.asiFlawXEnd[1] = 0;
    rec.asiFlawYBeg[1] = 8;   // row 4: its rows below reach row 6, outside
    rec.asiFlawYEnd[1] = 8;
    LogCapture log;
    EXPECT_EQ(CorrectFlawTable(rec, s.data()), 3);
    EXPECT_EQ(CorrectCapture(rec, *luts, {}, {}, &buf.pixels, buf.count, "K9", false), 3);
    EXPECT_EQ(rec.flawDone, 0);
    EXPECT_FALSE(log.lines.empty());
    rec.asiFlawType[1] = 1;
    EXPECT_EQ(CorrectFlawTable(rec, s.data()), 2) << "as a row run at column 0 it has no left neighbours";
    rec.asiFlawType[1] = 2;
    rec.asiFlawYBeg[1] = rec.asiFlawYEnd[1] = 6;
    EXPECT_EQ(CorrectFlawTable(rec, s.data()), 0) << "two rows higher it fits";
    EXPECT_EQ(CorrectFlawTable(rec, nullptr), 1);
}

TEST_F(CaptureCorrect, SignatureFlawsFollowTheRecordTable)
{
    rec.siCntPxlsX = 12;
    rec.siCntPxlsY = 4;
    auto flaws = std::make_unique<LXSignatureFlaws>();
    std::memset(flaws.get(), 0, sizeof *flaws);
    flaws->count = 1;
    flaws->kind[0] = 1;
    flaws->xBeg[0] = flaws->xEnd[0] = 6;
    flaws->yBeg[0] = flaws->yEnd[0] = 2;
    std::vector<std::uint16_t> s(48, 1000);
    s[2 * 12 + 6] = 4095;
    s[2 * 12 + 4] = 900;
    s[2 * 12 + 8] = 1100;
    SampleBuffer buf(s);
    ASSERT_EQ(ApplyGainAndFlaws(rec, *luts, {}, &buf.pixels, buf.count, flaws.get()), 0);
    EXPECT_EQ(buf[2 * 12 + 6], 1000);
    EXPECT_EQ(rec.flawDone, 1);

    PMTRS_STX again = rec;
    again.flawDone = 0;
    flaws->xBeg[0] = flaws->xEnd[0] = 11;  // no right neighbour
    SampleBuffer second(s);
    EXPECT_EQ(ApplyGainAndFlaws(again, *luts, {}, &second.pixels, second.count, flaws.get()), 3);
    EXPECT_EQ(again.flawDone, 0);
}

namespace {

void SetNotes(PMTRS_STX& rec, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    std::memset(rec.achNoteA, 0, 32 * 4);
    std::strncpy(rec.achNoteA, a, 31);
    std::strncpy(rec.achNoteB, b, 31);
    std::strncpy(rec.achNoteC, c, 31);
    std::strncpy(rec.achNoteD, d, 31);
}

}  // namespace

TEST_F(CaptureCorrect, ColumnDirectiveStatuses)
{
    rec.siCntPxlsX = 200;
    struct Case {
        const char* a;
        const char* b;
        int status;
        int low, high;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"focus notes", "", 0, 0, 0, {}},
        {"<666> 10 50", "100 101", 1, 410, 2048, {100, 101}},
        {"note <666>x 0 100 5 5 7 oops 9", "", 1, 0, 4095, {5, 7}},
        {"<666> 60 40 5", "", 2, 0, 0, {}},
        {"<666> 10 50", "", 2, 0, 0, {}},
        {"<666> 10 50 200", "", 2, 0, 0, {}},
        {"<666> -1 50 3", "", 2, 0, 0, {}},
        {"<666> 10 101 3", "", 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SetNotes(rec, c.a, c.b);
        const LXColumnDirective d = ParseColumnDirective(&rec);
        EXPECT_EQ(d.status, c.status) << c.a;
        if (c.status == 1) {
            EXPECT_EQ(d.low, c.low) << c.a;
            EXPECT_EQ(d.high, c.high) << c.a;
            EXPECT_EQ(d.columns, c.columns) << c.a;
        }
    }
    EXPECT_EQ(ParseColumnDirective(nullptr).status, 3);
}

TEST_F(CaptureCorrect, FadedGainInListedColumns)
{
    rec.siCntPxlsX = 200;
    rec.siCntPxlsY = 2;
    SetNotes(rec, "<666>", "10 50 100", "101 100");
    std::vector<std::uint16_t> s(400, 2500);
    s[100] = 1229;
    s[101] = 300;
    s[200 + 100] = 4095;
    s[5] = 1229;
    std::vector<std::int16_t> gain(400, 1000);
    LXimage image(true);
    image.m_width = 200;
    image.m_height = 2;
    image.m_pixelBytes = 800;
    image.m_pixels = NewSampleBuffer(s);
    ASSERT_EQ(QuickCorrectTriple(&rec, luts.get(), {}, {gain.data(), gain.size()}, &image, "K9"), 0);
    const std::uint16_t* out = image.Samples16();
    EXPECT_EQ(out[100], LXApplyLogGain(*luts, 1229, 500)) << "half way: half the gain";
    EXPECT_EQ(out[101], LXApplyLogGain(*luts, 300, 0)) << "below the low level: no gain";
    EXPECT_EQ(out[200 + 101], LXApplyLogGain(*luts, 2500, 1000)) << "above the high level: full gain";
    EXPECT_EQ(out[200 + 100], 4095);
    EXPECT_EQ(out[5], LXApplyLogGain(*luts, 1229, 1000)) << "other columns: full gain";
    EXPECT_GT(out[100], 1229);
    EXPECT_LT(out[100], out[5]);

    // A malformed directive applies the plain gain.
    SetNotes(rec, "<666> 60 40 5");
    s[101] = 300;
    delete[] image.m_pixels;
    image.m_pixels = NewSampleBuffer(s);
    ASSERT_EQ(QuickCorrectTriple(&rec, luts.get(), {}, {gain.data(), gain.size()}, &image, "K9"), 0);
    EXPECT_EQ(image.Samples16()[101], LXApplyLogGain(*luts, 300, 1000));
}

TEST_F(CaptureCorrect, TripleShotRepairsSaturatedSinglePixels)
{
    rec.siCntPxlsX = 10;
    rec.siCntPxlsY = 6;
    rec.siXBegGood = 0;
    rec.siYBegGood = 0;
    rec.siXEndGood = 9;
    rec.siYEndGood = 5;
    rec.siCntFlaws = 1;
    rec.asiFlawType[0] = 1;
    rec.asiFlawXBeg[0] = rec.asiFlawXEnd[0] = 7;
    rec.asiFlawYBeg[0] = rec.asiFlawYEnd[0] = 4;
    std::vector<std::uint16_t> s(60, 1200);
    auto at = [](int x, int y) { return static_cast<std::size_t>(y * 10 + x); };
    s[at(2, 2)] = 4095;
    s[at(2, 1)] = 1000;
    s[at(2, 3)] = 1010;
    s[at(1, 2)] = 990;
    s[at(3, 2)] = 1000;
    s[at(6, 1)] = 4095;   // a neighbour at 4095: stays
    s[at(6, 2)] = 4095;
    s[at(7, 4)] = 4095;   // inside a flaw rectangle: left to the flaw interpolation
    s[at(6, 4)] = 1100;
    s[at(8, 4)] = 1300;
    LXimage image(true);
    image.m_width = 10;
    image.m_height = 6;
    image.m_pixelBytes = 120;
    image.m_pixels = NewSampleBuffer(s);
    ASSERT_EQ(QuickCorrectTriple(&rec, luts.get(), {}, {}, &image, "K9"), 0);
    const std::uint16_t* out = image.Samples16();
    EXPECT_EQ(out[at(2, 2)], 1000);
    EXPECT_EQ(out[at(6, 1)], 4095);
    EXPECT_EQ(out[at(6, 2)], 4095);
    EXPECT_EQ(out[at(7, 4)], 1200) << "adjacent interpolation of the flaw";
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(out[i] & 0x8000, 0) << "no mark is left";
    EXPECT_EQ(QuickCorrectTriple(nullptr, luts.get(), {}, {}, &image, "K9"), 1);
    EXPECT_EQ(QuickCorrectTriple(&rec, nullptr, {}, {}, &image, "K9"), 1);
}

TEST(FlatFieldDivide, ScalesByTheFlatAndFlagsOverflow)
{
    // Flat mean 2000: samples 1000 and 3000.
    const std::vector<std::uint16_t> flat = {1000, 3000, 1000, 3000, 0, 3000};
    const std::vector<std::uint16_t> picture = {2000, 3000, 3000, 100, 500, 0};
    // Flat mean: (1000 + 3000 + 1000 + 3000 + 0 + 3000) / 6 = 1833.33.
    std::vector<std::uint16_t> out(6, 7);
    int overflow = -1;
    const std::vector<std::uint16_t> flat2 = {1000, 3000, 1000, 3000};
    const std::vector<std::uint16_t> pic2 = {2000, 3000, 3000, 0};
    ASSERT_EQ(FlatFieldDivide(overflow, out.data(), pic2.data(), flat2.data(), 2, 2, false, false, 0.0), 0);
    EXPECT_EQ(out[0], 4000);
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(out[2], 6000);
    EXPECT_EQ(overflow, 0);
    ASSERT_EQ(FlatFieldDivide(overflow, out.data(), pic2.data(), flat2.data(), 2, 2, true, false, 0.0), 0);
    EXPECT_EQ(out[0], 64000);
    EXPECT_EQ(out[2], 65520);
    EXPECT_EQ(overflow, 1);

    ASSERT_EQ(FlatFieldDivide(overflow, out.data(), picture.data(), flat.data(), 3, 2, false, true, 1.0), 0);
    EXPECT_EQ(out[4], 0) << "a flat sample of 0";
    EXPECT_EQ(out[0], 8190);
    std::vector<std::uint16_t> keep(6, 7);
    for (double level : {0.0, 1.5, -0.5})
        EXPECT_EQ(FlatFieldDivide(overflow, keep.data(), picture.data(), flat.data(), 3, 2, false, true, level), 1)
            << level;
    EXPECT_EQ(keep[0], 7) << "refused calls leave the output";
    EXPECT_EQ(FlatFieldDivide(overflow, keep.data(), picture.data(), flat.data(), 0, 2, false, false, 0.0), 1);
    EXPECT_EQ(FlatFieldDivide(overflow, keep.data(), picture.data(), nullptr, 3, 2, false, false, 0.0), 1);
    EXPECT_EQ(FlatFieldDivide(overflow, keep.data(), picture.data(), flat.data(), 65536, 1, false, false, 0.0), 1);
}

