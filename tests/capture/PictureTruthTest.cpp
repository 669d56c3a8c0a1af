// Every capture road against the scene it shot: a simulated back renders a known frame, the real
// main window receives, corrects and saves it, and an outside raw reader (LibRaw's
// unprocessed_raw) must find in the saved file exactly the picture the back delivered, at the
// size the file's header states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "ReceptionTestSupport.h"
#include "common/LXSideBySide.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXReadoutArea.h"
#include "ground/platform/LXLensSimulator.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXWheelSim.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// Whether (x, y) of the picture lies within two pixels of an entry of the record's flaw table,
// whose pixels the flaw correction replaces from their neighbours. The table is in sensor
// pixels: a binned picture holds a flaw at its sensor place divided by the binning.
bool NearFlaw(const PMTRS_STX& rec, int x, int y)
{
    const int hb = std::max<int>(rec.siCameraHbin, 1), vb = std::max<int>(rec.siCameraVbin, 1);
    for (int i = 0; i < std::min<int>(rec.siCntFlaws, kPmtrsMaxFlaws); ++i)
        if (x >= rec.asiFlawXBeg[i] / hb - 2 && x <= rec.asiFlawXEnd[i] / hb + 2 &&
            y >= rec.asiFlawYBeg[i] / vb - 2 && y <= rec.asiFlawYEnd[i] / vb + 2)
            return true;
    return false;
}

// The warnings of exiftool's validation of a file, but for our two private tags (the parameter
// record and the file settings).
std::vector<std::string> ValidationWarnings(const wxString& path)
{
    std::vector<std::string> warnings;
    const LXToolResult valid = LXRunTool({"exiftool", "-validate", "-warning", "-a", Utf8(path)});
    std::istringstream lines(valid.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Warning") == 0 && line.find("0x921f") == std::string::npos &&
            line.find("0x9220") == std::string::npos)
            warnings.push_back(line);
    return warnings;
}

}  // namespace

class PictureTruthTest : public ReceptionTest {
protected:
    void TearDown() override
    {
        LXSimRigStudioFromEnvironment();
        ReceptionTest::TearDown();
    }

    // exiftool finds nothing to warn of in the file, our two private tags (the parameter record
    // and the file settings) aside.
    static void ExpectValid(const wxString& path)
    {
        for (const std::string& warning : ValidationWarnings(path))
            ADD_FAILURE() << path << ": " << warning;
    }
};

// Each road delivers a frame of its own shape; what is saved must be that frame's picture.
struct TruthRoad {
    const char* name;
    const char* model;
    int binning;
    bool adaptiveDark;  // the default of a fresh start: the back reads out its whole sensor
    bool clamping;
    bool nshotShot;     // taken as a shot of an N-shot run
    bool headGain;      // the back reports its tap gains: its head gain file evens the taps out
};

const TruthRoad kTruthRoads[] = {
    // A fresh start asks the K746 back for a full readout for the adaptive dark, which this sensor
    // does not have: the readout was saved under the active size's header, slanted.
    {"first capture after a fresh start (adaptive dark on)", "R746", 1, true, false, false, false},
    {"clamping on capture: full readout", "R746", 1, false, true, false, false},
    {"binned 2 x 2 full readout", "R746", 2, true, false, false, false},
    {"frame of the picture's own size", "R8068", 1, false, false, false, false},
    {"K0 adaptive dark, binned 2 x 2: full readout", "K0", 2, true, false, false, false},
    {"a shot of an N-shot run", "R8068", 1, false, false, true, false},
    {"K4: two taps evened out by the head gain file", "K4", 1, false, false, false, true},
};

// The gain the head gain file gives a tap of reported gain g, as a factor: its logarithmic
// value (2500 a stop, the gain clamped to 0.4 .. 2.1) taken back.
double HeadGainFactor(double g)
{
    return std::exp2(std::round(2500.0 * std::log2(std::clamp(g, 0.4, 2.1))) / 2500.0);
}

// The saved file of a road against the frame its back delivered: what the outside readers made
// of the file and what the comparisons found. Run() asserts nothing: it runs beside the next
// roads' captures, and the test judges its findings afterwards.
struct RoadCheck {
    // Filled in by the test before Run().
    wxString path;
    LXZpSimFrameShape shape;
    PMTRS_STX rec{};
    int split = 0;             // first column of the second tap
    double gains[2] = {1, 1};  // the factor each tap's columns were multiplied by
    bool tapDarks = false;     // each tap's dark, read from its masked columns, was taken off
    bool rowDarks = false;     // and each row's of each tap, where the black level wanders
    bool headGain = false;
    bool exiftool = false;
    // Findings.
    LXToolResult black, raw;    // exiftool's BlackLevel; unprocessed_raw's run
    std::vector<std::string> warnings;  // of exiftool's validation
    bool read = false;          // unprocessed_raw's PGM was read
    int width = 0, height = 0;  // its size
    std::size_t compared = 0, differing = 0;
    std::vector<std::string> differences;  // the first few
    std::array<double, 4> seamRatio{};     // of each site: the right tap's signal over the left's

