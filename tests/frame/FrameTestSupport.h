#pragma once
// A fresh main window for each test: the application values the frame reads are reset, the
// frame is built as start-up builds it, and destroyed afterwards.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCaptureSession.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "tests/common/LXTestSupport.h"

class LXFrameTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        ResetAppState();
    }

    void TearDown() override
    {
        LXHandlerTrace::Uninstall();
        DestroyFrame();
        ResetAppState();
        LXTempDirTest::TearDown();
    }

    // The application values the frame reads, as start-up leaves them: preference defaults, the
    // fixed names and choice lists, and the display geometry of the virtual screen.
    static void ResetAppState()
    {
        LXApp& app = wxGetApp();
        LXAppPrefs::FillFixedDefaults(app, app);
        app.m_startMaximized = 0;
        wxString err;
        app.SetupNames(err);
        const wxSize display = wxGetDisplaySize();
        app.SetDisplaySize(display.x, display.y);
        app.m_overviewWidth = 0;
        app.m_sideWidth = 0;
        app.m_separationMode = 0;
        app.m_quitting = 0;
        app.m_rangeOn = 0;
        app.m_rangeKey = 0;
        app.m_meterHistogram = 0;
        app.m_meterBox = 0;
        app.m_diagnosticRaw = 0;
        app.m_diagnosticBits = 0;
        LXSession().runState.nshotPaused = 0;
        app.m_overviewHold = 0;
        app.m_overviewRefreshCount = 0;
        app.m_currentWheel = 0;
        for (auto& v : app.m_tileOrigin)
            v = 0;
        app.m_zoomLevel = 0;
        app.m_viewFit = 1;
        app.m_gridShown = 0;
        app.m_cropBoxShown = 0;
    }

    // Builds the frame as start-up does; setup also installs the accelerators and the launch
    // layout.
    LXFrame* MakeFrame(bool setup = true, bool show = false)
    {
        m_frame = new LXFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition,
                              wxSize(wxGetApp().m_frameWidth, wxGetApp().m_frameHeight));
        if (setup) {
            m_frame->SetupAccelerators();
            m_frame->InitLayout();
        }
        if (show)
            m_frame->Show();
        return m_frame;
    }

    void DestroyFrame()
    {
        if (m_frame != nullptr) {
            if (m_frame->IsFullScreen())
                m_frame->ShowFullScreen(false);
            delete m_frame;
            m_frame = nullptr;
        }
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
    }

    // Records the handlers that run; with probeOnly the handlers return before their work.
    void Record(bool probeOnly)
    {
        m_calls.clear();
        LXHandlerTrace::Install(&m_calls, probeOnly);
    }

    // The handlers that took an event of this kind and id.
    std::vector<std::string> HandlersFor(wxEventType type, int id) const
    {
        std::vector<std::string> out;
        for (const LXHandlerCall& c : m_calls)
            if (c.type == type && c.id == id)
                out.push_back(c.handler);
        return out;
    }

    // Posts a menu command to the frame and lets the frame handle it.
    void PostMenu(int id, int integer = 0)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(integer);
        m_frame->GetEventHandler()->AddPendingEvent(event);
        Drain();
    }

    // Handles every event queued to the frame, in order, including those queued meanwhile.
    void Drain()
    {
        while (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
    }

    LXFrame* m_frame = nullptr;
    std::vector<LXHandlerCall> m_calls;
};

// The main window over the application's picture list. A fixture builds its set-up and tear-down
// from these steps, with what it sets itself where it belongs in between.
class LXPictureListFrameTest : public LXFrameTest {
protected:
    // An empty picture list, unlocked, with no contact sheet running.
    static void OpenPictureList()
    {
        LXApp& app = wxGetApp();
        app.CreatePictureList();
        app.m_contactRunning = 0;
        app.m_pictureListLocked = 0;
    }

    // Builds the main window as start-up does and makes it the application's.
    void MakeAppFrame()
    {
        MakeFrame();
        wxGetApp().m_frame = m_frame;
    }

    void StopContactSheet()
    {
        if (m_frame != nullptr)
            m_frame->StopContactThread();
    }

    // Lets the queued events run, then takes the main window from the application and destroys
    // the picture list.
    void ClosePictureList()
    {
        Drain();
        LXApp& app = wxGetApp();
        app.m_frame = nullptr;
        app.DestroyPictureList();
    }
};
