// The main window's camera-back captures: queueing a capture, and the reception of every frame
// the camera delivers (capture/LXCaptureReception.cpp), with the window's views, capture bar and
// N-shot runner as the receiver.
#include "app/LXApp.h"
#include "capture/LXCaptureReception.h"
#include "frame/LXFrame.h"
#include "frame/LXHorzZeph.h"
#include "frame/lxHorizWindow.h"
#include "platform/LXNotices.h"
#include "platform/LXUserDialogs.h"
#include "viewer/lxSideWindow.h"
#include "viewer/lxViewWindow.h"

// ---------------------------------------------------------------------------------------------
// Queueing

int LXFrame::QueueCapture(bool autoShutter)
{
    return LXQueueCameraCapture(autoShutter, [this](std::uint32_t speedCode) { ArmSerialShutter(speedCode); });
}

void LXFrame::DropQueuedCaptures()
{
    LXCancelQueuedCaptures();
    // The cancel above keeps captures whose frame has arrived, so the list may still hold some.
    // With the presses and the flag cleared, those late frames no longer count as answers to a
    // press.
    m_waitingPresses = 0;
    m_releasedCapture = false;
}

bool LXFrame::ReleasedCaptureOutstanding() const
{
    // The flag only tells how the last capture was queued and can outlive it, so the list must
    // also hold a capture.
    return m_releasedCapture && wxGetApp().CaptureCount() > 0;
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
    bool GainFileName(wxString& path) override { return m_frame.BuildGainFileName(path); }
    void CaptureDark() override { m_frame.ZephDarkCapt(true); }
    void ArmSerialShutter(std::uint32_t speedCode) override { m_frame.ArmSerialShutter(speedCode); }
    void ShowMessageLater(const wxString& text, const wxString& caption, long style) override
    {
        wxWeakRef<LXFrame> owner(&m_frame);
        // The box opens from a later event, when this receiver and the caller's strings are gone.
        // The closure therefore holds copies and a weak reference to the frame, which gives null
        // once the frame is destroyed, and never captures this.
        m_frame.CallAfter([owner, text, caption, style] { LXMessageBox(text, caption, style, owner.get()); });
    }
    void DescribeCapture() override { m_frame.SetCaptureMetadata(); }
    bool NameCapture() override
    {
        // The return value only says that a capture was there, so the outcome is read from
        // m_captureNamed. The call can also advance the name suffix, so a second call for the same
        // frame could skip a number.
        m_frame.CheckCapturePath();
        return m_frame.m_captureNamed;
    }
    void QuickPreviewTriple() override { m_frame.ZephQuickTX(); }
    // Sets m_nshotStepCount back to 0, which the reception sees at once through its stepCount
    // reference.
    void SaveTripleShot() override { m_frame.SaveTripleShotDng(); }
    void EnableMenus() override { m_frame.EnableTopMenus(true, false); }
    void StartSavingThread() override { m_frame.StartSavingThread(); }
    void ShowReceived(const LXpicture* listed) override
    {
        LXHorzZeph* bar = Bar();
        // Without a listed picture the bar keeps its contents, while thumbnails and view are still
        // refreshed.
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
    void EndNShotCapture() override { m_frame.EndNShotCapture(); }
    void RunNShotStep() override { m_frame.RunNShotStep(true); }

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
        // If frame 6 arrives while frame 5 is being received, this nested call only queues 6 and
        // returns; the outer loop takes it after 5.
        m_arrivedCaptures.push_back(captureNumber);
        return;
    }
    m_receivingCapture = true;
    m_arrivedCaptures.push_back(captureNumber);
    while (!m_arrivedCaptures.empty()) {
        const int number = m_arrivedCaptures.front();
        // The number is copied and removed before the reception, which may append to the queue;
        // the loop then tests the queue afresh.
        m_arrivedCaptures.pop_front();
        ReceiveCapture(number);
    }
    // Cleared only once the queue is empty, so receptions never nest and frames keep their order
    // of arrival.
    m_receivingCapture = false;
}

void LXFrame::ReceiveCapture(int captureNumber)
{
    FrameReceiver receiver(*this);
    LXReceptionState state{m_capture, m_captureSettings, m_capturePicture, m_waitingPresses, m_releasedCapture,
                           m_nshotStepCount};
    LXReceiveCapture(captureNumber, receiver, state);
}
