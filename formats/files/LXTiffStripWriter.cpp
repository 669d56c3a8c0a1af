#include "formats/files/LXTiffStripWriter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffWriter.h"
#include "ground/platform/LXSafeWrite.h"

namespace {

constexpr std::size_t kChunkPixels = 1 << 16;

// The CIE D50 white's chromaticity x and y, in ten-thousandths.
constexpr std::uint32_t kD50WhiteX = 3457, kD50WhiteY = 3585;

}  // namespace

bool LXHasSrgbColorants(const std::vector<std::uint8_t>& icc)
{
    auto u32 = [&](std::size_t at) {
        return at + 4 <= icc.size() ? std::uint32_t(icc[at]) << 24 | std::uint32_t(icc[at + 1]) << 16 |
                                          std::uint32_t(icc[at + 2]) << 8 | std::uint32_t(icc[at + 3])
                                    : 0u;
    };
    const struct {
        std::uint32_t signature;
        double xyz[3];
    } wanted[] = {{0x7258595A, {0.4361, 0.2225, 0.0139}},   // rXYZ
                  {0x6758595A, {0.3851, 0.7169, 0.0971}},   // gXYZ
                  {0x6258595A, {0.1431, 0.0606, 0.7141}}};  // bXYZ
    const std::uint32_t count = u32(128);
    int matched = 0;
    for (std::uint32_t i = 0; i < count && 132 + 12 * std::size_t(i) + 12 <= icc.size(); ++i) {
        const std::size_t entry = 132 + 12 * std::size_t(i);
        for (const auto& w : wanted) {
            const std::size_t at = u32(entry + 4);
            if (u32(entry) != w.signature || u32(at) != 0x58595A20 /* "XYZ " */ || at + 20 > icc.size())
                continue;
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::fabs(static_cast<std::int32_t>(u32(at + 8 + 4 * std::size_t(c))) / 65536.0 -
                                         w.xyz[c]) < 0.003;
            matched += near ? 1 : 0;
        }
    }
    return matched == 3;
}

LXFileError WriteTiffBuffer(LXtiffFile& file, const wxString& path, const void* data,
                            std::int64_t length, int bytesPerSample, bool dropFourth, bool shiftUp)
{
    if (!file.Open(path, false, 1))
        return LXFE_FILE_OPEN;
    if (!data || length < 0) {
        file.CloseWith(LXFE_OK);
        return LXFE_FILE_BUFFER;
    }
    const auto* src = static_cast<const std::uint8_t*>(data);
    bool ok = true;
    if (length == 0) {
        // nothing to append
    } else if (dropFourth && (bytesPerSample == 1 || bytesPerSample == 2)) {
        const std::size_t pixelBytes = 4 * static_cast<std::size_t>(bytesPerSample);
        const std::size_t keep = 3 * static_cast<std::size_t>(bytesPerSample);
        const std::size_t pixels = static_cast<std::size_t>(length) / pixelBytes;
        std::vector<std::uint8_t> scratch(std::min(pixels, kChunkPixels) * keep);
        for (std::size_t p = 0; p < pixels && ok; p += kChunkPixels) {
            const std::size_t n = std::min(kChunkPixels, pixels - p);
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&scratch[i * keep], src + (p + i) * pixelBytes, keep);
            ok = file.Write(scratch.data(), n * keep);
        }
    } else if (shiftUp) {
        const std::size_t values = static_cast<std::size_t>(length) / 2;
        std::vector<std::uint16_t> scratch(std::min(values, kChunkPixels));
        for (std::size_t v = 0; v < values && ok; v += kChunkPixels) {
            const std::size_t n = std::min(kChunkPixels, values - v);
            std::memcpy(scratch.data(), src + 2 * v, 2 * n);
            for (std::size_t i = 0; i < n; ++i)
                scratch[i] = static_cast<std::uint16_t>(scratch[i] << 4);
            ok = file.Write(scratch.data(), 2 * n);
        }
        if (ok && (length & 1))
            ok = file.Write(src + length - 1, 1);
    } else {
        // In pieces, each flushed behind the writing (LXFlushBehind): the disk takes a large
        // picture while the rest of it is still being copied, and the flush that puts the file in
        // place finds little left. A small file is written in one piece and never flushed here.
        ok = std::fflush(file.m_file) == 0;
        LXFlushBehind behind(fileno(file.m_file));
        constexpr std::int64_t kPiece = LXFlushBehind::kStep;
        for (std::int64_t at = 0; ok && at < length; at += kPiece) {
            const std::size_t n = static_cast<std::size_t>(std::min(kPiece, length - at));
            ok = file.Write(src + at, n) && std::fflush(file.m_file) == 0;
            behind.Written(at + static_cast<std::int64_t>(n));
        }
        // A flush behind that failed lost data that the last flush would not report.
        ok = behind.Finish() == 0 && ok;
    }
    if (!ok) {
        file.CloseWith(LXFE_OK);
        wxRemoveFile(path);
        return LXFE_PICTURE_WRITE;
    }
    const LXFileError rc = file.CloseWith(LXFE_OK, LXFE_PICTURE_WRITE);
    if (rc != LXFE_OK)
        wxRemoveFile(path);
    return rc;
}

