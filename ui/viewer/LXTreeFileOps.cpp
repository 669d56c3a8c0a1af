/*
 * Lists, compares, copies, moves and deletes files and folder trees with POSIX calls, telling
 * kinds apart by lstat. The copy of a single entry, and a move across file systems, are first
 * built under a free hidden name in the target's own folder, because a rename can put them in
 * place in one step only within one file system. The tree functions recurse into real folders and
 * hand files and links to the single-entry steps. A failure is reported as false, while copying or
 * deleting a tree still goes on with the remaining entries.
 */
#include "ui/viewer/LXTreeFileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ground/platform/LXFileOps.h"

namespace {

bool Lstat(const wxString& path, struct stat* st)
{
    return ::lstat(path.fn_str(), st) == 0;
}

// readlink cuts a long target short without an error, so a result that fills the buffer counts as
// possibly cut: 4096 bytes returned into 4096 lead to another try with 8192. It writes no closing
// zero either, so the length is passed on to assign.
bool ReadLink(const wxString& path, std::string* target)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink(path.fn_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            target->assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// write may take fewer bytes than offered: when 60 of 100 are accepted, the loop goes on with the
// last 40. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the bytes of a regular file into a new file tmp, flushed.
bool CopyBytes(const wxString& from, const wxString& tmp, mode_t mode)
{
    const int in = ::open(from.fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    // O_EXCL makes this fail when the name has been taken since it was chosen, so an existing file
    // is not written over.
    const int out = ::open(tmp.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The umask may have taken bits away at open and S_IWUSR may have been added, so the exact
    // mode is set here: a source with 0444 is opened as 0644 and ends as 0444. The flush puts the
    // data on disk before the caller's rename makes the name point to it.
    ok = ok && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    // close stands first in the expression so that it runs after a failure too. Its own error
    // fails the copy, as some file systems report a write error only there.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

// Compares block by block. An open or read error counts as a difference, so LXMovePath keeps the
// source when the comparison could not be finished.
bool SameBytes(const wxString& a, const wxString& b)
{
    const int fa = ::open(a.fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int fb = ::open(b.fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        const ssize_t na = ::read(fa, ba.data(), ba.size());
        ssize_t nb = 0;
        // Fill the second buffer to the same length (reads may come back short).
        while (na > 0 && nb < na) {
            const ssize_t r = ::read(fb, bb.data() + nb, static_cast<size_t>(na - nb));
            if (r <= 0)
                break;
            nb += r;
        }
        if (na < 0 || nb != std::max<ssize_t>(na, 0) || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(nb)) != 0)
            same = false;
        else if (na == 0) {
            char extra;
            // The first file has ended, so the second must end here too. With 3 and 5 bytes, the
            // first 3 compare equal, then this read gets a byte and the answer is false.
            same = ::read(fb, &extra, 1) == 0;
            break;
        }
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

}  // namespace

// Missing stands for every lstat failure, a folder on the way that may not be searched included. A
// link whose target is gone is still a Link.
LXPathKind LXKindOf(const wxString& path)
{
    struct stat st;
    if (!Lstat(path, &st))
        return LXPathKind::Missing;
    if (S_ISLNK(st.st_mode))
        return LXPathKind::Link;
    if (S_ISDIR(st.st_mode))
        return LXPathKind::Folder;
    if (S_ISREG(st.st_mode))
        return LXPathKind::File;
    return LXPathKind::Other;
}

bool LXIsReadOnly(const wxString& path)
{
    struct stat st;
    if (!Lstat(path, &st))
        return false;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return true;
    // A mount can be read-only while the mode bits still allow writing, so the file system is
    // asked as well.
    struct statvfs vfs;
    return ::statvfs(path.fn_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

bool LXSameFileSystem(const wxString& a, const wxString& b)
{
    struct stat sa, sb;
    return Lstat(a, &sa) && Lstat(b, &sb) && sa.st_dev == sb.st_dev;
}

bool LXIsSameOrInside(const wxString& path, const wxString& folder)
{
    if (path == folder)
        return true;
    // The closing separator keeps neighbours apart: for "/a/b" the prefix is "/a/b/", which
    // "/a/bc" does not start with. The root already ends in "/" and gets no second one.
    const wxString prefix = folder.EndsWith("/") ? folder : folder + "/";
    return path.StartsWith(prefix);
}

// Names are appended to the lists without clearing them first, and a null list is skipped.
bool LXListFolder(const wxString& folder, wxArrayString* folders, wxArrayString* others)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (dir == nullptr)
        return false;
    const std::string base = std::string(folder.fn_str()) + (folder.EndsWith("/") ? "" : "/");
    std::vector<std::string> folderNames, otherNames;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // The entry's own kind as the folder reports it; only when it does not say, lstat.
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        (isFolder ? folderNames : otherNames).emplace_back(name);
    }
    ::closedir(dir);
    // Byte order of the names, as the file system stores them (no case folding).
    auto fill = [](std::vector<std::string>& names, wxArrayString* list) {
        if (list == nullptr)
            return;
        // readdir gives names in no fixed order; sorting lets LXSameTree compare two listings
        // element by element. "B" (66) comes before "a" (97).
        std::sort(names.begin(), names.end());
        list->reserve(list->size() + names.size());
        for (const std::string& n : names)
            list->Add(wxString(n.c_str(), wxConvFile));
    };
    fill(folderNames, folders);
    fill(otherNames, others);
    return true;
}

wxString LXJoinPath(const wxString& folder, const wxString& name)
{
    if (folder.empty())
        return name;
    return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}

// For "/d/a.jpg" and the tag "lxcopy" this tries "/d/.a.jpg.lxcopy1", then "/d/.a.jpg.lxcopy2" and
// so on; a path without a slash uses the folder ".". The name is not reserved, so callers create
// it with calls that fail when it exists.
wxString LXFreeSideName(const wxString& path, const wxString& tag)
{
    const size_t slash = path.rfind('/');
    const wxString folder = slash == wxString::npos ? wxString(".") : path.substr(0, slash == 0 ? 1 : slash);
    const wxString name = slash == wxString::npos ? path : path.substr(slash + 1);
    for (int i = 1;; ++i) {
        const wxString candidate = LXJoinPath(folder, "." + name + "." + tag + wxString::Format("%d", i));
        if (LXKindOf(candidate) == LXPathKind::Missing)
            return candidate;
    }
}

bool LXCopyEntryReplacing(const wxString& from, const wxString& to)
{
    struct stat st;
    // Folders, pipes, sockets and devices are refused here; opening a pipe for reading could
    // block.
    if (!Lstat(from, &st) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return false;
    const wxString tmp = LXFreeSideName(to, "lxcopy");
    bool ok;
    if (S_ISLNK(st.st_mode)) {
        std::string target;
        ok = ReadLink(from, &target) && ::symlink(target.c_str(), tmp.fn_str()) == 0;
    } else {
        ok = CopyBytes(from, tmp, st.st_mode & 07777);
    }
    if (ok && ::rename(tmp.fn_str(), to.fn_str()) == 0)
        return true;
    ::unlink(tmp.fn_str());
    return false;
}

bool LXRemoveTreeNoFollow(const wxString& path)
{
    const LXPathKind kind = LXKindOf(path);
    if (kind == LXPathKind::Missing)
        return true;
    if (kind != LXPathKind::Folder)
        return ::unlink(path.fn_str()) == 0;
    wxArrayString folders, others;
    // The recursive call and unlink stand to the left of && so that they run after an earlier
    // failure too. rmdir is tried only when everything listed has gone.
    bool ok = LXListFolder(path, &folders, &others);
    for (const wxString& name : folders)
        ok = LXRemoveTreeNoFollow(LXJoinPath(path, name)) && ok;
    for (const wxString& name : others)
        ok = ::unlink(LXJoinPath(path, name).fn_str()) == 0 && ok;
    return ok && ::rmdir(path.fn_str()) == 0;
}

// Modes and times are not compared. Two missing paths, or two pipes or devices, give false, so
// true means that names and contents were really compared.
bool LXSameTree(const wxString& a, const wxString& b)
{
    const LXPathKind kind = LXKindOf(a);
    if (kind != LXKindOf(b))
        return false;
    switch (kind) {
    case LXPathKind::File:
        return SameBytes(a, b);
    case LXPathKind::Link: {
        std::string ta, tb;
        return ReadLink(a, &ta) && ReadLink(b, &tb) && ta == tb;
    }
    case LXPathKind::Folder: {
        wxArrayString fa, oa, fb, ob;
        if (!LXListFolder(a, &fa, &oa) || !LXListFolder(b, &fb, &ob) || fa != fb || oa != ob)
            return false;
        for (const wxString& name : fa)
            if (!LXSameTree(LXJoinPath(a, name), LXJoinPath(b, name)))
                return false;
        for (const wxString& name : oa)
            if (!LXSameTree(LXJoinPath(a, name), LXJoinPath(b, name)))
                return false;
        return true;
    }
    default:
        return false;
    }
}

bool LXCopyTree(const wxString& from, const wxString& to)
{
    const LXPathKind kind = LXKindOf(from);
    if (kind == LXPathKind::File || kind == LXPathKind::Link)
        return LXKindOf(to) == LXPathKind::Missing && LXCopyEntryReplacing(from, to);
    if (kind != LXPathKind::Folder)
        return false;
    struct stat st;
    // The owner gets full access while the folder is filled, and the source's mode is set at the
    // end: 0555 is created as 0755 at most, since a folder without the write bit would refuse its
    // entries.
    if (!Lstat(from, &st) || ::mkdir(to.fn_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return false;
    wxArrayString folders, others;
    bool ok = LXListFolder(from, &folders, &others);
    for (const wxString& name : folders)
        ok = LXCopyTree(LXJoinPath(from, name), LXJoinPath(to, name)) && ok;
    for (const wxString& name : others)
        ok = LXCopyEntryReplacing(LXJoinPath(from, name), LXJoinPath(to, name)) && ok;
    ::chmod(to.fn_str(), st.st_mode & 07777);
    return ok;
}

bool LXMovePath(const wxString& from, const wxString& to)
{
    if (LXKindOf(from) == LXPathKind::Missing || LXKindOf(to) != LXPathKind::Missing)
        return false;
    const int rc = LXRenamePath(from, to, false);
    if (rc == 0)
        return true;
    // Only a move between file systems goes on to the copy; after another error, such as a missing
    // permission, nothing has been changed.
    if (rc != EXDEV)
        return false;
    // Across file systems: build the copy under a hidden name beside the target, compare it with
    // the source, put it in place, and only then delete the source.
    const wxString tmp = LXFreeSideName(to, "lxmove");
    // RENAME_NOREPLACE refuses a target that has appeared since the check at the top. Whichever of
    // the three steps fails, the partial copy is removed and the source is left as it was.
    if (!LXCopyTree(from, tmp) || !LXSameTree(from, tmp) || ::renameat2(AT_FDCWD, tmp.fn_str(), AT_FDCWD, to.fn_str(), RENAME_NOREPLACE) != 0) {
        LXRemoveTreeNoFollow(tmp);
        return false;
    }
    LXRemoveTreeNoFollow(from);
    return true;
}