    void Run()
    {
        if (exiftool) {
            black = LXRunTool({"exiftool", "-s3", "-BlackLevel", Utf8(path)});
            warnings = ValidationWarnings(path);
        }
        raw = LXRunTool({"unprocessed_raw", "-q", Utf8(path)});
        std::vector<std::uint16_t> saved;
        read = LXReadPgm16(path + ".pgm", width, height, saved);
        int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
        if (!read || !LXZpSimFrameSize(shape, fw, fh) || !LXZpSimActiveArea(shape, ax, ay, aw, ah) || width != aw ||
            height != ah)
            return;
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
        // The dark level each tap's samples lost: the median of the masked columns beside it
        // (left of the area for the first tap, right of it for the second) over the area's rows.
        int levels[2] = {0, 0};
        if (tapDarks) {
            for (int side = 0; side < 2; ++side) {
                std::vector<std::uint16_t> masked;
                for (int y = ay; y < ay + ah; ++y)
                    for (int x = side == 0 ? 0 : ax + aw; x < (side == 0 ? ax : fw); ++x)
                        masked.push_back(static_cast<std::uint16_t>(frame[static_cast<std::size_t>(y) * fw + x] & 4095));
                if (masked.empty())
                    return;
                std::nth_element(masked.begin(), masked.begin() + static_cast<std::ptrdiff_t>(masked.size() / 2), masked.end());
                levels[side] = masked[masked.size() / 2];
            }
        }
        // Where each row of each tap has a dark level of its own, the level it stands at: the
        // mean of the tap's samples in that row of the frame without light and noise (its fixed
        // pattern averaged over a thousand pixels and more).
        std::vector<double> rowLevels;
        if (rowDarks) {
            LXZpSimFrameShape closed = shape;
            closed.closedShutter = true;
            closed.noise = false;
            const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(closed);
            rowLevels.resize(static_cast<std::size_t>(2 * ah));
            for (int y = 0; y < ah; ++y)
                for (int side = 0; side < 2; ++side) {
                    double sum = 0;
                    for (int x = side == 0 ? 0 : split; x < (side == 0 ? split : aw); ++x)
                        sum += dark[static_cast<std::size_t>(ay + y) * fw + ax + x];
                    rowLevels[static_cast<std::size_t>(2 * y + side)] =
                        sum / (side == 0 ? split : aw - split);
                }
        }
        for (int y = 0; y < ah; ++y)
            for (int x = 0; x < aw; ++x) {
                if (rec.flawDone != 0 && NearFlaw(rec, x, y))
                    continue;
                ++compared;
                const int side = x < split ? 0 : 1;
                const std::uint16_t got = saved[static_cast<std::size_t>(y) * aw + x];
                const int read = frame[static_cast<std::size_t>(ay + y) * fw + ax + x];
                // A row's level is measured in a dozen masked columns about it and taken off in
                // whole levels: within 2 levels of where it stands.
                const double level =
                    rowDarks ? rowLevels[static_cast<std::size_t>(2 * y + side)] : levels[side];
                const int sample =
                    read >= 4095 ? 4095 : static_cast<int>(std::lround(std::max(read - level, 0.0)));
                // The gain map leaves the picture's first row as read.
                const double gain = y == 0 ? 1.0 : gains[side];
                // A gain is applied through tables of 2500 steps a stop: within 2 levels.
                const int want = gain == 1.0 ? sample : static_cast<int>(std::min(4095.0, std::round(sample * gain)));
                if (std::abs(want - got) > (gain == 1.0 && !rowDarks ? 0 : 2) && ++differing <= 5)
                    differences.push_back("sample " + std::to_string(x) + "," + std::to_string(y) + " is " +
                                          std::to_string(got) + ", the back read " + std::to_string(sample) +
                                          ", times its gain " + std::to_string(want));
            }
        if (!headGain)
            return;
        // Evened out: the mid grey's signal (the sample less its black, both times the tap's
        // gain) is the same on either side of the taps' seam, site by site.
        LXZpSimFrameShape closed = shape;
        closed.closedShutter = true;
        closed.noise = false;
        const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(closed);
        std::array<double, 4> sum[2]{}, count[2]{};
        for (int y = ah * 3 / 4 + 16; y < ah * 3 / 4 + 216; ++y)
            for (int x = split - 300; x < split + 300; ++x) {
                if (std::abs(x - split) < 40)
                    continue;
                const int side = x < split ? 0 : 1;
                const std::size_t site = static_cast<std::size_t>((y & 1) * 2 + (x & 1));
                sum[side][site] += saved[static_cast<std::size_t>(y) * aw + x] -
                                   gains[side] * (dark[static_cast<std::size_t>(ay + y) * fw + ax + x] - levels[side]);
                count[side][site] += 1;
            }
        for (std::size_t k = 0; k < 4; ++k)
            seamRatio[k] = (sum[1][k] / count[1][k]) / (sum[0][k] / count[0][k]);
    }
};

