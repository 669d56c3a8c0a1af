#include "formats/files/LXTiffWriter.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <fmt/format.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ground/records/LXIptcMeta.h"
#include "ground/records/LXMatrix3.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXTiffStripWriter.h"
#include "formats/files/LXLosslessJpeg.h"
#include "formats/files/LXTileCoding.h"
#include "ground/platform/LXFlushBehind.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"

namespace {

// The XYZ to linear sRGB matrix of IEC 61966-2-1.
const double kColorMatrix1[9] = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758,
                                 0.0415, 0.0557, -0.2040, 1.0570};

void PutSRational(std::vector<std::uint8_t>& out, double x)
{
    const double n = std::trunc(x * 100000.0);
    const std::int32_t num = n > 2147483647.0 ? INT32_MAX : n < -2147483648.0 ? INT32_MIN
                                                                              : static_cast<std::int32_t>(n);
    LXPut32(out, static_cast<std::uint32_t>(num));
    LXPut32(out, 100000);
}

// A value as PutSRational stores it by default, as a reader takes it: five decimals, divided.
double StoredSRational(double x)
{
    return static_cast<double>(static_cast<std::int32_t>(std::trunc(x * 100000.0))) / 100000.0;
}

// Stores x as the signed rational, numerator and denominator within 31 bits, that a reader
// dividing the two gets x back from exactly: the first convergent of x's continued fraction
// that does so, else the last one that fits.
void PutExactSRational(std::vector<std::uint8_t>& out, double x)
{
    const double limit = 2147483647.0;
    const double a = std::fabs(x);
    double hPrev = 1, h = std::floor(a), kPrev = 0, k = 1;
    double rest = a - std::floor(a);
    while (h <= limit && static_cast<double>(h) / k != a && rest > 0) {
        const double r = 1.0 / rest;
        const double q = std::floor(r);
        rest = r - q;
        const double hNext = q * h + hPrev, kNext = q * k + kPrev;
        if (hNext > limit || kNext > limit)
            break;
        hPrev = h;
        kPrev = k;
        h = hNext;
        k = kNext;
    }
    if (h > limit) {
        h = limit;
        k = 1;
    }
    const std::int32_t num = static_cast<std::int32_t>(x < 0 ? -h : h);
    LXPut32(out, static_cast<std::uint32_t>(num));
    LXPut32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(k)));
}

void PutRational(std::vector<std::uint8_t>& out, const LXrational& r)
{
    LXPut32(out, r.numerator);
    LXPut32(out, r.denominator);
}

// A DNG's UniqueCameraModel: the maker and the camera's model alone (the record's model name, or
// the Model text without the serial number, lens and exposure that follow it), so that raw
// developers which key camera profiles on it see one camera, not one per exposure.
std::string UniqueCameraModel(const char* make, const char* cameraModel, std::size_t cameraModelSize,
                              const char* model)
{
    // The camera's model: the record's, else the Model text up to the serial number, lens and
    // exposure that follow it.
    std::string name(cameraModel, strnlen(cameraModel, cameraModelSize));
    if (name.empty()) {
        name = model;
        for (const char* cut : {" SN: ", "/Lens: "})
            if (const std::size_t at = name.find(cut); at != std::string::npos)
                name.erase(at);
    }
    auto trim = [](std::string t) {
        const std::size_t b = t.find_first_not_of(' ');
        if (b == std::string::npos)
            return std::string();
        return t.substr(b, t.find_last_not_of(' ') - b + 1);
    };
    const std::string maker = trim(make);
    name = trim(name);
    if (maker.empty())
        return name;
    if (name.empty() || name.compare(0, maker.size(), maker) == 0)
        return name.empty() ? maker : name;
    return maker + " " + name;
}

// Writes every piece to the descriptor, going on after a short write or an interruption,
// at most IOV_MAX pieces a call.
bool LXWriteAll(int fd, std::vector<iovec>& pieces)
{
    std::size_t at = 0;
    while (at < pieces.size()) {
        const int n = static_cast<int>(std::min<std::size_t>(pieces.size() - at, IOV_MAX));
        const ssize_t done = ::writev(fd, &pieces[at], n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        std::size_t left = static_cast<std::size_t>(done);
        while (at < pieces.size() && left >= pieces[at].iov_len)
            left -= pieces[at++].iov_len;
        if (left > 0) {
            pieces[at].iov_base = static_cast<std::uint8_t*>(pieces[at].iov_base) + left;
            pieces[at].iov_len -= left;
        }
    }
    return true;
}

std::size_t FieldLength(const char* field, std::size_t size)
{
    return strnlen(field, size);
}

}  // namespace

