// The status line after a capture names the shots whose raw frame was clipped, where the user can
// set less light or a shorter speed: on the simulated rig in the lit studio, at the lens's widest
// aperture, 1/4 s clips the chart's bright parts (judged here on the frame the back delivered),
// and the line after it says "CLIPPED" with the file's name; 1/30 s clips nothing and the line
// says nothing of it. (Six clipped pictures of the built-in table came with no hint.)
#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include "NShotRigFixture.h"
#include "engine/capture/LXCaptureSession.h"

class ClippedShotNoteTest : public NShotDefaultRigTest {};

TEST_F(ClippedShotNoteTest, TheLineAfterTheCaptureNamesAClippedShotAndOnlyThat)
{
    LXApp& app = wxGetApp();
    StartRigByDetection();
    if (HasFatalFailure())
        return;
    LXSimRigSetStudio(LXSimStudio::Lit);
    Connect("R746", "CLIP1");
    app.m_apertureCode = 0;
    app.m_useNShotTable = 0;
    app.m_cameraOpened = 1;
    const std::uint32_t savedSpeed = app.m_speedCode;
    struct Case {
        unsigned speedMs;
        bool clipped;
    };
    for (const Case c : {Case{250, true}, Case{33, false}}) {
        SCOPED_TRACE(c.speedMs);
        app.m_speedCode = 0;
        for (std::uint32_t code = 0; code < 200 && app.ShutterSpeedMs(code) != c.speedMs; ++code)
            app.m_speedCode = code + 1;
        ASSERT_EQ(app.ShutterSpeedMs(app.m_speedCode), c.speedMs);
        const int pictures = app.PictureCount();
        const std::size_t saved = SavedReports();
        ASSERT_EQ(m_frame->QueueCapture(false), 0);
        wxCommandEvent capture(wxEVT_MENU, LXId::kAccCapture);
        m_frame->OnCaptureCommand(capture);
        ASSERT_TRUE(LXPumpEventsUntil(
            [&] {
                return app.PictureCount() > pictures && SavedReports() > saved &&
                       LXSession().runState.capturing == 0 && m_frame->CaptureState() == 0;
            },
            120000));
        LXPumpEventsUntil([] { return false; }, 200);
        // The frame the back delivered: its share of samples at full scale, as the simulation
        // made it.
        LXZpSimFrameShape shape;
        ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
        const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
        std::size_t full = 0;
        for (const std::uint16_t v : frame)
            full += v >= 4095 ? 1 : 0;
        const double share = static_cast<double>(full) / static_cast<double>(frame.size());
        ASSERT_EQ(share >= kLXClippedShare, c.clipped) << "share at full scale " << share;
        const wxString line = m_frame->GetStatusBar()->GetStatusText(7);
        const wxString name = wxFileName(LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path)).GetFullName();
        EXPECT_EQ(line.Contains("CLIPPED"), c.clipped) << Utf8(line);
        if (c.clipped) {
            EXPECT_TRUE(line.Contains(name)) << Utf8(line) << " does not name " << Utf8(name);
        }
    }
    app.m_speedCode = savedSpeed;
}
