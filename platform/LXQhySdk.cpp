#include "platform/LXQhySdk.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<std::shared_ptr<LXQhyDevice>> g_devices;

}  // namespace

void LXQhyAddDevice(const LXQhyDevice& device)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_devices.push_back(std::make_shared<LXQhyDevice>(device));
}

void LXQhyClearDevices()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_devices.clear();
}

std::shared_ptr<LXQhyDevice> LXQhyFindDevice(const std::string& id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (const auto& d : g_devices)
        if (d->id == id)
            return d;
    return nullptr;
}

std::vector<std::string> LXQhyListDevices()
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> ids;
    for (const auto& d : g_devices)
        ids.push_back(d->id);
    return ids;
}
