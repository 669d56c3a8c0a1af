// The buffers of a capture run: a frame cut to its picture keeps every sample where it belongs,
// and once a run is under way its captures take the frame-sized buffers earlier captures gave
// back instead of mapping new ones. Without a window: a simulated back delivers the frames to the
// capture session, which hands them to the real saving thread.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "SessionTestSupport.h"
#include "TempFoldersInMemory.h"
#include "common/LXCaptureFileSettings.h"
#include "common/LXStandInWindow.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXReadoutArea.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXDeviceRig.h"
#include "ground/platform/LXBeep.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ground/platform/LXZpdevSim.h"
#include "ground/records/LXPaths.h"
#include "ground/records/LXPictureBuffer.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"

// ---------------------------------------------------------------------------------------------
// A full readout cut to its picture

// The picture's rows come out of the readout whole and in order, whichever origin places it: the
// rows move within the frame's own buffer, each to a place the rows still to move do not start
// before. Every sample of the readout is its own position, so a sample taken from the wrong row
// or column, or overwritten before it moved, shows.
TEST(ReadoutCutTest, TheCutPictureHoldsTheSamplesOfItsArea)
{
    struct Case {
        const char* name;
        const char* sensor;
        int frameW, frameH, picW, picH;
        int noteX, noteY;  // the origin the record's notes name (0: none)
        int x, y;          // where the picture lies in the readout
    } const cases[] = {
        {"origin from the notes", "", 13, 9, 7, 5, 3, 2, 3, 2},
        {"picture rows nearly as long as the frame's", "", 13, 9, 12, 8, 1, 1, 1, 1},
        {"K746 full readout", "K746", 61, 24, 12, 6, 0, 0, 44, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX rec{};
        rec.siCameraHbin = 1;
        rec.siCameraVbin = 1;
        const std::uint32_t nx = static_cast<std::uint32_t>(c.noteX), ny = static_cast<std::uint32_t>(c.noteY);
        std::memcpy(rec.achNoteA, &nx, 4);
        std::memcpy(rec.achNoteB, &ny, 4);
        LXheader header;
        header.m_width = static_cast<std::int16_t>(c.picW);
        header.m_height = static_cast<std::int16_t>(c.picH);
        header.m_params = &rec;

        LXimage frame(true);
        const std::size_t samples = static_cast<std::size_t>(c.frameW) * c.frameH;
        frame.m_pixels = new std::uint8_t[samples * 2];
        frame.m_pixelBytes = static_cast<std::int32_t>(samples * 2);
        frame.m_width = static_cast<std::int16_t>(c.frameW);
        frame.m_height = static_cast<std::int16_t>(c.frameH);
        frame.m_samplesPerPixel = 1;
        frame.m_bytesPerSample = 2;
        frame.m_bits = 16;
        for (std::size_t i = 0; i < samples; ++i)
            frame.Samples16()[i] = static_cast<std::uint16_t>(i);

        const bool fitted = LXFitCaptureToPicture(frame, header, c.sensor, "cut.dng");
        header.m_params = nullptr;  // the record is this case's own
        ASSERT_TRUE(fitted);
        EXPECT_EQ(frame.m_width, c.picW);
        EXPECT_EQ(frame.m_height, c.picH);
        EXPECT_EQ(LXField(frame.m_pixelBytes), c.picW * c.picH * 2);
        std::vector<std::uint16_t> expected, got(frame.Samples16(), frame.Samples16() + c.picW * c.picH);
        for (int y = 0; y < c.picH; ++y)
            for (int x = 0; x < c.picW; ++x)
                expected.push_back(static_cast<std::uint16_t>((c.y + y) * c.frameW + c.x + x));
        EXPECT_EQ(got, expected);
    }
}

// A frame of a 50-megapixel back's readout is cut to its picture without a second block of its
// size.
TEST(ReadoutCutTest, CuttingAFrameMapsNoSecondFrame)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps its own allocation functions, which count nothing";
#else
    PMTRS_STX rec{};
    rec.siCameraHbin = 1;
    rec.siCameraVbin = 1;
    const std::uint32_t nx = 72, ny = 45;
    std::memcpy(rec.achNoteA, &nx, 4);
    std::memcpy(rec.achNoteB, &ny, 4);
    LXheader header;
    header.m_width = 8176;
    header.m_height = 6132;
    header.m_params = &rec;
    LXimage frame(true);
    const std::size_t samples = std::size_t{8320} * 6224;
    frame.m_pixels = new std::uint8_t[samples * 2];
    std::memset(frame.m_pixels, 0, samples * 2);
    frame.m_pixelBytes = static_cast<std::int32_t>(samples * 2);
    frame.m_width = 8320;
    frame.m_height = 6224;
    frame.m_samplesPerPixel = 1;
    frame.m_bytesPerSample = 2;
    frame.m_bits = 16;
    frame.Samples16()[45 * 8320 + 72] = 777;  // the picture's first sample

    const std::int64_t before = LXFrameBlocksMade();
    const bool fitted = LXFitCaptureToPicture(frame, header, "", "cut.dng");
    header.m_params = nullptr;
    ASSERT_TRUE(fitted);
    EXPECT_EQ(LXFrameBlocksMade(), before);
    EXPECT_EQ(frame.m_width, 8176);
    EXPECT_EQ(frame.Samples16()[0], 777);
#endif
}

