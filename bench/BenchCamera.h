#pragma once
// The main window with the simulated 50-megapixel back (K4) connected, as the capture benchmarks
// receive and save its frames, and its end.

#include <wx/app.h>
#include <wx/gdicmn.h>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/platform/LXZpdevSim.h"

// Makes the main window, installs it in the application and opens the simulated K4 back; null
// when the back could not be opened (the window is made all the same: end it with the call
// below).
inline LXFrame* LXBenchOpenCameraWindow(const char* title, LXFrame*& frame)
{
    frame = new LXFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1000, 750));
    wxGetApp().m_frame = frame;
    return LXZpSimAttach("K4", "SIM0001", 3) < 0 || zpOpenCamera() != 0 ? nullptr : frame;
}

// Ends what the above began and what the benchmark left: the captures queued, the saving thread
// (after the jobs it holds, before the window and the application it reports to are gone), the
// camera, the lists, the window and the dialog sink.
inline void LXBenchCloseCameraWindow(LXFrame* frame)
{
    LXApp& app = wxGetApp();
    frame->DropQueuedCaptures();
    frame->StopSavingThread();
    zpCloseFirewire();
    wxTheApp->ProcessPendingEvents();
    app.m_statusObserver = nullptr;
    app.m_cameraRoute = LXcameraRoute{};
    app.DestroyCaptureList();
    app.DestroyPictureList();
    app.m_frame = nullptr;
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    LXSetDialogSink(nullptr);
}
