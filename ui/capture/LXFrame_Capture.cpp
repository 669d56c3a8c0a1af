// The main window's camera-back captures: queueing a capture, and the reception of every frame
// the camera delivers (capture/LXCaptureReception.cpp), with the window's views, capture bar and
// N-shot runner as the receiver.
#include <algorithm>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureReception.h"
#include "engine/capture/LXSaving.h"
#include "engine/devices/LXNShotRun.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

// ---------------------------------------------------------------------------------------------
// Queueing

int LXFrame::QueueCapture(bool autoShutter)
{
    return LXQueueCameraCapture(autoShutter, [this](std::uint32_t speedCode) { ArmSerialShutter(speedCode); });
}

void LXFrame::DropQueuedCaptures()
{
    LXCancelQueuedCaptures();
    m_run.waitingPresses = 0;
    m_run.releasedCapture = false;
}

bool LXFrame::ReleasedCaptureOutstanding() const
{
    if (!m_run.releasedCapture || wxGetApp().CaptureCount() == 0)
        return false;
    // A capture the camera releases itself is on its way until its frame arrives; one that a
    // shutter or trigger released, only while the camera says so (a release the camera was not
    // ready for brings no frame).
    return !LXReleasedByShutter() || LXCameraCaptureOnItsWay();
}

bool LXFrame::CaptureOnItsWay() const
{
    return ReleasedCaptureOutstanding() || LXCameraCaptureOnItsWay();
}

void LXFrame::TakeWaitingPress()
{
    LXApp& app = wxGetApp();
    if (m_run.waitingPresses <= 0 || CaptureOnItsWay() || m_nshotStepping || app.m_captureRunning != 0)
        return;
    if (app.m_quitting) {
        app.ShowStatus(7, wxString::Format("%d waiting captures not taken: the program closes", m_run.waitingPresses));
        m_run.waitingPresses = 0;
        return;
    }
    --m_run.waitingPresses;
    wxCommandEvent press(wxEVT_MENU, LXId::kAccCapture);
    OnCaptureCommand(press);
}

void LXFrame::SettleCaptureRun()
{
    LXApp& app = wxGetApp();
    if (m_captureState < 1 || m_captureState > 4 || m_nshotStepping || app.m_captureRunning != 0)
        return;
    // The QHYCCD worker and the Triple-Shot report their shots themselves; a calibration
    // capture is no run.
    if (app.GetQHYCamera() != nullptr || (app.m_tripleShot != 0 && app.m_useNShotTable != 0) ||
        app.m_calibrationCapture != 0)
        return;
    if (CaptureOnItsWay() || m_run.jobsUnreported > 0 || LXSavingWorkLeft())
        return;
    if (m_run.waitingPresses > 0) {
        TakeWaitingPress();
        return;
    }
    const int notTaken = std::max(0, app.m_nshotTaken - app.m_nshotSaved);
    app.m_nshotStop = 0;
    app.m_nshotRunActive = 0;
    app.m_nshotEarlierUnsaved = 0;
    app.m_nshotTotal = app.m_nshotSaved;
    app.m_nshotTaken = app.m_nshotSaved;
    if (notTaken > 0)
        m_runEndNote = wxString::Format("%d not taken: the camera delivered no picture", notTaken);
    EndNShotRun();
    app.m_nshotCancelled = 0;
}

// ---------------------------------------------------------------------------------------------
// Reception

namespace {

// The main window as the receiver of the captures.
class FrameReceiver : public LXCaptureReceiver {
public:
    explicit FrameReceiver(LXFrame& frame) : m_frame(frame) {}

    void FocusView() override
    {
        if (m_frame.m_viewWindow != nullptr)
            m_frame.m_viewWindow->SetFocus();
    }
    void StartCaptureTimer() override
    {
        if (LXHorzZeph* bar = Bar())
            bar->StartTimerAfterCapture();
    }
    void CaptureDark() override { m_frame.ZephDarkCapt(true); }
    void ShowMessageLater(const wxString& text, const wxString& caption, long style) override
    {
        wxWeakRef<LXFrame> owner(&m_frame);
        m_frame.CallAfter([owner, text, caption, style] { LXMessageBox(text, caption, style, owner.get()); });
    }
    void DescribeFromBar(LXCaptureDescription& description) override { m_frame.DescribeFromBar(description); }
    void EndRunIfComplete() override { LXCheckRunComplete(m_frame); }
    void EnableMenus() override { m_frame.EnableTopMenus(true, false); }
    void ShowReceived(const LXpicture* listed) override
    {
        LXHorzZeph* bar = Bar();
        if (bar != nullptr && listed != nullptr)
            bar->UpdateFromPicture(*listed);
        if (m_frame.m_sideWindow != nullptr)
            m_frame.m_sideWindow->RefreshThumbnails(true);
        if (m_frame.m_viewWindow != nullptr)
            m_frame.m_viewWindow->RefreshView();
    }
    void ShowNotice(const wxString& text, const wxString& caption) override { LXShowNotice(text, caption, &m_frame); }
    bool ShutterToggleOn() override
    {
        LXHorzZeph* bar = Bar();
        return bar != nullptr && bar->ShutterToggleOn();
    }

private:
    LXHorzZeph* Bar() const
    {
        return m_frame.m_horizWindow != nullptr ? m_frame.m_horizWindow->CaptureBar() : nullptr;
    }

    LXFrame& m_frame;
};

}  // namespace


void LXFrame::OnCaptureReceived(int captureNumber)
{
    // The event yield of a reception may deliver the next frame: it waits until this one is done.
    if (m_receivingCapture) {
        m_arrivedCaptures.push_back(captureNumber);
        return;
    }
    m_receivingCapture = true;
    m_arrivedCaptures.push_back(captureNumber);
    while (!m_arrivedCaptures.empty()) {
        const int number = m_arrivedCaptures.front();
        m_arrivedCaptures.pop_front();
        ReceiveCapture(number);
    }
    m_receivingCapture = false;
    // A press that waited for this frame, through a shutter or trigger: taken now that the
    // camera is ready again (a camera that releases itself was released by the reception).
    if (m_run.waitingPresses > 0)
        CallAfter([this] { TakeWaitingPress(); });
    SettleCaptureRun();
}

void LXFrame::ReceiveCapture(int captureNumber)
{
    FrameReceiver receiver(*this);
    switch (LXReceiveCapture(captureNumber, receiver, m_run)) {
    case LXAfterReception::EndNShotCapture:
        EndNShotCapture();
        break;
    case LXAfterReception::NextNShotStep:
        RunNShotStep(true);
        break;
    case LXAfterReception::Nothing:
        break;
    }
}