// ---------------------------------------------------------------------------------------------
// The clipped share of a frame

// Every sample at the 12 bits' full scale (4095 and above) counts once, wherever it lies in a
// frame: at its first or last sample, on either side of the pieces a large frame is counted in,
// and none below it.
TEST(FullScaleShareTest, CountsEverySampleAtFullScaleOnce)
{
    constexpr std::size_t kLarge = (std::size_t{1} << 22) + 7;  // past two pieces of 4 MB
    struct Case {
        const char* name;
        std::size_t count;
        std::vector<std::size_t> full;  // where samples at full scale lie
    } const cases[] = {
        {"a small frame", 10, {0, 9}},
        {"none at full scale", kLarge, {}},
        {"first and last of a large frame", kLarge, {0, kLarge - 1}},
        {"either side of each piece's edge", kLarge,
         {(std::size_t{1} << 21) - 1, std::size_t{1} << 21, (std::size_t{1} << 22) - 1, std::size_t{1} << 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> frame(c.count, 4094);
        for (std::size_t k = 0; k < c.full.size(); ++k)
            frame[c.full[k]] = k % 2 == 0 ? 4095 : 65535;
        EXPECT_DOUBLE_EQ(LXFullScaleShare(frame.data(), frame.size()),
                         static_cast<double>(c.full.size()) / static_cast<double>(c.count));
    }
    EXPECT_EQ(LXFullScaleShare(nullptr, 10), 0.0);
}

// ---------------------------------------------------------------------------------------------
// A run's buffers

namespace {

// A window that shows nothing: the session's notices go nowhere.
class QuietNotices final : public LXCaptureNotices, public LXCaptureBarReads {
public:
    void Status(int, const wxString&) override {}
    void ShowPicture(const LXpicture*) override {}
    void RunChanged(LXRunChange) override {}
    void Message(const wxString&, const wxString&, long, bool) override {}
    void DescribeFromBar(LXCaptureDescription&) override {}
    bool ShutterToggleOn() override { return false; }
};

}  // namespace

class CaptureBuffersTest : public CaptureSessionFixture {
protected:
    CaptureBuffersTest() : CaptureSessionFixture(m_notices, m_notices) {}

    void SetUp() override
    {
        CaptureSessionFixture::SetUp();
        m_rig = std::make_unique<LXDeviceRig>(m_window);
    }

    void OnReport(const LXSavingThreadData& data) override
    {
        if (data.code == kLXSavedPicture)
            ++m_saved;
    }

    // One press, received, saved and reported, the run over.
    void CaptureAndSave()
    {
        const int count = m_saved + 1;
        ASSERT_EQ(LXSession().Press(*m_rig), LXPressOutcome::Started);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] { return m_saved >= count && LXSession().CaptureState() == 0 && !LXSavingWorkLeft(); }, 60000))
            << m_saved << " saved of " << count;
        EXPECT_TRUE(LXPumpPendingEvents());
    }

    QuietNotices m_notices;
    std::unique_ptr<LXDeviceRig> m_rig;
    int m_saved = 0;
};

// How the back delivers each frame: the picture itself, or (clamped on capture) the sensor's
// full readout, which the correction clamps and cuts to the picture.
struct BuffersCase {
    const char* name;
    std::uint8_t clamp;
};

class CaptureRunBuffersTest : public CaptureBuffersTest, public testing::WithParamInterface<BuffersCase> {};

// Every capture lets go of buffers of about a frame (its readout once corrected, the picture the
// view showed before it, the frame of the capture queued in advance that the press replaces) and
// asks for as many (the next captures' readouts, its own picture): once the first captures have
// made them, the later ones of the run take them over, already mapped, and map no new block of a
// frame's size.
TEST_P(CaptureRunBuffersTest, ALaterCaptureOfARunMapsNoNewFrame)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps its own allocation functions, which count nothing";
#else
    LXApp& app = wxGetApp();
    app.clampOnCapture = GetParam().clamp;
    ASSERT_NO_FATAL_FAILURE(Connect("R746"));
    for (int k = 0; k < 3; ++k)
        ASSERT_NO_FATAL_FAILURE(CaptureAndSave());
    const std::int64_t before = LXFrameBlocksMade();
    for (int k = 0; k < 2; ++k)
        ASSERT_NO_FATAL_FAILURE(CaptureAndSave());
    EXPECT_EQ(LXFrameBlocksMade(), before) << "new frame-sized blocks over two captures";
    ASSERT_EQ(app.PictureCount(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(wxFileName::FileExists(LXLoadNarrow(app.GetPicture(k)->m_path))) << k;
#endif
}

INSTANTIATE_TEST_SUITE_P(Readouts, CaptureRunBuffersTest,
                         testing::Values(BuffersCase{"PictureAsRead", 0}, BuffersCase{"FullReadoutCut", 1}),
                         [](const testing::TestParamInfo<BuffersCase>& info) { return std::string(info.param.name); });
