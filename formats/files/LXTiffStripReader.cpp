// The older strip reader: header of TIFF, DNG and ".zep" files and their uncompressed strips,
// and the directory helpers that the TIFF/DNG reader shares with it.
//
// Every offset and count taken from a file is checked against the file (m_fileSize) and the
// field it fills before anything is read or allocated.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <wx/filename.h>

#include "ground/records/LXPaths.h"
#include "ground/records/LXDates.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffReader.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Directories this size or smaller are read in the same call as their entry count.
constexpr std::uint32_t kUsualEntries = 96;
// Passed to EntryBytes by ReadIptc as the most it may return: a longer block is cut to its first
// 65,536 bytes and still parsed, not refused.
constexpr std::size_t kMaxIptcBytes = 65536;

// The length is taken with strnlen because the path field is a fixed array: a path that fills it
// without a terminating zero ends at the field's end.
wxString PathOfPicture(const LXpicture& picture)
{
    return wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof picture.m_path));
}

wxString PathOfImage(const LXimage& image)
{
    return wxString::FromUTF8(image.m_name, strnlen(image.m_name, sizeof image.m_name));
}

void Swap16Buffer(std::uint8_t* p, std::size_t bytes)
{
    // The test i + 1 < bytes leaves the last byte of an odd length as it is, and runs no step for
    // a length of 0.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        std::swap(p[i], p[i + 1]);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Directory helpers

void LXtiffFile::SwapEntry(const std::uint8_t raw[12], LXtiffEntry& entry) const
{
    // Tag, type and count are turned into this machine's order here, but the four value bytes stay
    // as the file holds them. What they mean depends on type and count, so EntryNumber, EntryBytes
    // and EntryDataPosition decode them later.
    entry.tag = Get16(raw);
    entry.type = Get16(raw + 2);
    entry.count = Get32(raw + 4);
    std::memcpy(entry.value, raw + 8, 4);
}

// Checks the eight bytes at the file's start and gives the first directory's offset. SetByteOrder
// settles the order that Get16 and Get32 use from then on, so this must run before a directory or
// entry is decoded.
LXFileError LXtiffFile::ReadTiffHeader(const LXtiffReadAt& read, std::int64_t fileSize, std::uint32_t& first)
{
    std::uint8_t head[8];
    if (fileSize < 8 || !read(0, head, 8))
        return LXFE_HEADER_READ;
    if (!SetByteOrder(head))
        return LXFE_FILE_TYPE;
    if (Get16(head + 2) != 42)
        return LXFE_FILE_VERSION;
    first = Get32(head + 4);
    // An offset below 8 would place the directory inside these eight header bytes.
    return first < 8 ? LXFE_HEADER_READ : LXFE_OK;
}

// Reads the directory at offset with its entries still in file order; DirectoryEntries decodes
// them. The byte order must be known by now. A directory of no entries has its own code,
// LXFE_TAG_COUNT, which ReadExifIfd accepts as an empty one.
LXFileError LXtiffFile::ReadStoredDirectory(const LXtiffReadAt& read, std::int64_t fileSize,
                                            std::uint32_t offset, LXtiffStoredDirectory& dir,
                                            std::uint32_t maxEntries) const
{
    dir = LXtiffStoredDirectory{};
    dir.offset = offset;
    // The sum is made in 64 bits: offset may be close to 4 GiB, where a 32-bit sum would wrap to a
    // small number and pass the test.
    if (offset + std::int64_t{2} > fileSize)
        return LXFE_HEADER_READ;
    // The count, the entries and the next offset of a usual directory in one read.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(
        std::min<std::int64_t>(fileSize - offset, 2 + 12 * std::int64_t{kUsualEntries} + 4)));
    // The block holds at least the 2 count bytes, by the test above, and at most 2 + 12 * 96 + 4 =
    // 1,158 bytes. Near the file's end it is cut to what the file has.
    if (!read(offset, block.data(), block.size()))
        return LXFE_HEADER_READ;
    const std::uint32_t n = Get16(block.data());
    if (n == 0)
        return LXFE_TAG_COUNT;
    const std::int64_t bytes = 12 * static_cast<std::int64_t>(n);
    const std::int64_t end = std::int64_t{offset} + 2 + bytes;
    // Checked before the block grows, so a count from the file cannot ask for more memory than the
    // file has bytes.
    if (n > maxEntries || end > fileSize)
        return LXFE_HEADER_READ;
    // A file may end right behind the last entry. Such a directory is accepted and marked as
    // having no next offset, in place of a failed read.
    dir.hasNext = end + 4 <= fileSize;
    const std::int64_t wanted = 2 + bytes + (dir.hasNext ? 4 : 0);
    // Longer directories are read again from their start. With 100 entries, 2 + 1,200 + 4 = 1,206
    // bytes are wanted and the first read brought at most 1,158.
    if (static_cast<std::int64_t>(block.size()) < wanted) {
        block.resize(static_cast<std::size_t>(wanted));
        if (!read(offset, block.data(), block.size()))
            return LXFE_HEADER_READ;
    }
    dir.count = n;
    dir.entries.assign(block.begin() + 2, block.begin() + 2 + bytes);
    // The next offset keeps the file's byte order, like the entries.
    if (dir.hasNext)
        std::memcpy(dir.next, block.data() + 2 + bytes, 4);
    return LXFE_OK;
}

LXFileError LXtiffFile::ReadFirstStoredDirectory(const LXtiffReadAt& read, std::int64_t fileSize,
                                                 LXtiffStoredDirectory& dir)
{
    std::uint32_t first = 0;
    if (const LXFileError rc = ReadTiffHeader(read, fileSize, first))
        return rc;
    return ReadStoredDirectory(read, fileSize, first, dir);
}

std::vector<LXtiffEntry> LXtiffFile::DirectoryEntries(const LXtiffStoredDirectory& dir) const
{
    std::vector<LXtiffEntry> entries(dir.count);
    for (std::uint32_t i = 0; i < dir.count; ++i) {
        SwapEntry(&dir.entries[12 * static_cast<std::size_t>(i)], entries[i]);
        // The absolute place of the 12-byte entry in the file. EntryDataPosition adds 8 to it to
        // reach the value field of an entry whose data lie inside it.
        entries[i].position = dir.offset + 2 + 12 * static_cast<std::int64_t>(i);
    }
    return entries;
}

LXFileError LXtiffFile::ReadDirectory(std::vector<LXtiffEntry>& entries)
{
    LXtiffStoredDirectory dir;
    const LXFileError rc = ReadFirstStoredDirectory(
        [this](std::int64_t at, void* buffer, std::size_t n) { return ReadAt(at, buffer, n); }, m_fileSize,
        dir);
    // The caller's list is replaced after a complete read, so on a failure it stays as it was.
    if (rc == LXFE_OK)
        entries = DirectoryEntries(dir);
    return rc;
}

