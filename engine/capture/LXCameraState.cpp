// The state of the current camera back's queued capture, as the library reports it.
#include "engine/capture/LXCameraGlue.h"
#include "engine/capture/LXCameraIndex.h"
#include "engine/capture/LXCameraTable.h"
#include "ground/platform/LXZpdevLibrary.h"

bool zpCaptureInFlight()
{
    LXCameraTable& t = zpTable();
    if (LXCheckCameraIndex(t.devices.current) != 0 || !t.libraryOpen)
        return false;
    CameraRecord& r = t.records[t.devices.current];
    if (LXRecordCaptureQueued(r).load() == 0)
        return false;
    std::int32_t state[8] = {};
    // A capture the library no longer lists while it is still marked queued is being handed to
    // its callback.
    if (ZpdevGetCaptureState(r.deviceHandle, t.captureId, state) != kZpdevOk)
        return true;
    return state[0] == 1 || state[0] == 2;
}
