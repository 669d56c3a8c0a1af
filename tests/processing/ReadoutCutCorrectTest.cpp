// A "K4" full readout is cut to its picture and corrected in one pass over the frame: each tap's
// dark level and the gain map are applied as the samples are copied out of the readout. The
// picture must be the one the corrections give applied one after another: the correction without
// a gain map, then the gain map (and the flaws after it) on the picture it left.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureCorrectFixtures.h"
#include "DevelopFixtures.h"
#include "formats/processing/LXCaptureCorrect.h"
#include "formats/processing/LXlutBlock.h"

namespace readout_cut {

// Picture 320 x 700 (several runs on the workers) in a readout with 6 masked columns each side
// and 3 masked rows above and below.
constexpr std::size_t kCutW = 320, kCutH = 700, kCutMargin = 6, kCutRows = 3;
constexpr std::size_t kFlawColumn = 40;
constexpr std::size_t kCutRowLength = kCutW + 2 * kCutMargin, kCutReadoutRows = kCutH + 2 * kCutRows;

PMTRS_STX ReadoutRecord()
{
    PMTRS_STX rec = MakeDevelopRecord();
    rec.siCntPxlsX = kCutW;
    rec.siCntPxlsY = kCutH;
    rec.siCameraHbin = 1;
    rec.siCameraVbin = 1;
    rec.darkDone = 0;
    rec.gainDone = 0;
    rec.flawDone = 0;
    std::strcpy(rec.achFileCorDark, "dark.tif");
    rec.darkTime = 100;
    SetNoteInteger(rec.achNoteA, kCutMargin);
    SetNoteInteger(rec.achNoteB, kCutRows);
    SetNoteInteger(rec.achNoteC, kCutRowLength);
    // A bad column, filled along its rows once the gain is on.
    rec.siCntFlaws = 1;
    rec.asiFlawType[0] = 1;
    rec.asiFlawXBeg[0] = rec.asiFlawXEnd[0] = kFlawColumn;
    rec.asiFlawYBeg[0] = 10;
    rec.asiFlawYEnd[0] = 200;
    return rec;
}

// The readout: masked columns at 100 (first tap) and 130 (second), and in the area every kind of
// sample the corrections treat apart: below the tap's level, clipped at 4095, with bits above the
// 12 the sensor gives, and ordinary light. `light` is what each area sample holds once its tap's
// level is off: 0 below it, 4095 clipped, the light alone else (the upper bits dropped).
struct ReadoutFrame {
    std::vector<std::uint16_t> frame;
    std::vector<std::uint16_t> light;
};

ReadoutFrame Readout(std::size_t leftMask)
{
    ReadoutFrame r;
    r.frame.resize(kCutRowLength * kCutReadoutRows);
    r.light.resize(kCutW * kCutH);
    for (std::size_t y = 0; y < kCutReadoutRows; ++y)
        for (std::size_t x = 0; x < kCutRowLength; ++x) {
            const int black = x >= leftMask + kCutW / 2 ? 130 : 100;
            const bool area = x >= leftMask && x < leftMask + kCutW && y >= kCutRows && y < kCutRows + kCutH;
            int v = black;
            if (area) {
                const std::size_t k = (y * 7919 + x * 104729) % 97;
                const int light = 1 + static_cast<int>((x * 13 + y * 29) % 3900);
                int left = light;
                if (k < 5) {
                    v = black - 20;  // under the level
                    left = 0;
                } else if (k < 9) {
                    v = 4095;  // clipped
                    left = 4095;
                } else if (k < 14) {
                    v = 0x7000 | (black + light);  // upper bits set
                } else {
                    v = black + light;
                }
                r.light[(y - kCutRows) * kCutW + x - leftMask] = static_cast<std::uint16_t>(left);
            }
            r.frame[y * kCutRowLength + x] = static_cast<std::uint16_t>(v);
        }
    return r;
}

}  // namespace readout_cut

