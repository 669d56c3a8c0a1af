/*
 * Changes the orientation and the stored parameter and settings records of an existing TIFF-like
 * file. Each change opens the file to read its first directory, closes it, and plans the new bytes
 * in an LXHeaderEdit, which LXApplyHeaderEdit then writes. A value with a fitting place is
 * replaced there; otherwise data or a whole new directory goes behind the end. For a plain TIFF
 * the orientation follows as a second edit, after the records are on file.
 */
#include "files/LXTiffUpdate.h"

#include <cstring>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "records/LXFileSettings.h"
#include "records/PMTRS_STX.h"
#include "files/LXHeaderUpdate.h"
#include "files/LXTagList.h"
#include "files/LXTiffReader.h"

// Builds a whole entry: tag 274, type 3 (16-bit), count 1. TIFF puts a short value at the front of
// the 4-byte field, so orientation 6 reads 06 00 00 00 in little-endian order and 00 06 00 00 in
// big-endian order.
void MakeOrientationEntry(std::uint8_t entry[12], int orientation, bool bigEndian)
{
    const std::uint8_t le[12] = {0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
                                 static_cast<std::uint8_t>(orientation),
                                 static_cast<std::uint8_t>(orientation >> 8), 0x00, 0x00};
    const std::uint8_t be[12] = {0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,
                                 static_cast<std::uint8_t>(orientation >> 8),
                                 static_cast<std::uint8_t>(orientation), 0x00, 0x00};
    std::memcpy(entry, bigEndian ? be : le, 12);
}

namespace {

// The first directory of an open TIFF file: its offset, entries and the next-directory offset.
struct Directory {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> entries;  // 12 bytes each, as stored
    std::uint32_t count = 0;
};

// Also sets the byte order in f, which later Get16 and Get32 calls rely on.
bool ReadFirstDirectory(LXtiffFile& f, std::int64_t fileSize, Directory& d)
{
    std::uint8_t head[8];
    if (!f.ReadAt(0, head, 8) || !f.SetByteOrder(head) || f.Get16(head + 2) != 42)
        return false;
    d.offset = f.Get32(head + 4);
    std::uint8_t n[2];
    if (d.offset < 8 || !f.ReadAt(d.offset, n, 2))
        return false;
    d.count = f.Get16(n);
    // The 6 stands for the 2-byte count and the 4-byte next offset: 10 entries at offset 8 need a
    // file of at least 134 bytes. The 64-bit 12ull keeps a large offset from wrapping round.
    if (d.count == 0 || d.offset + 12ull * d.count + 6 > static_cast<std::uint64_t>(fileSize))
        return false;
    d.entries.resize(12 * static_cast<std::size_t>(d.count));
    return f.ReadAt(d.offset + 2, d.entries.data(), d.entries.size());
}

std::int64_t SizeOf(LXtiffFile& f)
{
    if (std::fseek(f.m_file, 0, SEEK_END) != 0)
        return -1;
    return f.Tell();
}

}  // namespace

// Returns 0 when the entry was replaced in place, 1 when a new directory was appended, 2 when the
// file could not be opened, 3 when it could not be read and 4 when the change failed.
int SetTiffOrientation(const wxString& path, int orientation)
{
    LXtiffFile f;
    if (!f.Open(path, true, 0))
        return 2;
    const std::int64_t size = SizeOf(f);
    Directory d;
    std::uint8_t next[4];
    const bool read = size >= 8 && ReadFirstDirectory(f, size, d) &&
                      f.ReadAt(d.offset + 2 + 12 * static_cast<std::int64_t>(d.count), next, 4);
    // LXApplyHeaderEdit opens the path itself and may rename a copy over it, so this handle is
    // closed first. Only the byte order kept in f is used afterwards.
    f.Close();
    if (!read)
        return 3;
    const bool big = f.m_order == 2;
    std::vector<std::uint8_t> entry(12);
    MakeOrientationEntry(entry.data(), orientation, big);
    LXHeaderEdit edit(size);
    std::uint32_t i = 0;
    while (i < d.count && f.Get16(&d.entries[12 * static_cast<std::size_t>(i)]) != 274)
        ++i;
    // The fourth entry (i = 3) of a directory at offset 8 starts at 8 + 2 + 36 = 46.
    if (i < d.count)
        edit.Put(d.offset + 2 + 12 * static_cast<std::int64_t>(i), entry);
    else
        LXPlanNewDirectory(edit, d.entries, {entry}, next, big);  // a directory with one more entry
    const LXFileError rc = LXApplyHeaderEdit(path, edit);
    if (rc == LXFE_FILE_OPEN)
        return 2;
    if (rc != LXFE_OK)
        return 4;
    return edit.Grows() ? 1 : 0;
}

