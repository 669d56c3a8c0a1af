// The capture bar's stopwatch as a user runs it: shown through the Capture menu, armed and started
// with real clicks on its button (never reset), stopped and started again, and a capture taken
// each time. The stopwatch must count from the click, and every capture taken while it runs must
// carry its start time in the saved file: the elapsed-time stamp of a developed picture and the
// IPTC elapsed text are made from it.
#include <gtest/gtest.h>

#include <vector>

#include <wx/textctrl.h>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXRealMenu.h"
#include "formats/files/LXTiffReader.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/records/LXDates.h"

namespace {

// The start time and the capture time the saved file of a picture carries.
struct SavedTimes {
    std::int32_t start = 0;
    std::int32_t captured = 0;
};

SavedTimes ReadSavedTimes(const wxString& path)
{
    LXpicture picture;
    LXNamePicture(picture, path);
    LXtiffReader reader(path);
    SavedTimes times;
    EXPECT_EQ(reader.ReadHeader(picture, picture.m_header), LXFE_OK) << path;
    times.start = picture.m_header.m_fileSettings.m_startTime;
    times.captured = picture.m_header.m_fileSettings.captureTime;
    return times;
}

}  // namespace

// The cases of the reception fixture that need the real window (here its capture bar and menus)
// run on it; they keep their suite's name.
namespace reception_on_window {
using ReceptionTest = OnMainWindow<::ReceptionTest>;

TEST_F(ReceptionTest, TheStopwatchCountsFromItsClickAndEveryCaptureWhileItRunsCarriesItsStart)
{
    Connect();
    LXApp& app = wxGetApp();
    app.m_cameraOpened = 1;
    // A stopwatch that is stopped and was never started (a fresh preferences file).
    app.m_showTimer = 0;
    app.m_stopwatchState = 0;
    app.m_stopwatchStart = 0;
    app.m_stopwatchReset = 0;
    // Whole on the screen, so that the bar's buttons can be clicked.
    m_frame->SetSize(wxRect(0, 0, 1000, 700));
    m_frame->Show();
    m_frame->InitLayout();  // the panes of a started program, with the capture bar
    ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Show Timer"}));
    ASSERT_EQ(app.m_showTimer, 1);
    ASSERT_NE(m_frame->m_horizWindow, nullptr);
    LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_stopwatchButton, nullptr);
    ASSERT_NE(bar->m_stopwatchText, nullptr);

    // Two clicks: ready, then running.
    const auto click = [&](int state) {
        ASSERT_TRUE(LXPumpEventsUntil([&] { return bar->m_stopwatchButton->GetClientSize().x > 1; }, 60000));
        const wxSize size = bar->m_stopwatchButton->GetClientSize();
        ASSERT_TRUE(LXRealClickAt(*bar->m_stopwatchButton, wxPoint(size.x / 2, size.y / 2)));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_stopwatchState == state; }, 60000))
            << "the stopwatch did not take the click";
    };
    click(1);
    const std::uint32_t clicked = GetTimeStamp();
    click(0);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_timerRunning != 0; }, 60000));
    EXPECT_GE(static_cast<std::uint32_t>(app.m_stopwatchStart), clicked) << "it counts from the click";
    // Its text runs (a tick about once a second shows the time since the start).
    EXPECT_TRUE(LXPumpEventsUntil([&] { return bar->m_stopwatchText->GetValue() != "00:00.0"; }, 60000))
        << "the stopwatch stays at " << Utf8(bar->m_stopwatchText->GetValue());

    CaptureOne();
    const SavedTimes first = ReadSavedTimes(LXLoadNarrow(app.GetPicture(0)->m_path));
    EXPECT_EQ(first.start, app.m_stopwatchStart);
    EXPECT_TRUE(first.start != 0 && ElapsedShown(static_cast<std::uint32_t>(first.start),
                                                 static_cast<std::uint32_t>(first.captured)))
        << "start " << first.start << ", captured " << first.captured;

    // Stopped and started again without a reset: the timer of the first start is replaced by a
    // new one, which counts on from the same start, and the next capture carries it too.
    click(1);
    EXPECT_EQ(app.m_timerRunning, 0);
    click(0);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_timerRunning != 0; }, 60000));
    // The ended timer leaves the registry once the next thread starts; the new one keeps running.
    LXPumpPendingEvents();
    EXPECT_EQ(app.m_timerRunning, 1) << "the ended timer took the running flag with it";
    CaptureOne();
    const SavedTimes second = ReadSavedTimes(LXLoadNarrow(app.GetPicture(1)->m_path));
    EXPECT_EQ(second.start, first.start) << "a restart without a reset counts on from the first start";
    EXPECT_NE(second.start, 0);

    click(1);  // the stopwatch stops before the frame goes
}

