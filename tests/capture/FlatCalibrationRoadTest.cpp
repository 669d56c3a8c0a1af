// The flat-field calibration as a user runs it: "Capture Flat Field Calibration Image", one
// capture of an even white field, the gain file made from the saved flat; then a capture of the
// same field must come out even, across the fall-off of the lens and the readout taps, as an
// outside raw reader (LibRaw's unprocessed_raw) sees the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "ReceptionTestSupport.h"
#include "TempFoldersInMemory.h"
#include "capture/LXGainFile.h"
#include "platform/LXZpdevSim.h"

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

}  // namespace

class FlatCalibrationRoadTest : public ReceptionTest {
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
        EXPECT_TRUE(wxFileName::FileExists(path)) << path;
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-q", Utf8(path)});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return LXReadPgm16(path + ".pgm", w, h, samples);
    }
    bool ReadNewest(std::vector<std::uint16_t>& samples, int& w, int& h) { return ReadSaved(NewestPath(), samples, w, h); }
};

struct FlatRoad {
    const char* model;
    bool twoTaps;
    bool gainMapKnown;  // the gain map has a row for the camera's sensor code
};

TEST_F(FlatCalibrationRoadTest, ACaptureAfterTheFlatCalibrationComesOutEvenOrTheUserIsTold)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    const FlatRoad roads[] = {
        // A two-tap sensor that makes no gain file of its own: the flat evens taps and fall-off.
        {"K0", true, true},
        // A sensor without a sensor code: no gain map, so no file; the user hears so at once
        // (it used to end silently, with every later capture uncorrected).
        {"R8068", false, false},
    };
    for (const FlatRoad& road : roads) {
        SCOPED_TRACE(road.model);
        LXApp& app = wxGetApp();
        const std::string serial = std::string("FLAT") + road.model;
        Connect(road.model, serial);
        app.dynamicDark = 0;
        LXZpSimSetScene(m_handle, LXZpScene::Flat);

        // Before: the field as the camera sees it (read from its file while the calibration runs).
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
        m_dialogs.QueueButton(wxYES);
        m_dialogs.QueueButton(wxOK);
        wxCommandEvent flat(wxEVT_MENU, 10163);
        m_frame->OnCaptureFlatField(flat);
        ASSERT_EQ(app.m_calibrationCapture, 1);
        m_dialogs.Clear();
        CaptureOne();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_calibrationCapture == 0; }, 60000));
        const std::optional<Evenness> beforeSeen = beforeRead.get();
        ASSERT_TRUE(beforeSeen.has_value()) << "the picture before the calibration could not be read";
        const Evenness before = *beforeSeen;
        EXPECT_LT(before.corners, 0.95) << "the flat falls off towards the corners";
        if (road.twoTaps) {
            EXPECT_LT(before.taps, 0.98) << "the right tap responds less";
        }
        const wxString gainPath = app.m_dataFolder + wxString::FromUTF8(serial) + "/" + LXGainFileName(wxString::FromUTF8(serial));
        EXPECT_EQ(wxFileName::FileExists(gainPath), road.gainMapKnown) << gainPath;
        EXPECT_EQ(Boxes("Flat Field Calibration").size(), road.gainMapKnown ? 0u : 1u);

        if (road.gainMapKnown) {
            EXPECT_EQ(LXLoadNarrow(zpCurrentParams()->achFileCorGain), LXGainFileName(wxString::FromUTF8(serial)));
            // After: the same field, evened out.
            CaptureOne();
            std::vector<std::uint16_t> samples;
            int w = 0, h = 0;
            ASSERT_TRUE(ReadNewest(samples, w, h));
            const Evenness after = Measure(samples, w, h);
            EXPECT_NEAR(after.corners, 1.0, 0.02) << "before " << before.corners;
            EXPECT_NEAR(after.taps, 1.0, 0.02) << "before " << before.taps;
        }
        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXZpSimReset();
    }
}