LXFileError LXtiffFile::StartDirectory(std::vector<LXtiffEntry>& entries, LXheader& header)
{
    header.m_fileSize = m_fileSize;
    if (const LXFileError rc = ReadDirectory(entries))
        return rc;
    header.m_byteOrderDiffers = m_swap ? 1 : 0;
    header.m_orientation = 0;
    // A position above 0 means "present" to the code that follows, such as the parameter and
    // settings readers. Positions of a file read earlier with the same object must therefore be
    // cleared before the new directory is walked.
    m_offsParam = m_offsFile = m_offsCrop = m_offsScale = m_offsZeph = m_offsIptc = m_offsNeut = 0;
    m_offsImage = m_stripCount = m_stripOffset = 0;
    m_offsRed = m_offsGrn = m_offsBlu = m_offsCyn = m_offsMag = m_offsYel = m_offsBlk = 0;
    m_stripOffsets.clear();
    m_stripCounts.clear();
    return LXFE_OK;
}

// Sorts the entries into dir and header in one pass, without judging them. The pointers put into
// dir point into entries, so that vector must outlive dir and must not be resized. When a tag
// occurs twice, the later entry wins.
void LXtiffFile::WalkDirectory(const std::vector<LXtiffEntry>& entries, LXtiffDirectory& dir, LXheader& header)
{
    dir = LXtiffDirectory{};
    // A directory without tag 259 counts as uncompressed, which is also TIFF's default. Without
    // this a value from an earlier file would stay in the header.
    header.m_compression = 1;
    for (const LXtiffEntry& e : entries) {
        // Right for entries with one number in the value field. For tables and texts v means
        // nothing by itself, so those cases keep the entry's address and read its data later.
        const std::uint32_t v = EntryNumber(e);
        switch (e.tag) {
        case 254: dir.subfileType = v; break;
        case 256: dir.width = static_cast<std::int32_t>(v); break;
        case 257: dir.height = static_cast<std::int32_t>(v); break;
        case 258: dir.bits = &e; break;
        case 259:
            dir.compression = v;
            header.m_compression = static_cast<std::int16_t>(v);
            break;
        case 262:
            dir.photometric = v;
            dir.hasPhotometric = true;
            header.m_kind = static_cast<std::int16_t>(v);
            break;
        case 271: dir.make = &e; break;
        case 272: dir.model = &e; break;
        case 273: dir.strips = &e; break;
        // The header keeps a rotation, not the TIFF orientation number. A stored parameter record
        // may replace it later in ReadStripHeader.
        case 274: header.m_orientation = static_cast<std::int16_t>(OrientationToRotation(static_cast<int>(v))); break;
        case 277: header.m_samplesPerPixel = static_cast<std::int16_t>(v); break;
        case 278: m_rowsPerStrip = static_cast<std::int32_t>(v); break;
        case 279:
            dir.stripCounts = &e;
            m_stripByteCounts = static_cast<std::int32_t>(v);
            break;
        case 282: dir.xres = &e; break;
        case 283: dir.yres = &e; break;
        case 284: header.m_planar = static_cast<std::int16_t>(v); break;
        case 296: header.m_resolutionUnit = static_cast<std::int16_t>(v); break;
        case 305: dir.software = &e; break;
        case 338: dir.extraSamples = &e; break;
        case 339: dir.sampleFormat = &e; break;
        case 322: dir.tileWidth = static_cast<std::int32_t>(v); break;
        case 323: dir.tileHeight = static_cast<std::int32_t>(v); break;
        case 324: dir.tileOffsets = &e; break;
        case 325: dir.tileCounts = &e; break;
        case 33723:
            dir.iptc = &e;
            m_offsIptc = static_cast<std::int32_t>(EntryDataPosition(e));
            break;
        case 34665: dir.exifOffset = Get32(e.value); break;
        case 37405: dir.oldCrop = &e; break;
        case 37406:
            dir.scale = &e;
            m_offsScale = static_cast<std::int32_t>(EntryDataPosition(e));
            break;
        case 37407:
            dir.params = &e;
            m_offsParam = static_cast<std::int32_t>(EntryDataPosition(e));
            break;
        case 37408:
            dir.settings = &e;
            m_offsFile = static_cast<std::int32_t>(EntryDataPosition(e));
            break;
        case 50718: dir.defaultScale = &e; break;
        case 50719:
        case 50720: {
            // Both numbers of a pair must be readable, else neither is taken and the flag stays
            // false. EntryNumberAt accepts numbers of 1, 2 or 4 bytes, so a crop stored as
            // rationals is passed over and the picture's own size stands in for it.
            std::uint32_t a = 0, b = 0;
            if (!EntryNumberAt(e, 0, a) || !EntryNumberAt(e, 1, b))
                break;
            if (e.tag == 50719) {
                dir.haveCropOrigin = true;
                dir.cropX = a;
                dir.cropY = b;
            } else {
                dir.haveCropSize = true;
                dir.cropWidth = a;
                dir.cropHeight = b;
            }
            break;
        }
        case 50728: dir.neutral = &e; break;
        default: break;
        }
    }
}

// Refuses reduced-resolution pictures and sizes the header cannot hold, then fills size and sample
// layout. ReadStripHeader calls it before it works out the picture's bytes or the EXIF defaults,
// which both use these fields.
LXFileError LXtiffFile::TakePictureGeometry(const LXtiffDirectory& dir, LXheader& header)
{
    // Bit 0 of NewSubfileType marks a reduced-resolution copy of another picture.
    if (dir.subfileType & 1)
        return LXFE_FILE_FORMAT;
    // The header keeps widths and heights as 16-bit values.
    if (dir.width <= 0 || dir.height <= 0 || dir.width > 32767 || dir.height > 32767)
        return LXFE_FILE_FORMAT;
    header.m_width = static_cast<std::int16_t>(dir.width);
    header.m_height = static_cast<std::int16_t>(dir.height);
    // Without a crop size from the directory the crop starts as the whole picture. A crop size
    // already taken from tag 50720 is left alone.
    if (!dir.haveCropSize) {
        header.m_cropWidth = header.m_width;
        header.m_cropHeight = header.m_height;
    }
    return TakeSampleLayout(dir.bits, header);
}

// Takes the number from the value field without reading the file. Short values stand at the
// field's front in both byte orders: a big-endian SHORT 1 is stored as 00 01 00 00, which read as
// four bytes would give 65,536.
std::uint32_t LXtiffFile::EntryNumber(const LXtiffEntry& e) const
{
    if (e.type == kTiffShort || e.type == 8)
        return Get16(e.value);
    if (e.type == kTiffByte || e.type == kTiffUndefined || e.type == kTiffAscii || e.type == 6)
        return e.value[0];
    return Get32(e.value);
}

// Gives the place of the data, not the data, and does not check it against the file. Two SHORTs
// take 4 bytes and lie in the entry at position + 8; three take 6 and lie at the offset that the
// value field holds.
std::int64_t LXtiffFile::EntryDataPosition(const LXtiffEntry& e) const
{
    const std::uint64_t total = static_cast<std::uint64_t>(LXTiffTypeSize(e.type)) * e.count;
    if (total <= 4)
        return e.position + 8;
    return Get32(e.value);
}

