#include "ground/platform/LXSafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include "ground/platform/LXFileOps.h"

namespace fs = std::filesystem;

namespace {

// ".lxtmp" + six characters of mkstemp + "-" + the target's name.
constexpr char kMarker[] = ".lxtmp";
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
constexpr std::size_t kUniqueLength = 6;
// Room for the target's name within a file name's 255 bytes.
constexpr std::size_t kNameRoom = 255 - kMarkerLength - kUniqueLength - 1;

std::mutex g_injectorLock;
std::function<int(const wxString&)> g_injector;

int InjectedError(const wxString& path)
{
    std::function<int(const wxString&)> injector;
    {
        std::lock_guard<std::mutex> lock(g_injectorLock);
        injector = g_injector;
    }
    return injector ? injector(path) : 0;
}

// The process's file-creation mask, read without changing it (umask(2) can only be read by
// setting it, which would race with other threads making files).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// The folder and the name of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes a unique temporary file beside path; its descriptor, -1 with errno set on failure.
int MakeTemporary(const std::string& path, std::string& temp)
{
    std::string folder;
    std::string name;
    SplitPath(path, folder, name);
    if (name.size() > kNameRoom) {
        // The end of the name is kept (its extension tells writers the format), cut at a
        // character boundary so that the name stays valid UTF-8.
        std::size_t cut = name.size() - kNameRoom;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            ++cut;
        name.erase(0, cut);
    }
    const std::string suffix = "-" + name;
    temp = (folder == "/" ? std::string() : folder) + "/" + kMarker + "XXXXXX" + suffix;
    const int fd = ::mkostemps(temp.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0)
        temp.clear();
    return fd;
}

}  // namespace

LXReplacementFile::LXReplacementFile(const wxString& path) : m_path(path)
{
    const std::string target(path.fn_str());
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A read-only file is the user's way of protecting it; a rename would replace it anyway.
    if (target.empty() ||
        (replacing && ((old.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0))) {
        m_error = target.empty() ? ENOENT : EACCES;
        m_done = true;
        return;
    }
    std::string temp;
    m_fd = MakeTemporary(target, temp);
    if (m_fd < 0) {
        m_error = errno;
        m_done = true;
        return;
    }
    m_temp = wxString(temp.c_str(), wxConvFile);
    ::fchmod(m_fd, replacing ? (old.st_mode & 07777) : (0666 & ~CurrentUmask()));
}

LXReplacementFile::~LXReplacementFile()
{
    Discard();
}

std::FILE* LXReplacementFile::File()
{
    if (m_file == nullptr && m_fd >= 0 && !m_flushed) {
        m_file = ::fdopen(m_fd, "wb");
        if (m_file == nullptr)
            m_error = errno;
    }
    return m_file;
}

bool LXReplacementFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_flushed)
        return false;
    if (m_file != nullptr && std::fflush(m_file) != 0)
        return Fail(errno);
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool LXReplacementFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    return false;
}

bool LXReplacementFile::Flush()
{
    if (m_flushed)
        return !m_done && m_error == 0;
    if (m_done || m_fd < 0)
        return false;
    m_flushed = true;
    bool ok = m_error == 0;
    if (m_file != nullptr) {
        if (std::fflush(m_file) != 0)
            ok = Fail(errno);
        // fclose closes the descriptor as well.
        if (std::fclose(m_file) != 0)
            ok = Fail(errno);
        m_file = nullptr;
    } else if (::close(m_fd) != 0) {
        ok = Fail(errno);
    }
    // Writers that take a name write through descriptors of their own (and may have made the
    // file anew): the data are flushed through the name.
    const int fd = ::open(m_temp.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0)
        ok = Fail(errno);
    if (fd >= 0)
        ::close(fd);
    m_fd = -1;
    if (ok) {
        if (const int injected = InjectedError(m_path))
            ok = Fail(injected);
    }
    return ok;
}

bool LXReplacementFile::Rename()
{
    if (m_done || !m_flushed || m_error != 0)
        return false;
    const int rc = LXRenamePath(m_temp, m_path, true);
    if (rc != 0)
        return Fail(rc);
    m_done = true;
    // The rename is durable only once the folder's entries are on the disk too.
    std::string folder;
    std::string name;
    SplitPath(std::string(m_path.fn_str()), folder, name);
    LXSyncFolder(wxString(folder.c_str(), wxConvFile));
    return true;
}

bool LXReplacementFile::Commit()
{
    if (m_done)
        return false;
    if (Flush() && Rename())
        return true;
    Discard();
    return false;
}

void LXReplacementFile::Discard()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        m_fd = -1;
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_done && !m_temp.empty())
        ::unlink(m_temp.fn_str());
    m_done = true;
}

int LXWriteErrorOf(const wxString& path, int known, long long bytes)
{
    if (known != 0 && known != EIO)
        return known;
    // The nearest folder that exists: a folder still to be made is made in it.
    std::filesystem::path folder = std::filesystem::path(std::string(path.fn_str())).parent_path();
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    if (folder.empty())
        folder = ".";
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) == 0) {
        if ((disk.f_flag & ST_RDONLY) != 0)
            return EROFS;
        // The room an ordinary user may fill; a little is kept for the file system's own needs.
        const long long room = static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
        if (room < std::max(bytes, 0LL) + (256LL << 10))
            return ENOSPC;
    }
    if (::access(folder.c_str(), W_OK) != 0)
        return errno == EROFS ? EROFS : EACCES;
    return known != 0 ? known : EIO;
}

