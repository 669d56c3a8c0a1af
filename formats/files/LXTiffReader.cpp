#include "formats/files/LXTiffReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/records/LXDates.h"
#include "ground/records/LXFileSettings.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFileRanges.h"
#include "formats/files/LXForeignDng.h"
#include "formats/files/LXHeaderUpdate.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTileCoding.h"

namespace {

wxString Extension(const wxString& path)
{
    return wxFileName(path).GetExt().Lower();
}

}  // namespace

void ConvertOldFileSettings(const std::uint8_t* block, std::uint8_t* settings)
{
    const std::size_t n = kLXoldFileSettingsSize;
    auto text = [&](std::size_t from, std::size_t to, std::size_t width) {
        std::size_t length = 0;
        while (from + length < n && block[from + length] != 0 && length < width - 1)
            ++length;
        std::memset(settings + to, 0, width);
        std::memcpy(settings + to, block + from, length);
    };
    auto bytes = [&](std::size_t from, std::size_t to, std::size_t count) {
        std::memcpy(settings + to, block + from, count);
    };
    text(0, 0, 256);
    text(256, 2048, 256);
    text(512, 10386, 256);
    bytes(544, 4128, 30);
    text(678, 4158, 64);
    text(678, 4222, 64);
    text(678, 4286, 64);
    bytes(670, 4350, 4);
    bytes(674, 4354, 4);
    text(678, 4358, 128);
    text(806, 6366, 128);
    text(934, 8374, 128);
    bytes(1062, 10382, 2);
    bytes(1065, 4106, 1);
    bytes(1064, 10384, 1);
    bytes(1084, 14514, 2);
}

bool LXParseIptcBlock(const std::uint8_t* block, std::size_t size, LXiptcMeta& record)
{
    // Any IIM block: this system's starts with the record version, other writers put it anywhere.
    if (!block || size < 5 || block[0] != 0x1C || block[1] < 1 || block[1] > 9)
        return false;
    // Dataset number of record 2 -> field number of the record.
    static const int kFields[][2] = {{80, 0},  {85, 1},  {120, 2}, {122, 3}, {5, 4},
                                     {116, 5}, {55, 6},  {90, 7},  {95, 8},  {101, 9},
                                     {110, 10}, {115, 11}, {105, 12}, {40, 13}, {103, 14}};
    int keyword = 0;
    std::size_t p = 0;
    while (p + 5 <= size && block[p] == 0x1C) {
        const int rec = block[p + 1], dataset = block[p + 2];
        const std::size_t length = (std::size_t(block[p + 3]) << 8) | block[p + 4];
        if (length & 0x8000 || p + 5 + length > size)
            break;  // extended lengths are not written by this system; a length past the block ends it
        const char* text = reinterpret_cast<const char*>(block + p + 5);
        p += 5 + length;
        if (rec != 2)
            continue;
        int field = -1;
        if (dataset == 25 && keyword < 12)
            field = 16 + keyword++;
        for (const auto& f : kFields)
            if (f[0] == dataset)
                field = f[1];
        if (dataset == 10) {
            if (length >= 1 && text[0] >= '1' && text[0] <= '9')
                record.m_urgency = static_cast<std::int16_t>(text[0] - '0');
            continue;
        }
        if (field < 0)
            continue;
        const LXiptcFieldInfo& info = kLXIptcFields[field];
        char* slot = LXIptcFieldSlot(record, field);
        std::memset(slot, 0, info.slot);
        std::memcpy(slot, text, std::min<std::size_t>(length, info.maxChars));
    }
    return true;
}

LXtiffReader::LXtiffReader(const wxString& path, std::uint16_t* samples)
    : m_readerPath(path), m_samples(samples)
{
}

LXtiffReader::~LXtiffReader() = default;

void LXtiffReader::TakeStripHeader(const LXheader& header)
{
    m_tiled = false;
    m_tileOffsets.clear();
    m_tileByteCounts.clear();
    m_imageWidth = header.m_width;
    m_imageHeight = header.m_height;
    m_samplesPerPixel = std::max<int>(header.m_samplesPerPixel, 1);
    m_bitsPerSample = header.m_bitsPerPixel / m_samplesPerPixel;
    m_imageBytes = header.m_imageBytes;
    // The strip table is the one the older reader took.
    m_compression = header.m_compression;
    m_headerRead = true;
}

