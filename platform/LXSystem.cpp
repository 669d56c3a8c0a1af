#include "platform/LXSystem.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>

namespace {

std::mutex g_overrideLock;
wxString g_programFolderOverride;
LXFreeMemoryProvider g_memoryProvider;
LXFreeDiskProvider g_diskProvider;

wxString EnvOr(const char* name, const wxString& fallback)
{
    const char* v = std::getenv(name);
    return (v && *v) ? wxString::FromUTF8(v) : fallback;
}

wxString StripTrailingSeparator(wxString path)
{
    while (path.length() > 1 && path.Last() == '/')
        path.RemoveLast();
    return path;
}

}  // namespace

wxString LXExecutablePath()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return wxString();
    return wxString::FromUTF8(buf, static_cast<std::size_t>(n));
}

void LXSetProgramFolderOverride(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_programFolderOverride = StripTrailingSeparator(folder);
}

wxString LXProgramDataRoot()
{
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        if (!g_programFolderOverride.empty())
            return g_programFolderOverride;
    }
    const wxString exe = LXExecutablePath();
    if (!exe.empty()) {
        const wxString dir = wxFileName(exe).GetPath();
        if (::access(dir.fn_str(), W_OK) == 0)
            return dir;
    }
    const wxString dataHome = EnvOr("XDG_DATA_HOME", LXDriveRoot() + "/.local/share");
    return StripTrailingSeparator(dataHome) + "/Lorvex";
}

wxString LXDriveRoot()
{
    return StripTrailingSeparator(EnvOr("HOME", "/tmp"));
}

wxString LXTempFolder()
{
    return StripTrailingSeparator(EnvOr("TMPDIR", "/tmp"));
}

void LXSetFreeMemoryProvider(LXFreeMemoryProvider provider)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_memoryProvider = std::move(provider);
}

void LXSetFreeDiskProvider(LXFreeDiskProvider provider)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_diskProvider = std::move(provider);
}

std::uint64_t LXFreeMemoryBytes()
{
    LXFreeMemoryProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        provider = g_memoryProvider;
    }
    if (provider)
        return provider();
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return value * 1024;
    }
    return 0;
}

std::uint64_t LXFreeDiskBytes(const wxString& path)
{
    LXFreeDiskProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        provider = g_diskProvider;
    }
    if (provider)
        return provider(path);
    struct statvfs st {};
    if (::statvfs(path.fn_str(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::vector<wxString> LXListVolumes()
{
    static const std::set<std::string> kPseudo = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "securityfs",
        "pstore", "debugfs", "tracefs", "configfs", "fusectl", "binfmt_misc", "autofs",
        "hugetlbfs", "bpf", "nsfs", "overlay", "squashfs", "tmpfs", "ramfs", "efivarfs"};
    std::vector<wxString> out;
    out.push_back(LXDriveRoot());
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        if (kPseudo.count(type))
            continue;
        // /proc/self/mounts escapes blanks and the like as octal (\040).
        std::string decoded;
        for (std::size_t i = 0; i < mountPoint.size(); ++i) {
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
                decoded += static_cast<char>(std::strtol(mountPoint.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                decoded += mountPoint[i];
            }
        }
        const wxString mp = wxString::FromUTF8(decoded);
        bool seen = false;
        for (const wxString& v : out)
            seen = seen || v == mp;
        if (!seen)
            out.push_back(mp);
    }
    return out;
}
