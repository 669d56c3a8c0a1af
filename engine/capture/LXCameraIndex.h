#pragma once
// Checks a camera index of the glue's table (capture/LXCamera*.cpp and the dark series).

#include "engine/capture/CameraRecord.h"
#include "engine/capture/LXCameraTable.h"

// 0 for a connected camera; 100 for a negative index, 101 for one past the table or without a
// device.
inline int LXCheckCameraIndex(int index)
{
    if (index < 0)
        return 100;
    if (index > 1 || zpTable().records[index].deviceHandle == kCameraNoDevice)
        return 101;
    return 0;
}