wxString LXCouldNotBeWritten(int error)
{
    return error != 0 ? "could not be written (" + wxString::FromUTF8(std::strerror(error)) + ")"
                      : wxString("could not be written");
}

bool LXReplaceFileBytes(const wxString& path, const void* data, std::size_t size, int* error)
{
    LXReplacementFile out(path);
    const bool ok = out.Ok() && out.Write(data, size) && out.Commit();
    if (error != nullptr)
        *error = ok ? 0 : out.Error();
    return ok;
}

bool LXReplaceFileWith(const wxString& path, const std::function<bool(const wxString& tempPath)>& write,
                       int* error)
{
    LXReplacementFile out(path);
    bool ok = out.Ok();
    if (ok && !write(out.TempPath())) {
        ok = false;
        // The writer's own failure: the disk may have said why. What the writer wrote is still
        // on the disk, so a disk it filled still shows full.
        if (out.Error() == 0 && error != nullptr)
            *error = LXWriteErrorOf(path, EIO);
        out.Discard();
        return false;
    }
    ok = ok && out.Commit();
    if (error != nullptr)
        *error = ok ? 0 : out.Error();
    return ok;
}

bool LXCommitTogether(const std::vector<LXReplacementFile*>& files)
{
    bool ok = true;
    for (LXReplacementFile* f : files)
        ok = f != nullptr && f->Flush() && ok;
    if (!ok) {
        for (LXReplacementFile* f : files)
            if (f != nullptr)
                f->Discard();
        return false;
    }
    // The old files are kept under temporary names (hard links, so the targets stay in place)
    // until every new one is in place.
    struct Backup {
        wxString target;
        wxString kept;  // empty: the target did not exist
    };
    std::vector<Backup> backups;
    std::size_t renamed = 0;
    for (LXReplacementFile* f : files) {
        Backup b{f->Path(), wxString()};
        std::string temp;
        const int fd = MakeTemporary(std::string(f->Path().fn_str()), temp);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            if (::link(f->Path().fn_str(), temp.c_str()) == 0)
                b.kept = wxString(temp.c_str(), wxConvFile);
        }
        backups.push_back(b);
        if (!f->Rename()) {
            ok = false;
            break;
        }
        ++renamed;
    }
    if (!ok) {
        for (std::size_t i = 0; i < renamed; ++i) {
            if (backups[i].kept.empty())
                ::unlink(backups[i].target.fn_str());
            else
                LXRenamePath(backups[i].kept, backups[i].target, true);
        }
        for (LXReplacementFile* f : files)
            f->Discard();
    }
    for (const Backup& b : backups)
        if (!b.kept.empty())
            ::unlink(b.kept.fn_str());
    return ok;
}

bool LXSyncFolder(const wxString& folder)
{
    const int fd = ::open(folder.empty() ? "." : static_cast<const char*>(folder.fn_str()),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool LXIsWriteLeftover(const wxString& fileName)
{
    const std::string name(fileName.utf8_str());
    const std::size_t head = kMarkerLength + kUniqueLength;
    if (name.size() < head + 2 || name.compare(0, kMarkerLength, kMarker) != 0 || name[head] != '-')
        return false;
    for (std::size_t i = kMarkerLength; i < head; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int LXRemoveWriteLeftovers(const wxString& folder, bool recursive)
{
    int removed = 0;
    if (folder.empty())
        return removed;
    const fs::path root(static_cast<const char*>(folder.fn_str()));
    std::error_code ec;
    auto visit = [&](const fs::directory_entry& entry) {
        std::error_code typeError;
        if (entry.is_symlink(typeError) || !entry.is_regular_file(typeError))
            return;
        if (!LXIsWriteLeftover(wxString(entry.path().filename().c_str(), wxConvFile)))
            return;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError))
            ++removed;
    };
    if (recursive) {
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            visit(*it);
    } else {
        fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            visit(*it);
    }
    if (removed > 0)
        LXSyncFolder(folder);
    return removed;
}

wxString LXSetAsideBadFile(const wxString& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.fn_str(), &st) != 0)
        return wxString();
    // A read-only file is the user's way of protecting it.
    if (S_ISREG(st.st_mode) && ((st.st_mode & S_IWUSR) == 0 || ::access(path.fn_str(), W_OK) != 0))
        return wxString();
    for (int n = 0; n < 10000; ++n) {
        const wxString bad = n == 0 ? path + ".bad" : wxString::Format("%s.bad%d", path, n);
        // Never over an earlier kept file: the rename refuses to replace.
        if (::renameat2(AT_FDCWD, path.fn_str(), AT_FDCWD, bad.fn_str(), RENAME_NOREPLACE) == 0)
            return bad;
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: look first, then rename.
        if ((errno == EINVAL || errno == ENOSYS) && ::lstat(bad.fn_str(), &st) != 0) {
            if (std::rename(path.fn_str(), bad.fn_str()) == 0)
                return bad;
        } else if (errno == EINVAL || errno == ENOSYS) {
            continue;
        }
        return wxString();
    }
    return wxString();
}

int LXInjectedWriteError(const wxString& path)
{
    return InjectedError(path);
}

void LXSetWriteFaultInjector(std::function<int(const wxString& path)> injector)
{
    std::lock_guard<std::mutex> lock(g_injectorLock);
    g_injector = std::move(injector);
}
