#pragma once
// The main window of the capture tests that run without a display (the saving, reception and
// camera fixtures); MainWindowFixture.h puts the program's window in its place where a case
// needs it.
// Display-free: the stand-in's frames are only constructed, never created or destroyed.

#include <memory>
#include <utility>
#include <vector>

#include <wx/frame.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureMetadata.h"
#include "engine/capture/LXCaptureNotices.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/capture/LXSaving.h"
#include "common/LXStandInWindow.h"
#include "ground/platform/LXNotices.h"
#include "ground/platform/LXUserDialogs.h"

// The main window of the capture tests without a display. It takes the capture session as the
// program's window does: the capture state and the end of a run go
// to the session; the session's status texts are kept as the status line's, and its messages go
// to the program's boxes and notices (which the tests' dialog recorder takes). The window's
// commands that tests give (the saving thread, queueing, a received frame, dropping captures,
// the flats) are the same one-line calls into the session the window makes. What only the
// window does (a picture shown, a develop started, a put-off close carried out) is noted in
// m_calls, not done; there is no capture bar.
class CaptureWindowStandIn final : public LXStandInWindow, public LXCaptureNotices, public LXCaptureBarReads {
public:
    CaptureWindowStandIn() : m_own(OwnFrame())
    {
        LXCaptureSession& session = LXSession();
        session.Reset();
        session.SetWindow(this);
        session.SetNotices(this);
        session.SetBarReads(this);
    }
    ~CaptureWindowStandIn() override
    {
        LXCaptureSession& session = LXSession();
        if (session.Notices() == this) {
            session.SetWindow(nullptr);
            session.SetNotices(nullptr);
            session.SetBarReads(nullptr);
        }
        // What was queued to this window and not yet handled goes with it, as with a window
        // destroyed; the frame itself is kept (see OwnFrame).
        m_own.DeletePendingEvents();
    }

    // A frame of its own, so that what a test binds to it ends with the test.
    wxFrame& Frame() override { return m_own; }
    template <typename... Args>
    void Bind(Args&&... args)
    {
        m_own.Bind(std::forward<Args>(args)...);
    }

    // The window's one-line calls into the session.
    void StartSavingThread() { LXSession().StartSavingThread(); }
    void StopSavingThread() { LXSession().StopSavingThread(); }
    int QueueCapture(bool autoShutter) { return LXSession().QueueCapture(autoShutter); }
    void DropQueuedCaptures() { LXSession().DropQueuedCaptures(); }
    void OnCaptureReceived(int captureNumber) { LXSession().OnCaptureReceived(captureNumber); }
    bool ZephFlatten() { return LXAssignCaptureFlats(LXSession().run.capture); }
    void OnSavingThreadData(const LXSavingThreadData& data) { LXSession().OnSavingReport(data); }
    int CaptureState() const { return LXSession().CaptureState(); }
    void SetCaptureState(int state) { LXSession().SetCaptureState(state); }
    void EndNShotRun() { LXSession().EndRun(); }

    // LXCaptureNotices
    using LXStandInWindow::Status;
    void Status(int field, const wxString& text) override { SetStatusField(field, text); }
    void ShowPicture(const LXpicture* listed) override
    {
        m_calls.push_back(listed != nullptr ? "ShowPicture" : "ShowPicture none");
    }
    void RunChanged(LXRunChange changes) override
    {
        if (LXHasChange(changes, LXRunChange::DevelopQueue))
            m_calls.push_back("StartDevelop");
        if (LXHasChange(changes, LXRunChange::CloseAfterSaving))
            m_calls.push_back("CompletePutOffQuit");
    }
    void Message(const wxString& text, const wxString& caption, long style, bool notice) override
    {
        if (notice) {
            LXShowNotice(text, caption, nullptr);
            return;
        }
        // As the window: the box once the step under way is over.
        wxGetApp().CallAfter([text, caption, style] { LXMessageBox(text, caption, style, nullptr); });
    }
    // LXCaptureBarReads: no capture bar, as a window whose bar is not shown.
    void DescribeFromBar(LXCaptureDescription&) override {}
    bool ShutterToggleOn() override { return false; }

private:
    // Frames are never created and never destroyed (see LXStandInWindow): each stand-in takes a
    // new one, kept until the process ends.
    static wxFrame& OwnFrame()
    {
        static auto* const frames = new std::vector<std::unique_ptr<wxFrame>>;
        frames->push_back(std::make_unique<wxFrame>());
        return *frames->back();
    }

    wxFrame& m_own;
};