TEST(ReadoutCutCorrect, OnePassGivesThePictureOfTheCorrectionsOneAfterAnother)
{
    using namespace readout_cut;
    const std::unique_ptr<LXlutBlock> luts = NewBlock();
    {
        PMTRS_STX forLuts = ReadoutRecord();
        ASSERT_EQ(BuildDevelopLuts(&forLuts, luts.get()), 0);
    }
    std::vector<std::int16_t> gain(kCutW * kCutH);
    for (std::size_t i = 0; i < gain.size(); ++i)
        gain[i] = static_cast<std::int16_t>(static_cast<int>(i * 37 % 5001) - 2500);
    std::vector<std::int16_t> dark(kCutW * kCutH);
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = static_cast<std::int16_t>(60 + i % 31);
    const std::vector<std::int16_t> shortGain(gain.begin(), gain.end() - 1);

    struct Case {
        const char* name;
        std::size_t leftMask;  // masked columns left of the area (0: the first tap has none)
        bool darkDone;         // a dark was taken off already
        bool darkFrame;        // a dark frame of the picture's size is given
        const std::vector<std::int16_t>* gain;
        int wantDarkDone, wantGainDone;
    };
    const Case cases[] = {
        {"taps from the masked columns, then the gain", kCutMargin, false, false, &gain, 1, 1},
        {"a dark already taken off: the gain alone", kCutMargin, true, false, &gain, 1, 1},
        {"a dark frame comes off between the cut and the gain", kCutMargin, false, true, &gain, 1, 1},
        {"no masked columns for the first tap: no taps, the gain", 0, false, false, &gain, 0, 1},
        {"a gain map of another size: the taps alone", kCutMargin, false, false, &shortGain, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX base = ReadoutRecord();
        base.darkDone = c.darkDone ? 1 : 0;
        SetNoteInteger(base.achNoteA, static_cast<std::uint32_t>(c.leftMask));
        const ReadoutFrame readout = Readout(c.leftMask);
        const std::vector<std::uint16_t>& frame = readout.frame;
        const LXCalibSpan darkSpan = c.darkFrame ? LXCalibSpan{dark.data(), dark.size()} : LXCalibSpan{};
        const LXCalibSpan gainSpan{c.gain->data(), c.gain->size()};

        // The corrections one after another: no gain (and so no flaws) in the cut, then the gain
        // and the flaws on the picture.
        PMTRS_STX stepwise = base;
        stepwise.flawDone = 1;
        SampleBuffer expected(frame);
        ASSERT_EQ(CorrectCapture(stepwise, *luts, darkSpan, {}, &expected.pixels, expected.count, "K4", false), 0);
        ASSERT_EQ(expected.count, kCutW * kCutH);
        stepwise.flawDone = 0;
        ASSERT_EQ(ApplyGainAndFlaws(stepwise, *luts, gainSpan, &expected.pixels, expected.count, nullptr), 0);

        PMTRS_STX together = base;
        SampleBuffer got(frame);
        ASSERT_EQ(CorrectCapture(together, *luts, darkSpan, gainSpan, &got.pixels, got.count, "K4", false), 0);
        ASSERT_EQ(got.count, kCutW * kCutH);

        EXPECT_EQ(LXField(together.darkDone), c.wantDarkDone);
        EXPECT_EQ(LXField(together.gainDone), c.wantGainDone);
        EXPECT_EQ(LXField(together.darkDone), LXField(stepwise.darkDone));
        EXPECT_EQ(LXField(together.gainDone), LXField(stepwise.gainDone));
        EXPECT_EQ(LXField(together.flawDone), 1);
        EXPECT_STREQ(together.achFileCorDark, stepwise.achFileCorDark);
        EXPECT_EQ(LXField(together.darkTime), LXField(stepwise.darkTime));
        int wrong = 0;
        for (std::size_t i = 0; i < kCutW * kCutH; ++i)
            if (got[i] != expected[i] && ++wrong <= 10)
                ADD_FAILURE() << "sample " << i % kCutW << "," << i / kCutW << ": " << got[i] << " for " << expected[i];
        EXPECT_EQ(wrong, 0);
        // Without a gain each tap's own level is what came off (the bad column was filled).
        if (c.wantDarkDone == 1 && c.wantGainDone == 0 && !c.darkFrame && !c.darkDone)
            for (std::size_t i = 0, shown = 0; i < kCutW * kCutH; ++i)
                if (i % kCutW != kFlawColumn && got[i] != readout.light[i] && ++shown <= 10)
                    ADD_FAILURE() << "sample " << i % kCutW << "," << i / kCutW << ": " << got[i] << " for "
                                  << readout.light[i] << " once its tap's level is off";
    }
}