LXFileError LXtiffReader::ReadHeader(LXpicture& picture, LXheader& header)
{
    m_readerPath = wxString::FromUTF8(picture.m_path, strnlen(picture.m_path, sizeof(picture.m_path)));
    return ReadHeader(header);
}

LXFileError LXtiffReader::ReadHeader(LXheader& header)
{
    m_headerRead = false;
    m_overlap.clear();
    m_refusal.clear();
    m_foreignColour = false;
    m_foreign = LXForeignDngColour{};
    if (!Open(m_readerPath, true, 0, &m_fileSize))
        return LXFE_FILE_OPEN;
    const wxString ext = Extension(m_readerPath);
    if (ext.Contains("zep")) {
        // Raw ".zep" files are read by the older strip reader.
        Close();
        const LXFileError rc = ReadStripHeader(m_readerPath, header);
        if (rc == LXFE_OK)
            TakeStripHeader(header);
        return rc;
    }
    if (!ext.Contains("dng") && !ext.Contains("tif"))
        return CloseWith(LXFE_HEADER_READ);
    const bool dng = ext.Contains("dng");

    std::vector<LXtiffEntry> entries;
    if (const LXFileError rc = StartDirectory(entries, header))
        return CloseWith(rc);
    m_tileOffsets.clear();
    m_tileByteCounts.clear();
    m_ourFile = CarriesPrivateTags(entries);

    LXtiffDirectory dir;
    WalkDirectory(entries, dir, header);
    // A DNG of other origin whose first picture is a preview: its raw picture further down the
    // chain is taken in its place.
    std::vector<LXtiffEntry> rawEntries;
    if (dng && !m_ourFile && (dir.subfileType & 1) &&
        LXTakeForeignRawDirectory(*this, m_fileSize, entries, rawEntries, m_refusal))
        WalkDirectory(rawEntries, dir, header);
    m_tiled = dir.compression == 7;
    const bool linearRaw = dir.photometric == 34892;
    if (linearRaw)
        header.m_kind = 1;
    m_imageWidth = dir.width;
    m_imageHeight = dir.height;
    m_tileWidth = dir.tileWidth;
    m_tileHeight = dir.tileHeight;
    if (dir.haveCropOrigin) {
        header.m_cropX = static_cast<std::int16_t>(std::min<std::uint32_t>(dir.cropX, 32767));
        header.m_cropY = static_cast<std::int16_t>(std::min<std::uint32_t>(dir.cropY, 32767));
    }
    if (dir.haveCropSize) {
        header.m_cropWidth = static_cast<std::int16_t>(std::min<std::uint32_t>(dir.cropWidth, 32767));
        header.m_cropHeight = static_cast<std::int16_t>(std::min<std::uint32_t>(dir.cropHeight, 32767));
    }
    if (dir.neutral)
        m_offsNeut = static_cast<std::int32_t>(Get32(dir.neutral->value));
    const std::uint32_t paramLength = dir.params ? dir.params->count : 0;
    const std::uint32_t settingsLength = dir.settings ? dir.settings->count : 0;
    const bool defaultScale = dir.defaultScale != nullptr;
    const bool oldPrivateTags = dir.oldCrop || dir.scale || dir.settings;
    // A three-shot picture is stored as linear raw of three samples: its colour layout.
    if (linearRaw && header.m_samplesPerPixel >= 3)
        header.m_kind = 2;
    // A reduced-resolution first picture (the preview most cameras' DNGs begin with, their raw
    // lying in a sub-directory) is not the picture: refused, never read as one.
    if (const LXFileError rc = TakePictureGeometry(dir, header)) {
        if ((dir.subfileType & 1) && m_refusal.empty())
            m_refusal = "its first picture is a reduced-resolution preview, and the raw picture in a "
                        "sub-directory is not read";
        return CloseWith(rc);
    }
    const int spp = header.m_samplesPerPixel;
    // A DNG of other origin is taken by its own colour tags; what they ask for that is not taken
    // is named before anything else of the file is refused.
    const bool ownRecord = m_offsParam > 0 && paramLength > 0;
    if (dng && !ownRecord && !(!defaultScale && oldPrivateTags)) {
        m_refusal = LXReadForeignDngColour(*this, rawEntries.empty() ? entries : rawEntries, header,
                                           dir.photometric, m_foreign);
        m_foreignColour = m_refusal.empty();
    }
    double resolution = 0;
    for (const LXtiffEntry* r : {dir.xres, dir.yres}) {
        if (!r)
            continue;
        if (!ReadResolution(*r, header.m_resolutionUnit, resolution))
            return CloseWith(LXFE_HEADER_READ);
        if (r == dir.xres)  // each field by name: the record is packed
            header.m_xResolution = resolution;
        else
            header.m_yResolution = resolution;
    }
    m_samplesPerPixel = spp;
    m_bitsPerSample = header.m_bitsPerPixel / spp;
    m_imageBytes = static_cast<std::int64_t>(m_imageHeight) * header.m_bytesPerSample * spp * m_imageWidth;
    if (m_imageBytes > INT32_MAX)
        return CloseWith(LXFE_FILE_FORMAT);
    header.m_imageBytes = static_cast<std::int32_t>(m_imageBytes);

    // Where the picture lies, and whether the file can hold it: checked before anyone makes a
    // buffer for it.
    if (m_foreign.raw.own) {
        // A picture read part by part that is refused ends the reading here, before anyone makes
        // a buffer of the size its directory declares; Refusal says why.
        if (!m_foreignColour)
            return CloseWith(LXFE_FILE_FORMAT);
        TakeForeignRawParts(header);
    } else if (m_tiled) {
        if (!dir.tileOffsets || !dir.tileCounts)
            return CloseWith(LXFE_HEADER_READ);
        if (const LXFileError rc = TakeTileTable(*dir.tileOffsets, *dir.tileCounts, m_tileWidth, m_tileHeight, m_imageWidth,
                                                 m_imageHeight, m_tileOffsets, m_tileByteCounts))
            return CloseWith(rc);
        m_tileCount = dir.tileOffsets->count;
        if (const LXFileError rc = CheckTilesHoldPicture(m_tileOffsets, m_tileByteCounts,
                                                         static_cast<std::int64_t>(m_imageWidth) * m_imageHeight * spp))
            return CloseWith(SharedPictureBytes(rc));
        m_offsImage = static_cast<std::int32_t>(m_tileOffsets[0]);
    } else if (dir.strips) {
        if (const LXFileError rc = TakeStripTable(*dir.strips, dir.stripCounts, header))
            return CloseWith(rc);
        if (header.m_compression == 1)
            if (const LXFileError rc = CheckStripsHoldPicture(m_imageBytes))
                return CloseWith(SharedPictureBytes(rc));
    } else if (dir.tileOffsets || dir.tileCounts || header.m_compression == 1) {
        // Tiles of uncompressed (or otherwise compressed) samples, or no picture data at all.
        const auto compression = static_cast<std::uint16_t>(header.m_compression);
        m_refusal = !(dir.tileOffsets || dir.tileCounts) ? std::string("it holds no picture data")
                    : compression == 1
                        ? std::string("its samples lie in uncompressed tiles (the view shows tiles of lossless JPEG)")
                        : "its samples lie in tiles compressed with " + LXTiffCompressionName(compression, dng) +
                              " (the view shows tiles of lossless JPEG)";
        return CloseWith(LXFE_FILE_FORMAT);
    }

    if ((dir.make && !ReadEntryText(*dir.make, header.m_make, sizeof(header.m_make))) ||
        (dir.model && !ReadEntryText(*dir.model, header.m_model, sizeof(header.m_model))) ||
        (dir.software && !ReadEntryText(*dir.software, header.m_software, sizeof(header.m_software))))
        return CloseWith(LXFE_HEADER_READ);
    if (dir.iptc && !ReadIptc(*dir.iptc, header))
        return CloseWith(LXFE_HEADER_READ);
    if (!ReadExifIfd(dir.exifOffset, header))
        return CloseWith(LXFE_HEADER_READ);

    if (dir.oldCrop)
        ReadOldCrop(*dir.oldCrop, header);  // the crop of older files

    if (!header.m_params)
        header.m_params = LXNewParams();
    // A DNG that carries none of this system's private tags comes from another program.
    const bool foreignDng = dng && !m_ourFile;
    if (ownRecord) {
        // Records longer than this version's are cut; shorter ones keep zeros behind them.
        const std::size_t n = std::min<std::size_t>(paramLength & 0xFFFF, kPmtrsRecordSize);
        if (static_cast<std::uint64_t>(m_offsParam) + n > static_cast<std::uint64_t>(m_fileSize))
            return CloseWith(LXFE_HEADER_READ);
        std::memset(static_cast<void*>(header.m_params), 0, kPmtrsRecordSize);
        if (n && !ReadAt(m_offsParam, header.m_params, n))
            return CloseWith(LXFE_HEADER_READ);
        header.m_hasParams = 1;
        header.m_orientation = header.m_params->siDevelopFlip;
        ApplyStoredRecordRules(*header.m_params);
    } else if (dng && !defaultScale && oldPrivateTags) {
        // A DNG of an older version of this system (it carries the older private tags): its old
        // parameter block follows the data of tag 37406 (none without that tag), its
        // calibration block follows the picture.
        m_offsZeph = m_offsScale > 0 ? m_offsScale + 8 : 0;
        ReadOldVersionRecord(m_readerPath, header);
        ApplyStoredRecordRules(*header.m_params);
    } else {
        // A TIFF, or a DNG of other origin, carries no parameter record: it keeps a zeroed one,
        // and its own make, model and crop. A DNG of other origin whose colour tags were taken
        // is developed as they say, its samples brought to this system's 12-bit range as they
        // are read; one whose tags ask for what is not taken is refused by ReadSamples.
        std::memset(static_cast<void*>(header.m_params), 0, kPmtrsRecordSize);
        header.m_hasParams = 0;
        header.m_params->siDevelopFlip = static_cast<std::uint8_t>(header.m_orientation);
        if (m_foreignColour) {
            LXForeignDevelopSettings(m_foreign, header, *header.m_params);
            // 8-bit samples are handed out as 16-bit words like the others.
            header.m_bytesPerSample = 2;
            header.m_bitsPerPixel = static_cast<std::int16_t>(16 * spp);
            header.m_imageBytes =
                static_cast<std::int32_t>(static_cast<std::int64_t>(m_imageWidth) * m_imageHeight * spp * 2);
        }
        ApplyStoredRecordRules(*header.m_params);
    }

    // The default crop stays within the sensor's good area when the record gives one.
    const PMTRS_STX& p = *header.m_params;
    if (p.siXEndGood > p.siXBegGood && p.siYEndGood > p.siYBegGood) {
        header.m_cropX = std::max<std::int16_t>(header.m_cropX, p.siXBegGood);
        header.m_cropY = std::max<std::int16_t>(header.m_cropY, p.siYBegGood);
        header.m_cropWidth = static_cast<std::int16_t>(
            std::min<int>(header.m_cropWidth, p.siXEndGood - p.siXBegGood + 1));
        header.m_cropHeight = static_cast<std::int16_t>(
            std::min<int>(header.m_cropHeight, p.siYEndGood - p.siYBegGood + 1));
    }
    ClampCropToPicture(header);

    if (m_offsFile > 0 && settingsLength > 0 &&
        !ReadFileSettings(m_offsFile, settingsLength & 0xFFFF, header))
        return CloseWith(LXFE_HEADER_READ);

    // Every part of the file has bytes of its own. A strip or tile that runs into the header, the
    // directory, a private record or another one is a damaged file: its picture would be read
    // from the wrong bytes, and an update in place would write over picture data.
    std::vector<LXFileRange> parts = {
        {0, 8, "header"},
        {static_cast<std::uint64_t>(entries.front().position - 2), 2 + 12 * entries.size() + 4, "directory"}};
    if (m_offsParam > 0)
        parts.push_back({static_cast<std::uint64_t>(m_offsParam), paramLength, "parameter record"});
    if (m_offsFile > 0)
        parts.push_back({static_cast<std::uint64_t>(m_offsFile), settingsLength, "settings record"});
    for (LXFileRange& part : PictureParts())
        parts.push_back(std::move(part));
    m_overlap = LXFirstOverlap(std::move(parts));
    if (!m_overlap.empty())
        return CloseWith(LXFE_FILE_FORMAT);

    header.m_dataOffset = m_offsImage;
    m_compression = header.m_compression;
    m_headerRead = true;
    if (header.m_kind == 8)
        return CloseWith(LXFE_FILE_TYPE);
    // Make and model from the sensor size (a record without one leaves the file's own).
    LXassignModel(header);
    return CloseWith(defaultScale || foreignDng ? LXFE_FOREIGN_DNG : LXFE_OK);
}

