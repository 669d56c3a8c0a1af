/*
 * Wraps one C stream for reading and writing TIFF files, converts numbers between the file's byte
 * order and the processor's, decodes EXIF entries into a header record and puts into words why a
 * developed picture cannot be shown. Open records how the file was opened, and Close and CloseWith
 * act on those flags: failed flushes count only for writing, and a newly created file is removed
 * when its job ends in failure. SetByteOrder has to see the file's mark before the Swap and Get
 * functions give meaningful numbers. ParseExifIfd checks bounds and passes each usable entry to
 * ApplyExifEntry, which relies on those checks.
 */
#include "formats/files/LXFile_Tiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <wx/filefn.h>

#include "ground/records/LXIccHeader.h"

LXtiffFile::LXtiffFile() = default;

LXtiffFile::~LXtiffFile()
{
    // Goes through CloseWith rather than Close so that a failure in the last flush is handled like
    // any other write failure.
    if (m_file)
        CloseWith(LXFE_OK);
}

bool LXtiffFile::Open(const wxString& path, bool readOnly, int mode, std::int32_t* size)
{
    if (path.empty())
        return false;
    // The old stream must be closed before the flags below are overwritten, because Close judges
    // it by its own m_writing.
    if (m_file)
        Close();
    // readOnly wins over mode. Mode 1 appends, and the C library then puts every write at the end
    // of the file, whatever Seek or WriteAt asked for. Mode 0 creates the file or empties an
    // existing one; other modes update in place and need the file to exist.
    const char* how = readOnly ? "rb" : mode == 1 ? "a+b" : mode == 0 ? "wb" : "r+b";
    m_file = std::fopen(path.fn_str(), how);
    m_path = path;
    m_writing = !readOnly;
    // Only mode 0 marks the file for removal by CloseWith; a file opened for appending or updating
    // existed for other reasons and must survive a failure.
    m_created = !readOnly && mode == 0;
    m_writeFailed = false;
    if (!m_file)
        return false;
    // The size is reported as 0 when it cannot be measured or exceeds INT32_MAX, and Open still
    // succeeds. The position goes back to the start so that reading begins at the file's first
    // byte.
    if (readOnly && size) {
        if (std::fseek(m_file, 0, SEEK_END) != 0) {
            *size = 0;
        } else {
            const long end = std::ftell(m_file);
            *size = end < 0 || end > INT32_MAX ? 0 : static_cast<std::int32_t>(end);
        }
        std::fseek(m_file, 0, SEEK_SET);
    }
    return true;
}

bool LXtiffFile::Close()
{
    if (!m_file)
        return true;
    bool ok = true;
    if (m_writing) {
        // Written bytes may still sit in the stream's buffer, so a full disk can show up only
        // here. ferror also catches an error left by an earlier write.
        if (std::fflush(m_file) != 0 || std::ferror(m_file))
            ok = false;
    }
    if (std::fclose(m_file) != 0 && m_writing)
        ok = false;
    // Cleared even after a failure, since fclose ends the stream either way; a second Close then
    // does nothing and returns true.
    m_file = nullptr;
    if (!ok)
        m_writeFailed = true;
    return ok;
}

// Closes first and decides about removal afterwards, because closing can itself turn success into
// failure. With code 0, writeFailCode 44 and a failing flush, the result is 44 and a file made
// with mode 0 is deleted. Code 15 counts as success here and keeps the file.
LXFileError LXtiffFile::CloseWith(LXFileError code, LXFileError writeFailCode)
{
    const bool wasOpen = m_file != nullptr;
    const bool closed = Close();
    if (code == LXFE_OK && wasOpen && !closed)
        code = writeFailCode;
    if (code != LXFE_OK && code != LXFE_FOREIGN_DNG && m_created && !m_path.empty()) {
        wxRemoveFile(m_path);
        m_created = false;
    }
    return code;
}

