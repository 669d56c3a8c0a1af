// The flat-field calibration as a user runs it: "Capture Flat Field Calibration Image", one
// capture of a diffuser in front of the lens, the gain file made from the saved flat; then a
// capture of the same field must come out even, across the sensor's fall-off and the readout
// taps, and a capture of the chart as even as the scene, as outside readers (LibRaw's
// unprocessed_raw, exiftool) see the saved files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "MainWindowFixture.h"
#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "TempFoldersInMemory.h"
#include "engine/capture/LXGainFile.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

// Means of same-phase Bayer cells in squares of the picture, relative to the centre's.
struct Evenness {
    double corners = 0;  // the darkest corner square against the centre square
    double taps = 0;     // the square right of the middle against the one left of it
};

Evenness Measure(const std::vector<std::uint16_t>& s, int w, int h)
{
    const int side = std::min(w, h) / 16 / 2 * 2;
    auto mean = [&](int x0, int y0) {
        x0 = x0 / 2 * 2;
        y0 = y0 / 2 * 2;
        double sum = 0;
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x)
                sum += s[static_cast<std::size_t>(y) * w + x];
        return sum / (static_cast<double>(side) * side);
    };
    const double centre = mean(w / 2 - side / 2, h / 2 - side / 2);
    const int margin = side;
    const double corner = std::min({mean(margin, margin), mean(w - margin - side, margin), mean(margin, h - margin - side),
                                    mean(w - margin - side, h - margin - side)});
    Evenness e;
    e.corners = corner / centre;
    e.taps = mean(w / 2 + side, h / 2 - side / 2) / mean(w / 2 - 2 * side, h / 2 - side / 2);
    return e;
}

// A saved picture's samples as unprocessed_raw reads its file.
bool ReadRaw(const wxString& path, std::vector<std::uint16_t>& samples, int& w, int& h)
{
    EXPECT_TRUE(wxFileName::FileExists(path)) << path;
    const LXToolResult r = LXRunTool({"unprocessed_raw", "-q", Utf8(path)});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return LXReadPgm16(path + ".pgm", w, h, samples);
}

}  // namespace

class FlatCalibrationRoadTest : public OnMainWindow<ReceptionTest> {
protected:
    void SetUp() override
    {
        // Pictures, flats and gain files of a 40-megapixel sensor, each flushed to the disk
        // before it is put in place.
        const LXTempFoldersInMemory inMemory(4ull << 30);
        ReceptionTest::SetUp();
    }

    // The newest picture's saved file.
    static wxString NewestPath()
    {
        LXApp& app = wxGetApp();
        return LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path);
    }
    // A saved picture's samples as unprocessed_raw reads its file.
    static bool ReadSaved(const wxString& path, std::vector<std::uint16_t>& samples, int& w, int& h)
    {
        return ReadRaw(path, samples, w, h);
    }
    bool ReadNewest(std::vector<std::uint16_t>& samples, int& w, int& h) { return ReadSaved(NewestPath(), samples, w, h); }

    // "Capture Flat Field Calibration Image" answered Yes and OK, then the flat captured.
    void CaptureFlat()
    {
        m_dialogs.QueueButton(wxYES);
        m_dialogs.QueueButton(wxOK);
        wxCommandEvent flat(wxEVT_MENU, 10163);
        m_frame->OnCaptureFlatField(flat);
        ASSERT_EQ(wxGetApp().m_calibrationCapture, 1);
        m_dialogs.Clear();
        CaptureOne();
    }
};

struct FlatRoad {
    const char* model;
    bool gainMapKnown;  // the gain map has a row for the camera's sensor code
};

// A saved chart picture against the scene it shows: block by block (8 x 8 over the picture), the
// saved signal (less the file's black level) over the scene's own signal (the back's frame as it
// would be without fall-off and noise, less its dark frame), over the pixels where the scene is
// bright enough to measure. The largest of these ratios over the smallest: 1 for a picture as
// even as the scene, 1 / (1 - fall-off) for one that keeps the sensor's fall-off.
struct SceneSpread {
    std::string path;
    LXZpSimFrameShape shape;
    double spread = 0;
    std::string error;

