// The main window's side of the camera-back captures: the capture session (capture/
// LXCaptureSession.h) runs them, and the window shows what it is told (its notices) and gives the
// session what the user set on the capture bar.
#include <algorithm>

#include "engine/app/LXApp.h"
#include "engine/app/LXFrameIds.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXCaptureBarCalls.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"
#include "ui/viewer/lxSideWindow.h"
#include "ui/viewer/lxViewWindow.h"

// ---------------------------------------------------------------------------------------------
// Queueing and reception: the session's

int LXFrame::QueueCapture(bool autoShutter)
{
    return LXSession().QueueCapture(autoShutter);
}

void LXFrame::DropQueuedCaptures()
{
    LXSession().DropQueuedCaptures();
}

void LXFrame::OnCaptureReceived(int captureNumber)
{
    LXSession().OnCaptureReceived(captureNumber);
}

// ---------------------------------------------------------------------------------------------
// What the window shows of the run, and what it tells of its capture bar

// The main window as the capture session's window: each notice is shown at once, on the GUI
// thread it comes on; a message box waits until the step under way is over.
class LXFrameCaptureNotices final : public LXCaptureNotices, public LXCaptureBarReads {
public:
    explicit LXFrameCaptureNotices(LXFrame& frame) : m_frame(frame) {}

    void Status(int field, const wxString& text) override { m_frame.SetStatusField(field, text); }
    void ShowPicture(const LXpicture* listed) override
    {
        LXHorzZeph* bar = Bar();
        if (bar != nullptr && listed != nullptr)
            bar->UpdateFromPicture(*listed);
        if (m_frame.m_sideWindow != nullptr)
            m_frame.m_sideWindow->RefreshThumbnails(true);
        if (m_frame.m_viewWindow != nullptr)
            m_frame.m_viewWindow->RefreshView();
    }
    void RunChanged(LXRunChange changes) override
    {
        const auto has = [changes](LXRunChange c) { return LXHasChange(changes, c); };
        if (has(LXRunChange::CaptureState))
            m_frame.ShowCaptureState();
        if (has(LXRunChange::MenusOff))
            m_frame.EnableTopMenus(false, true);
        if (has(LXRunChange::MenusOn))
            m_frame.EnableTopMenus(true, false);
        if (has(LXRunChange::BarControls))
            LXBarUpdateControls(m_frame);
        if (has(LXRunChange::CaptureButton))
            LXBarUpdateCaptureButton(m_frame);
        if (has(LXRunChange::FocusView) && m_frame.m_viewWindow != nullptr)
            m_frame.m_viewWindow->SetFocus();
        if (has(LXRunChange::BarTimer))
            if (LXHorzZeph* bar = Bar())
                bar->StartTimerAfterCapture();
        if (has(LXRunChange::Thumbnails) && m_frame.m_sideWindow != nullptr)
            m_frame.m_sideWindow->RefreshThumbnails(false);
        if (has(LXRunChange::DevelopQueue)) {
            wxPostEvent(&m_frame, wxCommandEvent(wxEVT_MENU, LXId::kDevelopStart));
            m_frame.Refresh(true);
            m_frame.Update();
        }
        if (has(LXRunChange::DiskSpace))
            if (LXHorzZeph* bar = Bar())
                bar->ShowDiskSpace();
        if (has(LXRunChange::CloseAfterSaving))
            m_frame.CompletePutOffQuit();
    }
    void Message(const wxString& text, const wxString& caption, long style, bool notice) override
    {
        if (notice) {
            LXShowNotice(text, caption, &m_frame);
            return;
        }
        wxWeakRef<LXFrame> owner(&m_frame);
        m_frame.CallAfter([owner, text, caption, style] { LXMessageBox(text, caption, style, owner.get()); });
    }

    void DescribeFromBar(LXCaptureDescription& description) override { m_frame.DescribeFromBar(description); }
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

int LXFrame::CaptureState() const
{
    return LXSession().CaptureState();
}

void LXFrame::AttachCaptureSession()
{
    auto notices = std::make_unique<LXFrameCaptureNotices>(*this);
    LXCaptureSession& session = LXSession();
    session.Reset();
    session.SetWindow(this);
    session.SetNotices(notices.get());
    session.SetBarReads(notices.get());
    m_captureNotices = std::move(notices);
    session.SetDarkCapture([this] { ZephDarkCapt(true); });
    session.SetCloseAfterStep([this] { CallAfter([this] { Close(); }); });
    session.SetPressWindow([this](LXPressStage stage) { return TakePressPart(stage); });
}

void LXFrame::DetachCaptureSession()
{
    if (wxTheApp == nullptr || !m_captureNotices)
        return;
    LXCaptureSession& session = LXSession();
    // A window made after this one has taken the session over.
    if (session.Notices() != m_captureNotices.get()) {
        m_captureNotices.reset();
        return;
    }
    session.SetWindow(nullptr);
    session.SetNotices(nullptr);
    session.SetBarReads(nullptr);
    session.SetDarkCapture(nullptr);
    session.SetCloseAfterStep(nullptr);
    session.SetPressWindow(nullptr);
    m_captureNotices.reset();
}