bool LXIsTiffNamed(const wxString& path)
{
    const wxString ext = wxFileName(path).GetExt().Lower();
    return ext == "tif" || ext == "tiff";
}

LXtiffWriter::LXtiffWriter(const LXheader& header, const std::uint16_t* samples, bool update)
    : m_samples(samples), m_update(update)
{
    m_header.CopyFrom(header);
    const int b = std::max<int>(m_header.m_bytesPerSample, 1);
    m_precision = static_cast<std::int16_t>(8 * b);
    const int d = static_cast<int>(std::sqrt(static_cast<double>(131072 / b)) + 0.5);
    auto geometry = [d](int size, std::int32_t& count, std::int32_t& side) {
        if (size <= 0) {
            count = 0;
            side = 0;
            return;
        }
        const int step = std::min(size, d);
        count = (size + step - 1) / step;
        side = (size + count - 1) / count;
        side = (side + 15) / 16 * 16;
    };
    geometry(m_header.m_width, m_tilesAcross, m_tileWidth);
    geometry(m_header.m_height, m_tilesDown, m_tileHeight);
    // A single tile column wider than the picture (its width rounded up to 16) is misplaced
    // by common raw readers, which wrap its padding into the next row; two narrower columns
    // keep every tile within the picture's width.
    if (m_tilesAcross == 1 && m_tileWidth > m_header.m_width && m_header.m_width >= 32) {
        m_tilesAcross = 2;
        m_tileWidth = ((m_header.m_width + 1) / 2 + 15) / 16 * 16;
    }
}

LXtiffWriter::~LXtiffWriter() = default;

LXFileError LXtiffWriter::Fail(LXFileError code, const wxString& path)
{
    CloseWith(code);
    if (m_madeFile)
        wxRemoveFile(path);
    m_madeFile = false;
    return code;
}

void LXtiffWriter::LoadIccProfile()
{
    m_icc.clear();
    m_iccSize = 0;
    // A mosaic's samples are colours; any other one-sample picture is grey.
    const int samples = m_kind == Kind::Cfa ? 3 : m_header.m_samplesPerPixel;
    const wxString name = wxString::FromUTF8(
        std::string(m_header.m_iccProfileName,
                    FieldLength(m_header.m_iccProfileName, sizeof(m_header.m_iccProfileName))));
    // A profile is looked up by its name in the user's ICC folder, or used as given when the
    // name is a full path.
    wxString path = name;
    if (!name.empty() && !wxFileName(name).IsAbsolute())
        path = LXHomeFolder() + "/.local/share/icc/" + name;
    std::int32_t size = 0;
    if (name.empty() || !wxFileExists(path) || ReadIccProfileFile(path, size, nullptr, &m_icc, true) != 0 ||
        !LXIccFitsSamples(m_icc, samples, m_header.m_kind))
        m_icc.clear();
    // Otherwise the file keeps the profile it carries.
    if (m_icc.empty() && !m_keptIcc.empty() && LXIccFitsSamples(m_keptIcc, samples, m_header.m_kind))
        m_icc = m_keptIcc;
    if (m_icc.empty())
        return;
    if (m_icc.size() & 1)
        m_icc.push_back(0);
    m_iccSize = static_cast<std::int32_t>(m_icc.size());
}

std::uint32_t LXtiffWriter::BuildExifIfd(const LXheader& header, LXtagList& exif)
{
    return LXBuildExifIfd(header, exif, false);
}

