// A capture's quick preview in its two halves, without a window: the first (on the calling thread)
// plans the dark subtraction, the second (the preview thread's) takes the dark off the frame and
// makes the reduced preview, the display image and the thumbnail, and the showing puts them into the listed picture and the view
// images. A small frame of the simulated back stands in for a capture; what comes out is checked
// against the arithmetic done plainly. Then the buffers a preview reuses, and a picture closed or
// the program closing while its preview is being built.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QuickPreviewTestSupport.h"
#include "ShownPicturesNotices.h"
#include "common/LXTestSupport.h"
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXQuickPreviewThread.h"
#include "formats/processing/LXPictureProcessing.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXZpdevSim.h"
#include "processing/DevelopFixtures.h"

namespace {

// A preview held on the thread that builds it until the test lets it go. The flags are shared
// with the gate, which the thread runs from a copy of its own: they outlive this object for as
// long as the thread is still leaving the gate.
class HeldPreview {
    struct Flags {
        std::atomic<bool> entered{false};
        std::atomic<bool> released{false};
    };

public:
    HeldPreview()
    {
        LXSetQuickPreviewGate([flags = m_flags] {
            flags->entered = true;
            while (!flags->released)
                std::this_thread::yield();
        });
    }
    ~HeldPreview()
    {
        released = true;
        LXSetQuickPreviewGate(nullptr);
    }

private:
    std::shared_ptr<Flags> m_flags = std::make_shared<Flags>();

public:
    std::atomic<bool>& entered = m_flags->entered;
    std::atomic<bool>& released = m_flags->released;
};

}  // namespace

class QuickPreviewThreadTest : public QuickPreviewTest {
protected:
    void SetUp() override
    {
        QuickPreviewTest::SetUp();
        if (HasFatalFailure())
            return;
        LXSession().SetNotices(&m_notices);
    }

    void TearDown() override
    {
        LXApp& app = wxGetApp();
        LXSetQuickPreviewGate(nullptr);
        EXPECT_TRUE(LXPumpEventsUntil([] { return LXQuickPreviewsPending() == 0; }, 30000));
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.RegisteredThreadCount() == 0; }, 30000));
        app.ReapEndedThreads();
        LXSession().SetNotices(nullptr);
        app.m_shuttingDown = 0;
        QuickPreviewTest::TearDown();
    }

    // A capture of the frame, described as a reception describes it: one plane of 16-bit
    // samples, the camera's record with the taps and dark levels given.
    std::unique_ptr<LXcapture> Capture(const std::vector<std::uint16_t>& samples, int xTaps, int yTaps,
                                       const std::vector<int>& levels, const std::string& name)
    {
        // The camera's develop settings, as the description of a capture gives them.
        PMTRS_STX rec = MakeCameraRecord();
        rec.siXtaps = static_cast<std::uint8_t>(xTaps);
        rec.siYtaps = static_cast<std::uint8_t>(yTaps);
        rec.siCameraMono = 0;
        rec.diagBytes = 0;
        rec.darkDone = 0;
        rec.siLit4095LvlDark = static_cast<std::int16_t>(levels[0]);
        for (std::size_t k = 0; k < levels.size(); ++k)
            rec.siLit4095LvlDarkQ[k] = static_cast<std::int16_t>(levels[k]);
        std::unique_ptr<LXcapture> capture = PreviewCapture(samples, rec, m_root + "/" + name);
        // The settings' own empty frame gives way to the picture's: the capture's frame is the samples.
        delete capture->m_settings.m_frame;
        capture->m_settings.m_frame = capture->m_picture.m_frameImage;
        return capture;
    }

    // Lists the capture's picture as the reception does (the current picture).
    LXpicture* List(LXcapture& capture)
    {
        LXApp& app = wxGetApp();
        LXimage* frame = capture.m_picture.m_frameImage;
        capture.m_picture.m_frameImage = nullptr;
        app.AddPicture(capture.m_picture, -1);
        capture.m_picture.m_frameImage = frame;
        return app.GetPicture(app.m_currentPicture);
    }

    // The first half of the capture's preview, to be shown in its listed picture.
    std::unique_ptr<LXQuickPreviewWork> Prepare(LXcapture& capture, LXpicture* listed)
    {
        std::unique_ptr<LXQuickPreviewWork> work = LXPrepareQuickPreview(&capture);
        for (const LXDialogRequest& r : m_dialogs.Requests())
            ADD_FAILURE() << r.caption << ": " << r.text;
        if (work) {
            work->listed = listed;
            work->path = LXLoadNarrow(listed->m_path);
        }
        return work;
    }

    ShownPictures m_notices;
};

