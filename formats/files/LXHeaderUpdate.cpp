/*
 * Collects byte changes to a TIFF file's header in an LXHeaderEdit, then carries them out on disk.
 * The planning functions overwrite a record in its slot where it fits; otherwise they append it
 * behind the file and point its directory entry there. A directory that gains entries is rebuilt
 * behind the file too. LXHeaderFile::Apply writes an edit that does not grow the file in place,
 * undoing it on failure, and sends one that grows it through a copy renamed last. An edit is tied
 * to one file size, and records must be planned before the directory holding their entries.
 */
#include "formats/files/LXHeaderUpdate.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "ground/platform/LXSafeWrite.h"
#include "formats/files/LXFile.h"

void LXHeaderEdit::Put(std::int64_t position, std::vector<std::uint8_t> bytes)
{
    if (!bytes.empty())
        m_writes.push_back({position, std::move(bytes)});
}

// Returns the position the block will have in the file, for an entry or pointer to refer to. With
// m_end at 1001 and 20 bytes, the block lands at 1002 and m_end becomes 1022.
std::int64_t LXHeaderEdit::Append(std::vector<std::uint8_t> bytes)
{
    // TIFF wants every block at a word boundary; the padding byte stays zero.
    const std::int64_t at = m_end + (m_end & 1);
    m_end = at + static_cast<std::int64_t>(bytes.size());
    m_writes.push_back({at, std::move(bytes)});
    return at;
}

