// The capture bar's lens and shutter controls, judged by what the simulated lens received.
#include <wx/slider.h>

#include "DevicesTestSupport.h"
#include "frame/LXFrame.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"

namespace {

class CaptureBarLens : public LXLensTest {
protected:
    void SetUp() override
    {
        LXLensTest::SetUp();
        m_speed = std::make_unique<LXClockSpeed>(kLXReplySpeed);
        LXApp& app = wxGetApp();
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

    void Click(wxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, control->GetId());
        event.SetEventObject(control);
        control->ProcessWindowEvent(event);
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
    ASSERT_TRUE(app.ArmSerialShutter(5));
    Clear();
    app.m_apertureCode = 25;
    app.m_speedCode = 20;
    Click(bar->m_lensButton);
    EXPECT_EQ(Commands(), (Sent{"\x1B", "\x1B", "\x1B", "021A00", "0B0042", "0A1500"}));
    EXPECT_EQ(app.m_apertureIndex, 25);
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
    auto changed = [&](int position) {
        bar->m_focusSlider->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, 6033, position, wxHORIZONTAL);
        event.SetEventObject(bar->m_focusSlider);
        bar->m_focusSlider->ProcessWindowEvent(event);
    };
    changed(12);
    EXPECT_EQ(app.m_liveAperture, 12);
    EXPECT_TRUE(Commands().empty());
    app.m_livePreview = 1;
    changed(14);
    app.m_livePreview = 0;
    EXPECT_EQ(Commands(), (Sent{"020F00"}));
    // Positions outside the lens's range are clamped.
    app.m_irisMax = 30;
    changed(50);
    EXPECT_EQ(app.m_liveAperture, 30);
}

} // namespace
