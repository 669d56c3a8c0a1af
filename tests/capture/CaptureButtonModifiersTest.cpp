// The capture button of the capture bar with the real pointer and real keys through the window
// manager: Ctrl+Alt+click switches the button between N-shot and single shot, as Alt+click does
// where the desktop leaves Alt+click to the window (openbox, like most desktops, takes Alt+press
// on a window to move it), and takes no picture; it does so whichever pane has the keyboard
// focus. A plain click still takes a capture.
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXRealMenu.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Clicks the middle of a control with the real pointer while the keys are held, all through the
// X server by xdotool, as a user's hands do.
void ClickHolding(wxWindow& control, const std::vector<std::string>& keys)
{
    const wxRect at = LXOnScreen(control);
    ASSERT_FALSE(at.IsEmpty()) << "the control is not on the screen";
    const wxPoint middle = at.GetPosition() + wxPoint(at.width / 2, at.height / 2);
    LXRunTool({"xdotool", "mousemove", "--sync", std::to_string(middle.x), std::to_string(middle.y)});
    LXPumpEventsUntil([] { return false; }, 150);
    std::vector<std::string> down = {"xdotool", "keydown"}, up = {"xdotool", "keyup"};
    down.insert(down.end(), keys.begin(), keys.end());
    up.insert(up.end(), keys.rbegin(), keys.rend());
    if (!keys.empty())
        LXRunTool(down);
    LXPumpEventsUntil([] { return false; }, 150);
    LXRunTool({"xdotool", "click", "1"});
    LXPumpEventsUntil([] { return false; }, 300);
    if (!keys.empty())
        LXRunTool(up);
    LXPumpEventsUntil([] { return false; }, 150);
}

}  // namespace

class CaptureButtonModifiersTest : public OnMainWindow<ReceptionTest> {
protected:
    void ShowWindow()
    {
        LXApp& app = wxGetApp();
        app.m_cameraOpened = 1;  // as the connection of the back leaves it
        m_frame->SetupAccelerators();
        m_frame->InitLayout();
        m_frame->SetSize(wxSize(app.m_frameWidth, app.m_frameHeight));
        m_frame->Show();
        ASSERT_TRUE(LXWaitUntilPlaced(*m_frame));
        ASSERT_NE(m_frame->m_horizWindow, nullptr);
        m_bar = m_frame->m_horizWindow->CaptureBar();
        ASSERT_NE(m_bar, nullptr);
        m_frame->UpdateCaptureBar();
        ASSERT_TRUE(LXPumpEventsUntil([&] { return m_bar->m_captureButton->IsEnabled(); }, 10000))
            << "the capture button stays disabled";
        ASSERT_TRUE(LXWaitUntilPlaced(*m_bar->m_captureButton));
    }

    LXHorzZeph* m_bar = nullptr;
};

TEST_F(CaptureButtonModifiersTest, CtrlAltClickTogglesNShotAndAPlainClickCaptures)
{
    Connect("R746", "BTNS0001");
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    LXApp& app = wxGetApp();
    ASSERT_EQ(app.m_useNShotTable, 0);

    struct Case {
        const char* name;
        std::function<void()> focus;
    };
    const Case cases[] = {
        {"the picture view has the focus", [&] { ASSERT_TRUE(LXRealClickAt(*m_frame->m_viewWindow, wxPoint(20, 20))); }},
        {"the capture bar's button has the focus", [&] { m_bar->m_captureButton->SetFocus(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.focus());
        LXPumpEventsUntil([] { return false; }, 200);
        for (int expected : {1, 0}) {
            const int pictures = app.PictureCount();
            ClickHolding(*m_bar->m_captureButton, {"ctrl", "alt"});
            EXPECT_TRUE(LXPumpEventsUntil([&] { return app.m_useNShotTable == expected; }, 10000))
                << "Ctrl+Alt+click left N-shot at " << int(app.m_useNShotTable);
            LXPumpEventsUntil([] { return false; }, 500);
            EXPECT_EQ(app.PictureCount(), pictures) << "Ctrl+Alt+click took a capture";
            EXPECT_EQ(LXSession().runState.capturing, 0) << "Ctrl+Alt+click released the camera";
        }
    }

    // The Alt the view remembered went with the click: a plain click takes a single capture.
    const int pictures = app.PictureCount();
    const std::size_t saved = SavedReports();
    ClickHolding(*m_bar->m_captureButton, {});
    EXPECT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() > pictures; }, 30000)) << "the click took no capture";
    EXPECT_TRUE(LXPumpEventsUntil([&] { return SavedReports() > saved; }, 60000)) << "the capture was not saved";
    EXPECT_EQ(app.m_useNShotTable, 0) << "a plain click switched N-shot";
}
