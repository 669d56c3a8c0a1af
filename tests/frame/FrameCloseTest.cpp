// Closing the main window: put off while captures are saved or pictures developed, otherwise
// the application's close sequence runs and the frame goes.
#include <wx/weakref.h>

#include "FrameTestSupport.h"

class FrameCloseTest : public LXFrameTest {
protected:
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_savingPending = 0;
        app.m_developRunning = 0;
        app.m_quitAfterSaving = 0;
        app.m_quitAfterDevelop = 0;
        app.m_livePreview = 0;
        app.m_liveStopping = 0;
        app.m_shuttingDown = 0;
        LXFrameTest::TearDown();
    }

    // Sends a close request as the window system or Close() does; false when it was vetoed.
    bool RequestClose(bool canVeto)
    {
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_frame->GetId());
        close.SetEventObject(m_frame);
        close.SetCanVeto(canVeto);
        m_frame->ProcessWindowEvent(close);
        return !close.GetVeto();
    }
};

TEST_F(FrameCloseTest, CloseIsPutOffWhileDevelopingOrSaving)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "developing" : "saving");
        MakeFrame();
        LXApp& app = wxGetApp();
        (which == 0 ? app.m_developRunning : app.m_savingPending) = 1;
        EXPECT_FALSE(RequestClose(true));
        EXPECT_EQ(app.m_quitAfterDevelop, 1);
        EXPECT_EQ(app.m_quitAfterSaving, 1);
        EXPECT_EQ(app.m_shuttingDown, 0);
        EXPECT_TRUE(m_frame->IsBeingDeleted() == false);
        app.m_developRunning = 0;
        app.m_savingPending = 0;
        app.m_quitAfterDevelop = 0;
        app.m_quitAfterSaving = 0;
        DestroyFrame();
    }
}

TEST_F(FrameCloseTest, CloseDuringLivePreviewStopsItAndShutsDown)
{
    MakeFrame();
    LXApp& app = wxGetApp();
    app.m_livePreview = 1;
    app.m_darkCaptureRequest = 1;
    wxWeakRef<wxWindow> frame(m_frame);
    EXPECT_TRUE(RequestClose(true));
    EXPECT_EQ(app.m_darkCaptureRequest, 0);
    EXPECT_EQ(app.m_livePreview, 0);
    EXPECT_EQ(app.m_liveStopping, 1);
    EXPECT_EQ(app.m_quitting, 1);
    EXPECT_EQ(app.m_shuttingDown, 1);
    // The frame is destroyed once the toolkit is idle.
    m_frame = nullptr;
    LXPumpEventsUntil([&] { return frame.get() == nullptr; }, 3000);
    EXPECT_EQ(frame.get(), nullptr);
}

TEST_F(FrameCloseTest, SecondCloseDuringShutDownIsIgnored)
{
    MakeFrame();
    wxGetApp().m_shuttingDown = 1;
    EXPECT_TRUE(RequestClose(true));
    EXPECT_FALSE(m_frame->IsBeingDeleted());
}