namespace {

// Alignment of direct writes: their buffer, file offset and length.
constexpr std::size_t kDirectBlock = 4096;
// A large page, to which the direct writes' buffer is aligned (its size is a multiple of it).
constexpr std::size_t kLargePage = std::size_t{2} << 20;
static_assert(LXTiffDataStream::kDirectChunk % kLargePage == 0 && kLargePage % kDirectBlock == 0);

} // namespace

LXTiffDataStream::~LXTiffDataStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_direct >= 0)
        ::close(m_direct);
    std::free(m_chunk);
}

LXFileError LXTiffDataStream::Open(const wxString& path, bool direct)
{
    if (m_fd >= 0 || m_direct >= 0)
        Close();
    m_path = path;
    m_failed = false;
    m_fd = ::open(path.fn_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        m_failed = true;
        return LXFE_FILE_OPEN;
    }
    m_end = st.st_size;
    m_flushBehind = std::make_unique<LXFlushBehind>(m_fd);
    // Direct writes start at the block that holds the end of the header, whose bytes are read
    // back into the buffer first. A file system that refuses them gets the cached writes.
    const int directFd = direct ? ::open(path.fn_str(), O_WRONLY | O_DIRECT | O_CLOEXEC) : -1;
    if (directFd < 0)
        return LXFE_OK;
    // The buffer is filled end to end for every piece: backed by large pages where the system
    // has them, a new writer takes two page faults for it instead of a thousand.
    m_chunk = static_cast<std::uint8_t*>(std::aligned_alloc(kLargePage, kDirectChunk));
    if (m_chunk)
        ::madvise(m_chunk, kDirectChunk, MADV_HUGEPAGE); // advice only
    m_chunkAt = m_end / std::int64_t(kDirectBlock) * std::int64_t(kDirectBlock);
    m_held = static_cast<std::size_t>(m_end - m_chunkAt);
    if (!m_chunk || ::pread(m_fd, m_chunk, m_held, m_chunkAt) != static_cast<ssize_t>(m_held)) {
        ::close(directFd);
        std::free(m_chunk);
        m_chunk = nullptr;
        m_held = 0;
        return LXFE_OK;
    }
    m_direct = directFd;
    return LXFE_OK;
}