bool LXtiffFile::Seek(std::int64_t offset)
{
    // The upper limit keeps the cast to long lossless on platforms where long has 32 bits.
    if (!m_file || offset < 0 || offset > INT32_MAX)
        return false;
    return std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t LXtiffFile::Tell()
{
    return m_file ? std::ftell(m_file) : -1;
}

bool LXtiffFile::Read(void* buffer, std::size_t n)
{
    if (!m_file || !buffer || n == 0)
        return false;
    // Asks for one item of n bytes, so a short read counts as failure. The buffer may then be
    // partly filled and must not be used.
    return std::fread(buffer, n, 1, m_file) == 1;
}

bool LXtiffFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n)
{
    // Tested before seeking, so a call with bad arguments leaves the file position where it was.
    if (!m_file || !buffer || n == 0)
        return false;
    return Seek(offset) && Read(buffer, n);
}

bool LXtiffFile::Write(const void* data, std::size_t n)
{
    if (!m_file || !data || n == 0)
        return false;
    if (std::fwrite(data, n, 1, m_file) != 1) {
        // Stays set until the next Open, so a later successful write does not hide this failure.
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool LXtiffFile::WriteAt(std::int64_t offset, const void* data, std::size_t n)
{
    if (!m_file)
        return false;
    return Seek(offset) && Write(data, n);
}

// Sets m_order to 1 for "II" (low byte first) or 2 for "MM" (high byte first). m_cpu uses the same
// numbering, and m_swap is true when the two differ. Any other mark returns false and leaves the
// previous order in force.
bool LXtiffFile::SetByteOrder(const std::uint8_t mark[2])
{
    if (mark[0] == 'I' && mark[1] == 'I')
        m_order = 1;
    else if (mark[0] == 'M' && mark[1] == 'M')
        m_order = 2;
    else
        return false;
    m_swap = (m_cpu == 1 && m_order == 2) || (m_cpu == 2 && m_order == 1);
    return true;
}

// Changes the variable itself and also returns it. A second call on the same value undoes the
// first, so each value read must be swapped exactly once: 0x1234 becomes 0x3412 and then 0x1234
// again.
std::uint16_t LXtiffFile::Swap16(std::uint16_t& v) const
{
    if (m_swap)
        v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
    return v;
}

std::int16_t LXtiffFile::Swap16(std::int16_t& v) const
{
    // Works on an unsigned copy so that the right shift brings in zeros and not copies of the sign
    // bit.
    std::uint16_t u = static_cast<std::uint16_t>(v);
    Swap16(u);
    v = static_cast<std::int16_t>(u);
    return v;
}

std::uint32_t LXtiffFile::Swap32(std::uint32_t& v) const
{
    if (m_swap)
        v = __builtin_bswap32(v);
    return v;
}

std::int32_t LXtiffFile::Swap32(std::int32_t& v) const
{
    std::uint32_t u = static_cast<std::uint32_t>(v);
    Swap32(u);
    v = static_cast<std::int32_t>(u);
    return v;
}

// Builds the number from single bytes by m_order alone, so p needs no alignment and the result
// must not be passed through Swap16. The bytes 01 2C in an "MM" file give 300, as do 2C 01 in an
// "II" file.
std::uint16_t LXtiffFile::Get16(const std::uint8_t* p) const
{
    return m_order == 2 ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                        : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LXtiffFile::Get32(const std::uint8_t* p) const
{
    // The bytes are widened to 32 bits unsigned before shifting; a byte of 128 or more shifted by
    // 24 would not fit an int.
    if (m_order == 2)
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
               (std::uint32_t(p[2]) << 8) | p[3];
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void LXtiffFile::SetRational(double x, LXrational& r)
{
    // Written as a negation so that NaN is caught along with zero and negative numbers. In these
    // cases r keeps what it held.
    if (!(x > 0))
        return;
    // Five decimals are kept and the rest is cut off: 2.5 becomes 250000/100000. From about
    // 42949.67 upwards the numerator stays at its largest value instead of overflowing.
    const double n = std::trunc(x * 100000.0);
    r.numerator = n >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
    r.denominator = 100000;
}

void LXtiffFile::SetRational(double x, LXsrational& r)
{
    if (!(x > 0))
        return;
    const double n = std::trunc(x * 100000.0);
    // The signed numerator reaches its limit at half the range, from about 21474.83 upwards.
    r.numerator = n >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(n);
    r.denominator = 100000;
}

double LXtiffFile::RationalValue(std::uint32_t numerator, std::uint32_t denominator)
{
    return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
}

namespace {

// Bytes per value of a TIFF field type. 0 marks an unknown type, which ParseExifIfd takes as a
// reason to skip the entry.
std::size_t TypeSize(unsigned type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE ASCII SBYTE UNDEFINED
    case 3: case 8: return 2;                   // SHORT SSHORT
    case 4: case 9: case 11: return 4;          // LONG SLONG FLOAT
    case 5: case 10: case 12: return 8;         // RATIONAL SRATIONAL DOUBLE
    default: return 0;
    }
}

// Copies up to `field` bytes of text and terminates it inside the field.
void CopyTagText(char* field, std::size_t fieldSize, const std::uint8_t* src, std::size_t n)
{
    std::memset(field, 0, fieldSize);
    // At most fieldSize - 1 bytes are copied, so the last zero set above always ends the text;
    // longer text is cut.
    std::memcpy(field, src, std::min(n, fieldSize - 1));
}

}  // namespace

// data points at the value in the file's byte order and must hold at least one whole value of the
// given type, as ParseExifIfd ensures. Tags without a case leave the record unchanged.
void LXtiffFile::ApplyExifEntry(unsigned tag, unsigned type, const std::uint8_t* data,
                                std::size_t bytes, LXheader::ExifBlock& exif) const
{
    // Reads by the stored type, since writers may store the same tag as SHORT or LONG. A LONG
    // keeps only its low 16 bits.
    auto shortValue = [&]() -> std::int16_t {
        if (type == 3 || type == 8)
            return static_cast<std::int16_t>(Get16(data));
        if (type == 4 || type == 9)
            return static_cast<std::int16_t>(Get32(data));
        return static_cast<std::int16_t>(data[0]);
    };
    auto rational = [&]() -> double {
        // A value that is not a rational yields 0.0, and this 0.0 replaces what the field held
        // before.
        if ((type != 5 && type != 10) || bytes < 8)
            return 0.0;
        return RationalValue(Get32(data), Get32(data + 4));
    };
    if (bytes == 0)
        return;
    switch (tag) {
    case 33434: exif.m_exifExposureTime = rational(); break;
    case 33437: exif.m_exifFNumber = rational(); break;
    case 34852: CopyTagText(exif.m_exifSpectralLighting, sizeof(exif.m_exifSpectralLighting), data, bytes); break;
    case 34855: exif.m_exifIso = shortValue(); break;
    case 36867: CopyTagText(exif.m_exifDateTimeOriginal, sizeof(exif.m_exifDateTimeOriginal), data, bytes); break;
    case 36868: CopyTagText(exif.m_exifDateTimeDigitized, sizeof(exif.m_exifDateTimeDigitized), data, bytes); break;
    case 37381: exif.m_exifMaxAperture = rational(); break;
    case 37385: exif.m_exifFlash = shortValue(); break;
    // The fraction is cut off, not rounded: 35.9 mm is stored as 35.
    case 37386: exif.m_exifFocalLength = static_cast<std::int16_t>(rational()); break;
    case 37521: CopyTagText(exif.m_exifSubSecOriginal, sizeof(exif.m_exifSubSecOriginal), data, bytes); break;
    case 37522: CopyTagText(exif.m_exifSubSecDigitized, sizeof(exif.m_exifSubSecDigitized), data, bytes); break;
    case 40961: exif.m_exifColorSpace = shortValue(); break;
    case 40962: exif.m_exifPixelX = shortValue(); break;
    case 40963: exif.m_exifPixelY = shortValue(); break;
    case 41495:
        exif.m_exifSensingMethod = shortValue();
        exif.m_exifSensingMethod2 = exif.m_exifSensingMethod;
        break;
    case 42016: {
        // One byte more than is ever copied, so strtol finds a terminator. It stops at the first
        // character that is no decimal digit; text without leading digits gives 0.
        char text[34] = {};
        std::memcpy(text, data, std::min<std::size_t>(bytes, 33));
        exif.m_exifUniqueId = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
        break;
    }
    default: break;
    }
}

// Lists the same tags as the switch in ApplyExifEntry; a tag added to one has to be added to the
// other.
bool LXtiffFile::IsExifTag(unsigned tag)
{
    switch (tag) {
    case 33434: case 33437: case 34852: case 34855: case 36867: case 36868: case 37381:
    case 37385: case 37386: case 37521: case 37522: case 40961: case 40962: case 40963:
    case 41495: case 42016: return true;
    default: return false;
    }
}

std::size_t LXTiffTypeSize(unsigned type)
{
    return TypeSize(type);
}

bool LXtiffFile::ParseExifIfd(int count, LXheader::ExifBlock& exif, const std::uint8_t* block,
                              std::size_t blockSize, std::size_t first) const
{
    if (count <= 0)
        return true;
    // Dividing the remaining space avoids an overflow that multiplying count by 12 could cause.
    // With blockSize 100 and first 16 there are 84 bytes left, so at most 7 entries are accepted.
    if (!block || blockSize < 6 || first > blockSize ||
        static_cast<std::size_t>(count) > (blockSize - first) / 12)
        return false;
    const std::uint8_t* tiff = block + 6;  // offsets count from the TIFF header
    const std::size_t tiffSize = blockSize - 6;

    for (int e = 0; e < count; ++e) {
        const std::uint8_t* entry = block + first + 12 * static_cast<std::size_t>(e);
        const unsigned tag = Get16(entry);
        const unsigned type = Get16(entry + 2);
        const std::uint32_t n = Get32(entry + 4);
        const std::size_t unit = TypeSize(type);
        // An unusable entry is passed over and the rest are still read. Limiting n to the block
        // size also keeps the product below small.
        if (unit == 0 || n == 0 || n > tiffSize)
            continue;
        const std::size_t bytes = unit * n;
        // Values of four bytes or less are held in the entry itself.
        const std::uint8_t* data;
        if (bytes <= 4) {
            data = entry + 8;
        } else {
            const std::uint32_t offset = Get32(entry + 8);
            // The offset is tested first, because tiffSize - offset would wrap around to a huge
            // number if offset were larger.
            if (offset > tiffSize || bytes > tiffSize - offset)
                continue;  // data outside the block
            data = tiff + offset;
        }
        ApplyExifEntry(tag, type, data, bytes, exif);
    }
    return true;
}

int ReadIccProfileFile(const wxString& path, std::int32_t& size, std::uint8_t* header,
                       std::vector<std::uint8_t>* profile, bool load)
{
    // One reader of ICC profiles for the whole program.
    if (load && !profile) {
        size = 0;
        return -1;
    }
    return ReadIccProfileHeader(path, size, header, profile, load);
}

bool LXIccFitsSamples(const std::vector<std::uint8_t>& profile, int samplesPerPixel, int kind)
{
    // Bytes 16 to 19 of an ICC header name the profile's colour space, so anything shorter than 20
    // bytes cannot be judged. The names are four characters long, and the blank in "Lab " and "RGB
    // " belongs to them.
    if (profile.size() < 20)
        return false;
    const std::string space(reinterpret_cast<const char*>(profile.data()) + 16, 4);
    if (samplesPerPixel == 1)
        return space == "GRAY";
    if (kind == 8)
        return space == "Lab ";
    return samplesPerPixel == 3 && space == "RGB ";
}

std::string LXTiffCompressionName(std::uint32_t compression, bool dng)
{
    switch (compression) {
    case 1: return "none";
    case 2: return "CCITT Huffman";
    case 3: return "CCITT Group 3 fax";
    case 4: return "CCITT Group 4 fax";
    case 5: return "LZW";
    case 6: return "old-style JPEG";
    case 7: return dng ? "lossless JPEG" : "JPEG";
    case 8:
    case 32946: return "Deflate";
    case 32773: return "PackBits";
    case 34712: return "JPEG 2000";
    case 34892: return "lossy JPEG";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    case 52546: return "JPEG XL";
    default: return fmt::format("method {}", compression);
    }
}

// Reads only the directory, then tests the layout step by step and returns the first reason found.
// An empty string means that no test objected, but also that the file could not be opened or its
// directory not started, so it is no proof of a readable picture.
std::string LXtiffFile::DevelopedLayoutRefusal(const wxString& path)
{
    LXheader header;
    std::int32_t size = 0;
    if (!Open(path, true, 0, &size))
        return std::string();
    m_fileSize = size;
    std::vector<LXtiffEntry> entries;
    if (StartDirectory(entries, header) != LXFE_OK) {
        Close();
        return std::string();
    }
    LXtiffDirectory dir;
    WalkDirectory(entries, dir, header);
    const int spp = std::max<int>(header.m_samplesPerPixel, 1);
    // Bits of the first sample (TIFF's default is one); the other samples are taken to match.
    std::uint32_t bits = 1;
    // An unreadable entry becomes 0 bits, which the depth tests below refuse, rather than passing
    // as the default of 1.
    if (dir.bits && !EntryNumberAt(*dir.bits, 0, bits))
        bits = 0;
    std::uint32_t format = 1, extra = 0;
    if (dir.sampleFormat)
        EntryNumberAt(*dir.sampleFormat, 0, format);
    const bool hasExtra = dir.extraSamples && dir.extraSamples->count > 0 && EntryNumberAt(*dir.extraSamples, 0, extra);
    Close();

    const std::string pixels = " (the view shows grey, RGB and CIELab pixels)";
    // Without a photometric entry, three or more samples are taken as RGB and fewer as grey stored
    // black as zero.
    const std::uint32_t photometric = dir.hasPhotometric ? dir.photometric : (spp >= 3 ? 2u : 1u);
    switch (photometric) {
    case 0:
        if (bits == 1)
            return "it is bilevel, black and white of one bit a pixel (the view shows 8- and 16-bit grey)";
        return "its grey levels are stored inverted, white as zero (the view shows grey stored black as zero)";
    case 1:
        if (bits == 1)
            return "it is bilevel, black and white of one bit a pixel (the view shows 8- and 16-bit grey)";
        break;
    case 2:
    case 8:
    case 32803:
    case 34892: break;
    case 3: return "its pixels are indices into a colour palette" + pixels;
    case 4: return "it is a transparency mask" + pixels;
    case 5: return "its colours are separated into inks (CMYK)" + pixels;
    case 6: return "its colours are stored as YCbCr" + pixels;
    case 9:
    case 10: return "its colours are stored as ICC or ITU L*a*b*" + pixels;
    case 32844:
    case 32845: return "its colours are stored as LogL or LogLuv" + pixels;
    default: return fmt::format("its photometric interpretation {} is not known{}", photometric, pixels);
    }
    if (format == 3)
        return "its samples are floating-point numbers (the view shows whole numbers)";
    if (format == 2)
        return "its samples are signed numbers (the view shows whole numbers)";
    const bool colour = photometric == 2 || photometric == 8;
    // Grey may have one sample and colour three. RGB with four samples and no ExtraSamples entry
    // is reported as "1 extra sample"; the values 1 and 2 in that entry mean alpha.
    if (hasExtra || (colour && spp > 3) || (!colour && spp > 1))
        return (extra == 1 || extra == 2 ? std::string("its pixels carry an alpha channel")
                                         : fmt::format("its pixels carry {} extra sample{}", colour ? spp - 3 : spp - 1,
                                                       (colour ? spp - 3 : spp - 1) == 1 ? "" : "s")) +
               " (the view shows grey and colour without alpha)";
    // Larger counts have already returned above, so this catches colour with one or two samples.
    if (colour && spp != 3)
        return fmt::format("its colour pixels have {} sample{}{}", spp, spp == 1 ? "" : "s", pixels);
    if (!colour && bits != 8 && bits != 16)
        return fmt::format("its grey samples have {} bits (the view shows 8- and 16-bit grey)", bits);
    if (colour && bits == 16)
        return "its colour is 16-bit (the view shows 8-bit colour)";
    if (colour && bits != 8)
        return fmt::format("its colour samples have {} bits (the view shows 8-bit colour)", bits);
    if (colour && header.m_planar == 2)
        return "its colours are stored planar, one plane after another (the view shows red, green and blue "
               "stored together, pixel by pixel)";
    // Tiles and compression are tested last, so a picture whose pixels could not be shown anyway
    // is reported for its pixels and not for its storage.
    if (dir.tileOffsets || dir.tileCounts)
        return "its samples lie in tiles (the view shows pictures stored in strips)";
    if (dir.compression != 1)
        return "its samples are compressed with " + LXTiffCompressionName(dir.compression, false) +
               " (the view shows uncompressed samples)";
    return std::string();
}
