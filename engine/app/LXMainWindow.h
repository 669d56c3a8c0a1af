#pragma once
// What the engine asks of the program's main window. LXFrame implements it; the application
// holds the window (LXApp::m_frame) and reaches it through LXApp::MainWindow(), so that no code
// below the window library needs a window header. GUI thread, unless a member says otherwise.

#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/string.h>

class QHYCamera;
class wxFrame;

class LXMainWindow {
public:
    // The window itself, for what every top-level window does: showing, title, iconizing, queued
    // calls (CallAfter, any thread) and events.
    virtual wxFrame& Frame() = 0;

    // Start-up: the accelerator keys, the panes (false when they could not be made), the menus of
    // a window started as a panel, and the first camera scan.
    virtual void SetupAccelerators() = 0;
    virtual bool InitLayout() = 0;
    virtual void DisableStartMenus() = 0;
    virtual void RequestCameraScan() = 0;

    // Panes and bars.
    virtual void LayoutPanes() = 0;
    virtual void SetViewMode(int viewModeId) = 0;
    virtual void RefreshPanes() = 0;
    virtual void UpdateSidePane() = 0;
    virtual void RefreshHorizBar(bool refreshCamera) = 0;
    // Reads the current picture for the overview; 1 when there is no picture to show.
    virtual int ShowCurrentPicture(bool mode) = 0;
    // The command id of the panel the side pane shows (0 for none).
    virtual int ShownPanel() const = 0;
    // The panel of the horizontal pane takes the current picture again: the crop panel when it
    // is shown, else the capture control bar when it is shown.
    virtual void ReloadCaptureBar() = 0;
    // Enables or disables the colour-separation commands of the menu.
    virtual void EnableSeparations(bool enable) = 0;
    // Queues a command to the bar window below the view (any thread).
    virtual void PostBarCommand(int id) = 0;
    // Redraws the image view (and gives it the focus) when it is shown; redoes its readout.
    virtual void RefreshImageView(bool setFocus) = 0;
    virtual void RedoReadout() = 0;

    // Status line.
    virtual void SetStatusField(int field, const wxString& text) = 0;

    // The camera router's hand-over of a new live frame. (The camera-back captures, their
    // reception, the saving thread's start, the run's capture state, counts and end are the
    // capture session's: capture/LXCaptureSession.h; the wheels a run turns are the device
    // layer's: devices/LXRigCalls.h.)
    virtual void OnLiveFrame() = 0;

    // The window's capture work: a QHYCCD exposure, the serial back's connection, the dark
    // signature (ask: the user may be asked first; false when none was taken), retiring the
    // QHYCCD worker.
    virtual bool QHYRequestCapture(QHYCamera& camera, std::uint32_t exposureMs) = 0;
    virtual void OnZephConnect() = 0;
    virtual bool CaptureDarkSignature(bool ask) = 0;
    virtual void RetireQHYCapture() = 0;

    // The capture bar's controls after a change of the settings it shows, and its lamp.
    virtual void UpdateCaptureBar() = 0;
    virtual void ShowLampState(bool on) = 0;
    // A picture the develop thread wrote joins the open pictures.
    virtual void AddDevelopedPicture(const wxString& path) = 0;

protected:
    ~LXMainWindow() = default;
};
