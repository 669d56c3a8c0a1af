// Whether the active camera is an open camera back (the view's dark-capture keys ask).

#include "engine/app/LXApp.h"

bool LXApp::CameraBackOpen()
{
    if (GetQHYCamera() != nullptr)
        return false;
    const CameraRecord* record = GetCurrentCamera().first;
    return record != nullptr && record->openStatus == 0;
}
