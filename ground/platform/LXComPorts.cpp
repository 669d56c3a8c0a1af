#include "ground/platform/LXComPorts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_portsLock;
std::string g_override;

// The decimal number that follows prefix in name, or -1 (name must be prefix + digits only).
long NumberAfter(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9' || n > 100000000)
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Entries "<prefix><digits>" of folder, ordered by number.
std::vector<std::pair<long, std::string>> NumberedEntries(const std::string& folder,
                                                          const std::string& prefix)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return found;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const long n = NumberAfter(name, prefix);
        if (n >= 0)
            found.emplace_back(n, entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string LXSerialFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_portsLock);
        if (!g_override.empty())
            return g_override;
    }
    const char* env = std::getenv("LORVEX_SERIAL_DIR");
    return env ? std::string(env) : std::string();
}

void LXSetSerialFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_portsLock);
    g_override = folder;
}

std::vector<std::string> LXUsbSerialAdapters(const std::string& devFolder)
{
    std::vector<std::string> paths;
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const auto& entry : NumberedEntries(devFolder, prefix))
            paths.push_back(entry.second);
    return paths;
}

std::vector<LXComPort> LXListComPorts()
{
    std::vector<LXComPort> ports;
    const std::string folder = LXSerialFolder();
    if (!folder.empty()) {
        for (const auto& entry : NumberedEntries(folder, "COM")) {
            if (entry.first < 1)
                continue;
            const int n = static_cast<int>(entry.first);
            ports.push_back({n, "COM" + std::to_string(n), entry.second});
        }
        return ports;
    }
    int n = 0;
    for (const std::string& path : LXUsbSerialAdapters()) {
        ++n;
        ports.push_back({n, "COM" + std::to_string(n), path});
    }
    return ports;
}

bool LXListDeviceNames(std::vector<std::string>& names, int& error)
{
    names.clear();
    error = 0;
    const std::string folder = LXSerialFolder();
    if (folder.empty()) {
        for (const LXComPort& port : LXListComPorts())
            names.push_back(port.name);
        return true;
    }
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.value();
        return false;
    }
    std::vector<std::pair<long, std::string>> numbered;
    std::vector<std::string> others;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        const long n = NumberAfter(name, "COM");
        if (n >= 0)
            numbered.emplace_back(n, name);
        else
            others.push_back(name);
    }
    std::sort(numbered.begin(), numbered.end());
    std::sort(others.begin(), others.end());
    for (const auto& entry : numbered)
        names.push_back(entry.second);
    names.insert(names.end(), others.begin(), others.end());
    return true;
}

std::string LXComPortPath(int number)
{
    if (number < 1)
        return std::string();
    for (const LXComPort& port : LXListComPorts())
        if (port.number == number)
            return port.path;
    return std::string();
}

std::string LXComDeviceName(int number)
{
    return "\\\\.\\COM" + std::to_string(number);
}

int LXComNumberOfName(const std::string& deviceName)
{
    std::string name = deviceName;
    if (name.compare(0, 4, "\\\\.\\") == 0)
        name.erase(0, 4);
    const long n = NumberAfter(name, "COM");
    return n >= 1 && n <= 1000000 ? static_cast<int>(n) : -1;
}

std::string LXSerialDevicePath(const std::string& deviceName)
{
    const int n = LXComNumberOfName(deviceName);
    if (n >= 1)
        return LXComPortPath(n);
    return deviceName;
}