std::uint32_t LXBuildExifIfd(const LXheader& header, LXtagList& exif, bool developed, bool jpeg)
{
    const LXheader::ExifBlock& e = header.m_exif;
    auto rational = [&](std::uint16_t tag, double value) {
        if (!(value > 0))
            return;
        LXrational r{0, 1};
        LXtiffFile::SetRational(value, r);
        std::vector<std::uint8_t> b;
        PutRational(b, r);
        exif.AddData(tag, kTiffRational, 1, b.data(), b.size());
    };
    // A text of at most `size` bytes with its terminating zero, cut and terminated in a
    // scratch copy; the count ends at the terminator (no zero bytes inside an ASCII value).
    auto text = [&](std::uint16_t tag, const char* field, std::size_t size) {
        std::vector<std::uint8_t> b(field, field + FieldLength(field, size - 1));
        b.push_back(0);
        exif.AddData(tag, kTiffAscii, static_cast<std::uint32_t>(b.size()), b.data(), b.size());
    };

    rational(33434, e.m_exifExposureTime);
    rational(33437, e.m_exifFNumber);
    if (FieldLength(e.m_exifSpectralLighting, sizeof(e.m_exifSpectralLighting)) == 0) {
        if (!developed)
            exif.AddData(34852, kTiffAscii, 3, "  ", 3);
    } else
        text(34852, e.m_exifSpectralLighting, sizeof(e.m_exifSpectralLighting));
    if (e.m_exifIso != 0)
        exif.Add(34855, kTiffShort, 1, e.m_exifIso);
    exif.AddData(36864, kTiffUndefined, 4, "0220", 4);
    if (e.m_exifDateTimeOriginal[0])
        text(36867, e.m_exifDateTimeOriginal, sizeof(e.m_exifDateTimeOriginal));
    if (e.m_exifDateTimeDigitized[0])
        text(36868, e.m_exifDateTimeDigitized, sizeof(e.m_exifDateTimeDigitized));
    rational(37381, e.m_exifMaxAperture);
    // FlashpixVersion, which EXIF requires beside ExifVersion.
    exif.AddData(40960, kTiffUndefined, 4, "0100", 4);
    if (e.m_exifFlash != kLXexifNoFlash && (jpeg || e.m_exifFlash != 0))
        exif.Add(37385, kTiffShort, 1, static_cast<std::uint16_t>(e.m_exifFlash));
    if (e.m_exifFocalLength > 0)
        rational(37386, e.m_exifFocalLength);
    if (e.m_exifSubSecOriginal[0])
        text(37521, e.m_exifSubSecOriginal, sizeof(e.m_exifSubSecOriginal));
    if (e.m_exifSubSecDigitized[0])
        text(37522, e.m_exifSubSecDigitized, sizeof(e.m_exifSubSecDigitized));
    if (developed) {
        // A developed picture is sRGB when it is RGB, uncalibrated otherwise.
        exif.Add(40961, kTiffShort, 1, header.m_kind == 2 ? 1u : 0xFFFFu);
        // 0 is no sensing method: left out.
        if (e.m_exifSensingMethod > 0)
            exif.Add(41495, kTiffShort, 1, static_cast<std::uint16_t>(e.m_exifSensingMethod));
    } else {
        // 0 is no EXIF colour space: such a picture is uncalibrated.
        exif.Add(40961, kTiffShort, 1,
                 e.m_exifColorSpace == 0 ? 0xFFFFu : static_cast<std::uint16_t>(e.m_exifColorSpace));
        // PixelX/YDimension as LONG, which every EXIF reader takes (some refuse SHORT).
        if (e.m_exifPixelX != 0)
            exif.Add(40962, kTiffLong, 1, e.m_exifPixelX);
        if (e.m_exifPixelY != 0)
            exif.Add(40963, kTiffLong, 1, e.m_exifPixelY);
        // 0 is no sensing method: left out.
        if (e.m_exifSensingMethod > 0)
            exif.Add(41495, kTiffShort, 1, static_cast<std::uint16_t>(e.m_exifSensingMethod));
    }
    if (e.m_exifUniqueId > 0) {
        // The number, left-aligned and filled with blanks to 32 characters, then the
        // terminating zero: ASCII values hold no zero bytes before their end.
        std::vector<std::uint8_t> id(33, ' ');
        id[32] = 0;
        const std::string digits = fmt::format("{}", std::int32_t{e.m_exifUniqueId});
        std::memcpy(id.data(), digits.data(), digits.size());
        exif.AddData(42016, kTiffAscii, 33, id.data(), id.size());
    }
    return exif.Size();
}

void LXtiffWriter::BuildIptcBlock(const LXheader& header)
{
    m_iptc = LXBuildIptcBlock(header);
    if (!m_iptc.empty())
        m_tags.AddData(33723, kTiffLong, static_cast<std::uint32_t>(m_iptc.size() / 4), m_iptc.data(),
                       m_iptc.size());
}

