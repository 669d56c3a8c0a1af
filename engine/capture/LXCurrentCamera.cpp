// The active camera of the application: the registered QHYCCD camera, else the current camera
// back; and the camera router's default texts and serial number.
#include "engine/app/LXApp.h"
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCaptureSession.h"
#include "ground/platform/LXNarrowText.h"

std::pair<CameraRecord*, PMTRS_STX*> LXApp::GetCurrentCamera(wxString* name)
{
    if (GetQHYCamera() != nullptr) {
        CameraRecord& record = m_qhyCamera->record;
        if (name != nullptr)
            *name = LXLoadNarrow(record.model);
        return {&record, &record.params};
    }
    CameraRecord* record = nullptr;
    PMTRS_STX* params = nullptr;
    if (zpGetDeviceRecords(nullptr, &record, &params, false) != 0) {
        record = nullptr;
        params = nullptr;
    }
    if (name != nullptr) {
        std::string code;
        zpSensorCode(code);
        *name = wxString::FromUTF8(code);
    }
    return {record, params};
}

wxString LXCameraStatusText(int status)
{
    return zpParamStatusText(status);
}

wxString LXCurrentCameraSerial()
{
    const PMTRS_STX* params = wxGetApp().GetCurrentCamera().second;
    return params != nullptr ? LXLoadNarrow(params->achCameraSN) : wxString();
}

void LXFrameCaptureReceived(int captureNumber)
{
    // Without a main window no capture was asked for by the user: nothing is received.
    if (wxGetApp().MainWindow() != nullptr)
        LXSession().OnCaptureReceived(captureNumber);
}

void LXFrameLiveFrame()
{
    if (LXMainWindow* window = wxGetApp().MainWindow())
        window->OnLiveFrame();
}