void LXtiffReader::TakeForeignRawParts(LXheader& header)
{
    // The picture is its active area, read part by part by LXReadForeignRaw; the parts stand as
    // its strips wherever the file's layout is looked at.
    const LXForeignRaw& raw = m_foreign.raw;
    m_tiled = false;
    m_stripOffsets = raw.offsets;
    m_stripCounts = raw.counts;
    m_offsImage = static_cast<std::int32_t>(raw.offsets.empty() ? 0 : raw.offsets.front());
    m_imageWidth = raw.areaWidth;
    m_imageHeight = raw.areaHeight;
    header.m_width = static_cast<std::int16_t>(raw.areaWidth);
    header.m_height = static_cast<std::int16_t>(raw.areaHeight);
    m_imageBytes = static_cast<std::int64_t>(m_imageWidth) * m_imageHeight * m_samplesPerPixel * 2;
}

LXFileError LXtiffReader::ReadPicture(LXpicture& picture, LXimage& image)
{
    std::uint16_t* samples = m_samples ? m_samples : image.Samples16();
    const std::size_t capacity =
        m_samples ? static_cast<std::size_t>(m_imageBytes) : static_cast<std::size_t>(std::max(std::int32_t{image.m_pixelBytes}, 0));
    // The picture of a DNG of other origin is handed out in 16-bit words whatever its samples'
    // size in the file.
    if (m_foreignColour && capacity < static_cast<std::size_t>(m_imageWidth) *
                                          static_cast<std::size_t>(m_imageHeight) * m_samplesPerPixel * 2)
        return LXFE_FILE_BUFFER;
    const LXFileError rc = ReadSamples(samples, capacity);
    // Strip pictures whose header says so hold 12-bit data in 16-bit samples: they are shifted
    // back, as the strip reader does, except flat fields. Tiles are kept as decoded.
    if (rc == LXFE_OK && !m_tiled && m_bitsPerSample == 16 && picture.m_header.m_shiftedSamples &&
        !m_readerPath.Contains("flat"))
        for (std::size_t i = 0; i < static_cast<std::size_t>(m_imageBytes) / 2; ++i)
            samples[i] = static_cast<std::uint16_t>(samples[i] >> 4);
    // A DNG of other origin comes into this system's 12-bit range above black, as the develop
    // settings made of its tags take it.
    if (rc == LXFE_OK && m_foreignColour)
        LXForeignSamplesTo12Bits(m_foreign, samples, m_imageWidth, m_imageHeight, m_threads);
    return rc;
}

