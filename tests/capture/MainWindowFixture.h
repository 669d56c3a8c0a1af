#pragma once
// The program's main window over a capture fixture: a real LXFrame (its panes not made) takes the
// stand-in's place, so that the cases that need the window itself (its handlers, status bar,
// calibration and QHYCCD captures, a put-off close) run on it. The window takes the capture
// session over when it is made and gives it back when it is destroyed. Its m_frame hides the
// fixture's (the stand-in's, null here).

#include "SavingTestSupport.h"
#include "ui/frame/LXFrame.h"

template <class Fixture>
class OnMainWindow : public Fixture {
protected:
    LXMainWindow* OpenWindow() override
    {
        m_frame = new LXFrame(nullptr, wxID_ANY, "capture", wxDefaultPosition, wxSize(400, 300));
        return m_frame;
    }
    void CloseWindow() override
    {
        m_frame->Destroy();
        m_frame = nullptr;
    }
    // The menu's capture command, to the window's handler (the saving fixtures' hook; the
    // camera fixture has none).
    void GiveCaptureCommand()
    {
        wxCommandEvent capture(wxEVT_MENU, 10175);
        m_frame->OnCaptureCommand(capture);
    }

    LXFrame* m_frame = nullptr;
};
