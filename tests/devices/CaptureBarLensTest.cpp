// The capture bar's lens and shutter controls, judged by what the simulated lens received.
#include <wx/slider.h>

#include "DevicesTestSupport.h"
#include "common/LXTypeKeys.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"

namespace {

// Each test works on a real frame with the serial shutter open, and judges a control by the
// command strings in Commands() and by the lens state in Sim(). Clear() comes before the action
// under test, so the expected lists hold what that action sent and nothing from the set-up.
class CaptureBarLens : public LXLensTest {
protected:
    void SetUp() override
    {
        LXLensTest::SetUp();
        m_speed = std::make_unique<LXClockSpeed>(kLXReplySpeed);
        LXApp& app = wxGetApp();
        // The port number is set before the shutter is opened, and the frame is built last, so the
        // bar is laid out with a serial shutter already attached.
        app.m_shutterCom = 1;
        app.OpenSerialShutter();
        m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1280, 300));
        m_frame->InitLayout();
        Clear();
    }

    void TearDown() override
    {
        delete m_frame;
        wxTheApp->ProcessPendingEvents();
        m_speed.reset();
        LXLensTest::TearDown();
    }

    LXHorzZeph* Bar() const { return m_frame->m_horizWindow->CaptureBar(); }

    // The event goes straight to the control's handlers, which have run when this returns. A
    // disabled button would react too, so tests check IsEnabled() themselves.
    void Click(wxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, control->GetId());
        event.SetEventObject(control);
        control->ProcessWindowEvent(event);
        // A handler may queue further events while the queue is being emptied, hence the loop.
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    }

    using Sent = std::vector<std::string>;
    std::unique_ptr<LXClockSpeed> m_speed;
    LXFrame* m_frame = nullptr;
};

TEST_F(CaptureBarLens, SetLensSendsDisarmApertureTimeAndArm)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->m_lensButton->IsEnabled()) << "a serial shutter is attached";
    EXPECT_TRUE(bar->m_bulbButton->IsShown());
    // The lens is armed first so that the click has something to disarm.
    ASSERT_TRUE(app.ArmSerialShutter(5));
    Clear();
    app.m_apertureCode = 25;
    app.m_speedCode = 20;
    Click(bar->m_lensButton);
    // Three escapes come first, then the aperture as position plus one in hexadecimal: 25 gives
    // 26, which is 1A.
    EXPECT_EQ(Commands(), (Sent{"\x1B", "\x1B", "\x1B", "021A00", "0B0042", "0A1500"}));
    EXPECT_EQ(LXSession().runState.apertureIndex, 25);
    EXPECT_EQ(Sim().State().aperture, 25);
    EXPECT_TRUE(Sim().State().armed);
}

TEST_F(CaptureBarLens, BulbHoldsTheShutterOpenAndBack)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(app.ArmSerialShutter(5));
    Clear();
    Click(bar->m_bulbButton);
    EXPECT_EQ(app.m_holdShutterOpen, 1);
    EXPECT_EQ(bar->m_bulbButton->GetPicture(lxZephButton::kNormal), 73);
    EXPECT_FALSE(bar->m_shutterSlider->IsEnabled());
    // The armed lens gets the three escapes before 080001; going back sends 080000 alone.
    EXPECT_EQ(Commands(), (Sent{"\x1B", "\x1B", "\x1B", "080001"}));
    EXPECT_EQ(Sim().State().mode, 1);

    Clear();
    Click(bar->m_bulbButton);
    EXPECT_EQ(app.m_holdShutterOpen, 0);
    EXPECT_EQ(bar->m_bulbButton->GetPicture(lxZephButton::kNormal), 74);
    EXPECT_TRUE(bar->m_shutterSlider->IsEnabled());
    EXPECT_EQ(Commands(), (Sent{"080000"}));
    EXPECT_EQ(Sim().State().mode, 0);
}