// Copies an entry's data, in file order, from the value field or from the offset it holds.
// maxBytes cuts the copy without an error, but the whole value must still lie in the file, so
// callers that need it complete compare the size.
bool LXtiffFile::EntryBytes(const LXtiffEntry& e, std::vector<std::uint8_t>& out, std::size_t maxBytes)
{
    const std::size_t unit = LXTiffTypeSize(e.type);
    if (unit == 0)
        return false;
    const std::uint64_t total = static_cast<std::uint64_t>(unit) * e.count;
    if (total <= 4) {
        out.assign(e.value, e.value + std::min<std::size_t>(static_cast<std::size_t>(total), maxBytes));
        return true;
    }
    const std::uint32_t offset = Get32(e.value);
    // The offset is compared with the file size first; this keeps the unsigned subtraction after
    // it from wrapping. The product of unit and count was made in 64 bits for the same reason.
    if (offset >= static_cast<std::uint32_t>(std::max(m_fileSize, 0)) ||
        total > static_cast<std::uint64_t>(m_fileSize) - offset)
        return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(total, maxBytes));
    out.assign(n, 0);
    return n == 0 || ReadAt(offset, out.data(), n);
}

// Reads one number of an entry without loading the table around it. An index past the count, or a
// type whose unit is not 1, 2 or 4 bytes, gives false and leaves v untouched.
bool LXtiffFile::EntryNumberAt(const LXtiffEntry& e, std::size_t index, std::uint32_t& v)
{
    const std::size_t unit = LXTiffTypeSize(e.type);
    if (index >= e.count || (unit != 1 && unit != 2 && unit != 4))
        return false;
    std::uint8_t b[4] = {};
    if (static_cast<std::uint64_t>(unit) * e.count <= 4) {
        std::memcpy(b, e.value + unit * index, unit);
    } else {
        // For two LONGs stored at 1,000, index 1 is read at 1,004. The sum is made in 64 bits so
        // that an offset near 4 GiB does not wrap.
        const std::uint64_t at = static_cast<std::uint64_t>(Get32(e.value)) + unit * index;
        if (at + unit > static_cast<std::uint64_t>(std::max(m_fileSize, 0)) ||
            !ReadAt(static_cast<std::int64_t>(at), b, unit))
            return false;
    }
    v = unit == 1 ? b[0] : unit == 2 ? Get16(b) : Get32(b);
    return true;
}

bool LXtiffFile::ReadEntryNumbers(const LXtiffEntry& e, std::vector<std::uint32_t>& out)
{
    // The table is read in one request; it must lie in the file, which also bounds the count.
    const std::size_t unit = LXTiffTypeSize(e.type);
    if (unit != 1 && unit != 2 && unit != 4)
        return false;
    std::vector<std::uint8_t> bytes;
    // SIZE_MAX asks for the value uncut. EntryBytes has then shown that the table lies in the
    // file, so the resize below is bounded by the file's size and not by whatever count the entry
    // claims.
    if (!EntryBytes(e, bytes, SIZE_MAX) || bytes.size() != unit * static_cast<std::size_t>(e.count))
        return false;
    out.resize(e.count);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* b = &bytes[unit * i];
        out[i] = unit == 1 ? b[0] : unit == 2 ? Get16(b) : Get32(b);
    }
    return true;
}

// Gives the bits of a whole pixel, not of one sample. TakeSampleLayout divides them by the samples
// per pixel again.
LXFileError LXtiffFile::ReadBitsPerPixel(const LXtiffEntry& bits, int samplesPerPixel, std::int16_t& out)
{
    if (samplesPerPixel < 1 || samplesPerPixel > 4)
        return LXFE_FILE_FORMAT;
    std::uint32_t sum = 0;
    if (bits.count == 1) {
        std::uint32_t b = 0;
        if (!EntryNumberAt(bits, 0, b))
            return LXFE_HEADER_READ;
        // This system's writers store the bits of the whole pixel in a single value (three-shot
        // pictures: 48); TIFF 6.0 readers take a single value for every sample.
        sum = m_ourFile ? b : b * static_cast<std::uint32_t>(samplesPerPixel);
        // With three samples, a 48 from this system's writer stays 48 and gives 16 each, and an 8
        // from another program becomes 24. A sum that does not divide evenly, or gives more than
        // 32 bits per sample, is refused.
        if (b == 0 || sum % static_cast<std::uint32_t>(samplesPerPixel) != 0 ||
            sum / static_cast<std::uint32_t>(samplesPerPixel) > 32)
            return LXFE_FILE_FORMAT;
    } else if (bits.count == static_cast<std::uint32_t>(samplesPerPixel)) {
        // One value per sample: they are checked one by one and added. Unequal depths such as 5, 6
        // and 5 give 16, which TakeSampleLayout then refuses because 16 is no multiple of 3.
        for (std::size_t i = 0; i < bits.count; ++i) {
            std::uint32_t b = 0;
            if (!EntryNumberAt(bits, i, b))
                return LXFE_HEADER_READ;
            if (b == 0 || b > 32)
                return LXFE_FILE_FORMAT;
            sum += b;
        }
    } else {
        return LXFE_FILE_FORMAT;
    }
    out = static_cast<std::int16_t>(sum);
    return LXFE_OK;
}

// Settles samples per pixel, bits per pixel and bytes per sample, in that order, since each is
// worked out from the one before. What the directory does not give is taken from the header when
// it holds a positive value there, else from a default.
LXFileError LXtiffFile::TakeSampleLayout(const LXtiffEntry* bits, LXheader& header)
{
    if (header.m_samplesPerPixel <= 0)
        header.m_samplesPerPixel = 1;
    const int spp = header.m_samplesPerPixel;
    if (spp > 4)
        return LXFE_FILE_FORMAT;
    if (bits) {
        std::int16_t bitsPerPixel = 0;
        if (const LXFileError rc = ReadBitsPerPixel(*bits, spp, bitsPerPixel))
            return rc;
        header.m_bitsPerPixel = bitsPerPixel;
    }
    // With no depth in the directory or the header, 16 bits per sample are assumed: 16 for a grey
    // picture, 48 for three samples.
    if (header.m_bitsPerPixel <= 0)
        header.m_bitsPerPixel = static_cast<std::int16_t>(16 * spp);
    if (header.m_bitsPerPixel % spp != 0 || header.m_bitsPerPixel / spp > 32)
        return LXFE_FILE_FORMAT;
    // Rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes, 8 bits give 1.
    header.m_bytesPerSample = static_cast<std::int16_t>((header.m_bitsPerPixel / spp + 7) / 8);
    return LXFE_OK;
}

// One of the tags 37405 to 37408 is enough. ReadStripHeader keeps the answer in m_ourFile, which
// changes how a single bits value, a very short text and a table of one tile are understood.
bool LXtiffFile::CarriesPrivateTags(const std::vector<LXtiffEntry>& entries)
{
    return std::any_of(entries.begin(), entries.end(),
                       [](const LXtiffEntry& e) { return e.tag >= 37405 && e.tag <= 37408; });
}