LXFileError LXtiffReader::SampleLayoutCode() const
{
    if (!m_headerRead)
        return LXFE_HEADER_READ;
    if (!m_refusal.empty())
        return LXFE_FILE_FORMAT;
    if (m_foreignColour && m_foreign.raw.own)
        return LXFE_OK;
    // Lossless-JPEG tiles of one sample a pixel: this system's of 16 bits, other programs' of
    // any precision up to 16 (decoded into 16-bit words all the same).
    if (m_tiled)
        return m_samplesPerPixel == 1 && (m_bitsPerSample == 16 || (m_foreignColour && m_bitsPerSample <= 16))
                   ? LXFE_OK
                   : LXFE_FILE_FORMAT;
    // Strips compressed by other programs are refused rather than read as if they were samples.
    if (m_compression != 1)
        return LXFE_COMPRESSION;
    return m_bitsPerSample == 16 || m_bitsPerSample == 8 ? LXFE_OK : LXFE_FILE_FORMAT;
}

LXFileError LXtiffReader::ReadSamples(std::uint16_t* samples, std::size_t capacityBytes)
{
    if (const LXFileError rc = SampleLayoutCode())
        return rc;
    if (!samples || capacityBytes < static_cast<std::size_t>(m_imageBytes))
        return LXFE_FILE_BUFFER;
    std::int32_t size = 0;
    if (!Open(m_readerPath, true, 0, &size))
        return LXFE_FILE_OPEN;
    if (size != m_fileSize)
        return CloseWith(LXFE_PICTURE_READ);  // the file changed since its header was read

    if (m_foreignColour && m_foreign.raw.own)
        return CloseWith(LXReadForeignRaw(*this, m_fileSize, m_foreign, samples, m_threads));
    if (m_tiled) {
        const int rc = LXDecodeFileTiles(fileno(m_file), static_cast<std::uint64_t>(m_fileSize), m_tileOffsets,
                                         m_tileByteCounts, samples, m_imageWidth, m_imageHeight, m_tileWidth,
                                         m_tileHeight, m_threads);
        return CloseWith(static_cast<LXFileError>(rc));
    }

    // Strips: uncompressed 8- or 16-bit samples, chunky, or planes one after another, in the
    // order the strip table gives them.
    const std::size_t total = static_cast<std::size_t>(m_imageBytes);
    if (m_stripOffsets.empty() || !ReadPictureBytes(0, samples, total))
        return CloseWith(LXFE_PICTURE_READ);
    if (m_swap && m_bitsPerSample == 16)
        for (std::size_t i = 0; i < total / 2; ++i)
            samples[i] = static_cast<std::uint16_t>((samples[i] >> 8) | (samples[i] << 8));
    return CloseWith(LXFE_OK);
}