TEST_F(PictureTruthTest, EveryRoadSavesTheSamplesItReceivedAtTheSizeItsHeaderStates)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    std::vector<RoadCheck> checks(std::size(kTruthRoads));
    LXSideBySideJobs judges;
    for (const TruthRoad& road : kTruthRoads) {
        SCOPED_TRACE(road.name);
        LXApp& app = wxGetApp();
        LXRunState& runState = LXSession().runState;
        Connect(road.model, wxString::Format("TRUTH%d", static_cast<int>(&road - kTruthRoads)).ToStdString());
        app.dynamicDark = road.adaptiveDark ? 1 : 0;
        app.clampOnCapture = road.clamping ? 1 : 0;
        PMTRS_STX& params = *zpCurrentParams();
        params.siCameraHbin = static_cast<std::uint8_t>(road.binning);
        params.siCameraVbin = static_cast<std::uint8_t>(road.binning);
        app.m_useNShotTable = road.nshotShot ? 1 : 0;
        runState.nshotActive = road.nshotShot ? 1 : 0;
        runState.nshotTotal = road.nshotShot ? 1 : 0;
        LXSession().run.step.stepCount = road.nshotShot ? 1 : 0;
        const int pictures = app.PictureCount();
        CaptureOne();
        app.m_useNShotTable = 0;
        runState.nshotActive = 0;
        LXSession().run.step.stepCount = 0;
        ASSERT_EQ(app.PictureCount(), pictures + 1);
        const LXpicture& picture = *app.GetPicture(app.PictureCount() - 1);
        const wxString path = LXLoadNarrow(picture.m_path);
        ASSERT_TRUE(wxFileName::FileExists(path)) << path;
        LXKeepTestFile(path, wxString::Format("truth_%s_bin%d_%s.dng", road.model, road.binning,
                                              road.adaptiveDark ? "adaptive" : road.clamping ? "clamp" : "plain"));

        // The delivered frame, and where its picture lies in it.
        LXZpSimFrameShape shape;
        ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
        int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
        ASSERT_TRUE(LXZpSimFrameSize(shape, fw, fh));
        ASSERT_TRUE(LXZpSimActiveArea(shape, ax, ay, aw, ah));
        // The "K4" back is always read out whole: its correction cuts the area itself.
        const bool k4 = std::string(road.model) == "K4";
        // A "K0" readout of the whole sensor keeps its masked columns until its correction.
        const bool k0Readout = std::string(road.model) == "K0" && shape.fullReadout;
        EXPECT_EQ(shape.fullReadout, road.adaptiveDark || road.clamping || k4) << "the road asks for the readout it needs";

        const LXheader& header = picture.m_header;
        ASSERT_NE(LXField(header.m_params), nullptr);
        const PMTRS_STX& rec = *header.m_params;
        EXPECT_EQ(header.m_width, aw);
        EXPECT_EQ(header.m_height, ah);
        // No dark frame or signature exists on these roads: the file holds the samples as read
        // (times the head's gains where the back reports them), and states the black level
        // they hold; but a "K4" readout loses each tap's own dark, read from its masked columns,
        // as its two taps' darks differ, and a "K0" readout each row's of each tap, as its black
        // level wanders down the rows, differently in each tap.
        ASSERT_EQ(LXField(rec.darkDone), k4 || k0Readout ? 1 : 0);
        ASSERT_EQ(rec.gainDone, road.headGain ? 1 : 0);
        if (road.nshotShot) {
            EXPECT_EQ(rec.shotCount, 1);
            EXPECT_EQ(rec.shotTotal, 1);
        }
        // The factor each column of the picture was multiplied by.
        const LXZpSimModel& model = *LXZpSimFindModel(road.model);
        RoadCheck& check = checks[static_cast<std::size_t>(&road - kTruthRoads)];
        check.path = path;
        check.shape = shape;
        check.rec = rec;
        // The "K0" sensor's second tap starts at column 3682 of its full readout (3606 of the
        // picture); the other two-tap sensors' taps are the picture's halves.
        check.split = model.taps < 2                    ? aw
                      : std::string(road.model) == "K0" ? (3682 - model.activeX) / road.binning
                                                        : aw / 2;
        check.gains[0] = road.headGain ? HeadGainFactor(model.tapGains[0]) : 1.0;
        check.gains[1] = road.headGain ? HeadGainFactor(model.tapGains[1]) : 1.0;
        check.headGain = road.headGain;
        check.tapDarks = k4;
        check.rowDarks = k0Readout;
        check.exiftool = LXHaveTool("exiftool");
        // The outside readers and the comparisons run beside the next roads' captures.
        judges.Add([&check] { check.Run(); });

        for (const LXDialogRequest& box : m_dialogs.Requests())
            EXPECT_FALSE(box.text.Contains("not saved")) << box.text;
        EXPECT_TRUE(Boxes("Capture Error").empty());

        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXZpSimReset();
        LXPumpEventsUntil([] { return false; }, 50);
    }
    judges.Finish();

    for (const TruthRoad& road : kTruthRoads) {
        SCOPED_TRACE(road.name);
        const RoadCheck& check = checks[static_cast<std::size_t>(&road - kTruthRoads)];
        if (check.exiftool) {
            EXPECT_EQ(std::atoi(check.black.output.c_str()),
                      check.tapDarks || check.rowDarks ? 0 : check.rec.siLit4095LvlDark)
                << check.black.output;
            for (const std::string& warning : check.warnings)
                ADD_FAILURE() << check.path << ": " << warning;
        }
        EXPECT_EQ(check.raw.exitCode, 0) << check.raw.output;
        EXPECT_TRUE(check.read) << check.raw.output;
        int aw = 0, ah = 0, ax = 0, ay = 0;
        ASSERT_TRUE(LXZpSimActiveArea(check.shape, ax, ay, aw, ah));
        ASSERT_EQ(check.width, aw);
        ASSERT_EQ(check.height, ah);
        for (const std::string& difference : check.differences)
            ADD_FAILURE() << difference;
        EXPECT_EQ(check.differing, 0u) << "of " << check.compared;
        EXPECT_GT(check.compared, static_cast<std::size_t>(aw) * ah * 9 / 10);
        if (check.headGain) {
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(check.seamRatio[k], 1.0, 0.01) << "site " << k << ": the right tap's signal over the left's";
        }
    }
}

