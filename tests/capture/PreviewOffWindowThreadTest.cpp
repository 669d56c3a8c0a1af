// The main window goes on with its events while a capture's preview is being built: the build is
// held on the thread that makes it until a 10 ms timer of the window's thread has ticked a few
// times. Were the preview built on the window's thread, the timer could not tick meanwhile. The
// capture is not named, so that no saved picture replaces its preview (a saving report shows the
// previews before it first).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <wx/timer.h>

#include "ReceptionTestSupport.h"
#include "engine/capture/LXQuickPreview.h"
#include "engine/capture/LXQuickPreviewThread.h"

TEST_F(ReceptionTest, TheWindowsTimerTicksWhileACapturesPreviewIsBuilt)
{
    Connect();
    LXApp& app = wxGetApp();
    LXStoreNarrow(app.m_lastFileSettings.fileBaseName, wxString('n', 60));
    std::atomic<int> ticks{0};
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    ASSERT_TRUE(timer.Start(10));

    constexpr int kTicks = 3;
    std::atomic<int> ticksWhileBuilding{-1};
    std::atomic<bool> shownWhileBuilding{false};
    const std::uint8_t* shownBefore = app.m_displayImage.m_colourPixels;
    LXSetQuickPreviewGate([&] {
        const int at = ticks.load();
        // A deadline only for the case that fails: a window's thread that builds cannot tick.
        for (int k = 0; k < 2000 && ticks.load() < at + kTicks; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ticksWhileBuilding = ticks.load() - at;
        shownWhileBuilding = app.m_displayImage.m_colourPixels != shownBefore;
    });
    m_frame->QueueCapture(true);
    ASSERT_TRUE(LXPumpEventsUntil(
        [&] { return app.PictureCount() > 0 && ticksWhileBuilding.load() >= 0 && LXQuickPreviewsPending() == 0; },
        60000));
    LXSetQuickPreviewGate(nullptr);
    timer.Stop();

    EXPECT_GE(ticksWhileBuilding.load(), kTicks) << "the window's thread was held while the preview was built";
    EXPECT_FALSE(shownWhileBuilding.load()) << "the view takes the picture once its preview is made";
    // Then the picture is the view's, and its thumbnail is made.
    ASSERT_EQ(app.PictureCount(), 1);
    const LXpicture& picture = *app.GetPicture(0);
    EXPECT_NE(LXField(app.m_displayImage.m_colourPixels), shownBefore);
    EXPECT_NE(LXField(app.m_displayImage.m_colourPixels), nullptr);
    EXPECT_EQ(LXLoadNarrow(app.m_displayImage.m_name), LXLoadNarrow(picture.m_path));
    EXPECT_NE(LXField(picture.m_thumbnail), nullptr);
    EXPECT_TRUE(Boxes("Capture Error").empty());
}