// Loads the strip offsets and byte counts that ReadPictureBytes walks. The two lists end up
// equally long, which the loops over them rely on. Whether the strips lie in the file is left to
// CheckStripsHoldPicture.
LXFileError LXtiffFile::TakeStripTable(const LXtiffEntry& offsets, const LXtiffEntry* counts, const LXheader& header)
{
    m_stripOffsets.clear();
    m_stripCounts.clear();
    if (offsets.count == 0)
        return LXFE_FILE_FORMAT;
    // Each strip needs its count. Without a count table a single strip is accepted, because its
    // length can be taken from the end of the file; for several strips there would be no way to
    // tell the lengths.
    if (counts ? counts->count != offsets.count : offsets.count > 1)
        return LXFE_FILE_FORMAT;
    if (!ReadEntryNumbers(offsets, m_stripOffsets) || (counts && !ReadEntryNumbers(*counts, m_stripCounts)))
        return LXFE_HEADER_READ;
    // Tells a missing count table from a stored count of 0. Both show as 0 in m_stripCounts, but
    // the first means "to the end of the file" and the second an empty strip.
    m_stripsToEnd = counts == nullptr;
    if (!counts)
        m_stripCounts.assign(1, 0);  // a single strip without its byte count: to the end of the file
    m_stripCount = static_cast<std::int32_t>(m_stripOffsets.size());
    m_stripOffset = m_stripOffsets.size() > 1 ? static_cast<std::int32_t>(Get32(offsets.value)) : 0;
    // The position members are signed 32-bit numbers. An offset above INT32_MAX is held at that
    // limit, since as a negative number it would look like a picture without data.
    m_offsImage = static_cast<std::int32_t>(std::min<std::uint32_t>(m_stripOffsets[0], INT32_MAX));
    const int spp = header.m_samplesPerPixel;
    if (m_stripOffsets.size() > 1 && header.m_planar == 2 && (spp == 3 || spp == 4)) {
        // Planes one after another: each plane starts with its first strip.
        if (m_stripOffsets.size() % static_cast<std::size_t>(spp) != 0)
            return LXFE_FILE_FORMAT;
        // With 12 strips and three samples each plane has 4, so the planes start at strips 0, 4
        // and 8. Three samples fill the red, green and blue positions, four fill cyan, magenta,
        // yellow and black.
        const std::size_t perPlane = m_stripOffsets.size() / static_cast<std::size_t>(spp);
        std::int32_t* planes[4] = {&m_offsRed, &m_offsGrn, &m_offsBlu, nullptr};
        if (spp == 4) {
            planes[0] = &m_offsCyn;
            planes[1] = &m_offsMag;
            planes[2] = &m_offsYel;
            planes[3] = &m_offsBlk;
        }
        for (int k = 0; k < spp; ++k)
            *planes[k] = static_cast<std::int32_t>(std::min<std::uint32_t>(m_stripOffsets[k * perPlane], INT32_MAX));
    }
    return LXFE_OK;
}

namespace {

// The bytes of a file that a set of [start, start + length) ranges covers, each byte counted
// once however many ranges hold it: what a picture's strips or tiles can hold at most.
std::uint64_t CoveredBytes(std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges)
{
    // Sorted by start, the ranges can be merged in one pass: reached is the end of what has been
    // counted so far. For 0 to 100 and 50 to 150 the pass adds 100 and then 50, which gives 150
    // and not 200.
    std::sort(ranges.begin(), ranges.end());
    std::uint64_t covered = 0, reached = 0;
    for (const auto& [start, length] : ranges) {
        const std::uint64_t end = start + length;
        // A range that lies inside those before it, or an empty one that starts there, adds
        // nothing.
        if (end <= reached)
            continue;
        covered += end - std::max(start, reached);
        reached = end;
    }
    return covered;
}

}  // namespace

// Tests the strips against the bytes the picture needs, before a caller makes a buffer of that
// size. TakeStripTable must have run, and imageBytes must be above 0.
LXFileError LXtiffFile::CheckStripsHoldPicture(std::int64_t imageBytes) const
{
    const std::uint64_t size = static_cast<std::uint64_t>(std::max(m_fileSize, 0));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(m_stripOffsets.size());
    for (std::size_t i = 0; i < m_stripOffsets.size(); ++i) {
        const std::uint64_t off = m_stripOffsets[i];
        if (off >= size)
            return LXFE_FILE_SIZE;
        // A single strip without a byte count (the table gave none) runs to the end of the file.
        const std::uint64_t n = m_stripCounts[i] == 0 && m_stripOffsets.size() == 1 && m_stripsToEnd
                                    ? size - off
                                    : m_stripCounts[i];
        // A strip that runs past the file's end is refused outright, unlike a tile, whose count is
        // cut to the file. Uncompressed strips have a known length, so missing bytes mean missing
        // samples.
        if (off + n > size)
            return LXFE_FILE_SIZE;
        ranges.emplace_back(off, n);
    }
    // Strips that share bytes hold them once.
    const std::uint64_t held = CoveredBytes(std::move(ranges));
    return imageBytes > 0 && held >= static_cast<std::uint64_t>(imageBytes) ? LXFE_OK : LXFE_FILE_SIZE;
}

// Reads both tile tables and cuts them to the grid, one entry per tile, row by row. Entries beyond
// the grid are dropped. The offsets themselves are checked later by CheckTilesHoldPicture.
LXFileError LXtiffFile::TakeTileTable(const LXtiffEntry& offsets, const LXtiffEntry& counts, int tileWidth,
                                      int tileHeight, int width, int height,
                                      std::vector<std::uint32_t>& tileOffsets, std::vector<std::uint32_t>& tileCounts)
{
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > 65536 || tileHeight > 65536 || width <= 0 || height <= 0)
        return LXFE_HEADER_READ;
    // Rounded up, so that a partly filled tile at the right or lower edge counts. A width of 5,000
    // with tiles of 256 gives (5,000 + 255) / 256 = 20 tiles, which cover 5,120 columns.
    const std::uint64_t across = (static_cast<std::uint64_t>(width) + tileWidth - 1) / tileWidth;
    const std::uint64_t down = (static_cast<std::uint64_t>(height) + tileHeight - 1) / tileHeight;
    if (offsets.count < across * down || counts.count < across * down)
        return LXFE_HEADER_READ;  // fewer tiles than the grid needs
    if (!ReadEntryNumbers(offsets, tileOffsets) || !ReadEntryNumbers(counts, tileCounts))
        return LXFE_HEADER_READ;
    tileOffsets.resize(across * down);
    tileCounts.resize(across * down);
    if (m_ourFile && tileOffsets.size() == 1) {
        // The earlier writer stored a table of one tile as a 4-byte block at the offset the
        // entry holds: the value points at the tile's offset, not at the tile's stream.
        std::uint8_t at[4] = {};
        std::uint8_t indirect[4] = {}, count[4] = {};
        const std::int64_t size = m_fileSize;
        // FF D8 is the marker that opens a JPEG stream. Finding it tells a position of tile data
        // from a position of a stored offset.
        auto startsTile = [&](std::uint32_t position) {
            return position + 2ull <= static_cast<std::uint64_t>(size) && ReadAt(position, at, 2) &&
                   at[0] == 0xFF && at[1] == 0xD8;
        };
        // The indirect reading is taken when the stored position does not start a stream but the
        // position found there does. A file whose entry already holds the tile's own offset
        // therefore stays as it is.
        if (!startsTile(tileOffsets[0]) && tileOffsets[0] + 4ull <= static_cast<std::uint64_t>(size) &&
            ReadAt(tileOffsets[0], indirect, 4) && startsTile(Get32(indirect))) {
            tileOffsets[0] = Get32(indirect);
            // The count was stored in the same indirect way, so it is followed once the offset has
            // proved indirect. If those four bytes cannot be read, the stored number stays.
            if (tileCounts[0] + 4ull <= static_cast<std::uint64_t>(size) && ReadAt(tileCounts[0], count, 4))
                tileCounts[0] = Get32(count);
        }
    }
    return LXFE_OK;
}

