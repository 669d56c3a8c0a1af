// The camera back on the main window: scanning for it and connecting it, its removal, reset,
// errors and shut-down, and the re-queueing of a capture. Everything here runs on the GUI
// thread; the library's notifications arrive as posted commands through the camera router.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureDarkContext.h"
#include "engine/devices/LXDeviceRig.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ui/frame/LXHorzZeph.h"
#include "ui/frame/lxHorizWindow.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXUserDialogs.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/frame/LXSplashClose.h"

namespace {


// The first four bytes of a note as a little-endian 32-bit integer.
void StoreNoteInt(char (&note)[32], std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    note[0] = static_cast<char>(v & 0xFF);
    note[1] = static_cast<char>((v >> 8) & 0xFF);
    note[2] = static_cast<char>((v >> 16) & 0xFF);
    note[3] = static_cast<char>((v >> 24) & 0xFF);
}

void StoreActiveArea(PMTRS_STX& params, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height)
{
    StoreNoteInt(params.achNoteA, left);
    StoreNoteInt(params.achNoteB, top);
    StoreNoteInt(params.achNoteC, width);
    StoreNoteInt(params.achNoteD, height);
}

// The active area and readout regions of the two large sensors, from their signature's region
// table. Only "K0" and "K4" read these notes back; every other model keeps its notes as loaded.
void StoreSensorRegions(CameraRecord& record, PMTRS_STX& params)
{
    const std::string model = zpRecordSensorCode(record);
    if (model != "K0" && model != "K4")
        return;
    StoreActiveArea(params, 0, 0, record.largeWidth, record.largeHeight);
    AdaptiveDarkSignature signature;
    int code = 0;
    signature.Init(model.c_str(), code);
    std::int32_t table[75];
    if (code == 0 && signature.GetRegions(table) == 0) {
        StoreActiveArea(params, table[6], table[8], table[0], table[1]);
        for (int i = 0; i < 16; ++i) {
            record.regionLeft[i] = table[11 + i];
            record.regionRight[i] = table[27 + i];
            record.regionTop[i] = table[43 + i];
            record.regionBottom[i] = table[59 + i];
        }
    }
    signature.Free();
}

}  // namespace

void LXFrame::OnZephConnect()
{
    const CalibrationRun run(this);
    LXApp& app = wxGetApp();
    if (zpParamCamera() != 0)
        return;
    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) != 0 || devices == nullptr || record == nullptr ||
        params == nullptr)
        return;
    app.m_deviceCount = devices->count;
    if (app.m_deviceCount == 0)
        return;
    app.m_cameraHasIso = record->isoCount > 0 ? 1 : 0;
    if (params->siCameraMono != 0 || params->siDevelopMono != 0)
        app.SetActivePresetMode(1);
    BuildDevelopLuts(params, &app.m_developLuts);
    bool darkReady = false;
    {
        CaptureDarkContext dark(app, *record, *params);
        darkReady = SelectDarkSignature(dark.ctx);
        // The sensor decides between the two darks: the large sensors always take the adaptive
        // one, the others the standard one.
        app.dynamicDark = dark.settings.dynamicDark;
    }
    CallAfter([this] { StartSavingThread(); });
    // A close that waits for this connection takes no first capture. A capture queued before it
    // (the capture bar's requeue for the preset of a new parameter file) is given up: a second
    // capture waiting beside this one would take the next release, and the one after it wait.
    if (darkReady && !m_closeAfterCalibration) {
        DropQueuedCaptures();
        QueueCapture(false);
    }
    if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr)
        m_horizWindow->CaptureBar()->RefreshCameraInfo();
}

void LXFrame::OnZephCamera(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnZephCamera", event);
    // The connection may capture a dark signature and reads the camera records to the end.
    const CalibrationRun run(this);
    LXApp& app = wxGetApp();
    wxWeakRef<wxWindow> splash = ShowWaitSplash(297, 13000);
    app.m_cameraOpened = 0;
    app.WriteHardwareLog("\n*** SCANNING FOR CAMERAS ***\n");
    app.WriteHardwareLog("\nScanning for firewire cameras\n");
    if (zpOpenCamera() == 0) {
        OnZephConnect();
        app.m_cameraOpened = 1;
    }
    app.WriteHardwareLog("\n*** END OF SCANNING FOR CAMERAS ***\n");
    app.m_cameraScanDone = 1;
    CallAfter([this] { RefreshHorizBar(true); });

    CameraDevices* devices = nullptr;
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(&devices, &record, &params, false) == 0 && record != nullptr && params != nullptr)
        StoreSensorRegions(*record, *params);
    LXCloseSplash(splash);
}

void LXFrame::OnCameraRemoved(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCameraRemoved", event);
    LXApp& app = wxGetApp();
    // The camera library's thread only reports the removed device's handle; its record is
    // vacated here, on the GUI thread, before anything else looks at the table.
    zpRemoveDevice(event.GetInt());
    // Without a camera back the shot on its way cannot arrive: its lights go off and it is
    // counted as lost, so that the run still ends.
    if (LXRigOf(*this).GetDeviceRecords() != 0)
        NShotCameraLost();

    // The table header comes back even when no device is left (status 2): the removal of the
    // last back is handled like any other.
    CameraDevices* devices = nullptr;
    zpGetDeviceRecords(&devices, nullptr, nullptr, false);
    if (devices == nullptr)
        return;
    if (app.m_deviceCount == 1) {
        app.m_deviceCount = devices->count;
        app.m_cameraOpened = 0;
        DropQueuedCaptures();
    } else if (app.m_deviceCount == 2) {
        app.m_deviceCount = devices->count;
        CameraRecord* first = zpDeviceRecord(0);
        if (first == nullptr || LXRecordCaptureQueued(*first).load() == 0)
            DropQueuedCaptures();
    }
    if (m_horizWindow != nullptr && m_horizWindow->CaptureBar() != nullptr) {
        m_horizWindow->CaptureBar()->SelectCamera(0, false);
        m_horizWindow->CaptureBar()->StopTimer();
    }
    if (app.m_savingRunning != 0) {
        StopSavingThread();
        while (app.m_savingRunning != 0)
            LXDeviceSleepMs(300);
    }
    if (m_horizWindow != nullptr) {
        wxCommandEvent refresh(wxEVT_MENU, LXId::kBarRefreshCamera);
        m_horizWindow->GetEventHandler()->ProcessEvent(refresh);
    }
}

void LXFrame::OnCameraReset(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCameraReset", event);
    wxWeakRef<wxWindow> splash = ShowWaitSplash(294, 6000);
    zpResetDevice();
    LXDeviceSleepMs(15000);
    wxCommandEvent scan(wxEVT_MENU, LXId::kCameraArrived);
    OnZephCamera(scan);
    LXCloseSplash(splash);
}

void LXFrame::OnBackError(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnBackError", event);
    wxGetApp().SetTopWindow(this);
    LXMessageBox(event.GetString(), "Zephra Back Errors", kLXInfoBox);
}

void LXFrame::OnCameraShutdown(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnCameraShutdown", event);
    zpCloseFirewire();
    DisarmSerialShutter();
}

void LXFrame::OnRequeueCapture(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnRequeueCapture", event);
    DropQueuedCaptures();
    QueueCapture(false);
    SetCursor(wxNullCursor);
}
