// The main window keeps answering while a dark frame's exposures run: the averaged frames of a
// dark capture are waited for on the device clock, and the window's timers are handled meanwhile,
// as during a capture's exposure; the dark file is written as before.
#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "CalibrationTestSupport.h"
#include "MainWindowFixture.h"

class DarkCaptureAnswersTest : public OnMainWindow<CalibrationTest> {};

// Four frames of 30 s each at a hundred times the real pace: 1.2 s of real waiting. A timer of
// the window's thread ticks while the back exposes the second to the fourth frame, when nothing
// but the capture's own waits runs on the thread.
TEST_F(DarkCaptureAnswersTest, TheWindowsTimerTicksWhileTheDarkFramesExpose)
{
    const int handle = Connect("R746", "1234");
    Params().siCameraIso = 100;
    Params().siCameraHbin = 1;
    LXRecordExposure(Record()).store(30000);
    wxGetApp().m_calibrationCapture = 1;  // no question: the frames are taken at once
    LXZpSimSetDarkExposureWait(-1);
    const std::uint32_t made = LXZpSimFramesMade(handle);

    bool capturing = false, returned = false, written = false;
    int ticksBetweenFrames = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const std::uint32_t frames = LXZpSimFramesMade(handle) - made;
        if (capturing && frames >= 1 && frames < 4)
            ++ticksBetweenFrames;
    });
    wxGUIEventLoop loop;
    wxTheApp->CallAfter([&] {
        timer.Start(10);
        capturing = true;
        written = m_frame->ZephDarkCapt(true);
        capturing = false;
        returned = true;
        timer.Stop();
        loop.ScheduleExit();
    });
    loop.Run();

    ASSERT_TRUE(returned);
    EXPECT_TRUE(written);
    EXPECT_EQ(LXZpSimFramesMade(handle) - made, 4u);
    EXPECT_EQ(Boxes("Capturing Dark File Error"), 0);
    EXPECT_TRUE(wxFileName::FileExists(Folder() + "1234_1_1_30000d.tif"));
    EXPECT_GT(ticksBetweenFrames, 0) << "the window's timer was not handled during the exposures";
}