// A saving job whose frame is larger than its picture and cannot be placed in it (a sensor
// without a known readout origin) is not written: it is handed back, and the user is told.
TEST_F(PictureTruthTest, AFrameThatDoesNotFitItsHeaderIsKeptNotWritten)
{
    const int w = 64, h = 48;
    PMTRS_STX rec = MakeSavingRecord(w, h);
    const std::vector<std::uint16_t> readout = MakeSavingFrame(w + 8, h + 6);
    auto job = MakeJob("shoot/unplaced.dng", w, h, rec, readout);
    job->image.m_width = static_cast<std::int16_t>(w + 8);
    job->image.m_height = static_cast<std::int16_t>(h + 6);
    Push(std::move(job));
    auto thread = StartThread(Setup());
    ASSERT_TRUE(WaitReports(1));
    StopThread(thread);
    EXPECT_EQ(m_reports.front().code, kLXSavingKept);
    EXPECT_FALSE(wxFileName::FileExists(TempPath("shoot/unplaced.dng")));
    ASSERT_TRUE(LXPumpEventsUntil([&] { return !Boxes("Saving").empty(); }, 5000));
    EXPECT_TRUE(Boxes("Saving").front().text.Contains("72 x 54")) << Boxes("Saving").front().text;
}

// Placing a picture in a delivered frame: by the frame's own size, the sensor's origin, the notes.
TEST(ReadoutAreaTest, APictureIsPlacedByTheFramesOwnSize)
{
    PMTRS_STX rec{};
    struct Case {
        const char* name;
        int frameW, frameH, picW, picH, bin;
        const char* sensor;
        int noteX, noteY;
        bool placed;
        int x, y;
    } const cases[] = {
        {"the picture itself", 4008, 2672, 4008, 2672, 1, "K746", 0, 0, true, 0, 0},
        {"K746 full readout", 4096, 2703, 4008, 2672, 1, "K746", 0, 0, true, 44, 15},
        {"K746 binned readout", 2048, 1351, 2004, 1336, 2, "K746", 0, 0, true, 22, 7},
        {"K0 full readout", 7359, 5519, 7216, 5412, 1, "K0", 0, 0, true, 76, 38},
        {"origin from the notes", 8320, 6224, 8176, 6132, 1, "K4", 72, 45, true, 72, 45},
        {"K4 notes without the area: the sensor's own geometry", 8320, 6224, 8176, 6132, 1, "K4", 0, 0, true, 72, 45},
        {"K4 binned, notes without the area", 4160, 3112, 4088, 3066, 2, "K4", 0, 0, true, 36, 22},
        {"no origin known", 4096, 2703, 4008, 2672, 1, "", 0, 0, false, 0, 0},
        {"origin past the frame's edge", 4096, 2703, 4008, 2672, 1, "", 100, 15, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(rec.achNoteA, 0, sizeof rec.achNoteA);
        std::memset(rec.achNoteB, 0, sizeof rec.achNoteB);
        const std::uint32_t nx = static_cast<std::uint32_t>(c.noteX), ny = static_cast<std::uint32_t>(c.noteY);
        std::memcpy(rec.achNoteA, &nx, 4);
        std::memcpy(rec.achNoteB, &ny, 4);
        LXReadoutArea area;
        EXPECT_EQ(LXPlacePicture(c.frameW, c.frameH, c.picW, c.picH, c.bin, c.bin, c.sensor, rec, area), c.placed);
        if (c.placed) {
            EXPECT_EQ(area.x, c.x);
            EXPECT_EQ(area.y, c.y);
            EXPECT_EQ(area.rowLength, c.frameW);
        }
    }
}

namespace {

// The room light through a wheel's filter (slot 0: clear), at that strength.
LXSimSpectrum RoomThrough(int slot, double strength)
{
    LXSimSpectrum light = LXSimRoomLightOf(strength).spectrum;
    for (std::size_t i = 0; i < light.size(); ++i)
        light[i] *= LXSimFilterTransmission(slot)[i];
    return light;
}

}  // namespace

// The exposure model of the simulated backs: a sample's signal above its dark level scales with
// exposure time, ISO gain, light and (8 / f-number) squared, and each camera channel follows the
// light through the filters, integrated over wavelength with its own sensitivity.
TEST(SimulatedExposure, SignalFollowsTimeApertureIsoLightAndBand)
{
    auto shapeOf = [](int ms, int iso, double f, double light, const LXSimChartSeen& band) {
        LXZpSimFrameShape s;
        s.model = "R8068";
        s.noise = false;
        s.exposureMs = ms;
        s.iso = iso;
        s.fNumber = f;
        s.light = light;
        s.seen = band;
        return s;
    };
    const LXSimChartSeen clear = LXSimReferenceSeen(), red = LXSimSeenUnder(RoomThrough(1, 1.0), 1.0);
    // A 2 x 2 cell of the mid-grey band (all three colours), and the frame behind a closed shutter.
    auto signal = [](const LXZpSimFrameShape& shape) {
        LXZpSimFrameShape dark = shape;
        dark.closedShutter = true;
        const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape), black = LXZpSimRenderFrame(dark);
        int w = 0, h = 0;
        LXZpSimFrameSize(shape, w, h);
        std::array<double, 4> s{};
        const int y = h * 7 / 8 & ~1, x = w / 2 & ~1;
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = static_cast<std::size_t>(y + k / 2) * w + x + k % 2;
            s[static_cast<std::size_t>(k)] = double(lit[i]) - double(black[i]);
        }
        return s;
    };
    const std::array<double, 4> reference = signal(shapeOf(100, 100, 0, 1, clear));
    for (double v : reference)
        EXPECT_GT(v, 100.0);
    struct Case {
        const char* name;
        LXZpSimFrameShape shape;
        double factor;
    } const cases[] = {
        {"twice the time", shapeOf(200, 100, 0, 1, clear), 2.0},
        {"ISO 200", shapeOf(100, 200, 0, 1, clear), 2.0},
        {"f/8 is the reference", shapeOf(100, 100, 8, 1, clear), 1.0},
        {"f/16: two stops less", shapeOf(100, 100, 16, 1, clear), 0.25},
        {"f/45 for one second", shapeOf(1000, 100, 45, 1, clear), 10.0 * (8.0 / 45) * (8.0 / 45)},
        {"half the light", shapeOf(100, 100, 0, 0.5, clear), 0.5},
        {"no light", shapeOf(100, 100, 0, 0, clear), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<double, 4> s = signal(c.shape);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(s[k], reference[k] * c.factor, 1.0 + 0.002 * reference[k]);
    }
    // A red filter: each site gathers the mid grey's light through the filter with its own
    // channel's sensitivity (R8068's cells: G R / B G); the red site keeps most of it.
    const std::array<double, 4> filtered = signal(shapeOf(100, 100, 0, 1, red));
    const LXZpSimModel& model = *LXZpSimFindModel("R8068");
    const int channelOf[4] = {1, 0, 2, 1};
    for (std::size_t k = 0; k < 4; ++k) {
        LXSimSpectrum grey{};
        grey.fill(LXZpSimMidGrey());
        const double want = std::max(
            0.0, LXSimIntegral(RoomThrough(1, 1.0), grey, LXZpSimChannelSensitivity(model, channelOf[k])));
        EXPECT_NEAR(filtered[k], want, 1.0 + 0.002 * want) << k;
    }
    EXPECT_GT(filtered[1], 0.4 * reference[1]) << "the red site";
    EXPECT_LT(filtered[2], 0.1 * reference[2]) << "the blue site";
}