bool LXtiffReader::ReadEmbeddedProfile(std::vector<std::uint8_t>& profile)
{
    profile.clear();
    std::int32_t size = 0;
    if (!Open(m_readerPath, true, 0, &size))
        return false;
    m_fileSize = size;
    std::vector<LXtiffEntry> entries;
    bool found = false;
    if (ReadDirectory(entries) == LXFE_OK)
        for (const LXtiffEntry& e : entries)
            if (e.tag == 34675 && (e.type == kTiffUndefined || e.type == 1) && e.count > 0) {
                // A profile is never larger than the file that holds it.
                found = EntryBytes(e, profile, static_cast<std::size_t>(std::max(size, 0)));
                break;
            }
    Close();
    if (!found)
        profile.clear();
    return found;
}

bool LXRefuseSharedLayout(const wxString& path)
{
    const std::string overlap = LXtiffReader(path).LayoutOverlap();
    if (overlap.empty())
        return false;
    wxLogWarning("\"%s\" is not updated: %s share bytes, and a value written there would land on the other.",
                 path, wxString::FromUTF8(overlap));
    return true;
}

LXFileError LXtiffReader::UpdateHeader(const wxString& path, const LXheader& header)
{
    if (LXRefuseSharedLayout(path))
        return LXFE_FILE_FORMAT;
    std::int32_t size = 0;
    if (!Open(path, true, 0, &size))
        return LXFE_FILE_OPEN;
    m_fileSize = size;
    std::vector<LXtiffEntry> entries;
    if (const LXFileError rc = ReadDirectory(entries))
        return CloseWith(rc);

    const bool big = m_order == 2;
    // Each value goes into the slot its entry holds; only the two private records may grow.
    LXHeaderEdit edit(m_fileSize);
    auto slotOf = [&](const LXtiffEntry& e, std::size_t need, std::int64_t& position) {
        const std::uint64_t slot = static_cast<std::uint64_t>(LXTiffTypeSize(e.type)) * e.count;
        if (slot < need)
            return false;
        position = EntryDataPosition(e);
        return position + static_cast<std::int64_t>(need) <= m_fileSize;
    };
    auto recordSlot = [&](const LXtiffEntry& e, std::int64_t& position, std::uint64_t& bytes) {
        bytes = static_cast<std::uint64_t>(LXTiffTypeSize(e.type)) * e.count;
        position = EntryDataPosition(e);
        if (bytes <= 4 || static_cast<std::uint64_t>(position) + bytes > static_cast<std::uint64_t>(m_fileSize))
            bytes = 0;  // a slot in the entry or outside the file is no slot for a record
    };
    const PMTRS_STX* params = header.m_params;
    for (const LXtiffEntry& e : entries) {
        std::int64_t at = 0;
        switch (e.tag) {
        case 274: {
            const int code = header.m_orientation;
            if (code == 0 || code == 1 || code == 2 || code == 4) {
                std::vector<std::uint8_t> b(4, 0);
                std::memcpy(b.data(), e.value, 4);
                LXPutTiff16(b.data(), static_cast<std::uint32_t>(RotationToOrientation(code)), big);
                edit.Put(e.position + 8, b);
            }
            break;
        }
        case 282:
        case 283: {
            LXrational r{0, 0};
            if (!slotOf(e, 8, at) || e.type != kTiffRational)
                break;
            LXtiffFile::SetRational((e.tag == 282 ? header.m_xResolution : header.m_yResolution) * 25.4, r);
            if (r.denominator == 0)
                break;
            std::vector<std::uint8_t> b(8);
            LXPutTiff32(b.data(), r.numerator, big);
            LXPutTiff32(b.data() + 4, r.denominator, big);
            edit.Put(at, b);
            break;
        }
        case 37407: {
            if (!params)
                break;
            std::uint64_t bytes = 0;
            recordSlot(e, at, bytes);
            LXPlanRecord(edit, e.position, at, bytes, params, kPmtrsRecordSize, big);
            break;
        }
        case 37408: {
            const std::size_t n = std::min<std::size_t>(std::max(std::int32_t{header.m_settingsSize}, 0), kLXfileSettingsSize);
            if (n == 0)
                break;
            std::uint64_t bytes = 0;
            recordSlot(e, at, bytes);
            LXPlanSettingsRecord(edit, e.position, at, bytes, header.m_fileSettings, n, big,
                                 [this](std::int64_t position, std::uint8_t& b) { return ReadAt(position, &b, 1); });
            break;
        }
        case 50719:
        case 50720: {
            if (e.count != 2 || (e.type != kTiffShort && e.type != kTiffLong) || !slotOf(e, LXTiffTypeSize(e.type) * 2, at))
                break;
            const std::uint32_t a = static_cast<std::uint16_t>(e.tag == 50719 ? header.m_cropX : header.m_cropWidth);
            const std::uint32_t b2 = static_cast<std::uint16_t>(e.tag == 50719 ? header.m_cropY : header.m_cropHeight);
            std::vector<std::uint8_t> b(e.type == kTiffShort ? 4 : 8);
            if (e.type == kTiffShort) {
                LXPutTiff16(b.data(), a, big);
                LXPutTiff16(b.data() + 2, b2, big);
            } else {
                LXPutTiff32(b.data(), a, big);
                LXPutTiff32(b.data() + 4, b2, big);
            }
            edit.Put(at, b);
            break;
        }
        case 50728: {
            if (!params || e.type != kTiffRational || !slotOf(e, 24, at))
                break;
            LXrational n[3] = {{100000, 100000}, {100000, 100000}, {100000, 100000}};
            double w[3];
            std::memcpy(w, params->afdWhtPtResetRGB, sizeof(w));  // packed record
            if (!params->siCameraMono && w[0] > 0) {
                LXtiffFile::SetRational(w[1] / w[0], n[1]);
                LXtiffFile::SetRational(w[2] / w[0], n[2]);
            }
            std::vector<std::uint8_t> b(24);
            for (int i = 0; i < 3; ++i) {
                LXPutTiff32(&b[8 * i], n[i].numerator, big);
                LXPutTiff32(&b[8 * i + 4], n[i].denominator, big);
            }
            edit.Put(at, b);
            break;
        }
        default: break;
        }
    }
    Close();
    // A copy must read as the file it replaces does before it takes its place.
    return LXApplyHeaderEdit(path, edit, [](const wxString& copy) {
        LXheader back;
        LXtiffReader reader(copy);
        const LXFileError rc = reader.ReadHeader(back);
        return rc == LXFE_OK || rc == LXFE_FOREIGN_DNG;
    });
}

