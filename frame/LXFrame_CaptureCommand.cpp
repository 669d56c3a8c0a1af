// The capture command (capture button, menu command 10175, F8): a single camera-back capture
// released at once; runs, triggers and the N-shot table go to the N-shot runner.
#include "app/LXApp.h"
#include "capture/LXCameraGlue.h"
#include "frame/LXFrame.h"
#include "frame/LXHandlerTrace.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"
#include "viewer/lxViewWindow.h"

void LXFrame::OnCaptureCommand(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCaptureCommand", event);
    LXApp& app = wxGetApp();
    const bool qhy = app.GetQHYCamera() != nullptr;
    const bool serialShutter = app.m_shutterCom >= 0;
    const bool trigger = app.m_triggerCount > 0;
    LXHorzZeph* bar = m_horizWindow != nullptr ? m_horizWindow->CaptureBar() : nullptr;

    // 1. Without a camera, only a trigger box can run the table.
    if (!app.CameraBackOpen() && !qhy) {
        if (trigger)
            RunTriggerOnlyTable();
        return;
    }
    // 2. A running live preview is stopped; the command is given again to capture.
    if (app.m_livePreview) {
        app.m_livePreview = 0;
        app.m_liveStopping = 1;
        app.m_liveStopForCapture = 1;
        EnableTopMenus(true, false);
        ShowCurrentPicture(true);
        SetCaptureState(0);
        return;
    }
    // 3. The camera back's records.
    if (!qhy) {
        const int status = zpGetDeviceRecords(nullptr, nullptr, nullptr, false);
        if (status == 2 && !serialShutter)
            return;
        if (status != 0 && !serialShutter && app.m_useNShotTable)
            return;
    }
    // 4. Alt held on the view toggles the N-shot table instead.
    if (m_viewWindow != nullptr && m_viewWindow->KeyState() != 0) {
        m_viewWindow->ClearKeyState();
        if (!(app.m_tripleShot && app.m_useNShotTable))
            ToggleNShot();
        return;
    }
    // 5.
    app.m_captureRunning = 1;
    if (bar != nullptr)
        bar->UpdateControls();
    SetCaptureState(1);
    // 6. A camera back alone: what waits is dropped and one capture is queued and released.
    if (!qhy && !serialShutter && !trigger) {
        DropQueuedCaptures();
        if (!app.m_useNShotTable) {
            app.PanelGpioStep(0);
            QueueCapture(true);
            app.m_captureRunning = 0;
            return;
        }
    }
    // 7.
    RunNShotStep(false);
}