bool LXTiffDataStream::WriteDirect(std::size_t bytes)
{
    const std::size_t whole = (bytes + kDirectBlock - 1) / kDirectBlock * kDirectBlock;
    std::memset(m_chunk + bytes, 0, whole - bytes); // a last block's tail, cut off at the end
    for (std::size_t done = 0; done < whole;) {
        const ssize_t w = ::pwrite(m_direct, m_chunk + done, whole - done, m_chunkAt + std::int64_t(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0 || std::size_t(w) % kDirectBlock != 0)
            return false;
        done += std::size_t(w);
    }
    return true;
}

bool LXTiffDataStream::Append(const void* data, std::size_t n)
{
    if (m_fd < 0 || m_failed || (n > 0 && !data))
        return !(m_failed = true);
    if (n == 0)
        return true;
    if (LXInjectedWriteError(m_path) != 0)
        return !(m_failed = true);
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (m_direct >= 0) {
        for (std::size_t left = n; left > 0;) {
            const std::size_t take = std::min(left, kDirectChunk - m_held);
            std::memcpy(m_chunk + m_held, p, take);
            m_held += take;
            p += take;
            left -= take;
            m_end += static_cast<std::int64_t>(take);
            if (m_held == kDirectChunk) {
                if (!WriteDirect(m_held))
                    return !(m_failed = true);
                m_chunkAt += static_cast<std::int64_t>(kDirectChunk);
                m_held = 0;
                m_flushBehind->Written(m_chunkAt);
            }
        }
        return true;
    }
    for (std::size_t left = n; left > 0;) {
        const ssize_t w = ::write(m_fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return !(m_failed = true);
        p += w;
        left -= static_cast<std::size_t>(w);
        m_end += w;
    }
    m_flushBehind->Written(m_end);
    return true;
}

LXFileError LXTiffDataStream::Close()
{
    const bool opened = m_fd >= 0;
    if (m_flushBehind) {
        if (m_flushBehind->Finish() != 0)
            m_failed = true;  // data lost that the file's last flush would not report
        m_flushBehind.reset();
    }
    if (m_direct >= 0) {
        // The last blocks, padded to whole blocks, then the file cut back to its length.
        if (!m_failed && m_held > 0 && (!WriteDirect(m_held) || ::ftruncate(m_fd, m_end) != 0))
            m_failed = true;
        if (::close(m_direct) != 0)
            m_failed = true;
        m_direct = -1;
    }
    if (opened && ::close(m_fd) != 0)
        m_failed = true;
    m_fd = -1;
    std::free(m_chunk);
    m_chunk = nullptr;
    m_held = 0;
    return opened && !m_failed ? LXFE_OK : LXFE_PICTURE_WRITE;
}

LXFileError AppendData(LXtiffFile& file, const wxString& path, const void* data,
                       std::int64_t /*offset*/, std::int64_t length)
{
    if (!file.Open(path, false, 1))
        return LXFE_FILE_OPEN;
    if (!data || length <= 0) {
        file.CloseWith(LXFE_OK);
        return LXFE_FILE_BUFFER;
    }
    std::fseek(file.m_file, 0, SEEK_END);
    const long before = std::ftell(file.m_file);
    const bool ok = file.Write(data, static_cast<std::size_t>(length));
    const LXFileError rc = file.CloseWith(ok ? LXFE_OK : LXFE_PICTURE_WRITE, LXFE_PICTURE_WRITE);
    if (rc != LXFE_OK && before >= 0) {
        // Leave the file as it was before the append.
        if (::truncate(path.fn_str(), before) != 0) {
            // nothing more can be done; the code tells the caller
        }
    }
    return rc;
}


LXFileError WriteTiffHeader(LXtiffFile& file, const wxString& path, LXheader& header,
                            const wxString& profileFolder, std::int32_t* dataOffset)
{
    return WriteTiffHeader(file, path, header, profileFolder, dataOffset, {});
}

LXFileError WriteTiffHeader(LXtiffFile& file, const wxString& path, LXheader& header,
                            const wxString& profileFolder, std::int32_t* dataOffset,
                            const std::function<void(LXtagList&)>& extra)
{
    if (!file.Open(path, false, 0))
        return LXFE_FILE_OPEN;

    // The ICC profile named in the header, from the given folder.
    file.m_icc.clear();
    file.m_iccSize = 0;
    const std::string name(header.m_iccProfileName, strnlen(header.m_iccProfileName, sizeof(header.m_iccProfileName)));
    if (!name.empty()) {
        wxFileName profile(profileFolder, wxString::FromUTF8(name));
        std::int32_t size = 0;
        if (profile.FileExists() &&
            ReadIccProfileFile(profile.GetFullPath(), size, nullptr, &file.m_icc, true) == 0 &&
            LXIccFitsSamples(file.m_icc, header.m_samplesPerPixel, header.m_kind)) {
            if (file.m_icc.size() & 1)
                file.m_icc.push_back(0);
            file.m_iccSize = static_cast<std::int32_t>(file.m_icc.size());
        } else {
            file.m_icc.clear();
        }
    }
    file.m_monochrome = header.m_kind;
    header.m_exifSize = static_cast<std::int32_t>(sizeof(LXheader::ExifBlock));

    const int spp = std::max<int>(header.m_samplesPerPixel, 1);
    const std::int64_t plane =
        static_cast<std::int64_t>(header.m_bitsPerPixel) * header.m_height * header.m_width / (spp * 8);
    const bool planes = header.m_planar == 2 && (spp == 3 || spp == 4);
    LXtagList tags;
    tags.Add(254, kTiffLong, 1, 0);
    tags.Add(256, kTiffShort, 1, static_cast<std::uint16_t>(header.m_width));
    tags.Add(257, kTiffShort, 1, static_cast<std::uint16_t>(header.m_height));
    {
        std::vector<std::uint8_t> bits;
        for (int i = 0; i < spp; ++i)
            LXPut16(bits, static_cast<std::uint32_t>(header.m_bitsPerPixel / spp));
        tags.AddData(258, kTiffShort, static_cast<std::uint32_t>(spp), bits.data(), bits.size());
    }
    tags.Add(259, kTiffShort, 1, 1);
    tags.Add(262, kTiffShort, 1, static_cast<std::uint16_t>(header.m_kind));
    tags.AddText(271, header.m_make, sizeof(header.m_make), " ");
    tags.AddText(272, header.m_model, sizeof(header.m_model), " ");
    if (planes) {
        std::vector<std::uint8_t> z(4 * static_cast<std::size_t>(spp), 0);
        tags.AddData(273, kTiffLong, static_cast<std::uint32_t>(spp), z.data(), z.size());
    } else {
        tags.Add(273, kTiffLong, 1, 0);
    }
    tags.Add(274, kTiffShort, 1, static_cast<std::uint32_t>(RotationToOrientation(header.m_orientation)));
    tags.Add(277, kTiffShort, 1, static_cast<std::uint32_t>(spp));
    tags.Add(278, kTiffShort, 1, static_cast<std::uint16_t>(header.m_height));
    if (planes) {
        std::vector<std::uint8_t> c;
        for (int i = 0; i < spp; ++i)
            LXPut32(c, static_cast<std::uint32_t>(plane));
        tags.AddData(279, kTiffLong, static_cast<std::uint32_t>(spp), c.data(), c.size());
    } else {
        tags.Add(279, kTiffLong, 1, static_cast<std::uint32_t>(spp * plane));
    }
    tags.AddResolution(282, header.m_xResolution);
    tags.AddResolution(283, header.m_yResolution);
    tags.Add(284, kTiffShort, 1, static_cast<std::uint32_t>(header.m_planar > 0 ? header.m_planar : 1));
    tags.Add(296, kTiffShort, 1, 2);
    tags.AddData(305, kTiffAscii, 7, "Lorvex", 7);
    {
        // A picture without a date gets no DateTime: "0000:00:00 00:00:00" is no valid date.
        char date[20] = {};
        const std::size_t n = strnlen(header.m_exif.m_exifDateTimeDigitized, 19);
        if (n) {
            std::memcpy(date, header.m_exif.m_exifDateTimeDigitized, n);
            tags.AddData(306, kTiffAscii, 20, date, 20);
        }
    }
    LXAddRightsNotice(header, tags);
    const std::vector<std::uint8_t> iptc = LXBuildIptcBlock(header);
    if (!iptc.empty())
        tags.AddData(33723, kTiffLong, static_cast<std::uint32_t>(iptc.size() / 4), iptc.data(), iptc.size());
    if (header.m_kind == 8) {
        // The white of the picture's CIELAB: the D50 white of the program's L*a*b* pictures
        // (and of the profile they carry), which readers would otherwise have to guess.
        std::vector<std::uint8_t> white;
        for (const std::uint32_t v : {kD50WhiteX, 10000u, kD50WhiteY, 10000u})
            LXPut32(white, v);
        tags.AddData(318, kTiffRational, 2, white.data(), white.size());
    }
    LXtagList exif;
    tags.AddBlock(34665, kTiffLong, 1, LXBuildExifIfd(header, exif, true));
    // The EXIF colour space of an RGB picture says sRGB only when its numbers are sRGB's: a
    // picture in another space (its profile's) is uncalibrated, which sends readers to the
    // profile instead of showing its numbers as sRGB.
    if (header.m_kind == 2 && file.m_iccSize > 0 && !LXHasSrgbColorants(file.m_icc)) {
        const std::uint8_t uncalibrated[2] = {0xFF, 0xFF};
        exif.SetData(40961, kTiffShort, 1, uncalibrated, 2);
    }
    if (file.m_iccSize > 0)
        tags.AddData(34675, kTiffUndefined, static_cast<std::uint32_t>(file.m_iccSize), file.m_icc.data(), file.m_icc.size());
    if (extra)
        extra(tags);

    const std::uint32_t end = tags.Layout(8);
    LXtagEntry* exifEntry = tags.Find(34665);
    exif.Layout(exifEntry->offset);
    std::vector<std::uint8_t> exifBytes;
    exif.Serialize(exifBytes);
    std::copy(exifBytes.begin(), exifBytes.end(), exifEntry->data.begin());
    LXtagEntry* so = tags.Find(273);
    if (planes) {
        for (int i = 0; i < spp; ++i)
            LXSet32(&so->data[4 * static_cast<std::size_t>(i)], static_cast<std::uint32_t>(end + i * plane));
    } else {
        LXSet32(so->value, end);
    }
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    tags.Serialize(bytes);
    const bool ok = file.Write(bytes.data(), bytes.size());
    const LXFileError rc = file.CloseWith(ok ? LXFE_OK : LXFE_HEADER_WRITE, LXFE_HEADER_WRITE);
    if (rc != LXFE_OK)
        return rc;  // the new file is removed by CloseWith
    file.m_offsImage = static_cast<std::int32_t>(end);
    header.m_dataOffset = static_cast<std::int32_t>(end);
    if (dataOffset)
        *dataOffset = static_cast<std::int32_t>(end);
    return LXFE_OK;
}

LXFileError WritePictureRows(LXtiffFile& file, const wxString& path, const LXheader& header,
                             const LXimage& image)
{
    const int spp = header.m_samplesPerPixel;
    const std::uint8_t* source = nullptr;
    std::int64_t bufferBytes = 0;
    if (spp == 1) {
        source = image.m_pixels;
        bufferBytes = image.m_pixelBytes;
    } else if (spp == 3) {
        source = image.m_colourPixels;
        bufferBytes = image.m_colourBytes;
    } else {
        return LXFE_FILE_BUFFER;
    }
    const int height = header.m_height;
    if (!source || height <= 0 || bufferBytes <= 0)
        return LXFE_FILE_BUFFER;
    const std::int64_t distance = bufferBytes / height;
    const std::int64_t row = static_cast<std::int64_t>(header.m_width) * header.m_bytesPerSample * spp;
    if (distance == 0 || row > distance)
        return LXFE_FILE_BUFFER;
    if (!file.Open(path, false, 1))
        return LXFE_FILE_OPEN;
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(row));
    const int bps = header.m_bytesPerSample;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const std::uint8_t* src = source + y * distance;
        // One plane, and LAB pixels (kept L, a, b as the LAB reader returns them), go as they are.
        if (spp == 1 || header.m_kind == 8) {
            ok = file.Write(src, static_cast<std::size_t>(row));
            continue;
        }
        std::memcpy(scratch.data(), src, scratch.size());
        for (std::int64_t x = 0; x + 3 * bps <= row; x += 3 * bps)
            for (int b = 0; b < bps; ++b)
                std::swap(scratch[x + b], scratch[x + 2 * bps + b]);
        ok = file.Write(scratch.data(), scratch.size());
    }
    const LXFileError rc = file.CloseWith(ok ? LXFE_OK : LXFE_PICTURE_WRITE, LXFE_PICTURE_WRITE);
    if (rc != LXFE_OK)
        wxRemoveFile(path);
    return rc;
}