// A lower bound, not a test of the tile data: it refuses a small file that declares a huge picture
// before a buffer is made for it. Both tables must have the same length, as TakeTileTable leaves
// them.
LXFileError LXtiffFile::CheckTilesHoldPicture(const std::vector<std::uint32_t>& tileOffsets,
                                              const std::vector<std::uint32_t>& tileCounts,
                                              std::int64_t samples) const
{
    const std::uint64_t size = static_cast<std::uint64_t>(std::max(m_fileSize, 0));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(tileOffsets.size());
    for (std::size_t i = 0; i < tileOffsets.size(); ++i) {
        const std::uint64_t off = tileOffsets[i];
        if (off >= size)
            return LXFE_FILE_SIZE;
        // A zero count holds nothing; a count past the end holds what the file has. Tiles that
        // share bytes (every offset at one stream) hold them once.
        ranges.emplace_back(off, std::min<std::uint64_t>(tileCounts[i], size - off));
    }
    const std::uint64_t held = CoveredBytes(std::move(ranges));
    // Lossless JPEG spends at least one bit on each sample, so eight samples per byte is the most
    // the tiles could hold. A picture of 6,000 x 4,000 single samples needs 3,000,000 bytes to
    // pass.
    return samples > 0 && held * 8 >= static_cast<std::uint64_t>(samples) ? LXFE_OK : LXFE_FILE_SIZE;
}

// Treats the strips as one run of bytes and copies n of them from picture position from. With
// strips of 1,000 bytes, from 2,500 and n 1,000, it passes two strips, takes the last 500 bytes of
// the third and the first 500 of the fourth.
bool LXtiffFile::ReadPictureBytes(std::uint64_t from, void* out, std::size_t n)
{
    auto* dst = static_cast<std::uint8_t*>(out);
    const std::uint64_t size = static_cast<std::uint64_t>(std::max(m_fileSize, 0));
    std::uint64_t stripStart = 0;  // picture position of the current strip's first byte
    for (std::size_t i = 0; i < m_stripOffsets.size() && n > 0; ++i) {
        const std::uint64_t off = m_stripOffsets[i];
        if (off >= size)
            return false;
        const std::uint64_t length = m_stripCounts[i] == 0 && m_stripsToEnd ? size - off : m_stripCounts[i];
        // On reaching a strip, from is at or behind stripStart: it was either past the strip
        // before or has just been moved to its end. So the subtraction below cannot wrap.
        if (from < stripStart + length) {
            const std::uint64_t skip = from - stripStart;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length - skip, n));
            if (off + skip + take > size || !ReadAt(static_cast<std::int64_t>(off + skip), dst, take))
                return false;
            dst += take;
            from += take;
            n -= take;
        }
        stripStart += length;
    }
    // False when the strips end before n bytes were found. What was copied until then stays in the
    // caller's buffer.
    return n == 0;
}

// Brings a crop from any source inside the picture. It belongs after the last step that sets crop
// fields, and needs a width and height above 0.
void LXtiffFile::ClampCropToPicture(LXheader& header)
{
    const int w = header.m_width, h = header.m_height;
    int x = std::clamp<int>(header.m_cropX, 0, std::max(w - 1, 0));
    int y = std::clamp<int>(header.m_cropY, 0, std::max(h - 1, 0));
    int cw = header.m_cropWidth, ch = header.m_cropHeight;
    // A missing or negative size means the full side. It is cut to the room behind the crop's
    // origin further down.
    if (cw <= 0)
        cw = w;
    if (ch <= 0)
        ch = h;
    header.m_cropX = static_cast<std::int16_t>(x);
    header.m_cropY = static_cast<std::int16_t>(y);
    // Uses the origin already clamped: in a picture 4,000 wide, x 100 with width 4,000 gives
    // 3,900. As x is at most w - 1, at least one column remains.
    header.m_cropWidth = static_cast<std::int16_t>(std::min(cw, w - x));
    header.m_cropHeight = static_cast<std::int16_t>(std::min(ch, h - y));
}

// Gives dots per millimetre when unit is 2 (inch) or 3 (centimetre): 300 per inch becomes about
// 11.81. Under another unit the number is passed on unchanged. On false, out is untouched.
bool LXtiffFile::ReadResolution(const LXtiffEntry& resolution, int unit, double& out)
{
    std::vector<std::uint8_t> b;
    if (resolution.type != kTiffRational || !EntryBytes(resolution, b, 8) || b.size() < 8)
        return false;
    out = ReadRational(b.data());
    if (unit == 2)
        out /= 25.4;
    else if (unit == 3)
        out /= 10.0;
    return true;
}

// Copies a text into a fixed field of size bytes. At most size - 1 bytes are taken, so the field
// ends with a zero even when the file's text is longer or has no terminator.
bool LXtiffFile::ReadEntryText(const LXtiffEntry& e, char* field, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    if (size == 0)
        return false;
    const std::uint32_t offset = Get32(e.value);
    // The value field counts as text when its first zero is the last of its count bytes. With
    // count 4, "ABC" and a zero is text, while 10 02 00 00 has a zero too early and, in a
    // little-endian file, is taken as offset 528. An offset that does not fit the file falls back
    // to EntryBytes.
    if (m_ourFile && e.type == kTiffAscii && e.count >= 1 && e.count <= 4 &&
        !(std::find(e.value, e.value + e.count - 1, 0) == e.value + e.count - 1 && e.value[e.count - 1] == 0) &&
        offset >= 8 && offset + static_cast<std::uint64_t>(e.count) <= static_cast<std::uint64_t>(std::max(m_fileSize, 0))) {
        // The earlier writer stored even a text of one to three characters at an offset: a
        // value field that holds no terminated text is that offset.
        bytes.assign(std::min<std::size_t>(e.count, size - 1), 0);
        if (!ReadAt(offset, bytes.data(), bytes.size()))
            return false;
    } else if (!EntryBytes(e, bytes, size - 1)) {
        return false;
    }
    // Cleared after the read has succeeded, so a text that cannot be read leaves the field's
    // former content.
    std::memset(field, 0, size);
    if (!bytes.empty())
        std::memcpy(field, bytes.data(), bytes.size());
    return true;
}

double LXtiffFile::ReadRational(const std::uint8_t bytes[8]) const
{
    return RationalValue(Get32(bytes), Get32(bytes + 4));
}