void LXAddRightsNotice(const LXheader& header, LXtagList& tags)
{
    if (strnlen(header.m_rights, sizeof(header.m_rights)) == 0 && header.m_iptcSize > 0) {
        // Copied out: the header is packed.
        char copyright[sizeof(header.m_iptc.m_copyright)];
        std::memcpy(copyright, header.m_iptc.m_copyright, sizeof copyright);
        tags.AddText(33432, copyright, sizeof copyright, "Zephra");
        return;
    }
    tags.AddText(33432, header.m_rights, sizeof(header.m_rights), "Zephra");
}

std::vector<std::uint8_t> LXBuildIptcBlock(const LXheader& header)
{
    std::vector<std::uint8_t> m_iptc;
    if (header.m_iptcSize <= 0)
        return m_iptc;
    LXiptcMeta meta;
    static_assert(sizeof(meta) == sizeof(header.m_iptc));
    std::memcpy(&meta, &header.m_iptc, sizeof(meta));

    bool nonAscii = false, utf8 = true;
    auto dataset = [&](int number, const char* text, std::size_t length) {
        nonAscii = nonAscii || std::any_of(text, text + length,
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        utf8 = utf8 && LXIsValidUtf8(text, length);
        m_iptc.insert(m_iptc.end(), {0x1C, 0x02, static_cast<std::uint8_t>(number),
                                     static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length)});
        m_iptc.insert(m_iptc.end(), text, text + length);
    };
    m_iptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
    const std::size_t versionOnly = m_iptc.size();
    // Field number of the record and its dataset, in the order they are written.
    static const int kOrder[][2] = {{0, 80},  {1, 85},  {2, 120}, {3, 122}, {4, 5},
                                    {5, 116}, {6, 55},  {7, 90},  {8, 95},  {9, 101},
                                    {10, 110}, {11, 115}, {12, 105}, {13, 40}, {14, 103}};
    for (const auto& o : kOrder) {
        const LXiptcFieldInfo& info = kLXIptcFields[o[0]];
        const char* slot = LXIptcFieldSlot(meta, o[0]);
        const std::size_t length = FieldLength(slot, info.maxChars);
        if (length)
            dataset(o[1], slot, length);
    }
    if (meta.m_urgency >= 1 && meta.m_urgency <= 9) {
        const char digit = static_cast<char>('0' + meta.m_urgency);
        dataset(10, &digit, 1);
    }
    for (int k = 0; k < 12; ++k) {
        const LXiptcFieldInfo& info = kLXIptcFields[16 + k];
        const char* slot = LXIptcFieldSlot(meta, 16 + k);
        std::size_t length = FieldLength(slot, info.maxChars);
        // A keyword of blanks only is an empty one.
        bool blank = true;
        for (std::size_t i = 0; i < length; ++i)
            blank = blank && slot[i] == ' ';
        if (length && !blank)
            dataset(25, slot, length);
    }
    // A record with nothing in it gives no block: the record version alone would tell readers
    // of IPTC data that is not there.
    if (m_iptc.size() == versionOnly)
        return {};
    // The texts are UTF-8 (older sets may hold Windows-1252). Readers take IIM text as Latin-1
    // unless the block says otherwise, so a block whose texts hold UTF-8 beyond ASCII starts
    // with the coded character set 1:90 (ESC % G, UTF-8); a record-1 dataset comes before
    // every record-2 one. ASCII-only blocks stay as they are.
    if (nonAscii && utf8) {
        static const std::uint8_t kUtf8[] = {0x1C, 0x01, 0x5A, 0x00, 0x03, 0x1B, 0x25, 0x47};
        m_iptc.insert(m_iptc.begin(), std::begin(kUtf8), std::end(kUtf8));
    }
    m_iptc.resize((m_iptc.size() + 3) / 4 * 4, 0);
    return m_iptc;
}