// The dark comes off every sample as plain arithmetic says (one level, or one per tap of the
// picture split in equal parts), floored at 0; the second half makes the reduced preview of those
// samples, not of the frame as it arrived, and the showing puts it all into the listed picture and
// the view images, and tells the window once.
TEST_F(QuickPreviewThreadTest, BothHalvesGiveThePlainArithmeticAndTheShowingInstallsIt)
{
    struct Case {
        const char* name;
        int xTaps, yTaps;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {"one level", 1, 1, {300}},
        {"two taps side by side", 2, 1, {150, 420}},
        {"four taps", 2, 2, {90, 4000, 260, 0}},
    };
    LXApp& app = wxGetApp();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> frame = RandomPreviewFrame(static_cast<std::uint32_t>(11 + n));
        const std::string name = "p" + std::to_string(++n) + ".dng";
        std::unique_ptr<LXcapture> capture = Capture(frame, c.xTaps, c.yTaps, c.levels, name);
        LXpicture* listed = List(*capture);
        std::unique_ptr<LXQuickPreviewWork> work = Prepare(*capture, listed);
        ASSERT_TRUE(work);

        // The frame is read after the first half, once: whoever took it meanwhile waits for that.
        const std::shared_future<void> frameRead = work->FrameRead();
        EXPECT_EQ(frameRead.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        LXSubtractQuickPreview(*work);
        EXPECT_EQ(frameRead.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        // The samples with the dark off.
        std::vector<std::uint16_t> plain(frame.size());
        const int partW = kPreviewFrameW / c.xTaps, partH = kPreviewFrameH / c.yTaps;
        for (int y = 0; y < kPreviewFrameH; ++y)
            for (int x = 0; x < kPreviewFrameW; ++x) {
                const int tap = std::min(y / partH, c.yTaps - 1) * c.xTaps + std::min(x / partW, c.xTaps - 1);
                const std::size_t i = static_cast<std::size_t>(y) * kPreviewFrameW + x;
                plain[i] = static_cast<std::uint16_t>(std::max(frame[i] - c.levels[static_cast<std::size_t>(tap)], 0));
            }
        ASSERT_GE(LXField(work->sample.m_pixelBytes), static_cast<std::int32_t>(plain.size() * 2));
        EXPECT_EQ(std::memcmp(work->sample.m_pixels, plain.data(), plain.size() * 2), 0);
        EXPECT_TRUE(work->blackTakenOff);
        // The frame itself is untouched: the saving thread corrects it.
        EXPECT_EQ(std::memcmp(capture->m_settings.m_frame->m_pixels, frame.data(), frame.size() * 2), 0);

        // The second half, as the preview thread runs it.
        LXBuildQuickPreview(*work);
        ASSERT_EQ(work->code, 0) << work->callResult;
        const LXpicture& built = work->picture;
        ASSERT_NE(LXField(built.m_display.m_colourPixels), nullptr);
        ASSERT_NE(LXField(built.m_thumbnail), nullptr);
        ASSERT_NE(LXField(work->display.m_colourPixels), nullptr);
        // Its reduced preview is the mosaic of the corrected samples (the record says the dark is
        // off), at the reduction that fits the pane.
        LXpicture expected;
        expected.m_header.CopyFrom(capture->m_picture.m_header);
        expected.m_header.m_params->darkDone = 1;
        LXimage corrected(true);
        corrected.m_pixels = reinterpret_cast<std::uint8_t*>(plain.data());
        corrected.m_pixelBytes = static_cast<std::int32_t>(plain.size() * 2);
        LXimage reduced(true);
        const int factor = (std::max(kPreviewFrameW, kPreviewFrameH) + app.m_applPane - 1) / app.m_applPane;
        const int mosaic = MakePreviewMosaic(corrected, expected, reduced, factor);
        corrected.m_pixels = nullptr;  // the vector's
        ASSERT_EQ(mosaic, 0);
        ASSERT_EQ(LXField(built.m_reducedBytes), LXField(expected.m_reducedBytes));
        EXPECT_EQ(std::memcmp(built.m_display.m_colourPixels, reduced.m_colourPixels,
                              static_cast<std::size_t>(expected.m_reducedBytes)),
                  0);

        // The showing: the listed picture takes the preview and the thumbnail, the view images
        // the display image and the corrected samples; the window is told to show the picture.
        const std::uint8_t* samples = work->sample.m_pixels;
        const std::uint8_t* thumbnail = built.m_thumbnail;
        m_notices.shown.clear();
        LXShowQuickPreview(std::move(work));
        EXPECT_EQ(LXField(listed->m_thumbnail), thumbnail);
        EXPECT_NE(LXField(listed->m_display.m_colourPixels), nullptr);
        EXPECT_GT(LXField(listed->m_previewWidth), 0);
        EXPECT_EQ(LXField(app.m_developImage.m_pixels), samples);
        EXPECT_EQ(LXField(app.m_developBlackTaken), 1);
        EXPECT_NE(LXField(app.m_displayImage.m_colourPixels), nullptr);
        EXPECT_EQ(LXLoadNarrow(app.m_displayImage.m_name), LXLoadNarrow(listed->m_path));
        EXPECT_EQ(m_notices.shown, std::vector<std::string>{std::string(listed->m_path)});
    }
    EXPECT_TRUE(m_dialogs.Requests().empty());
}

// The corrected samples go into a buffer a former capture left: once the view has replaced one
// of the size, every later capture's samples reuse the one the view gave up, and no new
// full-frame buffer is made.
TEST_F(QuickPreviewThreadTest, LaterCapturesReuseTheBufferTheViewGaveUp)
{
    const std::vector<std::uint16_t> frame = RandomPreviewFrame(5);
    std::vector<const std::uint8_t*> used;
    std::vector<std::unique_ptr<LXcapture>> captures;
    for (int k = 0; k < 4; ++k) {
        captures.push_back(Capture(frame, 1, 1, {200}, "r" + std::to_string(k) + ".dng"));
        LXpicture* listed = List(*captures.back());
        std::unique_ptr<LXQuickPreviewWork> work = Prepare(*captures.back(), listed);
        ASSERT_TRUE(work);
        used.push_back(LXField(work->sample.m_pixels));
        LXBuildQuickPreview(*work);
        ASSERT_EQ(work->code, 0);
        LXShowQuickPreview(std::move(work));
        ASSERT_EQ(LXField(wxGetApp().m_developImage.m_pixels), used.back());
    }
    // The first two are made (the view held none of the size before); from then on the view's
    // last two take turns.
    EXPECT_NE(used[0], used[1]);
    EXPECT_EQ(used[2], used[0]);
    EXPECT_EQ(used[3], used[1]);
}

// The preview thread builds while this thread goes on; what becomes of the preview when its
// picture was closed meanwhile, or the program began to close.
TEST_F(QuickPreviewThreadTest, APictureClosedOrAProgramClosingDuringTheBuildIsLeftAlone)
{
    enum class During { Nothing, PictureClosed, ProgramClosing };
    struct Case {
        const char* name;
        During during;
        bool shownInView;
        std::vector<std::string> told;  // "listed": the listed picture's path
    };
    const Case cases[] = {
        {"nothing happens", During::Nothing, true, {"listed"}},
        {"its picture is closed", During::PictureClosed, false, {"none"}},
        {"the program closes", During::ProgramClosing, false, {}},
    };
    LXApp& app = wxGetApp();
    const std::vector<std::uint16_t> frame = RandomPreviewFrame(9);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LXcapture> capture = Capture(frame, 1, 1, {100}, "c" + std::to_string(++n) + ".dng");
        LXpicture* listed = List(*capture);
        const std::string path = listed->m_path;
        std::unique_ptr<LXQuickPreviewWork> work = Prepare(*capture, listed);
        ASSERT_TRUE(work);
        const std::uint8_t* samples = work->sample.m_pixels;
        const std::uint8_t* viewBefore = app.m_developImage.m_pixels;
        m_notices.shown.clear();
        {
            HeldPreview held;
            LXQueueQuickPreview(std::move(work));
            ASSERT_TRUE(LXPumpEventsUntil([&] { return held.entered.load(); }, 30000));
            EXPECT_EQ(LXQuickPreviewsPending(), 1);
            if (c.during == During::PictureClosed)
                app.RemovePictureAt(app.FindPicture(path));
            if (c.during == During::ProgramClosing)
                app.m_shuttingDown = 1;
            held.released = true;
            if (c.during == During::ProgramClosing)
                app.StopAllThreads();
        }
        // A saving report would wait here for the preview before it.
        LXShowBuiltPreviews(true);
        EXPECT_EQ(LXQuickPreviewsPending(), 0);
        EXPECT_EQ(LXField(app.m_developImage.m_pixels), c.shownInView ? samples : viewBefore);
        std::vector<std::string> told;
        for (const std::string& t : c.told)
            told.push_back(t == "listed" ? path : t);
        EXPECT_EQ(m_notices.shown, told);
        if (c.shownInView) {
            EXPECT_NE(LXField(app.GetPicture(app.FindPicture(path))->m_thumbnail), nullptr);
        }
        ASSERT_TRUE(LXPumpPendingEvents());
        EXPECT_EQ(m_notices.shown, told) << "a preview is shown once";
        app.m_shuttingDown = 0;
    }
}