void LXPutTiff16(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
    p[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(v);
}

void LXPutTiff32(std::uint8_t* p, std::uint32_t v, bool bigEndian)
{
    // i counts from the lowest byte: for 0x12345678, i = 0 puts 78 at p[0], or at p[3] when
    // bigEndian.
    for (int i = 0; i < 4; ++i)
        p[bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {

// Continues short reads until n bytes are in. Reaching the end of the file before that is a
// failure, and the buffer may then be partly filled.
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
        // A write that makes no progress would loop forever; it is reported as a full disk, which
        // CodeOf turns into LXFE_DISK_SPACE.
        if (w == 0)
            return ENOSPC;
        p += w;
        at += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// An exceeded quota counts as a full disk; other errors, such as the EIO of a failed read-back,
// become LXFE_HEADER_WRITE.
LXFileError CodeOf(int error)
{
    return error == ENOSPC || error == EDQUOT ? LXFE_DISK_SPACE : LXFE_HEADER_WRITE;
}

// A file the user made read-only is never written, not even by a process that could (root).
bool UserProtected(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

// Ranges closer than this are read in one call: a header's slots lie close together.
constexpr std::int64_t kOneRead = std::int64_t{1} << 20;

// The bytes of several ranges of a file, read in one call when they lie within kOneRead of each
// other, else range by range.
class RangeReader {
public:
    // The span runs from the lowest start to the highest end, so the ranges may come in any order:
    // 8 bytes at 100 and 50 at 4000 span 3950 bytes and take one read, gap included. After a false
    // result At must not be used.
    bool Read(int fd, const std::vector<std::pair<std::int64_t, std::size_t>>& ranges)
    {
        m_from = 0;
        m_bytes.clear();
        m_single = false;
        if (ranges.empty())
            return true;
        std::int64_t from = ranges.front().first, to = from;
        for (const auto& [at, n] : ranges) {
            from = std::min(from, at);
            to = std::max(to, at + static_cast<std::int64_t>(n));
        }
        if (to - from <= kOneRead) {
            m_single = true;
            m_from = from;
            m_bytes.resize(static_cast<std::size_t>(to - from));
            return ReadFull(fd, from, m_bytes.data(), m_bytes.size());
        }
        m_pieces.clear();
        for (const auto& [at, n] : ranges) {
            std::vector<std::uint8_t> piece(n);
            if (!ReadFull(fd, at, piece.data(), n))
                return false;
            m_pieces.push_back(std::move(piece));
        }
        return true;
    }
    // The bytes of the i-th range given to Read.
    const std::uint8_t* At(std::size_t i, std::int64_t position) const
    {
        // position must be the start of the i-th range: the single buffer is addressed by
        // position, the separate pieces by index.
        return m_single ? m_bytes.data() + (position - m_from) : m_pieces[i].data();
    }

private:
    bool m_single = false;
    std::int64_t m_from = 0;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::vector<std::uint8_t>> m_pieces;
};

// A stretch of the file that the update changes: its new and its old bytes.
struct Change {
    std::int64_t position;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> old;
};

// Blocks of this many bytes that equal the file's are left alone; changed blocks next to each
// other become one write.
constexpr std::size_t kBlock = 256;

// Blocks are counted from the start of the write, not from the start of the file. With n = 600 and
// only the first block equal, at moves to 256, end runs over 512 to 768 and is cut to 600, which
// gives one change of 344 bytes at position + 256.
void AddChanges(std::int64_t position, const std::uint8_t* now, const std::uint8_t* old, std::size_t n,
                std::vector<Change>& changes)
{
    auto changed = [&](std::size_t at) { return std::memcmp(now + at, old + at, std::min(kBlock, n - at)) != 0; };
    std::size_t at = 0;
    while (at < n) {
        if (!changed(at)) {
            at += kBlock;
            continue;
        }
        std::size_t end = at;
        while (end < n && changed(end))
            end += kBlock;
        end = std::min(end, n);
        changes.push_back({position + static_cast<std::int64_t>(at), std::vector<std::uint8_t>(now + at, now + end),
                           std::vector<std::uint8_t>(old + at, old + end)});
        at = end;
    }
}

// Reads the written ranges back: true when each holds its bytes.
template <typename Item>
bool ReadBack(int fd, const std::vector<Item>& items)
{
    // Items must not overlap with differing bytes: the file holds what was written last, so the
    // earlier item would compare unequal.
    std::vector<std::pair<std::int64_t, std::size_t>> ranges;
    for (const Item& w : items)
        ranges.emplace_back(w.position, w.bytes.size());
    RangeReader back;
    if (!back.Read(fd, ranges))
        return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::memcmp(back.At(i, items[i].position), items[i].bytes.data(), items[i].bytes.size()) != 0)
            return false;
    return true;
}

}  // namespace

LXHeaderFile::LXHeaderFile(const wxString& path) : m_path(path)
{
    if (path.empty())
        return;
    // Where rights or a read-only file system forbid writing, the file is opened for reading
    // alone, so that ReadAt still works while Apply refuses to write.
    m_fd = ::open(path.fn_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    m_writable = m_fd >= 0;
    if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        m_fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
        return;
    m_size = st.st_size;
    // The mode is checked although the open may have succeeded, since root gets a writable
    // descriptor even without the owner's write bit.
    if (UserProtected(st))
        m_writable = false;
}

LXHeaderFile::~LXHeaderFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LXHeaderFile::ReadAt(std::int64_t position, void* buffer, std::size_t n) const
{
    return m_fd >= 0 && position >= 0 && ReadFull(m_fd, position, buffer, n);
}

LXFileError LXHeaderFile::Apply(const LXHeaderEdit& edit, const std::function<bool(const wxString&)>& check)
{
    if (m_fd < 0)
        return LXFE_FILE_OPEN;
    // Tested before m_writable, so an edit with nothing to write succeeds on a read-only file too.
    if (edit.Empty())
        return LXFE_OK;
    if (!m_writable)
        return LXFE_FILE_OPEN;
    if (edit.NewSize() > static_cast<std::int64_t>(UINT32_MAX))
        return LXFE_FILE_SIZE;  // TIFF offsets cannot reach beyond 4 GB
    // The edit's append positions were worked out from FileSize, so they do not fit a file that
    // had another length when it was opened.
    if (edit.FileSize() != m_size)
        return LXFE_HEADER_READ;
    return edit.Grows() ? ThroughCopy(edit, check) : InPlace(edit);
}

LXFileError LXHeaderFile::InPlace(const LXHeaderEdit& edit)
{
    const auto& writes = edit.Writes();
    std::vector<std::pair<std::int64_t, std::size_t>> ranges;
    for (const auto& w : writes) {
        if (w.position < 0 || w.position + static_cast<std::int64_t>(w.bytes.size()) > m_size)
            return LXFE_HEADER_READ;
        ranges.emplace_back(w.position, w.bytes.size());
    }
    // The old bytes of all ranges are read before the first write: they show which blocks differ
    // and are what a failed update is undone from.
    RangeReader old;
    if (!old.Read(m_fd, ranges))
        return LXFE_HEADER_READ;
    std::vector<Change> changes;
    for (std::size_t i = 0; i < writes.size(); ++i)
        AddChanges(writes[i].position, writes[i].bytes.data(), old.At(i, writes[i].position), writes[i].bytes.size(),
                   changes);
    if (changes.empty())
        return LXFE_OK;  // the file holds the new values already

    int error = 0;
    std::size_t touched = 0;  // changes that may have reached the file
    // The increment also runs after a failed write, so touched includes the change that failed: if
    // the second of three fails, touched is 2 and both are put back, the half-written one
    // included.
    for (; touched < changes.size() && error == 0; ++touched) {
        const Change& c = changes[touched];
        if (const int injected = LXInjectedWriteError(m_path)) {
            // A write the disk cut short: half of it reached the file.
            WriteFull(m_fd, c.position, c.bytes.data(), c.bytes.size() / 2);
            error = injected;
        } else {
            error = WriteFull(m_fd, c.position, c.bytes.data(), c.bytes.size());
        }
    }
    // Success needs the data flushed and read back as written; if either fails, the old bytes are
    // restored just as after a failed write.
    if (error == 0 && ::fdatasync(m_fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0 && !ReadBack(m_fd, changes))
        error = EIO;
    if (error != 0) {
        bool restored = true;
        // The write stands before "&& restored", so one failure does not keep the remaining
        // changes from being put back.
        for (std::size_t i = 0; i < touched; ++i)
            restored = WriteFull(m_fd, changes[i].position, changes[i].old.data(), changes[i].old.size()) == 0 && restored;
        restored = ::fdatasync(m_fd) == 0 && restored;
        if (!restored)
            wxLogError("The old header of \"%s\" could not be put back.", m_path);
        return CodeOf(error);
    }
    return LXFE_OK;
}

namespace {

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
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, std::int64_t{1} << 24));
        if (kernelCopy) {
            // Explicit offsets leave the descriptors' own positions alone, and done counts only
            // finished bytes, so plain copying can take over at the same place.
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
            // These errors mean that the kernel cannot copy between these two files this way, so
            // plain reads and writes are tried; any other error ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            kernelCopy = false;
        }
        buffer.resize(std::min<std::size_t>(n, std::size_t{1} << 20));
        if (!ReadFull(from, done, buffer.data(), buffer.size()))
            return EIO;
        if (const int e = WriteFull(to, done, buffer.data(), buffer.size()))
            return e;
        done += static_cast<std::int64_t>(buffer.size());
    }
    return 0;
}

}  // namespace

// Each step runs only while error is 0, and Rename comes last: a failure before it costs only the
// copy, which is discarded, and nothing is written through m_fd.
LXFileError LXHeaderFile::ThroughCopy(const LXHeaderEdit& edit, const std::function<bool(const wxString&)>& check)
{
    // Room for the whole copy: a reflink may need none, but a full disk must not be found out
    // half-way through a copy.
    if (!LXHasFreeSpace(m_path, static_cast<std::uint64_t>(edit.NewSize())))
        return LXFE_DISK_SPACE;
    LXReplacementFile copy(m_path);
    if (!copy.Ok())
        return copy.Error() == EACCES ? LXFE_FILE_OPEN : CodeOf(copy.Error());
    const int fd = copy.Descriptor();
    int error = CopyFileBytes(m_fd, fd, edit.FileSize());
    for (const auto& w : edit.Writes()) {
        if (error != 0)
            break;
        if (const int injected = LXInjectedWriteError(m_path))
            error = injected;
        else
            error = WriteFull(fd, w.position, w.bytes.data(), w.bytes.size());
    }
    if (error == 0 && ::ftruncate(fd, edit.NewSize()) != 0)
        error = errno != 0 ? errno : EIO;
    // The copy's size and the bytes written into it, read back; the rest came from the kernel's
    // copy of the file, whose every call was checked.
    struct stat st {};
    if (error == 0 && (::fstat(fd, &st) != 0 || st.st_size != edit.NewSize() || !ReadBack(fd, edit.Writes())))
        error = EIO;
    if (error == 0 && !copy.Flush())
        error = copy.Error() != 0 ? copy.Error() : EIO;
    // The caller's check sees the finished, flushed copy under its temporary name, before it takes
    // the file's place. A false answer ends as LXFE_HEADER_WRITE.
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

LXFileError LXApplyHeaderEdit(const wxString& path, const LXHeaderEdit& edit,
                              const std::function<bool(const wxString& copyPath)>& check)
{
    if (path.empty())
        return LXFE_FILE_OPEN;
    if (edit.Empty())
        return LXFE_OK;
    LXHeaderFile file(path);
    return file.Apply(edit, check);
}

// Returns false when the record stays in its slot, true when it moves behind the file. In the slot
// case the directory entry is left alone, its count included, and slot bytes beyond size keep
// their content. A slotPosition of 0 means there is no slot to reuse.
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
    // A TIFF entry has its tag at byte 0, type at 2, count at 4 and offset at 8, so positions 0, 2
    // and 6 of this buffer fit when it is written at entryPosition + 2. Type 7 is UNDEFINED, whose
    // count is in bytes.
    std::vector<std::uint8_t> entry(10);  // type, count and offset: the tag stays
    LXPutTiff16(entry.data(), 7, bigEndian);
    LXPutTiff32(entry.data() + 2, static_cast<std::uint32_t>(size), bigEndian);
    LXPutTiff32(entry.data() + 6, static_cast<std::uint32_t>(at), bigEndian);
    edit.Put(entryPosition + 2, std::move(entry));
    return true;
}

bool LXPlanSettingsRecord(LXHeaderEdit& edit, std::int64_t entryPosition, std::int64_t slotPosition,
                          std::uint64_t slotBytes, const LXfileSettings& settings, std::size_t size, bool bigEndian,
                          const std::function<bool(std::int64_t position, std::uint8_t& byte)>& readStored)
{
    // The readWhole byte already in the file wins over the one in settings, provided the record is
    // long enough to contain it and the slot can hold the record. Otherwise, or when readStored
    // fails, the value from settings is written. size must not exceed sizeof(LXfileSettings),
    // because LXPlanRecord copies that many bytes from this local copy.
    LXfileSettings planned = settings;
    constexpr std::size_t kNote = offsetof(LXfileSettings, readWhole);
    std::uint8_t stored = 0;
    if (size > kNote && slotBytes >= size && readStored && readStored(slotPosition + std::int64_t{kNote}, stored))
        planned.readWhole = stored;
    return LXPlanRecord(edit, entryPosition, slotPosition, slotBytes, &planned, size, bigEndian);
}

// stored holds the old directory's 12-byte entries without the leading count and the trailing
// link, and each added entry must be 12 bytes too. A record planned after this call would change
// its entry in the old directory, not in the new one.
void LXPlanNewDirectory(LXHeaderEdit& edit, std::int64_t directoryOffset, const std::vector<std::uint8_t>& stored,
                        std::vector<std::vector<std::uint8_t>> added, const std::uint8_t next[4], bool bigEndian)
{
    // Entries the plan already changes (a record moved behind the file) move with their change.
    std::vector<std::uint8_t> entries = stored;
    const std::int64_t first = directoryOffset + 2, last = first + static_cast<std::int64_t>(entries.size());
    for (const auto& w : edit.Writes()) {
        // Only the part of a write that overlaps the entries is copied. For a directory at 8 the
        // entries start at 10; a moved record's write for the first entry covers 12 up to 22, so
        // its 10 bytes go to entries[2] onwards and the tag stays.
        const std::int64_t from = std::max(first, w.position);
        const std::int64_t to = std::min(last, w.position + static_cast<std::int64_t>(w.bytes.size()));
        if (from < to)
            std::memcpy(entries.data() + (from - first), w.bytes.data() + (from - w.position),
                        static_cast<std::size_t>(to - from));
    }
    auto tagOf = [bigEndian](const std::uint8_t* e) {
        return bigEndian ? (e[0] << 8) | e[1] : (e[1] << 8) | e[0];
    };
    std::stable_sort(added.begin(), added.end(),
                     [&](const auto& a, const auto& b) { return tagOf(a.data()) < tagOf(b.data()); });
    const std::size_t oldCount = entries.size() / 12;
    const std::uint32_t count = static_cast<std::uint32_t>(oldCount + added.size());
    std::vector<std::uint8_t> dir(2);
    LXPutTiff16(dir.data(), count, bigEndian);
    std::size_t a = 0;
    // Merges two lists in ascending tag order, as TIFF requires: stored tags 256 and 700 with an
    // added 330 give 256, 330, 700. An added entry whose tag equals a stored one does not replace
    // it but follows it.
    for (std::size_t i = 0; i < oldCount; ++i) {
        const std::uint8_t* e = &entries[12 * i];
        for (; a < added.size() && tagOf(added[a].data()) < tagOf(e); ++a)
            dir.insert(dir.end(), added[a].begin(), added[a].end());
        dir.insert(dir.end(), e, e + 12);
    }
    for (; a < added.size(); ++a)
        dir.insert(dir.end(), added[a].begin(), added[a].end());
    // The old directory's link is carried over byte for byte, already in the file's byte order, so
    // the directories behind it stay reachable.
    dir.insert(dir.end(), next, next + 4);
    const std::int64_t at = edit.Append(std::move(dir));
    std::vector<std::uint8_t> pointer(4);
    LXPutTiff32(pointer.data(), static_cast<std::uint32_t>(at), bigEndian);
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory, so only that directory
    // can be replaced this way. The old one stays in the file, but the header no longer points to
    // it.
    edit.Put(4, std::move(pointer));
}