LXFileError LXtiffReader::SharedPictureBytes(LXFileError rc)
{
    m_overlap = LXFirstOverlap(PictureParts());
    return m_overlap.empty() ? rc : LXFE_FILE_FORMAT;
}

std::vector<LXFileRange> LXtiffReader::PictureParts() const
{
    std::vector<LXFileRange> parts;
    const bool tiles = m_tiled && !m_tileOffsets.empty();
    const std::vector<std::uint32_t>& offsets = tiles ? m_tileOffsets : m_stripOffsets;
    const std::vector<std::uint32_t>& counts = tiles ? m_tileByteCounts : m_stripCounts;
    for (std::size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i)
        parts.push_back({offsets[i], counts[i], tiles ? "tile" : "strip"});
    return parts;
}

std::int64_t LXtiffReader::PictureDataEnd() const
{
    if (!m_headerRead)
        return 0;
    std::int64_t end = 0;
    for (const LXFileRange& part : PictureParts())
        end = std::max<std::int64_t>(end, static_cast<std::int64_t>(part.at + part.bytes));
    return end;
}

namespace {

// The parts of a stored directory: the directory itself with its next-directory offset, and each
// value stored outside its entry (valueName and the tag name it; the private records by name).
void AddDirectoryParts(const LXtiffFile& file, const LXtiffStoredDirectory& dir, const char* name,
                       const char* valueName, std::vector<LXFileRange>& parts)
{
    parts.push_back({dir.offset, 2 + 12 * std::uint64_t{dir.count} + 4, name});
    for (const LXtiffEntry& e : file.DirectoryEntries(dir)) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(LXTiffTypeSize(e.type)) * e.count;
        if (bytes <= 4)
            continue;  // held in the entry
        std::string what = e.tag == 37407   ? "parameter record"
                           : e.tag == 37408 ? "settings record"
                                            : fmt::format("{} of tag {}", valueName, e.tag);
        parts.push_back({file.Get32(e.value), bytes, std::move(what)});
    }
}

}  // namespace