LXFileError UpdateZephParam(LXtiffFile& file, LXpicture* picture)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    // The length is bounded because a path that fills its field may have no closing zero.
    const wxString path = wxString::FromUTF8(picture->m_path, strnlen(picture->m_path, sizeof(picture->m_path)));
    if (!file.Open(path, true, 0))
        return LXFE_FILE_OPEN;
    const std::int64_t size = SizeOf(file);
    Directory d;
    std::uint8_t head[8];
    if (size < 8 || !file.ReadAt(0, head, 8))
        return file.CloseWith(LXFE_HEADER_READ);
    // These tests come again in ReadFirstDirectory, which only returns false; made here, they give
    // the caller separate codes for a wrong type and a wrong version.
    if (!file.SetByteOrder(head))
        return file.CloseWith(LXFE_FILE_TYPE);
    if (file.Get16(head + 2) != 42)
        return file.CloseWith(LXFE_FILE_VERSION);
    std::uint8_t next[4];
    if (!ReadFirstDirectory(file, size, d) || !file.ReadAt(d.offset + 2 + 12 * static_cast<std::int64_t>(d.count), next, 4))
        return file.CloseWith(LXFE_HEADER_READ);
    file.Close();

    // The entries of the two records and their slots (none for a slot outside the file).
    struct Slot {
        std::int64_t entry = -1;
        std::int64_t at = 0;
        std::uint64_t bytes = 0;
    } params, settings;
    for (std::uint32_t i = 0; i < d.count; ++i) {
        const std::uint8_t* e = &d.entries[12 * static_cast<std::size_t>(i)];
        const unsigned tag = file.Get16(e);
        if (tag != 37407 && tag != 37408)
            continue;
        Slot& slot = tag == 37407 ? params : settings;
        slot.entry = d.offset + 2 + 12 * static_cast<std::int64_t>(i);
        slot.bytes = static_cast<std::uint64_t>(LXTiffTypeSize(file.Get16(e + 2))) * file.Get32(e + 4);
        // TIFF keeps a value of up to 4 bytes in the entry itself and otherwise stores its offset
        // there.
        slot.at = slot.bytes <= 4 ? slot.entry + 8 : file.Get32(e + 8);
        // A slot size of 0 makes LXPlanRecord append the record instead of writing into a place
        // that is too small or outside the file.
        if (slot.bytes <= 4 || static_cast<std::uint64_t>(slot.at) + slot.bytes > static_cast<std::uint64_t>(size))
            slot.bytes = 0;
    }
    LXheader& header = picture->m_header;
    const bool big = file.m_order == 2;
    LXHeaderEdit edit(size);
    // Settings are written only where the file already has an entry for them; none is added.
    if (settings.entry >= 0)
        LXPlanRecord(edit, settings.entry, settings.at, settings.bytes, &header.m_fileSettings, kLXfileSettingsSize, big);
    if (header.m_params && params.entry >= 0) {
        LXPlanRecord(edit, params.entry, params.at, params.bytes, header.m_params, kPmtrsRecordSize, big);
    } else if (header.m_params && wxFileName(path).GetExt().IsSameAs("zep", false)) {
        // An older ".zep" file keeps its parameters in the maker's block behind the picture, which
        // the record does not replace: the record gets its own entry in a new directory.
        std::vector<std::uint8_t> entry(12);
        const std::int64_t at = edit.Append(std::vector<std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(header.m_params),
            reinterpret_cast<const std::uint8_t*>(header.m_params) + kPmtrsRecordSize));
        LXPutTiff16(entry.data(), 37407, big);
        LXPutTiff16(entry.data() + 2, 7, big);
        LXPutTiff32(entry.data() + 4, static_cast<std::uint32_t>(kPmtrsRecordSize), big);
        LXPutTiff32(entry.data() + 8, static_cast<std::uint32_t>(at), big);
        LXPlanNewDirectory(edit, d.entries, {entry}, next, big);
    } else if (header.m_params && !picture->IsPlainTiff()) {
        // Returning before the edit is applied also drops the settings write planned above, so the
        // file stays untouched.
        return LXFE_FILE_TYPE;  // a raw file of another program: it has no place for the record
    }
    // Before a grown copy replaces the file, its header must be readable by the program's own
    // reader. LXFE_FOREIGN_DNG counts as readable here.
    const LXFileError rc = LXApplyHeaderEdit(path, edit, [](const wxString& copy) {
        LXheader back;
        LXtiffReader reader(copy);
        const LXFileError read = reader.ReadHeader(back);
        return read == LXFE_OK || read == LXFE_FOREIGN_DNG;
    });
    if (rc != LXFE_OK)
        return rc;
    if (settings.entry >= 0)
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    if (picture->IsPlainTiff()) {
        // This must follow the first edit, since it plans anew from the size and directory the
        // file has by then. Its failure is only logged: the records are already saved, and the
        // result stays LXFE_OK.
        const int r = SetTiffOrientation(path, RotationToOrientation(header.m_orientation));
        if (r >= 2)
            wxLogWarning("Failed to save the rotation of \"%s\".",
                         wxString::FromUTF8(picture->m_fileName, strnlen(picture->m_fileName, sizeof(picture->m_fileName))));
    }
    return LXFE_OK;
}