// Fills the EXIF block with defaults first and then lays the directory's values over them. It is
// called without an EXIF directory too (offset 0), so that the header has a complete block either
// way.
bool LXtiffFile::ReadExifIfd(std::uint32_t offset, LXheader& header)
{
    LXheader::ExifBlock& v = header.m_exif;
    std::memset(&v, 0, sizeof(v));
    // 0xFFFF is EXIF's value for an uncalibrated colour space. It stays until the directory names
    // another.
    v.m_exifColorSpace = static_cast<std::int16_t>(0xFFFF);
    // The pixel size defaults to the picture's own, which is why the header's width and height
    // must be set before this call.
    v.m_exifPixelX = static_cast<std::uint16_t>(header.m_width);
    v.m_exifPixelY = static_cast<std::uint16_t>(header.m_height);
    v.m_exifFlash = kLXexifNoFlash;  // until the directory gives one
    header.m_exifSize = static_cast<std::int32_t>(sizeof(LXheader::ExifBlock));
    if (offset == 0)
        return true;
    LXtiffStoredDirectory dir;
    const LXFileError rc = ReadStoredDirectory(
        [this](std::int64_t at, void* buffer, std::size_t n) { return ReadAt(at, buffer, n); }, m_fileSize,
        offset, dir, kLXtiffMaxExifEntries);
    if (rc == LXFE_TAG_COUNT)
        return true;  // an empty directory
    // The defaults set above remain in the header when the directory cannot be read.
    if (rc != LXFE_OK)
        return false;
    for (const LXtiffEntry& e : DirectoryEntries(dir)) {
        if (!IsExifTag(e.tag))
            continue;
        std::vector<std::uint8_t> bytes;
        // Each value is cut to the size of the m_exifSpectralLighting field. A value outside the
        // file is left out by itself, and the entries after it are still taken.
        if (EntryBytes(e, bytes, sizeof v.m_exifSpectralLighting))
            ApplyExifEntry(e.tag, e.type, bytes.data(), bytes.size(), v);
    }
    return true;
}

bool LXtiffFile::ReadIptc(const LXtiffEntry& e, LXheader& header)
{
    std::vector<std::uint8_t> block;
    if (!EntryBytes(e, block, kMaxIptcBytes))
        return false;
    // Parsed into a local record, so a block that is not accepted leaves the header's IPTC record
    // and its size unchanged.
    LXiptcMeta meta{};
    if (!LXParseIptcBlock(block.data(), block.size(), meta))
        return true; // not a block of this system: ignored
    std::memcpy(&header.m_iptc, &meta, sizeof(meta));
    header.m_iptcSize = static_cast<std::int32_t>(sizeof(meta));
    return true;
}

// Reads the files-and-folders record at offset, whose count tells its layout. Returns false, with
// the settings size unset, when the position, the count or the read is no good.
bool LXtiffFile::ReadFileSettings(std::int32_t offset, std::size_t count, LXheader& header)
{
    const std::size_t n = std::min<std::size_t>(count, kLXfileSettingsSize);
    if (offset <= 0 || n == 0 ||
        static_cast<std::uint64_t>(offset) + n > static_cast<std::uint64_t>(m_fileSize))
        return false;
    LXfileSettings& fs = header.m_fileSettings;
    // The size alone marks the old layout: a count of exactly 1,086 is converted, while another
    // length is read straight into the current record, with zeros behind a shorter one.
    if (n == kLXoldFileSettingsSize) {
        // The block of an older version, converted into the current record.
        std::uint8_t old[kLXoldFileSettingsSize];
        if (!ReadAt(offset, old, n))
            return false;
        ConvertOldFileSettings(old, reinterpret_cast<std::uint8_t*>(&header.m_fileSettings));
        fs.readWhole = 0;
    } else {
        // A longer block is read only up to the end of the record.
        std::memset(&header.m_fileSettings, 0, sizeof(header.m_fileSettings));
        if (!ReadAt(offset, &header.m_fileSettings, n))
            return false;
        fs.readWhole = 1;
    }
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    // With a mark of 0, processedFormat holds what this version keeps in m_lowResMode, so the
    // value is moved there. Setting the mark to 1 keeps a second pass from moving it again.
    if (fs.versionMark == 0) {
        fs.m_lowResMode = fs.processedFormat;
        fs.processedFormat = 0;
        fs.versionMark = 1;
    }
    return true;
}

// Takes four 16-bit numbers, x, y, width and height, from the data of tag 37405. ReadStripHeader
// calls it after the crop tags 50719 and 50720, so its values replace theirs.
bool LXtiffFile::ReadOldCrop(const LXtiffEntry& e, LXheader& header)
{
    std::uint8_t b[8];
    const std::int64_t at = EntryDataPosition(e);
    if (at <= 0 || at + 8 > m_fileSize || !ReadAt(at, b, 8))
        return false;
    header.m_cropX = static_cast<std::int16_t>(Get16(b));
    header.m_cropY = static_cast<std::int16_t>(Get16(b + 2));
    header.m_cropWidth = static_cast<std::int16_t>(Get16(b + 4));
    header.m_cropHeight = static_cast<std::int16_t>(Get16(b + 6));
    m_offsCrop = static_cast<std::int32_t>(at);
    return true;
}

// Sets up the record and the file settings for a file without tag 37407. m_imageBytes and
// m_offsImage must be known, because the old block is looked for right behind the picture data.
void LXtiffFile::ReadOldVersionRecord(const wxString& path, LXheader& header)
{
    header.m_hasParams = 0;
    m_offsParam = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(header.m_imageBytes) + m_offsImage, INT32_MAX));
    if (!header.m_params)
        header.m_params = LXNewParams();
    // A file that ends with its picture data has no old block, and the default parameters are
    // used.
    if (header.m_fileSize > m_offsParam)
        ConvertOldParameters(header);
    else
        SetDefaultParameters(header);
    PMTRS_STX& p = *header.m_params;
    // Here the orientation goes from the directory into the record, after the record has been
    // filled. For a file with a stored record ReadStripHeader copies it the other way.
    p.siDevelopFlip = static_cast<std::uint8_t>(header.m_orientation);
    LXassignModel(header);

    // Default names of the developed files: next to the raw file, with its name.
    wxString folder = FolderPart(path);
    EnsureTrailingBackslash(folder);
    // For a raw file named "b" in a folder, the developed picture becomes "b.tif" and the small
    // one "b_lo.tif" in that folder. Settings stored under tag 37408 are read afterwards and may
    // replace these names.
    const wxString name = StripExtension(FileNamePart(path));
    LXfileSettings& fs = header.m_fileSettings;
    LXStoreNarrow(fs.processedPath, folder + name + ".tif");
    LXStoreNarrow(fs.lowresPath, folder + name + "_lo.tif");
    LXStoreNarrow(fs.captureBase, folder);
    LXStoreNarrow(fs.processedBase, folder);
    LXStoreNarrow(fs.lowresBase, folder);
    fs.digitCount = 3;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
}

// ---------------------------------------------------------------------------------------------
// The header

LXFileError LXtiffFile::ReadHeader(LXpicture& picture, LXheader& header)
{
    return ReadStripHeader(PathOfPicture(picture), header);
}

