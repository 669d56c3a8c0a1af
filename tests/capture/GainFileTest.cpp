// Gain files of the camera backs: from the head's own tap gains when the parameters are loaded,
// and measured from a flat picture saved by the saving thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "CalibrationTestSupport.h"
#include "engine/capture/LXGainFile.h"
#include "formats/processing/LXGainMap.h"

namespace {

// A gain file's samples as the logarithmic gains they hold.
std::vector<std::int16_t> ReadGainMap(const wxString& path, std::uint32_t& width, std::uint32_t& height)
{
    LXGreyFrame frame;
    wxString error;
    std::vector<std::int16_t> map;
    if (!LXTiffFrameIO().ReadFrame(path, frame, error)) {
        ADD_FAILURE() << error;
        return map;
    }
    width = frame.width;
    height = frame.height;
    map.resize(frame.samples.size());
    std::memcpy(map.data(), frame.samples.data(), map.size() * 2);
    return map;
}

// Mean of a block of a w-wide frame, whose samples `frame` gives by their index.
template <class Frame>
double BlockMean(const Frame& frame, int w, int x0, int y0, int side)
{
    double sum = 0;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            sum += frame(static_cast<std::size_t>(y) * w + x);
    return sum / (static_cast<double>(side) * side);
}

// The two unevennesses of a flat of w x h: the right half over the left half near the middle,
// and the centre over a corner (both 1 for a flat that is even).
struct GainEvenness {
    double taps;
    double falloff;
};
template <class Frame>
GainEvenness MeasureGain(const Frame& f, int w, int h)
{
    const int side = 128;
    const double left = BlockMean(f, w, w / 2 - 2 * side, h / 2 - side / 2, side);
    const double right = BlockMean(f, w, w / 2 + side, h / 2 - side / 2, side);
    const double centre = BlockMean(f, w, w / 4 - side / 2, h / 2 - side / 2, side);
    const double corner = BlockMean(f, w, 8, 8, side);
    return {right / left, centre / corner};
}

// A flat-field frame of the simulated back, its dark level taken off as the saving thread's
// dark correction would.
std::vector<std::uint16_t> DarkCorrectedFlat(const char* model, std::uint32_t frameNumber)
{
    LXZpSimFrameShape shape;
    shape.model = model;
    shape.seed = 9;
    shape.frameNumber = frameNumber;
    shape.scene = LXZpScene::Flat;
    shape.iso = 100;
    shape.exposureMs = 100;
    std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
    const LXZpSimModel& m = *LXZpSimFindModel(model);
    const std::size_t w = static_cast<std::size_t>(m.width);
    for (std::size_t row = 0; row < frame.size(); row += w)
        for (std::size_t x = 0; x < w; ++x) {
            const int dark = m.darkLevel + (x >= w / 2 ? 12 : 0);
            frame[row + x] = static_cast<std::uint16_t>(std::max(0, frame[row + x] - dark));
        }
    return frame;
}

}  // namespace

using GainFileTest = CalibrationTest;

// The head gain file: written from the head's two tap gains by the parameter loading of a
// camera that reports them; never for "K0", a camera without the capability or over a file
// that exists; unity gain for a sensor the gain map does not know.
TEST_F(GainFileTest, HeadGainFilesComeFromTheHeadsTapGains)
{
    EXPECT_EQ(zpMakeHeadGainFile(-1), 8);

    // K4 reports 1.0 and 1.1: 0 left and 2500 x log2(1.1) = 344 right.
    Connect("K4", "SIM0004");
    const wxString k4Path = Folder() + "SIM0004g.tif";
    ASSERT_TRUE(wxFileName::FileExists(k4Path));
    EXPECT_STREQ(Record().headRecord.achFileCorGain, "SIM0004g.tif");
    std::uint32_t w = 0, h = 0;
    std::vector<std::int16_t> map = ReadGainMap(k4Path, w, h);
    ASSERT_EQ(w, 8176u);
    ASSERT_EQ(h, 6132u);
    for (std::uint32_t y : {0u, 3000u, 6131u}) {
        EXPECT_EQ(map[y * w + 0], 0);
        EXPECT_EQ(map[y * w + 4087], 0);
        EXPECT_EQ(map[y * w + 4088], 344);
        EXPECT_EQ(map[y * w + 8175], 344);
    }
    // Loaded again, the existing file is kept as it is.
    {
        wxFFile f(k4Path, "wb");
        f.Write(wxString("kept"));
    }
    zpCloseFirewire();
    LXZpSimReset();
    Connect("K4", "SIM0004");
    EXPECT_EQ(ReadBytes(k4Path), "kept");
    zpCloseFirewire();
    LXZpSimReset();

    // No file for "K0" (it reports tap gains) nor for a camera without the capability.
    for (const char* model : {"K0", "R746"}) {
        SCOPED_TRACE(model);
        Connect(model, model);
        EXPECT_FALSE(wxFileName::FileExists(Folder() + model + "g.tif"));
        EXPECT_EQ(zpMakeHeadGainFile(0), 0);
        EXPECT_FALSE(wxFileName::FileExists(Folder() + model + "g.tif"));
        zpCloseFirewire();
        LXZpSimReset();
    }

    // A sensor the gain map does not know, with the capability: unity gain.
    Connect("R6", "SIM0006");
    Record().flagTapGainsData = 1;
    Record().headRecord.afHeadParam[1] = 1.5f;
    ASSERT_EQ(zpMakeHeadGainFile(0), 0);
    map = ReadGainMap(Folder() + "SIM0006g.tif", w, h);
    EXPECT_EQ(w, static_cast<std::uint32_t>(Record().width));
    EXPECT_EQ(h, static_cast<std::uint32_t>(Record().height));
    EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](std::int16_t v) { return v == 0; }));
}