std::string LXtiffReader::LayoutOverlap()
{
    // The picture's strips or tiles as the reader takes them, and its own refusal of a picture
    // whose strips or tiles share bytes with the header, the directory or the records.
    LXheader header;
    ReadHeader(header);
    if (!m_overlap.empty())
        return m_overlap;
    std::vector<LXFileRange> parts = PictureParts();
    const bool tablesTaken = !parts.empty();
    std::int32_t size = 0;
    if (!Open(m_readerPath, true, 0, &size))
        return std::string();
    m_fileSize = size;
    const LXtiffReadAt read = [this](std::int64_t at, void* buffer, std::size_t n) { return ReadAt(at, buffer, n); };
    LXtiffStoredDirectory first;
    if (ReadFirstStoredDirectory(read, m_fileSize, first) != LXFE_OK) {
        Close();
        return std::string();
    }
    parts.push_back({0, 8, "header"});
    AddDirectoryParts(*this, first, "directory", "value", parts);
    const std::vector<LXtiffEntry> entries = DirectoryEntries(first);
    for (const LXtiffEntry& e : entries) {
        if (e.tag == 34665) {
            LXtiffStoredDirectory exif;
            const LXFileError rc = ReadStoredDirectory(read, m_fileSize, EntryNumber(e), exif, kLXtiffMaxExifEntries);
            if (rc == LXFE_OK)
                AddDirectoryParts(*this, exif, "EXIF directory", "EXIF value", parts);
            else if (rc == LXFE_TAG_COUNT)
                parts.push_back({EntryNumber(e), 2 + 4, "EXIF directory"});  // no entries
        }
        // A picture the reader did not take: its strips or tiles as the directory gives them.
        if (!tablesTaken && (e.tag == 273 || e.tag == 324)) {
            const std::uint16_t countTag = e.tag == 273 ? 279 : 325;  // StripByteCounts, TileByteCounts
            const auto counts = std::find_if(entries.begin(), entries.end(),
                                             [countTag](const LXtiffEntry& c) { return c.tag == countTag; });
            std::vector<std::uint32_t> at, bytes;
            if (counts != entries.end() && ReadEntryNumbers(e, at) && ReadEntryNumbers(*counts, bytes))
                for (std::size_t i = 0; i < std::min(at.size(), bytes.size()); ++i)
                    parts.push_back({at[i], bytes[i], e.tag == 273 ? "strip" : "tile"});
        }
    }
    Close();
    return LXFirstOverlap(std::move(parts));
}