LXFileError LXtiffWriter::WriteHeader(const wxString& path)
{
    const PMTRS_STX* params = m_header.m_params;
    if (!params)
        return LXFE_FILE_ZEPH;
    if (!Open(path, false, m_update ? 2 : 0))
        return LXFE_FILE_OPEN;
    m_madeFile = !m_update;
    if (m_madeFile)
        KeepOnFailure();  // removal is done here, once the picture step is known to have failed

    if (params->shotCount == 3 && params->shotTotal == 3 && params->tripleShot)
        m_kind = Kind::ThreeShot;
    else if (LXIsTiffNamed(path))
        m_kind = Kind::TiffNamed;
    else if (params->siCameraMono)
        m_kind = Kind::Monochrome;
    else
        m_kind = Kind::Cfa;
    LoadIccProfile();

    const int W = m_header.m_width, H = m_header.m_height;
    const int spp = std::max<int>(m_header.m_samplesPerPixel, 1);
    const std::int64_t plane =
        static_cast<std::int64_t>(m_header.m_bitsPerPixel) * H * W / (spp * 8);
    const std::int64_t total = spp * plane;
    const bool tiled = m_header.m_compression == 7;
    const bool planarSingle = m_header.m_planar == 1 || spp == 1 || m_kind == Kind::ThreeShot;

    m_tags = LXtagList();
    m_tags.Add(254, kTiffLong, 1, 0);
    m_tags.Add(256, kTiffShort, 1, static_cast<std::uint16_t>(W));
    m_tags.Add(257, kTiffShort, 1, static_cast<std::uint16_t>(H));
    {
        // One value per sample.
        std::vector<std::uint8_t> bits;
        for (int s = 0; s < spp; ++s)
            LXPut16(bits, static_cast<std::uint32_t>(m_header.m_bitsPerPixel / spp));
        m_tags.AddData(258, kTiffShort, static_cast<std::uint32_t>(spp), bits.data(), bits.size());
    }
    m_tags.Add(259, kTiffShort, 1, static_cast<std::uint16_t>(m_header.m_compression));
    std::uint32_t photometric = 32803;
    switch (m_kind) {
    // Three planes of linear samples: DNG's linear raw, which raw readers take.
    case Kind::ThreeShot: photometric = 34892; break;
    case Kind::TiffNamed: photometric = 1; break;
    case Kind::Monochrome: photometric = 34892; break;
    case Kind::Cfa: photometric = 32803; break;
    }
    m_tags.Add(262, kTiffShort, 1, photometric);
    const std::vector<std::uint8_t> make = m_tags.AddText(271, m_header.m_make, sizeof(m_header.m_make), "Zephra");
    const std::vector<std::uint8_t> model = m_tags.AddText(272, m_header.m_model, sizeof(m_header.m_model), " ");
    if (!tiled) {
        if (planarSingle) {
            m_tags.Add(273, kTiffLong, 1, 0);
        } else if (spp == 3 || spp == 4) {
            std::vector<std::uint8_t> zeros(4 * static_cast<std::size_t>(spp), 0);
            m_tags.AddData(273, kTiffLong, static_cast<std::uint32_t>(spp), zeros.data(), zeros.size());
        }
    }
    m_tags.Add(274, kTiffShort, 1, static_cast<std::uint32_t>(RotationToOrientation(m_header.m_orientation)));
    m_tags.Add(277, kTiffShort, 1, static_cast<std::uint32_t>(spp));
    if (!tiled) {
        m_tags.Add(278, kTiffShort, 1, static_cast<std::uint16_t>(H));
        if (planarSingle) {
            m_tags.Add(279, kTiffLong, 1, static_cast<std::uint32_t>(total));
        } else if (spp == 3 || spp == 4) {
            std::vector<std::uint8_t> counts;
            for (int s = 0; s < spp; ++s)
                LXPut32(counts, static_cast<std::uint32_t>(plane));
            m_tags.AddData(279, kTiffLong, static_cast<std::uint32_t>(spp), counts.data(), counts.size());
        }
    }
    m_tags.AddResolution(282, m_header.m_xResolution);
    m_tags.AddResolution(283, m_header.m_yResolution);
    m_tags.Add(284, kTiffShort, 1, static_cast<std::uint32_t>(m_header.m_planar > 0 ? m_header.m_planar : 1));
    m_tags.Add(296, kTiffShort, 1, 2);
    {
        // A picture without a date gets no DateTime: "0000:00:00 00:00:00" is no valid date.
        char date[20] = {};
        const LXheader::ExifBlock& e = m_header.m_exif;
        const std::size_t n = FieldLength(e.m_exifDateTimeDigitized, 19);
        if (n) {
            std::memcpy(date, e.m_exifDateTimeDigitized, n);
            m_tags.AddData(306, kTiffAscii, 20, date, 20);
        }
    }
    if (tiled) {
        const std::size_t tiles = static_cast<std::size_t>(m_tilesAcross) * m_tilesDown;
        m_tileOffsets.assign(tiles, 0);
        m_tileByteCounts.assign(tiles, 0);
        std::vector<std::uint8_t> zeros(4 * tiles, 0);
        m_tags.Add(322, kTiffLong, 1, static_cast<std::uint32_t>(m_tileWidth));
        m_tags.Add(323, kTiffLong, 1, static_cast<std::uint32_t>(m_tileHeight));
        m_tags.AddData(324, kTiffLong, static_cast<std::uint32_t>(tiles), zeros.data(), zeros.size());
        m_tags.AddData(325, kTiffLong, static_cast<std::uint32_t>(tiles), zeros.data(), zeros.size());
    }
    const PMTRS_STX& p = *params;
    if (m_kind == Kind::Cfa) {
        m_tags.AddData(33421, kTiffShort, 2, "\x02\x00\x02\x00", 4);
        std::uint8_t pattern[4];
        const bool x = p.siXOfstMosaic != 0, y = p.siYOfstMosaic != 0;
        const std::uint8_t patterns[4][4] = {{0, 1, 1, 2}, {1, 2, 0, 1}, {1, 0, 2, 1}, {2, 1, 1, 0}};
        std::memcpy(pattern, patterns[(x ? 2 : 0) + (y ? 1 : 0)], 4);
        m_tags.AddData(33422, kTiffByte, 4, pattern, 4);
    }
    LXAddRightsNotice(m_header, m_tags);
    BuildIptcBlock(m_header);
    m_exif = LXtagList();
    const std::uint32_t exifSize = BuildExifIfd(m_header, m_exif);
    m_tags.AddBlock(34665, kTiffLong, 1, exifSize);
    if (m_iccSize > 0)
        m_tags.AddData(34675, kTiffUndefined, static_cast<std::uint32_t>(m_iccSize), m_icc.data(), m_icc.size());
    m_tags.AddData(37407, kTiffUndefined, kPmtrsRecordSize, params, kPmtrsRecordSize);
    m_tags.AddData(37408, kTiffUndefined, kLXfileSettingsSize, &m_header.m_fileSettings, kLXfileSettingsSize);
    m_tags.AddData(50706, kTiffByte, 4, "\x01\x01\x00\x00", 4);
    m_tags.AddData(50707, kTiffByte, 4, "\x01\x01\x00\x00", 4);
    {
        const std::string unique = UniqueCameraModel(reinterpret_cast<const char*>(make.data()),
                                                     p.achCameraModel, sizeof(p.achCameraModel),
                                                     reinterpret_cast<const char*>(model.data()));
        m_tags.AddText(50708, unique.c_str(), unique.size() + 1, " ");
    }
    // Samples that no dark correction has touched still hold the sensor's black level; a raw
    // reader must subtract it, or every channel keeps an offset that its white balance then
    // multiplies into a colour cast.
    const bool holdsBlack = p.darkDone == 0 && p.diagBytes == 0 && p.siLit4095LvlDark > 0 && p.siLit4095LvlDark < 4095;
    m_tags.Add(50714, kTiffShort, 1, holdsBlack ? static_cast<std::uint32_t>(p.siLit4095LvlDark) : 0u);
    m_tags.Add(50717, kTiffShort, 1, 4095);
    {
        std::vector<std::uint8_t> origin, size;
        LXPut16(origin, static_cast<std::uint16_t>(std::max<int>(m_header.m_cropX, 0)));
        LXPut16(origin, static_cast<std::uint16_t>(std::max<int>(m_header.m_cropY, 0)));
        // A crop of no size means the whole picture.
        LXPut16(size, static_cast<std::uint16_t>(m_header.m_cropWidth > 0 ? m_header.m_cropWidth : W));
        LXPut16(size, static_cast<std::uint16_t>(m_header.m_cropHeight > 0 ? m_header.m_cropHeight : H));
        m_tags.AddData(50719, kTiffShort, 2, origin.data(), origin.size());
        m_tags.AddData(50720, kTiffShort, 2, size.data(), size.size());
    }
    // A three-shot picture is a colour picture of linear camera planes (one shot through each
    // filter of a set): its colour is described as a mosaic's is, by the record's matrix (for a
    // monochrome back, the filter set's) and white point.
    const bool colourTags = m_kind == Kind::Cfa || m_kind == Kind::ThreeShot;
    if (colourTags) {
        // The camera-to-monitor matrix M, inverted by cofactors. A matrix that cannot be
        // inverted gives the identity and a neutral white.
        // Copied out: the record is packed, its doubles may be misaligned.
        double m[9];
        std::memcpy(m, p.a2fdMatRGBmFromRGBf_Basic, sizeof(m));
        double inverse[9];
        const bool invertible = std::fabs(LXInvert3(m, inverse)) >= 0.0005;
        double inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (invertible)
            std::copy(inverse, inverse + 9, inv);
        // ColorMatrix1 is the whole XYZ-to-camera matrix: M's inverse (monitor to camera) times
        // the XYZ-to-sRGB matrix, and CameraCalibration1 the identity. Raw developers that
        // ignore CameraCalibration (which the format means as a small per-unit correction)
        // then still see the camera's colours. The product is formed, in the order a reader
        // multiplies the two tags, from the two matrices as they were stored apart (five
        // decimals each), and stored exactly: a reader gets the very colour it got from them.
        std::vector<std::uint8_t> cm;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    v += StoredSRational(inv[3 * r + k]) * StoredSRational(kColorMatrix1[3 * k + c]);
                PutExactSRational(cm, v);
            }
        m_tags.AddData(50721, kTiffSRational, 9, cm.data(), cm.size());
        std::vector<std::uint8_t> cc;
        for (int i = 0; i < 9; ++i)
            PutSRational(cc, i % 4 == 0 ? 1.0 : 0.0);
        m_tags.AddData(50723, kTiffSRational, 9, cc.data(), cc.size());

        LXrational neutral[3] = {{100000, 100000}, {100000, 100000}, {100000, 100000}};
        double w[3];
        std::memcpy(w, p.afdWhtPtResetRGB, sizeof(w));
        if (invertible && w[0] > 0) {
            LXtiffFile::SetRational(w[1] / w[0], neutral[1]);
            LXtiffFile::SetRational(w[2] / w[0], neutral[2]);
        }
        std::vector<std::uint8_t> asn;
        for (const LXrational& r : neutral)
            PutRational(asn, r);
        m_tags.AddData(50728, kTiffRational, 3, asn.data(), asn.size());
        if (m_kind == Kind::Cfa)
            m_tags.Add(50733, kTiffLong, 1, static_cast<std::uint32_t>(m_bayerGreenSplit));
        // ColorMatrix1 is the sRGB matrix, whose white is D65.
        m_tags.Add(50778, kTiffShort, 1, 21);
    }

    // Lay out: header, directory at 8, data blocks; then the EXIF directory into its block.
    const std::uint32_t end = m_tags.Layout(8);
    LXtagEntry* exifEntry = m_tags.Find(34665);
    const std::uint32_t exifPos = exifEntry->offset;
    m_exif.Layout(exifPos);
    std::vector<std::uint8_t> exifBytes;
    m_exif.Serialize(exifBytes);
    std::copy(exifBytes.begin(), exifBytes.end(), exifEntry->data.begin());

    m_offsImage = static_cast<std::int32_t>(end);
    m_header.m_dataOffset = static_cast<std::int32_t>(end);
    if (!tiled) {
        if (LXtagEntry* so = m_tags.Find(273)) {
            if (so->hasBlock) {
                for (int s = 0; s < spp && s < 4; ++s)
                    LXSet32(&so->data[4 * static_cast<std::size_t>(s)],
                            static_cast<std::uint32_t>(end + s * plane));
            } else {
                LXSet32(so->value, end);
            }
        }
    }

    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    bytes.reserve(end);
    m_tags.Serialize(bytes);
    if (!Seek(0) || !Write(bytes.data(), bytes.size()))
        return Fail(LXFE_HEADER_WRITE, path);
    const LXFileError rc = CloseWith(LXFE_OK, LXFE_HEADER_WRITE);
    if (rc != LXFE_OK && m_madeFile) {
        wxRemoveFile(path);
        m_madeFile = false;
    }
    return rc;
}