// Opens the file, sorts its directory, then checks geometry and layout before it reads texts,
// records and settings. Checks that fail return a code; texts, IPTC, EXIF and settings that cannot
// be read do not stop it. Each return after the opening goes through CloseWith.
LXFileError LXtiffFile::ReadStripHeader(const wxString& path, LXheader& header)
{
    m_fileSize = 0;
    if (!Open(path, true, 0, &m_fileSize))
        return LXFE_FILE_OPEN;
    // The kind of file is told by its extension (a folder or name holding "dng" says nothing).
    const wxString ext = GetExtension(path).Lower();
    const bool zep = ext.Contains("zep");
    const bool dng = ext.Contains("dng");

    std::vector<LXtiffEntry> entries;
    if (const LXFileError rc = StartDirectory(entries, header))
        return CloseWith(rc);
    m_rowsPerStrip = m_stripByteCounts = 0;
    // Must be settled before the bits, tile table and texts are read, since those readers follow
    // m_ourFile.
    m_ourFile = zep || CarriesPrivateTags(entries);

    LXtiffDirectory dir;
    WalkDirectory(entries, dir, header);
    if (dir.oldCrop)
        m_offsCrop = static_cast<std::int32_t>(EntryDataPosition(*dir.oldCrop));
    if (dir.neutral)
        m_offsNeut = static_cast<std::int32_t>(EntryDataPosition(*dir.neutral));
    // Crop values go in before TakePictureGeometry, which replaces a missing crop size by the
    // picture's size. They are not checked here; ClampCropToPicture does that near the end.
    if (dir.haveCropOrigin) {
        header.m_cropX = static_cast<std::int16_t>(dir.cropX);
        header.m_cropY = static_cast<std::int16_t>(dir.cropY);
    }
    if (dir.haveCropSize) {
        header.m_cropWidth = static_cast<std::int16_t>(dir.cropWidth);
        header.m_cropHeight = static_cast<std::int16_t>(dir.cropHeight);
    }
    const bool haveParams = dir.params != nullptr;
    const std::uint32_t paramLength = haveParams ? dir.params->count : 0;
    // The count of tag 37408 taken as a signed 16-bit number.
    const std::int16_t settingsCount = dir.settings ? static_cast<std::int16_t>(dir.settings->count) : 0;
    const std::int32_t width = dir.width, height = dir.height;
    if (dng && !haveParams)
        return CloseWith(LXFE_FILE_TYPE); // DNGs without a record are read by the TIFF/DNG reader
    if (const LXFileError rc = TakePictureGeometry(dir, header))
        return CloseWith(rc);
    const int spp = header.m_samplesPerPixel;
    // An unreadable resolution leaves the field as it was.
    double resolution = 0;
    if (dir.xres && ReadResolution(*dir.xres, header.m_resolutionUnit, resolution))
        header.m_xResolution = resolution;
    if (dir.yres && ReadResolution(*dir.yres, header.m_resolutionUnit, resolution))
        header.m_yResolution = resolution;

    // Compression 7 is JPEG. Both the compression and a table of tile offsets are needed for the
    // tile path; everything else is treated as strips.
    const bool tiled = header.m_compression == 7 && dir.tileOffsets;
    if (!dir.strips && !tiled && (dir.tileOffsets || dir.tileCounts))
        return CloseWith(LXFE_FILE_FORMAT);  // tiles of uncompressed samples are not read
    if (dir.strips && !tiled)
        if (const LXFileError rc = TakeStripTable(*dir.strips, dir.stripCounts, header))
            return CloseWith(rc);
    const std::int64_t imageBytes = static_cast<std::int64_t>(height) * width * header.m_bytesPerSample * spp;
    // The product is made in 64 bits, since the largest sizes allowed exceed 32 bits. A picture of
    // 32,767 x 32,767 with 2 bytes per pixel, 2,147,352,578 bytes, just fits; the same with three
    // such samples is refused.
    if (imageBytes > INT32_MAX)
        return CloseWith(LXFE_FILE_FORMAT);
    header.m_imageBytes = static_cast<std::int32_t>(imageBytes);
    if (tiled) {
        // Our own tiled DNGs: the picture data starts with the first tile; the tiles must be able
        // to hold the picture.
        std::vector<std::uint32_t> offsets, counts;
        if (!dir.tileCounts ||
            TakeTileTable(*dir.tileOffsets, *dir.tileCounts, dir.tileWidth, dir.tileHeight, width, height, offsets, counts) != LXFE_OK)
            return CloseWith(LXFE_HEADER_READ);
        // The bound counts samples, not bytes, because the tiles are compressed and their size
        // says little about the bytes they decode to.
        if (const LXFileError rc = CheckTilesHoldPicture(offsets, counts, static_cast<std::int64_t>(width) * height * spp))
            return CloseWith(rc);
        m_offsImage = static_cast<std::int32_t>(std::min<std::uint32_t>(offsets[0], INT32_MAX));
    }

    // Texts, IPTC and EXIF: what cannot be read leaves its field as it was.
    if (dir.make)
        ReadEntryText(*dir.make, header.m_make, sizeof header.m_make);
    if (dir.model)
        ReadEntryText(*dir.model, header.m_model, sizeof header.m_model);
    if (dir.software)
        ReadEntryText(*dir.software, header.m_software, sizeof header.m_software);
    if (dir.iptc)
        ReadIptc(*dir.iptc, header);
    // Called even when the directory names no EXIF directory, to set the defaults. Its result is
    // not used: a failure leaves those defaults.
    ReadExifIfd(dir.exifOffset, header);

    if (dir.oldCrop)
        ReadOldCrop(*dir.oldCrop, header);

    // The parameter record.
    if (!header.m_params)
        header.m_params = LXNewParams();
    PMTRS_STX& p = *header.m_params;
    // Other TIFF files get no record from the file: m_hasParams is 0, and just the mono flag and
    // the flip are set from what the directory says.
    if (!zep && !dng) {
        header.m_hasParams = 0;
        p.siCameraMono = spp == 1 ? 1 : 0;
        p.siDevelopFlip = static_cast<std::uint8_t>(header.m_orientation);
    } else if (haveParams) {
        // Records longer than this version's are cut; shorter ones keep zeros behind them.
        const std::size_t n = std::min<std::size_t>(paramLength, kPmtrsRecordSize);
        if (m_offsParam > 0 && n > 0 &&
            static_cast<std::uint64_t>(m_offsParam) + n <= static_cast<std::uint64_t>(m_fileSize)) {
            // Read into a zeroed buffer first: a failed read then leaves the record in the header
            // as it was, and a short record has zeros behind it after the copy.
            std::vector<std::uint8_t> record(kPmtrsRecordSize, 0);
            if (ReadAt(m_offsParam, record.data(), n)) {
                std::memcpy(static_cast<void*>(header.m_params), record.data(), kPmtrsRecordSize);
                header.m_hasParams = 1;
                // The record's flip replaces the orientation taken from tag 274, so the two agree
                // from here on.
                header.m_orientation = p.siDevelopFlip;
            }
        }
        ApplyStoredRecordRules(p);
    } else {
        // A ".zep" file of an older version: its old parameter block follows tag 37406's data.
        m_offsZeph = m_offsScale > 0 ? m_offsScale + 8 : 0;
        // Relies on m_imageBytes and m_offsImage having been set above, because it works out the
        // end of the picture data from them.
        ReadOldVersionRecord(path, header);
        ApplyStoredRecordRules(p);
    }
    ClampCropToPicture(header);

    // The files-and-folders record.
    if (m_offsFile > 0 && settingsCount > 0)
        ReadFileSettings(m_offsFile, static_cast<std::size_t>(settingsCount), header);

    header.m_dataOffset = m_offsImage;
    // Leaves before the strip check: a tiled file has no strip table here, and its tiles were
    // checked above.
    if (tiled)
        return CloseWith(LXFE_OK); // tiled: the header is complete; the tile reader reads the pixels
    // The header is filled by now, so a caller can still show the picture's data although its
    // samples cannot be read here.
    if (header.m_compression != 1) {
        m_offsImage = 0; // no pixel reader may take this file
        return CloseWith(LXFE_COMPRESSION);
    }
    if (m_offsImage <= 0 || CheckStripsHoldPicture(imageBytes) != LXFE_OK)
        return CloseWith(LXFE_FILE_SIZE);
    return CloseWith(LXFE_OK);
}

