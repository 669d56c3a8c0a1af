#include "files/LXTiffUpdate.h"

#include <cstring>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "records/LXFileSettings.h"
#include "records/PMTRS_STX.h"
#include "files/LXTagList.h"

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

int SetTiffOrientation(const wxString& path, int orientation)
{
    LXtiffFile f;
    if (!f.Open(path, false, 2))
        return 2;
    const std::int64_t size = SizeOf(f);
    Directory d;
    if (size < 8 || !ReadFirstDirectory(f, size, d)) {
        f.CloseWith(LXFE_OK);
        return 3;
    }
    const bool big = f.m_order == 2;
    std::uint8_t entry[12];
    MakeOrientationEntry(entry, orientation, big);
    for (std::uint32_t i = 0; i < d.count; ++i)
        if (f.Get16(&d.entries[12 * static_cast<std::size_t>(i)]) == 274) {
            const bool ok = f.WriteAt(d.offset + 2 + 12 * static_cast<std::int64_t>(i), entry, 12);
            return f.CloseWith(ok ? LXFE_OK : LXFE_HEADER_WRITE, LXFE_HEADER_WRITE) == LXFE_OK ? 0 : 4;
        }

    std::uint8_t next[4];
    if (!f.ReadAt(d.offset + 2 + 12 * static_cast<std::int64_t>(d.count), next, 4)) {
        f.CloseWith(LXFE_OK);
        return 3;
    }
    std::size_t at = 0;
    while (at < d.count && f.Get16(&d.entries[12 * at]) <= 273)
        ++at;
    std::vector<std::uint8_t> dir;
    const std::uint32_t n = d.count + 1;
    dir.push_back(static_cast<std::uint8_t>(big ? n >> 8 : n));
    dir.push_back(static_cast<std::uint8_t>(big ? n : n >> 8));
    dir.insert(dir.end(), d.entries.begin(), d.entries.begin() + 12 * static_cast<std::ptrdiff_t>(at));
    dir.insert(dir.end(), entry, entry + 12);
    dir.insert(dir.end(), d.entries.begin() + 12 * static_cast<std::ptrdiff_t>(at), d.entries.end());
    dir.insert(dir.end(), next, next + 4);
    std::int64_t position = size;
    bool ok = true;
    if (position & 1) {
        const std::uint8_t zero = 0;
        ok = f.WriteAt(position, &zero, 1);
        ++position;
    }
    if (position > INT32_MAX)
        ok = false;
    ok = ok && f.WriteAt(position, dir.data(), dir.size()) && std::fflush(f.m_file) == 0;
    std::uint8_t pointer[4];
    for (int i = 0; i < 4; ++i)
        pointer[big ? 3 - i : i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(position) >> (8 * i));
    ok = ok && f.WriteAt(4, pointer, 4);
    return f.CloseWith(ok ? LXFE_OK : LXFE_HEADER_WRITE, LXFE_HEADER_WRITE) == LXFE_OK ? 1 : 4;
}

LXFileError UpdateZephParam(LXtiffFile& file, LXpicture* picture)
{
    if (!picture)
        return LXFE_FILE_BUFFER;
    const wxString path = wxString::FromUTF8(picture->m_path, strnlen(picture->m_path, sizeof(picture->m_path)));
    if (!file.Open(path, false, 2))
        return LXFE_FILE_OPEN;
    const std::int64_t size = SizeOf(file);
    Directory d;
    std::uint8_t head[8];
    if (size < 8 || !file.ReadAt(0, head, 8))
        return file.CloseWith(LXFE_HEADER_READ);
    if (!file.SetByteOrder(head))
        return file.CloseWith(LXFE_FILE_TYPE);
    if (file.Get16(head + 2) != 42)
        return file.CloseWith(LXFE_FILE_VERSION);
    if (!ReadFirstDirectory(file, size, d))
        return file.CloseWith(LXFE_HEADER_READ);

    // The slots of the two records: where they lie and how many bytes they hold.
    std::int64_t paramAt = 0, settingsAt = 0;
    std::uint64_t paramSlot = 0, settingsSlot = 0;
    for (std::uint32_t i = 0; i < d.count; ++i) {
        const std::uint8_t* e = &d.entries[12 * static_cast<std::size_t>(i)];
        const unsigned tag = file.Get16(e);
        const std::uint64_t bytes = static_cast<std::uint64_t>(LXTiffTypeSize(file.Get16(e + 2))) * file.Get32(e + 4);
        const std::int64_t at = bytes <= 4 ? d.offset + 2 + 12 * static_cast<std::int64_t>(i) + 8 : file.Get32(e + 8);
        if (static_cast<std::uint64_t>(at) + bytes > static_cast<std::uint64_t>(size))
            continue;  // a slot outside the file is no slot
        if (tag == 37407) {
            paramAt = at;
            paramSlot = bytes;
        } else if (tag == 37408) {
            settingsAt = at;
            settingsSlot = bytes;
        }
    }
    LXheader& header = picture->m_header;
    const bool writeSettings = settingsAt > 0;
    const bool writeParams = paramAt > 0 && header.m_params;
    if ((writeSettings && settingsSlot < kLXfileSettingsSize) || (writeParams && paramSlot < kPmtrsRecordSize))
        return file.CloseWith(LXFE_FILE_SIZE);  // an older file's smaller slot: left unchanged
    bool ok = true;
    if (writeSettings) {
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
        ok = file.WriteAt(settingsAt, &header.m_fileSettings, kLXfileSettingsSize);
    }
    if (ok && writeParams)
        ok = file.WriteAt(paramAt, header.m_params, kPmtrsRecordSize);
    const LXFileError rc = file.CloseWith(ok ? LXFE_OK : LXFE_HEADER_WRITE, LXFE_HEADER_WRITE);
    if (rc != LXFE_OK)
        return rc;
    if (picture->IsPlainTiff()) {
        const int r = SetTiffOrientation(path, RotationToOrientation(header.m_orientation));
        if (r >= 2)
            wxLogWarning("Failed to save the rotation of \"%s\".",
                         wxString::FromUTF8(picture->m_fileName, strnlen(picture->m_fileName, sizeof(picture->m_fileName))));
    }
    return LXFE_OK;
}
