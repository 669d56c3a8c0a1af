// A single capture on the program's simulated rig (the lens and shutter, the light panels'
// bridges): the reception of its frame steps the panels and arms the shutter again, device waits
// of 150 ms on the window's thread. They answer the window as the press's own waits do: from the
// press to the saved file, the window's thread sleeps on no device outside a scope that answers
// (or one that says its wait must be plain). The reception used to sleep through the panels' and
// the shutter's steps: the longest time the main window left the window manager unanswered at a
// capture.
#include <gtest/gtest.h>

#include <chrono>

#include "NShotRigFixture.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXDeviceClock.h"

class ReceptionAnswersTest : public NShotRigInLoopTest {};

TEST_F(ReceptionAnswersTest, TheWindowsThreadSleepsOnNoDeviceWithoutAnsweringFromPressToSavedFile)
{
    LXApp& app = wxGetApp();
    StartRigByDetection();
    if (HasFatalFailure())
        return;
    Connect("R746", "ANSWER2");
    app.m_useNShotTable = 0;
    app.m_cameraOpened = 1;
    for (int capture = 1; capture <= 2; ++capture) {
        SCOPED_TRACE(capture);
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        // The capture the bar queues (at the connection, at a change of preset) is not the press's.
        ASSERT_EQ(m_frame->QueueCapture(false), 0);
        const LXDeviceClockDuration before = LXUncoveredSleepOfThisThread();
        wxCommandEvent press(wxEVT_MENU, LXId::kAccCapture);
        m_frame->OnCaptureCommand(press);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] {
                return app.PictureCount() > pictures && SavedReports() > saved &&
                       LXSession().runState.capturing == 0 && m_frame->CaptureState() == 0;
            },
            120000));
        const double uncoveredMs =
            std::chrono::duration<double, std::milli>(LXUncoveredSleepOfThisThread() - before).count();
        EXPECT_EQ(uncoveredMs, 0) << "ms of device waits held the window outright";
        EXPECT_EQ(app.PictureCount(), pictures + 1);
    }
}
