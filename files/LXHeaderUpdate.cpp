/*
 * Carries out planned byte changes on an existing TIFF-like file and tries to keep the old content
 * when a step fails. The planning functions fill an LXHeaderEdit with blocks at fixed positions or
 * behind the end, and LXApplyHeaderEdit then picks one of two ways. An edit within the file's
 * length saves the old bytes, writes over them and puts them back on failure. A growing edit is
 * built in a copy, which is compared, checked and only then renamed over the file. Both ways
 * refuse a file whose size is no longer the one the edit was planned for.
 */
#include "files/LXHeaderUpdate.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <wx/log.h>

#include "platform/LXSafeWrite.h"
#include "files/LXFile.h"

void LXHeaderEdit::Put(std::int64_t position, std::vector<std::uint8_t> bytes)
{
    if (!bytes.empty())
        m_writes.push_back({position, std::move(bytes)});
}

// Plans a block behind the present end and returns its offset, which the caller stores in a
// directory entry or pointer. With the end at 1001, a block of 10 bytes goes to 1002 and the end
// moves to 1012.
std::int64_t LXHeaderEdit::Append(std::vector<std::uint8_t> bytes)
{
    // TIFF wants every block at a word boundary; the padding byte stays zero.
    const std::int64_t at = m_end + (m_end & 1);
    m_end = at + static_cast<std::int64_t>(bytes.size());
    m_writes.push_back({at, std::move(bytes)});
    return at;
}

