#pragma once
// The one way header values of a saved picture are changed after it was written.
//
// An update is planned first (LXHeaderEdit): the bytes that go over slots the file already holds,
// and the blocks that need room the file does not have (a record larger than its old slot, a
// directory that gains an entry). Then LXApplyHeaderEdit carries it out:
//
// - When every change fits its slot, the bytes that differ from the file's are written in place
//   (same size, same place, the file keeps its inode), flushed to the disk (one fdatasync) and
//   read back. When a write fails part-way, or what is read back differs, the old bytes are put
//   back and flushed: the file is as it was. An update that changes no byte writes nothing.
// - When the update needs more room, the file is copied beside itself (a reflink where the file
//   system offers one, else copy_file_range), the changes are written into the copy, whose size
//   and changed bytes are read back and compared, and which is flushed and renamed over the file
//   (LXReplacementFile). Any failure removes the copy and leaves the file untouched.
//
// The plan is made from the file the update writes: LXHeaderFile opens it once, reads the header
// bytes the plan needs, and carries the plan out on the same descriptor.
//
// Nothing here touches a picture record: callers change their records in memory only after the
// update succeeded.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "ground/records/LXFileSettings.h"
#include "formats/files/LXFileError.h"

class LXHeaderEdit {
public:
    // fileSize is the size of the file the plan was made from; the update refuses a file whose
    // size changed since.
    explicit LXHeaderEdit(std::int64_t fileSize) : m_fileSize(fileSize) {}

    // Bytes to go over bytes the file holds at position (the whole range lies in the file).
    void Put(std::int64_t position, std::vector<std::uint8_t> bytes);
    // A block the file does not have room for: it goes behind the end of the file (and behind the
    // blocks appended before it), at an even position, which is returned.
    std::int64_t Append(std::vector<std::uint8_t> bytes);

    bool Empty() const { return m_writes.empty(); }
    // True when the update needs room beyond the file's end (the copy route).
    bool Grows() const { return m_end > m_fileSize; }
    std::int64_t FileSize() const { return m_fileSize; }
    // The size of the file after the update.
    std::int64_t NewSize() const { return m_end; }

    struct Write {
        std::int64_t position;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Write>& Writes() const { return m_writes; }

private:
    std::int64_t m_fileSize;
    std::int64_t m_end = m_fileSize;
    std::vector<Write> m_writes;
};

// A file open for a header update: read for planning, then updated through Apply.
class LXHeaderFile {
public:
    // Opens the file for reading and writing; a file the user made read-only (or that cannot be
    // opened for writing) is opened for reading only, and Apply refuses to change it.
    explicit LXHeaderFile(const wxString& path);
    ~LXHeaderFile();
    LXHeaderFile(const LXHeaderFile&) = delete;
    LXHeaderFile& operator=(const LXHeaderFile&) = delete;

    // False when the file is missing or no regular file.
    bool IsOpen() const { return m_fd >= 0; }
    // The size the file had when it was opened.
    std::int64_t Size() const { return m_size; }
    // n bytes at position: false for a short or failed read.
    bool ReadAt(std::int64_t position, void* buffer, std::size_t n) const;

    // Carries the plan out, as described above. check, when given, is asked with the name of the
    // finished copy before it replaces the file (the copy route only; callers read their header
    // back from it); false refuses the copy.
    //
    // 0; 39 the file cannot be opened for writing (missing, or read-only: the user protected it);
    // 40 the file's size is not the planned one, or its old bytes cannot be read; 43 a write, the
    // flush, the read-back, the check or the rename failed; 46 the disk has no room for the copy;
    // 47 the updated file would pass the 4 GB that TIFF offsets reach.
    // On every failure the file is byte for byte as it was and no temporary file is left.
    LXFileError Apply(const LXHeaderEdit& edit, const std::function<bool(const wxString& copyPath)>& check = {});

private:
    LXFileError InPlace(const LXHeaderEdit& edit);
    LXFileError ThroughCopy(const LXHeaderEdit& edit, const std::function<bool(const wxString&)>& check);

    wxString m_path;
    int m_fd = -1;
    bool m_writable = false;
    std::int64_t m_size = 0;
};

// LXHeaderFile(path).Apply(edit, check), for a plan made from an earlier read of the file.
LXFileError LXApplyHeaderEdit(const wxString& path, const LXHeaderEdit& edit,
                              const std::function<bool(const wxString& copyPath)>& check = {});

// Bytes of a 16- and 32-bit value in a TIFF file's byte order (bigEndian for "MM").
void LXPutTiff16(std::uint8_t* p, std::uint32_t v, bool bigEndian);
void LXPutTiff32(std::uint8_t* p, std::uint32_t v, bool bigEndian);

// Plans a private record (tags 37407, 37408: bytes of type UNDEFINED) into the file: over its old
// slot (slotPosition, slotBytes) when the slot holds it whole, else appended behind the file with
// the entry at entryPosition pointed at it (type UNDEFINED, count the record's size). Returns
// true when the record needs the room.
bool LXPlanRecord(LXHeaderEdit& edit, std::int64_t entryPosition, std::int64_t slotPosition, std::uint64_t slotBytes,
                  const void* record, std::size_t size, bool bigEndian);

// Plans the files-and-folders settings record (tag 37408, its first size bytes) as LXPlanRecord
// does. Its readWhole byte tells how a reader took the block (as stored, or converted from an
// older one), no setting: over a slot that holds the record the file keeps its own byte, which
// readStored(position, byte) reads.
bool LXPlanSettingsRecord(LXHeaderEdit& edit, std::int64_t entryPosition, std::int64_t slotPosition,
                          std::uint64_t slotBytes, const LXfileSettings& settings, std::size_t size, bool bigEndian,
                          const std::function<bool(std::int64_t position, std::uint8_t& byte)>& readStored);

// Plans a new first directory: the old directory's entries (12 bytes each, as stored at
// directoryOffset + 2, with the writes already planned over them laid on top) with the added
// entries (each before the first old entry of a higher tag), and the old next-directory offset,
// appended behind the file; the file header's pointer (byte 4) is set to it. Blocks the added
// entries point at are appended before (LXHeaderEdit::Append). The old directory stays in the
// file unreferenced; no value of another entry moves.
void LXPlanNewDirectory(LXHeaderEdit& edit, std::int64_t directoryOffset, const std::vector<std::uint8_t>& entries,
                        std::vector<std::vector<std::uint8_t>> added, const std::uint8_t next[4], bool bigEndian);
