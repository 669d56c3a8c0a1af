#include "formats/files/LXTiffRewrite.h"

#include <algorithm>
#include <vector>

#include "formats/files/LXFile_Tiff.h"
#include "formats/files/LXTagList.h"

namespace {

// The tags the new file writes from its own samples and layout, and the tags whose values point
// into the old file.
bool DescribesLayout(std::uint16_t tag)
{
    switch (tag) {
    case 254:    // NewSubfileType
    case 256:    // ImageWidth
    case 257:    // ImageLength
    case 258:    // BitsPerSample
    case 259:    // Compression
    case 262:    // PhotometricInterpretation
    case 273:    // StripOffsets
    case 277:    // SamplesPerPixel
    case 278:    // RowsPerStrip
    case 279:    // StripByteCounts
    case 284:    // PlanarConfiguration
    case 288:    // FreeOffsets
    case 289:    // FreeByteCounts
    case 317:    // Predictor
    case 322:    // TileWidth
    case 323:    // TileLength
    case 324:    // TileOffsets
    case 325:    // TileByteCounts
    case 330:    // SubIFDs
    case 338:    // ExtraSamples
    case 339:    // SampleFormat
    case 513:    // JPEGInterchangeFormat
    case 514:    // JPEGInterchangeFormatLength
    case 34665:  // Exif IFD
    case 34853:  // GPS IFD
    case 40965:  // Interoperability IFD
        return true;
    default:
        return false;
    }
}

struct Carried {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> bytes;
};

class DirectoryReader : public LXtiffFile {
public:
    // The carried tags of the file's first directory; false when it cannot be read.
    bool Read(const wxString& path, std::vector<Carried>& out)
    {
        std::int32_t size = 0;
        if (!Open(path, true, 0, &size))
            return false;
        m_fileSize = size;
        std::vector<LXtiffEntry> entries;
        const bool read = ReadDirectory(entries) == LXFE_OK;
        for (const LXtiffEntry& e : entries) {
            if (!read || DescribesLayout(e.tag))
                continue;
            const std::size_t unit = LXTiffTypeSize(e.type);
            if (unit == 0 || (m_swap != 0 && unit != 1))
                continue;
            Carried c{e.tag, e.type, e.count, {}};
            if (EntryBytes(e, c.bytes, static_cast<std::size_t>(std::max(size, 0))) &&
                c.bytes.size() == unit * e.count)
                out.push_back(std::move(c));
        }
        Close();
        return read;
    }
};

}  // namespace

LXFileError LXWriteTiffKeepingTags(const wxString& path, const wxString& original, LXheader* header, LXimage* image,
                                   const wxString& profileFolder)
{
    std::vector<Carried> carried;
    if (!DirectoryReader().Read(original, carried))
        return LXFE_FILE_OPEN;
    return LXWriteTiffWith(path, header, image, profileFolder, [&carried](LXtagList& tags) {
        for (const Carried& c : carried)
            tags.SetData(c.tag, c.type, c.count, c.bytes.data(), c.bytes.size());
    });
}