    void Run()
    {
        const LXToolResult black = LXRunTool({"exiftool", "-s3", "-BlackLevel", path});
        std::vector<std::uint16_t> saved;
        int w = 0, h = 0;
        if (!ReadRaw(wxString::FromUTF8(path), saved, w, h)) {
            error = "unprocessed_raw could not read " + path;
            return;
        }
        LXZpSimFrameShape scene = shape;
        scene.falloff = 0;
        scene.noise = false;
        int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
        if (!LXZpSimFrameSize(scene, fw, fh) || !LXZpSimActiveArea(scene, ax, ay, aw, ah) || aw != w || ah != h) {
            error = "the saved picture is not the back's active area";
            return;
        }
        const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(scene);
        scene.closedShutter = true;
        const std::vector<std::uint16_t> dark = LXZpSimRenderFrame(scene);
        const double savedBlack = std::atof(black.output.c_str());
        constexpr int kBlocks = 8;
        double least = 1e300, most = 0;
        for (int by = 0; by < kBlocks; ++by)
            for (int bx = 0; bx < kBlocks; ++bx) {
                double got = 0, want = 0;
                std::size_t n = 0;
                for (int y = by * h / kBlocks; y < (by + 1) * h / kBlocks; ++y)
                    for (int x = bx * w / kBlocks; x < (bx + 1) * w / kBlocks; ++x) {
                        const std::size_t f = static_cast<std::size_t>(ay + y) * fw + ax + x;
                        const double signal = static_cast<double>(lit[f]) - dark[f];
                        if (signal < 600)
                            continue;
                        got += saved[static_cast<std::size_t>(y) * w + x] - savedBlack;
                        want += signal;
                        ++n;
                    }
                if (n < 2000)
                    continue;
                least = std::min(least, got / want);
                most = std::max(most, got / want);
            }
        if (most == 0) {
            error = "no block of the chart is bright enough to measure";
            return;
        }
        spread = most / least;
    }
};

TEST_F(FlatCalibrationRoadTest, ACaptureAfterTheFlatCalibrationComesOutEvenOrTheUserIsTold)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("exiftool");
    const FlatRoad roads[] = {
        // A two-tap sensor that makes no gain file of its own: the flat evens the sensor's
        // fall-off, the chart captured after it is as even as the scene.
        {"K0", true},
        // A sensor without a sensor code: no gain map, so no file; the user hears so at once
        // (it used to end silently, with every later capture uncorrected).
        {"R8068", false},
    };
    // The sensor loses a fifth of the light in its corners; the flat is a diffuser in front of
    // the lens, lit so that it lies in the upper third of the range, as the command asks.
    constexpr double kFalloff = 0.2;
    constexpr double kFlatLight = 1.6;
    for (const FlatRoad& road : roads) {
        SCOPED_TRACE(road.model);
        LXApp& app = wxGetApp();
        const std::string serial = std::string("FLAT") + road.model;
        Connect(road.model, serial);
        app.dynamicDark = 0;
        LXZpSimSetFalloff(m_handle, kFalloff);
        auto chartAside = [&](SceneSpread& check) {
            CaptureOne();
            check.path = Utf8(NewestPath());
            EXPECT_TRUE(LXZpSimLastFrame(m_handle, check.shape));
            return std::async(std::launch::async, [&check] { check.Run(); });
        };

        // Before: the chart as the sensor sees it, read from its file while the calibration runs.
        SceneSpread chartBefore;
        std::future<void> chartBeforeRun;
        if (road.gainMapKnown)
            chartBeforeRun = chartAside(chartBefore);
        LXZpSimSetScene(m_handle, LXZpScene::Diffuser);
        LXSimRigSetLightSource([] { return kFlatLight; });
        CaptureOne();
        std::future<std::optional<Evenness>> beforeRead =
            std::async(std::launch::async, [path = NewestPath()]() -> std::optional<Evenness> {
                std::vector<std::uint16_t> samples;
                int w = 0, h = 0;
                if (!ReadSaved(path, samples, w, h))
                    return std::nullopt;
                return Measure(samples, w, h);
            });

        // The calibration: the command asks, then says to capture now; the next capture is the flat.
        CaptureFlat();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_calibrationCapture == 0; }, 60000));
        const std::optional<Evenness> beforeSeen = beforeRead.get();
        ASSERT_TRUE(beforeSeen.has_value()) << "the picture before the calibration could not be read";
        const Evenness before = *beforeSeen;
        EXPECT_LT(before.corners, 0.9) << "the diffuser falls off towards the corners";
        const wxString gainPath = app.m_dataFolder + wxString::FromUTF8(serial) + "/" + LXGainFileName(wxString::FromUTF8(serial));
        EXPECT_EQ(wxFileName::FileExists(gainPath), road.gainMapKnown) << gainPath;
        // The second of the two messages the command promised says which way it went.
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !Boxes("Flat Field Calibration").empty(); }, 10000));
        ASSERT_EQ(Boxes("Flat Field Calibration").size(), 1u);
        EXPECT_EQ(Boxes("Flat Field Calibration")[0].text.StartsWith("No flat field calibration file"),
                  !road.gainMapKnown)
            << Boxes("Flat Field Calibration")[0].text;

        if (road.gainMapKnown) {
            EXPECT_EQ(LXLoadNarrow(zpCurrentParams()->achFileCorGain), LXGainFileName(wxString::FromUTF8(serial)));
            // After: the diffuser evened out, corners and taps within 1 % of the centre.
            CaptureOne();
            std::vector<std::uint16_t> samples;
            int w = 0, h = 0;
            ASSERT_TRUE(ReadNewest(samples, w, h));
            const Evenness after = Measure(samples, w, h);
            EXPECT_NEAR(after.corners, 1.0, 0.01) << "before " << before.corners;
            EXPECT_NEAR(after.taps, 1.0, 0.01) << "before " << before.taps;

            // And the chart under the room's light: as even as the scene, where it kept the
            // sensor's fall-off before.
            LXZpSimSetScene(m_handle, LXZpScene::Chart);
            LXSimRigReset();
            SceneSpread chartAfter;
            chartAside(chartAfter).get();
            chartBeforeRun.get();
            ASSERT_TRUE(chartBefore.error.empty()) << chartBefore.error;
            ASSERT_TRUE(chartAfter.error.empty()) << chartAfter.error;
            std::printf("%s: diffuser corners %.4f -> %.4f, taps %.4f -> %.4f; chart against the scene, spread "
                        "%.4f -> %.4f\n",
                        road.model, before.corners, after.corners, before.taps, after.taps, chartBefore.spread,
                        chartAfter.spread);
            EXPECT_GT(chartBefore.spread, 1.15) << "the chart keeps the sensor's fall-off before the calibration";
            EXPECT_LT(chartAfter.spread, 1.02) << "before " << chartBefore.spread;
        }
        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXZpSimReset();
        LXSimRigReset();
        m_dialogs.Clear();
    }
}