// Capture > Show Timer whatever stopwatch state the preferences stored (a reset request in fresh
// ones): the stopwatch shows stopped, with its start pictures, its first real click arms it and
// the second starts it. (With a reset request stored the first click only changed its pictures.)
TEST_F(ReceptionTest, AfterShowTimerTheFirstClickArmsTheStopwatchWhateverStateWasStored)
{
    LXApp& app = wxGetApp();
    app.m_showTimer = 0;
    m_frame->SetSize(wxRect(0, 0, 1000, 700));
    m_frame->Show();
    m_frame->InitLayout();
    ASSERT_NE(m_frame->m_horizWindow, nullptr);
    LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_stopwatchButton, nullptr);
    const auto pictures = [&] {
        return std::vector<int>{bar->m_stopwatchButton->GetPicture(lxZephButton::kNormal),
                                bar->m_stopwatchButton->GetPicture(lxZephButton::kCurrent),
                                bar->m_stopwatchButton->GetPicture(lxZephButton::kPressed)};
    };
    const auto click = [&](int state) {
        ASSERT_TRUE(LXPumpEventsUntil([&] { return bar->m_stopwatchButton->GetClientSize().x > 1; }, 60000));
        const wxSize size = bar->m_stopwatchButton->GetClientSize();
        ASSERT_TRUE(LXRealClickAt(*bar->m_stopwatchButton, wxPoint(size.x / 2, size.y / 2)));
        ASSERT_TRUE(LXPumpEventsUntil([&] { return app.m_stopwatchState == state; }, 60000))
            << "the click left the stopwatch in state " << LXField(app.m_stopwatchState);
    };
    for (const std::int16_t stored : {2, 1, 0}) {
        SCOPED_TRACE(stored);
        app.m_stopwatchState = stored;
        app.m_stopwatchStart = 0;
        app.m_stopwatchReset = 0;
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Show Timer"}));
        ASSERT_EQ(app.m_showTimer, 1);
        EXPECT_EQ(LXField(app.m_stopwatchState), 0);
        EXPECT_EQ(pictures(), (std::vector<int>{46, 44, 45})) << "a stopped stopwatch shows its start pictures";
        click(1);
        EXPECT_EQ(pictures(), (std::vector<int>{49, 47, 48})) << "armed";
        EXPECT_EQ(app.m_timerRunning, 0);
        click(0);
        EXPECT_TRUE(LXPumpEventsUntil([&] { return app.m_timerRunning != 0; }, 60000)) << "the second click starts it";
        EXPECT_TRUE(LXPumpEventsUntil([&] { return bar->m_stopwatchText->GetValue() != "00:00.0"; }, 60000))
            << "the stopwatch stays at " << Utf8(bar->m_stopwatchText->GetValue());
        click(1);  // stopped again
        ASSERT_TRUE(LXPickMenuBarItem(*m_frame, {"Capture", "Show Timer"}));
        ASSERT_EQ(app.m_showTimer, 0);
    }
}

}  // namespace reception_on_window