// What a back sees of the rig is what the rig's simulators report when its exposure ends.
TEST(SimulatedExposure, TheRigsLensLightsAndWheelsReachTheBacks)
{
    LXSimRigReset();
    LXSimRigLight none = LXSimRigLightNow();
    EXPECT_EQ(none.fNumber, 0.0);
    EXPECT_EQ(none.light, 1.0);
    double f = 11.0, light = 0.75;
    int slot = 2;
    LXSimRigSetLensSource([&] { return f; });
    LXSimRigSetLightSource([&] { return light; });
    LXSimRigSetWheelSource(1, [&] { return slot; });
    LXSimRigLight rig = LXSimRigLightNow();
    EXPECT_EQ(rig.fNumber, 11.0);
    EXPECT_EQ(rig.light, 0.75);
    EXPECT_EQ(rig.seen, LXSimSeenUnder(RoomThrough(2, 0.75), 0.75)) << "the room's light through the green filter";
    EXPECT_LT(rig.seen.white[0], 0.2) << "little red passes the green filter";
    light = 0.0;
    slot = 0;
    rig = LXSimRigLightNow();
    EXPECT_EQ(rig.light, 0.0);
    EXPECT_EQ(rig.seen, LXSimReferenceSeen());
    LXSimRigReset();
    EXPECT_EQ(LXSimRigLightNow().light, 1.0);
}