TEST_F(CaptureBarLens, TheFocusApertureGoesToTheLensOnlyDuringLivePreview)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Bar();
    ASSERT_NE(bar, nullptr);
    app.m_irisMin = 0;
    app.m_irisMax = 60;
    // SetValue() raises no scroll event, so the helper sends the one a user's drag would cause.
    auto changed = [&](int position) {
        bar->m_focusSlider->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, 6033, position, wxHORIZONTAL);
        event.SetEventObject(bar->m_focusSlider);
        bar->m_focusSlider->ProcessWindowEvent(event);
    };
    changed(12);
    EXPECT_EQ(LXField(app.m_liveAperture), 12);
    // Without live preview the position is stored in the app but not sent.
    EXPECT_TRUE(Commands().empty());
    app.m_livePreview = 1;
    changed(14);
    app.m_livePreview = 0;
    // Position 14 travels as 15, which is 0F.
    EXPECT_EQ(Commands(), (Sent{"020F00"}));
    // Positions outside the lens's range are clamped.
    app.m_lensMinFIndex = 30;
    app.m_lensMaxFIndex = 60;
    changed(50);
    // The range is the difference of the lens limits, 60 - 30 = 30 positions, so 50 becomes 30.
    EXPECT_EQ(LXField(app.m_liveAperture), 30);
}

// The aperture sliders offer the lens's whole range. The default shutter program's lens goes from
// f/2.8 to f/45, positions 0 to 80 (where the program's iris limits say 0 to 60): the End key
// takes the capture slider to f/45, which is the aperture the lens is then set to; the slider
// follows a lens of another range.
TEST_F(CaptureBarLens, TheApertureSlidersOfferTheLensesWholeRange)
{
    LXApp& app = wxGetApp();
    LXHorzZeph* bar = Bar();
    ASSERT_NE(bar, nullptr);
    app.m_lensMinFIndex = 30;
    // 110 - 30 gives 80 positions. The iris limits stay at 60, so a slider that followed them
    // would fail here.
    app.m_lensMaxFIndex = 110;
    app.m_irisMin = 0;
    app.m_irisMax = 60;
    app.m_apertureCode = 0;
    app.m_liveAperture = 0;
    // The window must be visible to take the focus and the key presses below.
    m_frame->Show();
    bar->UpdateExposureControls();
    for (wxSlider* s : {bar->m_focusSlider, bar->m_captureSlider}) {
        EXPECT_EQ(s->GetMin(), 0);
        EXPECT_EQ(s->GetMax(), 80);
    }
    EXPECT_EQ(bar->m_captureFNumber->GetLabel(), "2.8");

    ASSERT_TRUE(LXFocusOn(bar->m_captureSlider));
    LXPressKey(WXK_END);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return LXField(app.m_apertureCode) == 80; }, 5000)) << LXField(app.m_apertureCode);
    EXPECT_EQ(bar->m_captureFNumber->GetLabel(), "45");
    EXPECT_EQ(bar->m_captureExact->GetLabel(), "(45)");
    ASSERT_TRUE(app.ArmSerialShutter(5));
    Clear();
    Click(bar->m_lensButton);
    EXPECT_EQ(Sim().State().aperture, 80);
    EXPECT_EQ(LXSession().runState.apertureIndex, 80);

    // A lens of f/5.6 to f/22: positions 0 to 40; a position past them is kept at f/22.
    app.m_lensMinFIndex = 50;
    app.m_lensMaxFIndex = 90;
    bar->UpdateExposureControls();
    EXPECT_EQ(bar->m_captureSlider->GetMax(), 40);
    EXPECT_EQ(bar->m_focusSlider->GetMax(), 40);
    ASSERT_TRUE(LXFocusOn(bar->m_captureSlider));
    LXPressKey(WXK_HOME);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return LXField(app.m_apertureCode) == 0; }, 5000)) << LXField(app.m_apertureCode);
    EXPECT_EQ(bar->m_captureFNumber->GetLabel(), "5.6");
    // The slider's own maximum is now 40, so position 60 is put in the event itself to reach the
    // handler's clamp, which keeps it at 90 - 50 = 40.
    wxScrollEvent past(wxEVT_SCROLL_THUMBTRACK, 6034, 60, wxHORIZONTAL);
    past.SetEventObject(bar->m_captureSlider);
    bar->m_captureSlider->ProcessWindowEvent(past);
    EXPECT_EQ(LXField(app.m_apertureCode), 40);
    EXPECT_EQ(bar->m_captureFNumber->GetLabel(), "22");
}

} // namespace
