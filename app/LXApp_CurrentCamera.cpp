// The records of the active camera, for the capture, preset, orientation and view code.

#include "app/LXApp.h"
#include "platform/LXNarrowText.h"

std::pair<CameraRecord*, PMTRS_STX*> LXApp::GetCurrentCamera(wxString* name)
{
    if (m_qhyCamera) {
        if (name != nullptr)
            *name = LXLoadNarrow(m_qhyCamera->record.model);
        return {&m_qhyCamera->record, &m_qhyCamera->record.params};
    }
    std::pair<CameraRecord*, PMTRS_STX*> current{nullptr, nullptr};
    if (m_cameraRoute.currentCamera)
        current = m_cameraRoute.currentCamera();
    if (name != nullptr)
        *name = current.first != nullptr ? LXLoadNarrow(current.first->model) : wxString();
    return current;
}

bool LXApp::CameraBackOpen()
{
    if (m_qhyCamera)
        return false;
    const CameraRecord* record = GetCurrentCamera().first;
    return record != nullptr && record->openByte != 0;
}