// The light on the chart: the room's own in the lit studio (the default) and where the rig's
// bridges hold no light; in the darkened studio, where they hold a panel or a laser, only a dim
// stray light, and every lit channel adds its light to the room's.
TEST(SimulatedExposure, TheStudioIsLitUnlessDarkenedWhereTheRigHasLights)
{
    const LXSimStudio lit = LXSimStudio::Lit, dark = LXSimStudio::Dark;
    struct Case {
        const char* name;
        LXSimStudio studio;
        std::vector<std::u16string> products;
        int litLevel;  // of channel 0 of the first bridge, when lit
        double light;
    } const cases[] = {
        {"dark: no bridge", dark, {}, 0, kLXSimRoomLight},
        {"dark: a trigger box only", dark, {u"Trigger Box"}, 0, kLXSimRoomLight},
        {"dark: a panel, off", dark, {u"Trigger Box", u"Vantik Panel SIM-1 Top"}, 0, kLXSimStrayLight},
        {"dark: a laser, off", dark, {u"Laser SIM-A"}, 0, kLXSimStrayLight},
        {"dark: a panel's channel at full level", dark, {u"Vantik Panel SIM-1 Top"}, 255,
         kLXSimStrayLight + kLXSimChannelLight},
        {"dark: a panel's channel at a fifth", dark, {u"Vantik Panel SIM-1 Top"}, 51,
         kLXSimStrayLight + kLXSimChannelLight / 5},
        {"lit: a panel, off", lit, {u"Trigger Box", u"Vantik Panel SIM-1 Top"}, 0, kLXSimRoomLight},
        {"lit: a laser, off", lit, {u"Laser SIM-A"}, 0, kLXSimRoomLight},
        {"lit: a panel's channel at full level", lit, {u"Vantik Panel SIM-1 Top"}, 255,
         kLXSimRoomLight + kLXSimChannelLight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXSimRigSetStudio(c.studio);
        LXMcp2210Sim lights;
        std::vector<std::shared_ptr<LXSimBridge>> bridges;
        for (const std::u16string& product : c.products)
            bridges.push_back(lights.AddBridge(product, u"Maker"));
        if (c.litLevel > 0) {
            bridges.front()->levels[0] = static_cast<std::uint8_t>(c.litLevel);
            bridges.front()->masks[0] = 0x01;
            bridges.front()->on = LXSimBridge::On::Manual;
        }
        LXSimRigWire(nullptr, 2.8, {}, &lights);
        EXPECT_NEAR(LXSimRigLightNow().light, c.light, 1e-12);
        LXSimRigReset();
    }
    LXSimRigStudioFromEnvironment();
}

// The studio a started program stands in: the environment's word, lit unless it says "dark"; a
// studio set in-process wins until it is forgotten.
TEST(SimulatedExposure, TheEnvironmentNamesTheStudio)
{
    const char* saved = std::getenv(kLXSimStudioVariable);
    const std::string savedText = saved != nullptr ? saved : "";
    LXSimRigStudioFromEnvironment();
    struct Case {
        const char* text;  // null: unset
        LXSimStudio studio;
    } const cases[] = {{nullptr, LXSimStudio::Lit}, {"lit", LXSimStudio::Lit}, {"dark", LXSimStudio::Dark},
                       {"dim", LXSimStudio::Lit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "unset");
        if (c.text != nullptr)
            setenv(kLXSimStudioVariable, c.text, 1);
        else
            unsetenv(kLXSimStudioVariable);
        EXPECT_EQ(LXSimRigStudio(), c.studio);
    }
    setenv(kLXSimStudioVariable, "dark", 1);
    LXSimRigSetStudio(LXSimStudio::Lit);
    EXPECT_EQ(LXSimRigStudio(), LXSimStudio::Lit);
    LXSimRigStudioFromEnvironment();
    EXPECT_EQ(LXSimRigStudio(), LXSimStudio::Dark);
    if (saved != nullptr)
        setenv(kLXSimStudioVariable, savedText.c_str(), 1);
    else
        unsetenv(kLXSimStudioVariable);
}

// A capture on the simulated rig is exposed through its lens and filters by its lights, as the
// rig's simulators stand when the exposure ends.
TEST_F(PictureTruthTest, ACaptureOnTheSimulatedRigFollowsItsLensLightsAndWheels)
{
    LXLensSimulator lens;
    auto wheel = std::make_shared<LXSimWheel>("SIMW0009");
    auto lights = std::make_shared<LXMcp2210Sim>();
    auto panel = lights->AddBridge(u"Vantik Panel SIM-4 Left", u"Lorvex Simulated Lights");
    // The panel's light against the darkened studio's stray light.
    LXSimRigSetStudio(LXSimStudio::Dark);
    LXSimRigWire(&lens, 2.8, {wheel}, lights.get());
    const std::string aperture = "022600\n";  // step 37 from f/2.8: f/10.1
    lens.Receive(aperture.data(), aperture.size());
    Connect("R8068", "RIG0001");

    struct Shot {
        const char* name;
        int litChannels;  // at full level; 0: the studio's stray light alone
        int slot;
        double light;
    } const shots[] = {
        {"stray light", 0, 0, kLXSimStrayLight},
        {"two channels of a panel", 2, 0, kLXSimStrayLight + 2 * kLXSimChannelLight},
        {"four channels of a panel", 4, 0, kLXSimStrayLight + 4 * kLXSimChannelLight},
        {"four channels through the green filter", 4, 2, kLXSimStrayLight + 4 * kLXSimChannelLight},
    };
    double previousMean = -1;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        std::fill(std::begin(panel->levels), std::end(panel->levels), std::uint8_t{0});
        for (int c = 0; c < s.litChannels; ++c)
            panel->levels[c] = 255;
        panel->masks[0] = 0xFF;
        panel->on = s.litChannels > 0 ? LXSimBridge::On::Manual : LXSimBridge::On::Off;
        wheel->SetPosition(s.slot);
        CaptureOne();
        LXZpSimFrameShape shape;
        ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
        EXPECT_NEAR(shape.fNumber, 2.8 * std::pow(2.0, 37 / 20.0), 0.01);
        EXPECT_NEAR(shape.light, s.light, 1e-9);
        // The stray room light and the panel's LEDs, each band at its channel's wavelength,
        // through the filter.
        LXSimSpectrum light = LXSimRoomLightOf(kLXSimStrayLight).spectrum;
        for (int c = 0; c < s.litChannels; ++c)
            for (std::size_t i = 0; i < light.size(); ++i)
                light[i] += kLXSimChannelLight * LXSimChannelSpectrum(c, false)[i];
        for (std::size_t i = 0; i < light.size(); ++i)
            light[i] *= LXSimFilterTransmission(s.slot)[i];
        const LXSimChartSeen want = LXSimSeenUnder(light, s.light);
        const auto got = LXSimSeenValues(shape.seen), wanted = LXSimSeenValues(want);
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], wanted[k], 1e-3 * (1 + std::fabs(wanted[k]))) << "seen " << k;
        // The frame as delivered: exposed, not clipped.
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
        const std::size_t clipped = static_cast<std::size_t>(std::count(frame.begin(), frame.end(), 4095));
        EXPECT_LT(clipped, frame.size() / 100);
        double sum = 0;
        for (std::uint16_t v : frame)
            sum += v;
        const double mean = sum / static_cast<double>(frame.size());
        if (s.slot == 0) {
            EXPECT_GT(mean, previousMean) << "more light, a brighter frame";
            previousMean = mean;
        } else {
            EXPECT_LT(mean, previousMean) << "the filter passes less than the open light path";
        }
    }
    LXSimRigReset();
}