// Stores the low 16 bits of v: 274 (0x0112) becomes the bytes 01 12 in big-endian order and 12 01
// in little-endian order.
void LXPutTiff16(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
    p[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(v);
}

void LXPutTiff32(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    // Step i places the byte of weight 256^i, so 0x00010002 is stored as 02 00 01 00 in
    // little-endian order and 00 01 00 02 in big-endian order.
    for (int i = 0; i < 4; ++i)
        p[bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {

// Succeeds only with all n bytes: a file that ends earlier counts as a failure. The position is
// passed with each read, so the descriptor's own offset neither matters nor moves.
bool ReadFull(int fd, std::int64_t at, void* buffer, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        at += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// 0 or the errno of the failed write.
int WriteFull(int fd, std::int64_t at, const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno != 0 ? errno : EIO;
        // A write that takes nothing and sets no error would repeat forever, so it is treated as a
        // full disk.
        if (w == 0)
            return ENOSPC;
        p += w;
        at += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// A used-up quota is reported like a full disk; every other error becomes the general header write
// code.
LXFileError CodeOf(int error)
{
    return error == ENOSPC || error == EDQUOT ? LXFE_DISK_SPACE : LXFE_HEADER_WRITE;
}

// A file the user made read-only is never written, not even by a process that could (root).
bool UserProtected(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

// Reads the old bytes of every write before changing the first one, so that a failure in writing,
// syncing or comparing can be undone from memory.
LXFileError UpdateInPlace(const wxString& path, const LXHeaderEdit& edit)
{
    struct stat st {};
    if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode) || UserProtected(st))
        return LXFE_FILE_OPEN;
    const int fd = ::open(path.fn_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return LXFE_FILE_OPEN;
    // The opened file is measured again, since the path may have come to name another file after
    // the first test. Planned positions hold only for the planned size.
    if (::fstat(fd, &st) != 0 || st.st_size != edit.FileSize()) {
        ::close(fd);
        return LXFE_HEADER_READ;
    }
    const auto& writes = edit.Writes();
    std::vector<std::vector<std::uint8_t>> old(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& w = writes[i];
        old[i].resize(w.bytes.size());
        // A write reaching past the planned size has no old bytes to put back, so it is refused
        // before anything is changed.
        if (w.position < 0 || w.position + static_cast<std::int64_t>(w.bytes.size()) > edit.FileSize() ||
            !ReadFull(fd, w.position, old[i].data(), old[i].size())) {
            ::close(fd);
            return LXFE_HEADER_READ;
        }
    }
    int error = 0;
    std::size_t touched = 0;  // writes that may have changed bytes
    // The count also goes up after the write that fails, because that one may have reached the
    // file in part. If the third of five writes fails, touched is 3 and the first three are put
    // back.
    for (; touched < writes.size() && error == 0; ++touched) {
        const auto& w = writes[touched];
        if (const int injected = LXInjectedWriteError(path)) {
            // A write the disk cut short: half of it reached the file.
            WriteFull(fd, w.position, w.bytes.data(), w.bytes.size() / 2);
            error = injected;
        } else {
            error = WriteFull(fd, w.position, w.bytes.data(), w.bytes.size());
        }
    }
    // Syncing comes before the comparison, so that a disk error held back by the system shows
    // while the old bytes are still at hand.
    if (error == 0 && ::fdatasync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    std::vector<std::uint8_t> back;
    for (std::size_t i = 0; error == 0 && i < writes.size(); ++i) {
        back.resize(writes[i].bytes.size());
        if (!ReadFull(fd, writes[i].position, back.data(), back.size()) || back != writes[i].bytes)
            error = EIO;
    }
    if (error != 0) {
        bool restored = true;
        // WriteFull stands left of the && so that each touched block is tried even after one could
        // not be put back. The order is free even for overlapping writes, since all old bytes were
        // read before the first change.
        for (std::size_t i = 0; i < touched; ++i)
            restored = WriteFull(fd, writes[i].position, old[i].data(), old[i].size()) == 0 && restored;
        restored = ::fdatasync(fd) == 0 && restored;
        if (!restored)
            wxLogError("The old header of \"%s\" could not be put back.", path);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    return error == 0 ? LXFE_OK : CodeOf(error);
}

// Copies the whole of from into to (both descriptors at offset 0): a reflink where the file
// system shares blocks, else copy_file_range, else plain reads and writes. 0 or an errno.
int CopyFileBytes(int from, int to, std::int64_t size)
{
    if (::ioctl(to, FICLONE, from) == 0)
        return 0;
    std::int64_t done = 0;
    bool kernelCopy = true;
    std::vector<std::uint8_t> buffer;
    while (done < size) {
        // Each request is limited to 16 MB, and the loop goes on from done after a shorter copy.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, std::int64_t{1} << 24));
        if (kernelCopy) {
            // Offsets are passed as copies, so the descriptors' own offsets stay put and done
            // alone tells how far the copy got.
            loff_t in = done, out = done;
            const ssize_t c = ::copy_file_range(from, &in, to, &out, n, 0);
            if (c > 0) {
                done += c;
                continue;
            }
            if (c < 0 && errno == EINTR)
                continue;
            if (c == 0)
                return EIO;  // the file ended early: it changed under us
            // These errors mean that the call does not work for this pair of files, so plain
            // copying takes over at done. Any other error ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            kernelCopy = false;
        }
        // Plain copying moves at most 1 MB a round, so a 16 MB request takes sixteen rounds of the
        // outer loop.
        buffer.resize(std::min<std::size_t>(n, std::size_t{1} << 20));
        if (!ReadFull(from, done, buffer.data(), buffer.size()))
            return EIO;
        if (const int e = WriteFull(to, done, buffer.data(), buffer.size()))
            return e;
        done += static_cast<std::int64_t>(buffer.size());
    }
    return 0;
}

// The bytes the updated file must hold in [at, at + n): the old file's bytes (zero beyond its
// end) with the writes laid over them.
void Overlay(const LXHeaderEdit& edit, std::int64_t at, std::vector<std::uint8_t>& bytes)
{
    // Copies only the part of each write that falls into this window. For a window starting at
    // 1048576 and a 10-byte write at 1048570, from is 1048576 and the last 4 bytes of the write
    // land at the window's start. Where writes overlap the later one wins, as it does in the file.
    const std::int64_t end = at + static_cast<std::int64_t>(bytes.size());
    for (const auto& w : edit.Writes()) {
        const std::int64_t wEnd = w.position + static_cast<std::int64_t>(w.bytes.size());
        const std::int64_t from = std::max(at, w.position), to = std::min(end, wEnd);
        if (from < to)
            std::memcpy(bytes.data() + (from - at), w.bytes.data() + (from - w.position),
                        static_cast<std::size_t>(to - from));
    }
}

// Reads the copy back and compares it with the old file and the writes.
bool CopyMatches(int original, int copy, const LXHeaderEdit& edit)
{
    struct stat st {};
    if (::fstat(copy, &st) != 0 || st.st_size != edit.NewSize())
        return false;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<std::uint8_t> want, have;
    for (std::int64_t at = 0; at < edit.NewSize(); at += static_cast<std::int64_t>(kChunk)) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(edit.NewSize() - at, kChunk));
        // Starting from zeros makes the comparison cover the padding byte in front of an appended
        // block too: it must be zero in the copy.
        want.assign(n, 0);
        if (at < edit.FileSize()) {
            const std::size_t old = static_cast<std::size_t>(std::min<std::int64_t>(edit.FileSize() - at, n));
            if (!ReadFull(original, at, want.data(), old))
                return false;
        }
        Overlay(edit, at, want);
        have.resize(n);
        if (!ReadFull(copy, at, have.data(), n) || have != want)
            return false;
    }
    return true;
}

// The original is opened for reading only and keeps its content until the rename, the last step.
// Every failure before that drops the copy and leaves the file as it was.
LXFileError UpdateThroughCopy(const wxString& path, const LXHeaderEdit& edit,
                              const std::function<bool(const wxString&)>& check)
{
    struct stat st {};
    if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode) || UserProtected(st))
        return LXFE_FILE_OPEN;
    const int original = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (original < 0)
        return LXFE_FILE_OPEN;
    // Closes the original on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{original};
    if (::fstat(original, &st) != 0 || st.st_size != edit.FileSize())
        return LXFE_HEADER_READ;
    // Room for the whole copy: a reflink may need none, but a full disk must not be found out
    // half-way through a copy.
    if (!LXHasFreeSpace(path, static_cast<std::uint64_t>(edit.NewSize())))
        return LXFE_DISK_SPACE;
    LXReplacementFile copy(path);
    // Being denied the right to create the copy is reported like a file that cannot be opened, not
    // as a failed write.
    if (!copy.Ok())
        return copy.Error() == EACCES ? LXFE_FILE_OPEN : CodeOf(copy.Error());
    const int fd = copy.Descriptor();
    int error = CopyFileBytes(original, fd, edit.FileSize());
    for (const auto& w : edit.Writes()) {
        if (error != 0)
            break;
        if (const int injected = LXInjectedWriteError(path))
            error = injected;
        else
            error = WriteFull(fd, w.position, w.bytes.data(), w.bytes.size());
    }
    // Sets the length to the planned one, which CopyMatches requires exactly.
    if (error == 0 && ::ftruncate(fd, edit.NewSize()) != 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0 && !CopyMatches(original, fd, edit))
        error = EIO;
    // The flush must come before the rename, or a crash could leave the file's name on bytes that
    // never reached the disk.
    if (error == 0 && !copy.Flush())
        error = copy.Error() != 0 ? copy.Error() : EIO;
    // The caller's check opens the copy by its own path, so a copy it refuses never takes the
    // file's place.
    if (error == 0 && check && !check(copy.TempPath()))
        error = EIO;
    if (error == 0 && !copy.Rename())
        error = copy.Error() != 0 ? copy.Error() : EIO;
    if (error != 0) {
        copy.Discard();
        return CodeOf(error);
    }
    return LXFE_OK;
}

}  // namespace

// An empty edit succeeds without opening the file. The check runs only for an edit that grows the
// file; one written in place is compared byte by byte but not passed to it.
LXFileError LXApplyHeaderEdit(const wxString& path, const LXHeaderEdit& edit,
                              const std::function<bool(const wxString& copyPath)>& check)
{
    if (path.empty())
        return LXFE_FILE_OPEN;
    if (edit.Empty())
        return LXFE_OK;
    if (edit.NewSize() > static_cast<std::int64_t>(UINT32_MAX))
        return LXFE_FILE_SIZE;  // TIFF offsets cannot reach beyond 4 GB
    return edit.Grows() ? UpdateThroughCopy(path, edit, check) : UpdateInPlace(path, edit);
}

// Uses the record's present slot when it is large enough and inside the file, leaving the
// directory entry alone, and returns false. Otherwise it appends the record, points the entry at
// it and returns true. A caller without a usable slot passes 0 for slotBytes.
bool LXPlanRecord(LXHeaderEdit& edit, std::int64_t entryPosition, std::int64_t slotPosition, std::uint64_t slotBytes,
                  const void* record, std::size_t size, bool bigEndian)
{
    const auto* p = static_cast<const std::uint8_t*>(record);
    std::vector<std::uint8_t> bytes(p, p + size);
    if (slotPosition > 0 && slotBytes >= size &&
        slotPosition + static_cast<std::int64_t>(size) <= edit.FileSize()) {
        edit.Put(slotPosition, std::move(bytes));
        return false;
    }
    const std::int64_t at = edit.Append(std::move(bytes));
    // For an entry at 100 these bytes cover 102 to 111. Type 7 is TIFF's undefined byte type, so
    // the count is the size in bytes. The last field holds an offset, which is right only for
    // records of more than 4 bytes.
    std::vector<std::uint8_t> entry(10);  // type, count and offset: the tag stays
    LXPutTiff16(entry.data(), 7, bigEndian);
    LXPutTiff32(entry.data() + 2, static_cast<std::uint32_t>(size), bigEndian);
    LXPutTiff32(entry.data() + 6, static_cast<std::uint32_t>(at), bigEndian);
    edit.Put(entryPosition + 2, std::move(entry));
    return true;
}

// A directory cannot gain an entry where it stands, as other data may follow it. A merged one is
// therefore appended and the file header pointed at it; the old one stays in the file unused.
void LXPlanNewDirectory(LXHeaderEdit& edit, const std::vector<std::uint8_t>& entries,
                        std::vector<std::vector<std::uint8_t>> added, const std::uint8_t next[4], bool bigEndian)
{
    auto tagOf = [bigEndian](const std::uint8_t* e) {
        return bigEndian ? (e[0] << 8) | e[1] : (e[1] << 8) | e[0];
    };
    // TIFF wants entries in ascending tag order, and the merge below relies on the added ones
    // being sorted. The old entries are taken to be in order already.
    std::stable_sort(added.begin(), added.end(),
                     [&](const auto& a, const auto& b) { return tagOf(a.data()) < tagOf(b.data()); });
    const std::size_t oldCount = entries.size() / 12;
    const std::uint32_t count = static_cast<std::uint32_t>(oldCount + added.size());
    std::vector<std::uint8_t> dir(2);
    LXPutTiff16(dir.data(), count, bigEndian);
    std::size_t a = 0;
    for (std::size_t i = 0; i < oldCount; ++i) {
        const std::uint8_t* e = &entries[12 * i];
        // Puts in the added entries with a smaller tag than the next old one: 37407 goes between
        // 274 and 37500. An added entry with the same tag as an old one follows it.
        for (; a < added.size() && tagOf(added[a].data()) < tagOf(e); ++a)
            dir.insert(dir.end(), added[a].begin(), added[a].end());
        dir.insert(dir.end(), e, e + 12);
    }
    for (; a < added.size(); ++a)
        dir.insert(dir.end(), added[a].begin(), added[a].end());
    // Carrying over the old next-directory offset keeps the directories behind this one reachable.
    dir.insert(dir.end(), next, next + 4);
    const std::int64_t at = edit.Append(std::move(dir));
    std::vector<std::uint8_t> pointer(4);
    LXPutTiff32(pointer.data(), static_cast<std::uint32_t>(at), bigEndian);
    // Bytes 4 to 7 of a TIFF file hold the offset of its first directory.
    edit.Put(4, std::move(pointer));
}
