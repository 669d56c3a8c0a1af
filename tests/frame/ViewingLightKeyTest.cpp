// The view's L key and the capture bar's lamp and laser buttons drive the light panels and the
// lasers on their bridges.
#include "FrameTestSupport.h"
#include "engine/devices/MCP2210v1.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

// Each test runs against a simulated bridge library: SetUp swaps it in and keeps the one it
// replaced in m_saved, and TearDown puts that back along with clock speed 1. A test adds its
// bridges to m_sim and then calls ScanSpiDevices, since bridges added later than the scan are not
// in its result.
class ViewingLightKey : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        app.m_baseFolder = m_programFolder + "/";
        app.m_detectDevices = 1;
        wxString err;
        app.ResetDeviceTables(err);
        // The array counts from 0 but the fill is given i + 1, so index 0 is filled as table 1,
        // the one marked current below.
        for (int i = 0; i < kNShotTableCount; ++i)
            LXFillDefaultNShotTable(app.m_nshotTables[i], i + 1);
        app.m_nshotTables[0].isCurrent = 1;
        m_sim = std::make_shared<LXMcp2210Sim>();
        m_saved = LXInstallMcp2210(m_sim);
        LXSetDeviceClockSpeed(50);
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        // Deleting a null pointer does nothing, so this also holds when no bridge object was made.
        // The application object outlives the test, hence the reset to null.
        delete app.m_spiBridge;
        app.m_spiBridge = nullptr;
        wxString err;
        app.ResetDeviceTables(err);
        app.m_viewingLightOn = 0;
        // Cleared before the base TearDown so that the application does not keep a test's frame
        // pointer.
        app.m_frame = nullptr;
        LXInstallMcp2210(m_saved);
        LXSetDeviceClockSpeed(1);
        LXFrameTest::TearDown();
    }
    void PressL()
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = 'L';
        m_frame->m_viewWindow->OnKeyDown(key);
    }
    // The button's handlers run inside ProcessWindowEvent; whatever they queue runs in
    // ProcessPendingEvents, so callers can check results at once. A null control ends only this
    // helper, not the calling test.
    void Click(wxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, control->GetId());
        event.SetEventObject(control);
        control->ProcessWindowEvent(event);
        wxTheApp->ProcessPendingEvents();
    }
    std::shared_ptr<LXMcp2210Sim> m_sim;
    std::shared_ptr<LXMcp2210Library> m_saved;
};

TEST_F(ViewingLightKey, TogglesThePanelsOrSaysWhyNot)
{
    LXApp& app = wxGetApp();
    MakeFrame();
    PressL();
    ASSERT_EQ(m_dialogs.Requests().size(), 1u);
    EXPECT_EQ(m_dialogs.Requests()[0].text, "There are no light panels attached");

    auto panel = m_sim->AddBridge(u"Vantik Panel .....1", u"Maker");
    wxString err;
    ASSERT_EQ(app.ScanSpiDevices(err), 0);
    app.m_nshotTables[app.GetActiveNShotIndex()].viewingLight[0][0] = 1;
    // The message from the first press is still recorded and would fail the empty check below.
    m_dialogs.Clear();
    PressL();
    EXPECT_TRUE(m_dialogs.Requests().empty());
    EXPECT_EQ(app.m_viewingLightOn, 1);
    EXPECT_TRUE(panel->Lit());
    PressL();
    EXPECT_EQ(app.m_viewingLightOn, 0);
    EXPECT_FALSE(panel->Lit());
}

TEST_F(ViewingLightKey, TheBarsLampAndLaserButtons)
{
    LXApp& app = wxGetApp();
    auto panel = m_sim->AddBridge(u"Vantik Panel .....1", u"Maker");
    auto red = m_sim->AddBridge(u"Laser Red", u"Maker");
    auto blue = m_sim->AddBridge(u"Laser Blue", u"Maker");
    wxString err;
    ASSERT_EQ(app.ScanSpiDevices(err), 0);
    app.m_nshotTables[app.GetActiveNShotIndex()].viewingLight[0][0] = 1;
    MakeFrame();
    app.m_frame = m_frame;  // the lamp is the application's frame's
    LXHorzZeph* bar = m_frame->m_horizWindow->CaptureBar();
    ASSERT_NE(bar, nullptr);

    Click(bar->m_lampButton);
    EXPECT_TRUE(panel->Lit());
    // The normal picture follows the lamp: 69 while lit, 68 while dark.
    EXPECT_EQ(bar->m_lampButton->GetPicture(lxZephButton::kNormal), 69);
    Click(bar->m_lampButton);
    EXPECT_FALSE(panel->Lit());
    EXPECT_EQ(bar->m_lampButton->GetPicture(lxZephButton::kNormal), 68);

    // The laser button steps to the next combination: laser 2 alone ("Laser Blue").
    Click(bar->m_laserButton);
    // Checking both bridges also catches a step that switches the two on together.
    EXPECT_EQ(red->gpioValues, 0u);
    EXPECT_EQ(blue->gpioValues, 1u);
}

}  // namespace