// A Triple-Shot takes its three colours through filters on a monochrome sensor. Planned with a
// colour back attached (each of whose shots is a colour mosaic already, so that its planes would
// hold three mosaics that no reader takes for a colour picture), it is refused, with the back the
// application has connected and no stand-in for its sensor.
TEST_F(PictureTruthTest, ATripleShotIsRefusedOnAColourBack)
{
    Connect("R8068", "TRIPLE0");
    LXApp& app = wxGetApp();
    ASSERT_NE(zpCurrentParams(), nullptr);
    ASSERT_EQ(zpCurrentParams()->siCameraMono, 0) << "a colour back";
    ASSERT_FALSE(static_cast<bool>(app.m_setsEnv.cameraIsMonochrome)) << "the application's own sensor, not a test's";
    ASSERT_TRUE(app.LoadNShotTables());
    NShotTable& start = app.m_nshotTables[0];
    for (int k = 0; k < kNShotTableCount; ++k)
        app.m_nshotTables[k].isCurrent = k == 0 ? 1 : 0;
    for (int s = 0; s < kNShotShots; ++s)
        start.shotEnabled[s] = s < 3 ? 1 : 0;
    start.tripleShot = 1;
    start.nextTable = 0;
    app.m_useNShotTable = 1;
    m_dialogs.Clear();
    app.PlanNShotSequence(LXSession().runState);
    EXPECT_EQ(LXSession().runState.nshotTotal, 3);
    EXPECT_EQ(LXSession().runState.tripleShot, 0);
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "Triple shot requires a monochrome chip");
    EXPECT_EQ(m_dialogs.Requests()[0].caption, "Triple-Shot");
    app.m_useNShotTable = 0;
}