// A flat saved by the saving thread makes the gain file; applied to a second flat it evens the
// taps and the fall-off from about 10 % to within 1 %.
TEST_F(GainFileTest, AGainFileFromASavedFlatEvensASecondFlat)
{
    Connect("K4", "SIM0007");
    const int w = Record().width, h = Record().height;
    // The second flat is made while the first is saved and measured.
    std::future<std::vector<std::uint16_t>> secondFlat =
        std::async(std::launch::async, [] { return DarkCorrectedFlat("K4", 2); });
    // The head gain file made by the connection is not the one measured here.
    ASSERT_TRUE(wxRemoveFile(Folder() + "SIM0007g.tif"));
    std::strcpy(Params().achFileCorGain, "old_gain.tif");

    PMTRS_STX rec = MakeSavingRecord(w, h);
    rec.darkDone = 1;  // taken off above
    rec.gainDone = 1;  // a gain calibration capture is saved without gain and flaw corrections
    rec.flawDone = 1;
    auto job = MakeJob("pictures/flat_001.dng", w, h, rec, DarkCorrectedFlat("K4", 1));
    Push(std::move(job));
    StopThread(StartThread(Setup()));
    ASSERT_GE(m_reports.size(), 1u);
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);
    LXpicture saved;
    ASSERT_TRUE(LXNamePicture(saved, m_reports[0].text));

    ASSERT_EQ(zpMakeGainFile(saved), 0);
    EXPECT_STREQ(Params().achFileCorGain, "SIM0007g.tif");
    std::uint32_t mw = 0, mh = 0;
    const std::vector<std::int16_t> map = ReadGainMap(Folder() + "SIM0007g.tif", mw, mh);
    ASSERT_EQ(mw, static_cast<std::uint32_t>(w));
    ASSERT_EQ(mh, static_cast<std::uint32_t>(h));

    const std::vector<std::uint16_t> second = secondFlat.get();
    ASSERT_EQ(map.size(), second.size());
    auto raw = [&second](std::size_t i) { return static_cast<double>(second[i]); };
    auto evened = [&second, &map](std::size_t i) { return second[i] * std::exp2(map[i] / 2500.0); };
    const GainEvenness before = MeasureGain(raw, w, h);
    const GainEvenness after = MeasureGain(evened, w, h);
    EXPECT_NEAR(before.taps, 1 / 1.10, 0.02) << "the right tap responds with 1 / its reported gain of 1.1";
    EXPECT_GT(before.falloff, 1.08);
    EXPECT_NEAR(after.taps, 1.0, 0.01);
    EXPECT_NEAR(after.falloff, 1.0, 0.01);
}

// Only a flat of the camera's frame size makes a gain file; one of another size, or a picture
// that cannot be read, leaves no file and keeps the record's gain name.
TEST_F(GainFileTest, AFlatThatDoesNotFitMakesNoGainFile)
{
    Connect("K4", "SIM0008");
    ASSERT_TRUE(wxRemoveFile(Folder() + "SIM0008g.tif"));
    std::strcpy(Params().achFileCorGain, "old_gain.tif");

    PMTRS_STX rec = MakeSavingRecord(640, 480);
    rec.darkDone = rec.gainDone = rec.flawDone = 1;
    Push(MakeJob("pictures/small_001.dng", 640, 480, rec, MakeSavingFrame(640, 480)));
    StopThread(StartThread(Setup()));
    ASSERT_GE(m_reports.size(), 1u);
    ASSERT_EQ(m_reports[0].code, kLXSavedPicture);
    LXpicture small;
    ASSERT_TRUE(LXNamePicture(small, m_reports[0].text));
    LXpicture missing;
    ASSERT_TRUE(LXNamePicture(missing, TempPath("pictures/none_001.dng")));

    for (LXpicture* picture : {&small, &missing}) {
        SCOPED_TRACE(LXLoadNarrow(picture->m_path));
        EXPECT_NE(zpMakeGainFile(*picture), 0);
        EXPECT_FALSE(wxFileName::FileExists(Folder() + "SIM0008g.tif"));
        EXPECT_STREQ(Params().achFileCorGain, "old_gain.tif");
    }
}
