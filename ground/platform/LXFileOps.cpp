#include "ground/platform/LXFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_opsLock;
LXRenameProvider g_rename;

// Puts from at to without ever replacing a file at to (one that appeared after the caller
// looked is a failure, EEXIST): an atomic no-replace rename where the file system offers one,
// else a hard link that is then dropped from its old name.
int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from, to) != 0)
        return errno;
    ::unlink(from);
    return 0;
}

int Rename(const wxString& from, const wxString& to, bool replace)
{
    {
        std::lock_guard<std::mutex> lock(g_opsLock);
        if (g_rename)
            return g_rename(from, to);
    }
    if (!replace)
        return RenameNoReplace(from.fn_str(), to.fn_str());
    return ::rename(from.fn_str(), to.fn_str()) == 0 ? 0 : errno;
}

bool Exists(const wxString& path)
{
    struct stat st;
    return ::lstat(path.fn_str(), &st) == 0;
}

// Copies from into a new file tmp, flushed to disk.
bool CopyFlushed(const wxString& from, const wxString& tmp)
{
    const int in = ::open(from.fn_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    const int out = ::fstat(in, &st) == 0
                        ? ::open(tmp.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777)
                        : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    return ok;
}

bool SameContent(const wxString& a, const wxString& b)
{
    std::FILE* fa = std::fopen(a.fn_str(), "rb");
    std::FILE* fb = std::fopen(b.fn_str(), "rb");
    bool same = fa && fb;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb);
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0)
            same = false;
        else if (na == 0)
            break;
    }
    if (same && (std::ferror(fa) || std::ferror(fb)))
        same = false;
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

}  // namespace

void LXSetRenameProvider(LXRenameProvider provider)
{
    std::lock_guard<std::mutex> lock(g_opsLock);
    g_rename = std::move(provider);
}

bool LXMoveFile(const wxString& from, const wxString& to, bool replace)
{
    if (!Exists(from))
        return false;
    if (Exists(to) && !replace)
        return false;
    const int rc = Rename(from, to, replace);
    if (rc == 0)
        return true;
    if (rc != EXDEV)
        return false;
    // Across file systems: copy beside the target, check the copy, put it in place, then remove
    // the source. A failure at any step leaves the source where it was.
    const wxString tmp = to + ".lxmove-tmp";
    ::unlink(tmp.fn_str());
    if (!CopyFlushed(from, tmp) || !SameContent(from, tmp) ||
        (replace ? ::rename(tmp.fn_str(), to.fn_str()) : RenameNoReplace(tmp.fn_str(), to.fn_str())) != 0) {
        ::unlink(tmp.fn_str());
        return false;
    }
    ::unlink(from.fn_str());  // when this fails the file is in both places: the caller checks from
    return true;
}

int LXRenamePath(const wxString& from, const wxString& to, bool replace)
{
    return Rename(from, to, replace);
}