LXFileError LXtiffWriter::WritePicture(const wxString& path, LXimage* image, bool shifted)
{
    if (!m_samples && image)
        m_samples = image->Samples16();
    if (!m_samples)
        return Fail(LXFE_FILE_BUFFER, path);
    // A file's header and its samples must describe the same picture: an image of another size
    // (a full sensor readout under the picture's header) is refused, never written slanted.
    if (image != nullptr && image->m_width > 0 && image->m_height > 0) {
        const std::int64_t needed =
            static_cast<std::int64_t>(m_header.m_bitsPerPixel) * m_header.m_height * m_header.m_width / 8;
        if (image->m_width != m_header.m_width || image->m_height != m_header.m_height ||
            (image->m_pixelBytes > 0 && image->m_pixelBytes < needed)) {
            wxLogWarning("%s: the picture of %d x %d samples (%d bytes) does not fit its %d x %d header; not written",
                         path, image->m_width, image->m_height, image->m_pixelBytes, m_header.m_width,
                         m_header.m_height);
            return Fail(LXFE_FILE_SAMPLES, path);
        }
    }

    if (m_header.m_compression != 7) {
        const std::int64_t length =
            static_cast<std::int64_t>(m_header.m_bitsPerPixel) * m_header.m_height * m_header.m_width / 8;
        const LXFileError rc = WriteTiffBuffer(*this, path, m_samples, length,
                                               m_header.m_bytesPerSample, false, shifted);
        if (rc != LXFE_OK && m_madeFile)
            wxRemoveFile(path);
        return rc;
    }

    if (!Open(path, false, 2))
        return Fail(LXFE_FILE_OPEN, path);
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        return Fail(LXFE_PICTURE_WRITE, path);
    std::int64_t position = Tell();

    // The tiles are coded on all threads, ahead of the writing, and written in order straight
    // to the descriptor, each run of coded tiles in one call. The stream's buffer is flushed
    // first and the stream put back at the end after, so that the tag values below go where
    // they belong.
    if (std::fflush(m_file) != 0)
        return Fail(LXFE_PICTURE_WRITE, path);
    const int fd = fileno(m_file);
    bool tooLarge = false, writeFailed = false;
    // Every file is flushed to the disk before it counts as saved; flushing behind the writing
    // lets the disk work while later tiles are still being coded, so that the flush at the end
    // finds little left to do.
    LXFlushBehind flushBehind(fd);
    const bool coded = LXEncodeTilesInOrder(
        m_samples, m_header.m_width, m_header.m_height, m_tileWidth, m_tileHeight, m_precision, m_threads,
        [&](int first, const LXtileStream* tiles, int count) {
            std::vector<iovec> pieces;
            pieces.reserve(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) {
                const std::size_t i = static_cast<std::size_t>(first + k);
                if (position + static_cast<std::int64_t>(tiles[k].size) > INT32_MAX) {
                    tooLarge = true;  // files of this layer stay below 2 GiB
                    return false;
                }
                m_tileOffsets[i] = static_cast<std::uint32_t>(position);
                m_tileByteCounts[i] = static_cast<std::uint32_t>(tiles[k].size);
                pieces.push_back({const_cast<std::uint8_t*>(tiles[k].data), tiles[k].size});
                position += static_cast<std::int64_t>(tiles[k].size);
            }
            if (!LXWriteAll(fd, pieces)) {
                writeFailed = true;
                return false;
            }
            flushBehind.Written(position);
            return true;
        });
    // A flush behind that failed lost data that the last flush would not report.
    const bool flushedBehind = flushBehind.Finish() == 0;
    if (!coded || tooLarge || writeFailed || !flushedBehind)
        return Fail(LXFE_PICTURE_WRITE, path);
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        return Fail(LXFE_PICTURE_WRITE, path);
    std::vector<std::uint8_t> offsets, counts;
    for (std::size_t i = 0; i < m_tileOffsets.size(); ++i) {
        LXPut32(offsets, m_tileOffsets[i]);
        LXPut32(counts, m_tileByteCounts[i]);
    }
    if (!WriteAt(m_tags.ValuePosition(324), offsets.data(), offsets.size()) ||
        !WriteAt(m_tags.ValuePosition(325), counts.data(), counts.size()))
        return Fail(LXFE_PICTURE_WRITE, path);
    m_header.m_imageBytes = static_cast<std::int32_t>(position);
    const LXFileError rc = CloseWith(LXFE_OK, LXFE_PICTURE_WRITE);
    if (rc != LXFE_OK && m_madeFile)
        wxRemoveFile(path);
    return rc;
}
