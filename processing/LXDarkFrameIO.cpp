#include "processing/LXDarkFrameIO.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class Reader {
public:
    Reader(const std::vector<std::uint8_t>& bytes, bool big) : m_b(bytes), m_big(big) {}
    bool U16(std::uint64_t at, std::uint32_t& v) const
    {
        if (at + 2 > m_b.size())
            return false;
        v = m_big ? (m_b[at] << 8 | m_b[at + 1]) : (m_b[at] | m_b[at + 1] << 8);
        return true;
    }
    bool U32(std::uint64_t at, std::uint32_t& v) const
    {
        if (at + 4 > m_b.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_b[at + i]) << (m_big ? 8 * (3 - i) : 8 * i);
        return true;
    }

private:
    const std::vector<std::uint8_t>& m_b;
    bool m_big;
};

}  // namespace

bool LXReplaceFileBytes(const wxString& path, const void* data, std::size_t size)
{
    const wxString temp = path + ".tmp";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(temp.fn_str(), "wb"));
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f.get()) == size;
    ok = std::fflush(f.get()) == 0 && ok;
    ok = ::fsync(::fileno(f.get())) == 0 && ok;
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok || std::rename(temp.fn_str(), path.fn_str()) != 0) {
        std::remove(temp.fn_str());
        return false;
    }
    return true;
}

bool LXPlainTiffFrameIO::WriteFrame(const wxString& path, const LXGreyFrame& frame, wxString& error)
{
    const std::uint64_t n = static_cast<std::uint64_t>(frame.width) * frame.height;
    if (frame.width == 0 || frame.height == 0 || frame.samples.size() != n || n * 2 > 0xFFFF0000ull) {
        error = wxString::Format("%s: a %ux%u frame with %zu samples cannot be written", path,
                                 frame.width, frame.height, frame.samples.size());
        return false;
    }
    // Header, then the directory, then the samples.
    constexpr std::uint16_t kEntries = 10;
    constexpr std::size_t kIfd = 8, kData = kIfd + 2 + 12 * kEntries + 4;
    std::vector<std::uint8_t> b(kData + n * 2, 0);
    b[0] = b[1] = 'I';
    Put16(b, 2, 42);
    Put32(b, 4, kIfd);
    Put16(b, kIfd, kEntries);
    const std::uint32_t tags[kEntries][3] = {
        {256, 4, frame.width},  {257, 4, frame.height},
        {258, 3, 16},           {259, 3, 1},
        {262, 3, 1},            {273, 4, static_cast<std::uint32_t>(kData)},
        {277, 3, 1},            {278, 4, frame.height},
        {279, 4, static_cast<std::uint32_t>(n * 2)}, {284, 3, 1},
    };
    for (int i = 0; i < kEntries; ++i) {
        const std::size_t at = kIfd + 2 + 12 * static_cast<std::size_t>(i);
        Put16(b, at, static_cast<std::uint16_t>(tags[i][0]));
        Put16(b, at + 2, static_cast<std::uint16_t>(tags[i][1]));
        Put32(b, at + 4, 1);
        if (tags[i][1] == 3)
            Put16(b, at + 8, static_cast<std::uint16_t>(tags[i][2]));
        else
            Put32(b, at + 8, tags[i][2]);
    }
    for (std::size_t i = 0; i < n; ++i)
        Put16(b, kData + 2 * i, frame.samples[i]);
    if (!LXReplaceFileBytes(path, b.data(), b.size())) {
        error = wxString::Format("%s: the file could not be written", path);
        return false;
    }
    return true;
}

bool LXPlainTiffFrameIO::ReadFrame(const wxString& path, LXGreyFrame& frame, wxString& error)
{
    std::vector<std::uint8_t> bytes;
    {
        std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.fn_str(), "rb"));
        if (!f) {
            error = wxString::Format("%s: the file could not be opened", path);
            return false;
        }
        std::uint8_t chunk[65536];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    auto fail = [&](const char* what) {
        error = wxString::Format("%s: %s", path, what);
        return false;
    };
    if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        return fail("not a TIFF file");
    const bool big = bytes[0] == 'M';
    Reader r(bytes, big);
    std::uint32_t magic = 0, ifd = 0, count = 0;
    if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd) || !r.U16(ifd, count))
        return fail("not a TIFF file");
    std::uint32_t width = 0, height = 0, bits = 0, compression = 1, spp = 1;
    std::uint32_t offCount = 0, offType = 0, offPos = 0, cntCount = 0, cntType = 0, cntPos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(ifd) + 2 + 12ull * i;
        std::uint32_t tag = 0, type = 0, n = 0, value = 0;
        if (!r.U16(at, tag) || !r.U16(at + 2, type) || !r.U32(at + 4, n))
            return fail("the directory is cut short");
        if (type == 3 && n == 1)
            r.U16(at + 8, value);
        else
            r.U32(at + 8, value);
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        case 258: bits = value; break;
        case 259: compression = value; break;
        case 277: spp = value; break;
        case 273: offCount = n; offType = type; offPos = static_cast<std::uint32_t>(at + 8); break;
        case 279: cntCount = n; cntType = type; cntPos = static_cast<std::uint32_t>(at + 8); break;
        default: break;
        }
    }
    if (width == 0 || height == 0 || bits != 16 || compression != 1 || spp != 1)
        return fail("not an uncompressed 16-bit one-plane frame");
    if (offCount == 0 || offCount != cntCount)
        return fail("the strips are not described");
    auto entry = [&](std::uint32_t pos, std::uint32_t n, std::uint32_t type, std::uint32_t k,
                     std::uint32_t& v) {
        const std::uint32_t size = type == 3 ? 2 : 4;
        std::uint64_t at = pos;
        if (static_cast<std::uint64_t>(n) * size > 4) {
            std::uint32_t where = 0;
            if (!r.U32(pos, where))
                return false;
            at = where;
        }
        at += static_cast<std::uint64_t>(k) * size;
        return type == 3 ? r.U16(at, v) : r.U32(at, v);
    };
    const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
    if (total * 2 > bytes.size())
        return fail("the file holds fewer samples than its size says");
    frame.samples.assign(total, 0);
    std::uint64_t done = 0;
    for (std::uint32_t k = 0; k < offCount && done < total; ++k) {
        std::uint32_t off = 0, size = 0;
        if (!entry(offPos, offCount, offType, k, off) || !entry(cntPos, cntCount, cntType, k, size))
            return fail("the strip table lies outside the file");
        if (static_cast<std::uint64_t>(off) + size > bytes.size())
            return fail("a strip lies outside the file");
        const std::uint64_t samples = std::min<std::uint64_t>(size / 2, total - done);
        for (std::uint64_t i = 0; i < samples; ++i) {
            const std::uint8_t* p = &bytes[off + 2 * i];
            frame.samples[done + i] =
                static_cast<std::uint16_t>(big ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8));
        }
        done += samples;
    }
    if (done != total)
        return fail("the file holds fewer samples than its size says");
    frame.width = width;
    frame.height = height;
    return true;
}
