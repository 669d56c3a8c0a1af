#include "formats/files/LXTiffUpdate.h"

#include <cstring>
#include <vector>

#include <wx/filename.h>

#include "ground/records/LXFileSettings.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXHeaderUpdate.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffReader.h"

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

// Reads the header's byte order, magic and first directory: 0; 40 a short read or a directory
// that does not fit in the file (its next-directory offset included), or one without entries;
// 1 neither "II" nor "MM"; 2 another magic than 42.
LXFileError ReadFirstDirectory(const LXHeaderFile& f, LXtiffFile& order, LXtiffStoredDirectory& d)
{
    const LXFileError rc = order.ReadFirstStoredDirectory(
        [&f](std::int64_t at, void* buffer, std::size_t n) { return f.ReadAt(at, buffer, n); }, f.Size(), d);
    if (rc == LXFE_TAG_COUNT || (rc == LXFE_OK && !d.hasNext))
        return LXFE_HEADER_READ;
    return rc;
}

// Plans the Orientation of the first directory: the entry rewritten where it is, or, when the
// directory has none, added to the entries the new directory will hold. True when it needs one.
bool PlanOrientation(LXHeaderEdit& edit, const LXtiffFile& order, const LXtiffStoredDirectory& d,
                     int orientation, std::vector<std::vector<std::uint8_t>>& added)
{
    std::vector<std::uint8_t> entry(12);
    MakeOrientationEntry(entry.data(), orientation, order.m_order == 2);
    for (std::uint32_t i = 0; i < d.count; ++i)
        if (order.Get16(&d.entries[12 * static_cast<std::size_t>(i)]) == 274) {
            edit.Put(d.offset + 2 + 12 * static_cast<std::int64_t>(i), std::move(entry));
            return false;
        }
    added.push_back(std::move(entry));
    return true;
}

}  // namespace

int SetTiffOrientation(const wxString& path, int orientation)
{
    LXHeaderFile f(path);
    if (!f.IsOpen())
        return 2;
    LXtiffFile order;
    LXtiffStoredDirectory d;
    if (ReadFirstDirectory(f, order, d) != LXFE_OK || LXRefuseSharedLayout(path))
        return 3;
    LXHeaderEdit edit(f.Size());
    std::vector<std::vector<std::uint8_t>> added;
    if (PlanOrientation(edit, order, d, orientation, added))
        LXPlanNewDirectory(edit, d.offset, d.entries, std::move(added), d.next, order.m_order == 2);
    const LXFileError rc = f.Apply(edit);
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
    const wxString path = wxString::FromUTF8(picture->m_path, strnlen(picture->m_path, sizeof(picture->m_path)));
    LXHeaderFile target(path);
    if (!target.IsOpen())
        return LXFE_FILE_OPEN;
    const std::int64_t size = target.Size();
    LXtiffStoredDirectory d;
    if (const LXFileError rc = ReadFirstDirectory(target, file, d))
        return rc;
    if (LXRefuseSharedLayout(path))
        return LXFE_FILE_FORMAT;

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
        slot.at = slot.bytes <= 4 ? slot.entry + 8 : file.Get32(e + 8);
        if (slot.bytes <= 4 || static_cast<std::uint64_t>(slot.at) + slot.bytes > static_cast<std::uint64_t>(size))
            slot.bytes = 0;
    }
    LXheader& header = picture->m_header;
    const bool big = file.m_order == 2;
    LXHeaderEdit edit(size);
    std::vector<std::vector<std::uint8_t>> added;  // entries of a new directory
    if (settings.entry >= 0)
        LXPlanSettingsRecord(edit, settings.entry, settings.at, settings.bytes, header.m_fileSettings,
                             kLXfileSettingsSize, big, [&target](std::int64_t at, std::uint8_t& b) {
                                 return target.ReadAt(at, &b, 1);
                             });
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
        added.push_back(std::move(entry));
    } else if (header.m_params && !picture->IsPlainTiff()) {
        return LXFE_FILE_TYPE;  // a raw file of another program: it has no place for the record
    }
    // A plain TIFF shows its orientation to every reader through its Orientation entry, written
    // in the same update as the records: both reach the file, or neither does.
    if (picture->IsPlainTiff())
        PlanOrientation(edit, file, d, RotationToOrientation(header.m_orientation), added);
    if (!added.empty())
        LXPlanNewDirectory(edit, d.offset, d.entries, std::move(added), d.next, big);
    // A copy must read as the file it replaces does before it takes its place.
    const LXFileError rc = target.Apply(edit, [&path](const wxString& copy) {
        auto readCode = [](const wxString& file) {
            LXheader back;
            LXtiffReader reader(file);
            return reader.ReadHeader(back);
        };
        const LXFileError read = readCode(copy);
        return read == LXFE_OK || read == LXFE_FOREIGN_DNG || read == readCode(path);
    });
    if (rc != LXFE_OK)
        return rc;
    if (settings.entry >= 0)
        header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    return LXFE_OK;
}