// A Triple-Shot is one picture of three shots: each plane of its DNG holds the frame its shot
// delivered, in shot order, above the black level of the back (no dark frame was taken: the
// record's level, taken off every sample and floored at 0), and the file says black level 0,
// as LibRaw reads it without scaling or colour conversion.
TEST_F(PictureTruthTest, ATripleShotHoldsEachShotsFrameInItsOwnPlane)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    Connect("R8068", "TRIPLE1");
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    app.m_useNShotTable = 1;
    runState.tripleShot = 1;
    runState.nshotActive = 1;
    std::vector<LXZpSimFrameShape> shapes;
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE(shot);
        LXSession().run.step.stepCount = shot;
        m_frame->QueueCapture(true);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return std::count(m_events.begin(), m_events.end(), "beep") == shot && app.CaptureCount() == 0; },
            60000));
        LXPumpEventsUntil([] { return false; }, 50);
        LXZpSimFrameShape shape;
        ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
        shapes.push_back(shape);
    }
    ASSERT_EQ(app.PictureCount(), 1);
    const LXpicture& picture = *app.GetPicture(0);
    const wxString path = LXLoadNarrow(picture.m_path);
    ASSERT_TRUE(wxFileName::FileExists(path)) << path;
    LXKeepTestFile(path, "truth_triple_shot.dng");
    ASSERT_NE(LXField(picture.m_header.m_params), nullptr);
    const PMTRS_STX& rec = *picture.m_header.m_params;
    if (LXHaveTool("exiftool"))
        ExpectValid(path);

    // The samples as stored, each plane a colour of its own: raw colours, unit multipliers, no
    // black taken off, the full 16-bit range as white, linear 16-bit, nothing interpolated.
    const wxString ppm = TempPath("triple.ppm");
    const LXToolResult r = LXRunTool({"dcraw_emu", "-o", "0", "-4", "-r", "1", "1", "1", "1", "-k", "0", "-S", "65535",
                                      "-disinterp", "-Z", Utf8(ppm), Utf8(path)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w = 0, h = 0, channels = 0;
    std::vector<std::uint16_t> planes;
    ASSERT_TRUE(LXReadPnm16(ppm, w, h, channels, planes)) << r.output;
    int fw = 0, fh = 0;
    ASSERT_TRUE(LXZpSimFrameSize(shapes[0], fw, fh));
    ASSERT_EQ(w, fw);
    ASSERT_EQ(h, fh);
    ASSERT_EQ(channels, 3);
    const int black = rec.siLit4095LvlDark;
    ASSERT_GT(black, 0);
    EXPECT_NE(rec.darkDone, 0) << "the planes are above black";
    if (LXHaveTool("exiftool")) {
        EXPECT_EQ(LXRunTool({"exiftool", "-s3", "-BlackLevel", Utf8(path)}).output, "0\n");
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("plane of shot " + std::to_string(k + 1));
        std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shapes[static_cast<std::size_t>(k)]);
        for (std::uint16_t& s : frame)
            s = static_cast<std::uint16_t>(std::max(0, std::min<int>(s, 4095) - black));
        std::size_t compared = 0, differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (NearFlaw(rec, x, y))
                    continue;
                ++compared;
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (planes[i * 3 + static_cast<std::size_t>(k)] != frame[i] && ++differing <= 5)
                    ADD_FAILURE() << "sample " << x << "," << y << " is " << planes[i * 3 + static_cast<std::size_t>(k)]
                                  << ", the shot read " << frame[i];
            }
        EXPECT_EQ(differing, 0u) << "of " << compared;
        EXPECT_GT(compared, static_cast<std::size_t>(w) * h * 9 / 10);
    }
}