// A flat that cannot make a gain map (black: the lens capped or the light off; or saturated)
// writes nothing: no gain file, no dark frame; the gain file made earlier stays in force for
// the captures that follow, and a box says why. (A black flat used to write a gain file of
// noise that spoilt every later capture, and a dark, without a word.)
TEST_F(FlatCalibrationRoadTest, AnUnfitFlatWritesNothingAndTheEarlierGainFileStaysInForce)
{
    struct Unfit {
        const char* name;
        double light;        // on the field, 1 = the chart's reference
        const char* reason;  // what the box says
    };
    const Unfit cases[] = {
        {"black", 0.0, "too dark"},
        {"a third of the range", 0.6, "too dark"},
        {"saturated", 2.5, "saturated"},
    };
    LXApp& app = wxGetApp();
    const std::string serial = "UNFIT01";
    Connect("R8068", serial);
    LXZpSimSetScene(m_handle, LXZpScene::Flat);
    const wxString folder = app.m_dataFolder + wxString::FromUTF8(serial) + "/";
    const wxString gainName = LXGainFileName(wxString::FromUTF8(serial));
    // The gain file of an earlier calibration: a map of the camera's frame with a pattern of its own.
    const CameraRecord* record = zpDeviceRecord(0);
    ASSERT_NE(record, nullptr);
    LXGreyFrame earlier;
    earlier.width = static_cast<std::uint32_t>(record->width);
    earlier.height = static_cast<std::uint32_t>(record->height);
    earlier.samples.resize(static_cast<std::size_t>(earlier.width) * earlier.height);
    for (std::size_t i = 0; i < earlier.samples.size(); ++i)
        earlier.samples[i] = static_cast<std::uint16_t>(i % 7 * 10);
    wxString error;
    ASSERT_TRUE(LXTiffFrameIO().WriteFrame(folder + gainName, earlier, error)) << error;
    auto listing = [&] {
        std::vector<std::string> names;
        wxArrayString files;
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES);
        for (const wxString& f : files)
            names.push_back(Utf8(wxFileName(f).GetFullName()));
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> filesBefore = listing();
    const std::string gainBefore = ReadBytes(folder + gainName);
    ASSERT_FALSE(gainBefore.empty());
    const PMTRS_STX before = *zpCurrentParams();

    for (const Unfit& c : cases) {
        SCOPED_TRACE(c.name);
        LXSimRigSetLightSource([light = c.light] { return light; });
        CaptureFlat();
        EXPECT_EQ(app.m_calibrationCapture, 0);
        ASSERT_TRUE(LXPumpEventsUntil([&] { return !Boxes("Flat Field Calibration").empty(); }, 10000));
        ASSERT_EQ(Boxes("Flat Field Calibration").size(), 1u);
        EXPECT_TRUE(Boxes("Flat Field Calibration")[0].text.Contains(c.reason)) << Boxes("Flat Field Calibration")[0].text;
        EXPECT_EQ(Boxes("Performing dark calibration").size(), 0u);

        // Nothing was written in the camera's folder: no dark, no gain file; the earlier one is
        // as it was, and the camera still names it and its dark.
        EXPECT_EQ(listing(), filesBefore);
        EXPECT_EQ(ReadBytes(folder + gainName), gainBefore);
        EXPECT_EQ(LXLoadNarrow(zpCurrentParams()->achFileCorGain), gainName);
        EXPECT_EQ(LXLoadNarrow(zpCurrentParams()->achFileCorDark), LXLoadNarrow(before.achFileCorDark));

        // The flat itself and the next capture are ordinary pictures, corrected with the earlier
        // gain file.
        for (int n = 0; n < 2; ++n) {
            if (n == 1)
                CaptureOne();
            const LXpicture* picture = app.GetPicture(app.PictureCount() - 1);
            ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
            EXPECT_EQ(LXLoadNarrow(picture->m_header.m_params->achFileCorGain), gainName) << "picture " << n;
            EXPECT_EQ(picture->m_header.m_params->gainDone, 1) << "picture " << n;
        }
        m_dialogs.Clear();
    }
    LXSimRigReset();
}
