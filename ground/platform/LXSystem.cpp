/*
 * Answers questions about folders, free memory and free disk space from the environment and the
 * system. A replacement set by the caller is looked at first, except that $HOME goes before the
 * account provider. The data folder falls back on the home folder, which in turn falls back on the
 * account's entry. Paths read as bytes pass through one conversion, and a query that fails gives
 * an empty text or 0 rather than an error.
 */
#include "ground/platform/LXSystem.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/strconv.h>

namespace {

// Guards the four replacements below. A provider is copied under the lock and called after it is
// released, so it may call back into these functions without a deadlock.
std::mutex g_overrideLock;
wxString g_programFolderOverride;
LXFreeMemoryProvider g_memoryProvider;
LXFreeDiskProvider g_diskProvider;
LXAccountHomeProvider g_accountHomeProvider;

// UTF-8 for file names, with every byte that is not part of valid UTF-8 kept as a private-use
// character (and written back as that byte).
wxMBConv& ByteKeepingConversion()
{
    // Never destroyed: the toolkit may convert file names until the process ends.
    static wxMBConv* conversion = new wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return *conversion;
}

// An environment variable as a path: empty when unset or empty.
wxString EnvPath(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? LXPathFromBytes(v) : wxString();
}

// A home folder the program may put its folders under: absolute and not the file-system root.
bool UsableHome(const wxString& path)
{
    return path.length() > 1 && path[0] == '/';
}

wxString SystemAccountHome()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry gives 0 and a null result, so both are tested. The entry's texts lie
    // in the buffer, so the folder is converted before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return wxString();
    return LXPathFromBytes(found->pw_dir);
}

wxString StripTrailingSeparator(wxString path)
{
    // "/home/a//" becomes "/home/a", while "/" stays as it is, for UsableHome to refuse.
    while (path.length() > 1 && path.Last() == '/')
        path.RemoveLast();
    return path;
}

}  // namespace

void LXKeepFileNameBytes()
{
    wxConvFileName = &ByteKeepingConversion();
}

wxString LXPathFromBytes(const std::string& bytes)
{
    // The text ends at the first zero byte, which no file name can hold.
    return wxString(bytes.c_str(), ByteKeepingConversion());
}

std::string LXPathBytes(const wxString& path)
{
    const wxScopedCharBuffer bytes = path.mb_str(ByteKeepingConversion());
    return std::string(bytes.data(), bytes.length());
}

void LXSetAccountHomeProvider(LXAccountHomeProvider provider)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_accountHomeProvider = std::move(provider);
}

wxString LXExecutablePath()
{
    char buf[4096];
    // readlink writes no ending zero, so the path is built from the count it returns.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return wxString();
    return LXPathFromBytes(std::string(buf, static_cast<std::size_t>(n)));
}

void LXSetProgramFolderOverride(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    g_programFolderOverride = StripTrailingSeparator(folder);
}

wxString LXProgramDataRoot()
{
    {
        // The lock ends with this block: LXHomeFolder below takes the same mutex, which a thread
        // must not lock twice.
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
    wxString dataHome = EnvPath("XDG_DATA_HOME");
    // A relative path or "/" is passed over just as an unset variable is.
    if (!UsableHome(StripTrailingSeparator(dataHome))) {
        const wxString home = LXHomeFolder();
        if (home.empty())
            return wxString();
        dataHome = home + "/.local/share";
    }
    return StripTrailingSeparator(dataHome) + "/Lorvex";
}

wxString LXHomeFolder()
{
    const wxString home = StripTrailingSeparator(EnvPath("HOME"));
    if (UsableHome(home))
        return home;
    LXAccountHomeProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        provider = g_accountHomeProvider;
    }
    const wxString account = StripTrailingSeparator(provider ? provider() : SystemAccountHome());
    return UsableHome(account) ? account : wxString();
}

wxString LXTempFolder()
{
    const wxString temp = StripTrailingSeparator(EnvPath("TMPDIR"));
    return temp.empty() ? wxString("/tmp") : temp;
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
    // A line is a name, a number and a rest that getline drops, so lines without a unit pass too.
    // The first line of another shape ends the loop, and the answer is 0.
    while (in >> key >> value) {
        std::getline(in, unit);
        // The figure is in kB: 2048 gives 2097152 bytes.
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
    // Widened before multiplying, so that the product has 64 bits: 2000000 blocks of 4096 bytes
    // are 8192000000, more than 32 bits hold.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}