// ---------------------------------------------------------------------------------------------
// Pixel and block readers

LXFileError LXtiffFile::ReadStrips(LXpicture& picture, LXheader& header, LXimage& image)
{
    wxString path = PathOfImage(image);
    if (path.empty())
        path = PathOfPicture(picture);
    if (header.m_compression != 1)
        return LXFE_COMPRESSION; // tiled pictures are read by the tile reader
    if (m_offsImage <= 0)
        return LXFE_HEADER_READ;
    const std::int64_t bytes = static_cast<std::int64_t>(header.m_width) * header.m_height *
                               header.m_bytesPerSample * header.m_samplesPerPixel;
    if (bytes <= 0 || bytes > INT32_MAX)
        return LXFE_FILE_FORMAT;
    // A missing buffer is made here and stays with the image, even when the reading then fails. A
    // buffer that is already there is used if it is large enough, and is not replaced.
    if (!image.m_pixels) {
        image.m_pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)];
        if (!image.m_pixels)
            return LXFE_FILE_BUFFER;
        image.m_pixelBytes = static_cast<std::int32_t>(bytes);
    } else if (image.m_pixelBytes < bytes) {
        return LXFE_FILE_BUFFER;
    }
    if (!Open(path, true, 0, &m_fileSize))
        return LXFE_FILE_OPEN;
    std::uint8_t* out = image.m_pixels;
    if (!ReadPictureBytes(0, out, static_cast<std::size_t>(bytes)))
        return CloseWith(LXFE_PICTURE_READ);
    if (header.m_bytesPerSample == 2) {
        // The bytes are put in order before the shift, which works on whole 16-bit numbers.
        if (m_swap)
            Swap16Buffer(out, static_cast<std::size_t>(bytes));
        // Drops the four low bits: 0xFFF0 becomes 0x0FFF. The word "flat" anywhere in the path,
        // folder names included, keeps the samples as stored.
        if (header.m_shiftedSamples && !path.Contains("flat")) {
            std::uint16_t* s = image.Samples16();
            for (std::int64_t i = 0; i < bytes / 2; ++i)
                s[i] = static_cast<std::uint16_t>(s[i] >> 4);
        }
    }
    return CloseWith(LXFE_OK);
}

// Hands out the samples in this machine's byte order without the shift that ReadStrips applies.
// The size is counted as one 16-bit sample per pixel, so the caller must have made sure of that
// layout.
LXFileError LXtiffFile::ReadRawRows(const wxString& path, const LXheader& header, std::uint16_t* samples,
                                    std::size_t capacityBytes)
{
    if (header.m_compression != 1)
        return LXFE_COMPRESSION;
    if (m_offsImage <= 0)
        return LXFE_HEADER_READ;
    // A negative width or height counts as 0; the byte count is then 0 and refused below.
    const std::size_t row = static_cast<std::size_t>(std::max<int>(header.m_width, 0)) * 2;
    const std::size_t bytes = row * static_cast<std::size_t>(std::max<int>(header.m_height, 0));
    if (!samples || bytes == 0 || capacityBytes < bytes)
        return LXFE_FILE_BUFFER;
    if (!Open(path, true, 0, &m_fileSize))
        return LXFE_FILE_OPEN;
    auto* out = reinterpret_cast<std::uint8_t*>(samples);
    if (!ReadPictureBytes(0, out, bytes))
        return CloseWith(LXFE_PICTURE_READ);
    if (m_swap)
        Swap16Buffer(out, bytes);
    return CloseWith(LXFE_OK);
}

// Reads a developed picture into a buffer the caller has made: 8- or 16-bit grey into m_pixels,
// 8-bit colour with its samples side by side into m_colourPixels. It makes no buffer itself.
LXFileError LXtiffFile::ReadDevelopedPicture(const LXheader& header, LXimage& image, bool keepRgb)
{
    const int spp = header.m_samplesPerPixel;
    const int bps = header.m_bytesPerSample;
    const bool grey = spp == 1 && (bps == 1 || bps == 2);
    const bool colour = spp == 3 && bps == 1 && header.m_planar != 2;
    if (!grey && !colour)
        return LXFE_FILE_FORMAT;
    if (header.m_compression != 1)
        return LXFE_COMPRESSION;
    if (m_offsImage <= 0)
        return LXFE_HEADER_READ;
    const int width = header.m_width, height = header.m_height;
    if (width <= 0 || height <= 0)
        return LXFE_FILE_FORMAT;
    std::uint8_t* buffer = grey ? image.m_pixels : image.m_colourPixels;
    const std::int64_t capacity = grey ? image.m_pixelBytes : image.m_colourBytes;
    const std::int64_t row = static_cast<std::int64_t>(width) * spp * bps;
    // The distance between rows follows from the buffer's size. For 101 colour pixels a row has
    // 303 bytes; a buffer of 304 bytes per row leaves one spare byte at each row's end.
    const std::int64_t stride = capacity / height;
    if (!buffer || stride < row)
        return LXFE_FILE_BUFFER;
    if (!Open(PathOfImage(image), true, 0, &m_fileSize))
        return LXFE_FILE_OPEN;
    bool ok = true;
    // Without spare bytes the picture is read in one call. Otherwise each row is fetched by its
    // picture position, and the spare bytes keep their content.
    if (stride == row) {
        ok = ReadPictureBytes(0, buffer, static_cast<std::size_t>(row * height));
    } else {
        for (int y = 0; ok && y < height; ++y)
            ok = ReadPictureBytes(static_cast<std::uint64_t>(y) * row, buffer + y * stride, static_cast<std::size_t>(row));
    }
    if (!ok)
        return CloseWith(LXFE_PICTURE_READ);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* r = buffer + y * stride;
        // The file stores red first. Unless keepRgb is set, the first and third byte of each pixel
        // change places, which gives blue, green, red.
        if (colour && !keepRgb)
            for (std::int64_t x = 0; x < row; x += 3)
                std::swap(r[x], r[x + 2]);
        if (grey && bps == 2 && m_swap)
            Swap16Buffer(r, static_cast<std::size_t>(row));
    }
    return CloseWith(LXFE_OK);
}

// Reads n raw bytes at offset, in file order. It needs no header, and since it passes no place for
// the file size, m_fileSize stays that of the last header read.
LXFileError LXtiffFile::ReadFileBlock(const wxString& path, void* buffer, std::int64_t offset, std::size_t n)
{
    if (!buffer || n == 0 || offset < 0)
        return LXFE_FILE_BUFFER;
    if (!Open(path, true, 0, nullptr))
        return LXFE_FILE_OPEN;
    return CloseWith(ReadAt(offset, buffer, n) ? LXFE_OK : LXFE_PICTURE_READ);
}

LXFileError LXtiffFile::ReadDataStart(const wxString& path, void* buffer, std::size_t n)
{
    // A position of 0 means that no header was read or that ReadStripHeader met a compression it
    // does not read. Both are refused here before the file is opened.
    if (m_offsImage <= 0)
        return LXFE_HEADER_READ;
    return ReadFileBlock(path, buffer, m_offsImage, n);
}
