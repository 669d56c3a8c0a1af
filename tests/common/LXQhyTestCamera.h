#pragma once
// Opens a simulated QHYCCD camera through the camera wrapper, by its id: the wrapper opens
// cameras only by their index in the SDK's list.

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/capture/QHYCamera.h"
#include "ground/platform/LXQhySdk.h"

inline std::unique_ptr<QHYCamera> LXOpenSimulatedQhy(const std::string& id)
{
    const std::vector<std::string> ids = LXQhyListDevices();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return QHYCamera::Open(static_cast<std::uint32_t>(i));
    throw std::runtime_error("no simulated QHYCCD camera " + id);
}
