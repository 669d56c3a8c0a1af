#include "ground/platform/LXCp210x.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "ground/platform/LXSimSwitches.h"

namespace {

std::mutex g_bridgeLock;
std::map<std::string, std::shared_ptr<LXCp210xDevice>> g_simulated;
// Real bridges opened so far, by tty path; kept so that a busy poll does not reopen the USB device.
std::map<std::string, std::shared_ptr<LXCp210xDevice>> g_real;

// The device path of a descriptor, remembered per thread for the descriptor last asked about:
// a wheel's busy poll asks about the same port a thousand times a second, and one fstat tells
// whether the descriptor still names the same file.
std::string CachedPath(int fd)
{
    struct Entry {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        std::string path;
    };
    thread_local Entry last;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::string();
    if (fd != last.fd || st.st_dev != last.dev || st.st_ino != last.ino) {
        last.fd = fd;
        last.dev = st.st_dev;
        last.ino = st.st_ino;
        last.path = LXDescriptorPath(fd);
    }
    return last.path;
}

// The bridge behind a port descriptor, or null with the status to answer.
std::shared_ptr<LXCp210xDevice> DeviceOf(int handle, int& status)
{
    status = 0;
    if (handle < 0) {
        status = 1;
        return nullptr;
    }
    const std::string path = CachedPath(handle);
    if (path.empty()) {
        status = 1;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_bridgeLock);
    if (auto it = g_simulated.find(path); it != g_simulated.end())
        return it->second;
    if (!LXUseReal() || path.rfind("/dev/pts/", 0) == 0) {
        status = 3;
        return nullptr;
    }
    if (auto it = g_real.find(path); it != g_real.end())
        return it->second;
    std::unique_ptr<LXCp210xDevice> real = LXOpenRealCp210x(path, status);
    if (!real)
        return nullptr;
    auto shared = std::shared_ptr<LXCp210xDevice>(std::move(real));
    g_real[path] = shared;
    return shared;
}

int StringCall(int handle, char* buffer, std::uint8_t* length, bool serial)
{
    if (buffer == nullptr)
        return 2;
    int status = 0;
    auto device = DeviceOf(handle, status);
    if (!device)
        return status;
    std::string text;
    status = serial ? device->SerialString(text) : device->ProductString(text);
    if (status != 0)
        return status;
    const std::size_t n = std::min<std::size_t>(text.size(), 127);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    if (length != nullptr)
        *length = static_cast<std::uint8_t>(n);
    return 0;
}

}  // namespace

std::string LXDescriptorPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return std::string();
    return std::string(target, static_cast<std::size_t>(n));
}

void LXAttachSimulatedWheel(const std::string& devicePath, std::shared_ptr<LXCp210xDevice> device)
{
    char resolved[PATH_MAX];
    const std::string path = ::realpath(devicePath.c_str(), resolved) != nullptr ? std::string(resolved) : devicePath;
    std::lock_guard<std::mutex> guard(g_bridgeLock);
    if (device)
        g_simulated[path] = std::move(device);
    else
        g_simulated.erase(path);
}

void LXDetachAllSimulatedWheels()
{
    std::lock_guard<std::mutex> guard(g_bridgeLock);
    g_simulated.clear();
}

int LXCp210xReadLatch(int handle, std::uint16_t* latch)
{
    if (latch == nullptr)
        return 2;
    int status = 0;
    auto device = DeviceOf(handle, status);
    return device ? device->ReadLatch(*latch) : status;
}

int LXCp210xWriteLatch(int handle, std::uint16_t mask, std::uint16_t value)
{
    int status = 0;
    auto device = DeviceOf(handle, status);
    return device ? device->WriteLatch(mask, value) : status;
}

int LXCp210xGetPartNumber(int handle, std::uint8_t* part)
{
    if (part == nullptr)
        return 2;
    int status = 0;
    auto device = DeviceOf(handle, status);
    return device ? device->PartNumber(*part) : status;
}

int LXCp210xGetProductString(int handle, char* buffer, std::uint8_t* length, bool)
{
    return StringCall(handle, buffer, length, false);
}

int LXCp210xGetSerialNumber(int handle, char* buffer, std::uint8_t* length, bool)
{
    return StringCall(handle, buffer, length, true);
}
