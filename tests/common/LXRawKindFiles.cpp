/*
 * Builds small raw DNG files in memory for tests and can write them to disk. LXRawKindDng places
 * the given samples inside a bordered frame, cuts that into encoded or packed parts, and hands the
 * parts and the describing tags to a RawKindTiff. That class collects directories, entries and
 * blobs under plain index numbers, and works out file positions only in Build, which has to come
 * last. The byte order chosen at construction governs the tag values and the 16-bit samples alike,
 * since RawKindPacked borrows the builder's Put16.
 */
#include "common/LXRawKindFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "formats/files/LXLosslessJpeg.h"

namespace {

// Directories assembled entry by entry: each a list of entries whose values are bytes in the
// file's order, or (for offsets) the numbers of blobs placed after the directories.
class RawKindTiff {
public:
    explicit RawKindTiff(bool big) : m_big(big) {}

    // Directories are chained in the order they are added, and the header points to the first one.
    // The returned number is what the entry methods take as dir.
    int AddDirectory()
    {
        m_dirs.emplace_back();
        return static_cast<int>(m_dirs.size()) - 1;
    }
    // The returned number stands for the blob until Build knows its position, so entries can refer
    // to it straight away.
    int AddBlob(std::vector<std::uint8_t> bytes)
    {
        m_blobs.push_back(std::move(bytes));
        return static_cast<int>(m_blobs.size()) - 1;
    }
    void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big)
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    }
    // Both the order of the halves and the bytes within them follow the file's order: 0x00010002
    // becomes 00 01 00 02 when big, 02 00 01 00 when little.
    void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) const
    {
        if (m_big) {
            Put16(b, v >> 16);
            Put16(b, v & 0xFFFF);
        } else {
            Put16(b, v & 0xFFFF);
            Put16(b, v >> 16);
        }
    }
    // The count is in units of the type, not in bytes, and nothing checks it against the bytes
    // given. Values must already be in the file's order, because Build copies them as they are.
    void Entry(int dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::vector<std::uint8_t> bytes,
               std::vector<int> blobs = {})
    {
        m_dirs[static_cast<std::size_t>(dir)].push_back({tag, type, count, std::move(bytes), std::move(blobs)});
    }
    void Shorts(int dir, std::uint16_t tag, const std::vector<std::uint32_t>& v)
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t x : v)
            Put16(b, x);
        Entry(dir, tag, 3, static_cast<std::uint32_t>(v.size()), b);
    }
    void Longs(int dir, std::uint16_t tag, const std::vector<std::uint32_t>& v)
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t x : v)
            Put32(b, x);
        Entry(dir, tag, 4, static_cast<std::uint32_t>(v.size()), b);
    }
    void Text(int dir, std::uint16_t tag, const std::string& s)
    {
        std::vector<std::uint8_t> b(s.begin(), s.end());
        // The closing zero is part of an ASCII value and is counted: a nine-letter text gets count
        // 10.
        b.push_back(0);
        Entry(dir, tag, 2, static_cast<std::uint32_t>(b.size()), b);
    }
    // Rationals of the values, each over 1,000,000 (signed: SRATIONAL).
    void Rationals(int dir, std::uint16_t tag, const std::vector<double>& v, bool isSigned)
    {
        std::vector<std::uint8_t> b;
        for (double x : v) {
            // 0.5 is stored as 500000 over 1000000. Negative values keep their two's-complement
            // bits, so they read back properly only from a signed entry. The scaled value has to
            // fit 32 signed bits, which limits x to about 2147 either way.
            Put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x * 1000000))));
            Put32(b, 1000000);
        }
        Entry(dir, tag, isSigned ? 10 : 5, static_cast<std::uint32_t>(v.size()), b);
    }
    // LONG offsets that will hold the blobs' positions.
    void BlobOffsets(int dir, std::uint16_t tag, const std::vector<int>& blobs)
    {
        // The zeros reserve four bytes a blob, so that Build can lay out the file before it knows
        // any blob's position.
        Entry(dir, tag, 4, static_cast<std::uint32_t>(blobs.size()), std::vector<std::uint8_t>(4 * blobs.size(), 0),
              blobs);
    }

    std::vector<std::uint8_t> Build()
    {
        // TIFF wants the entries of a directory in ascending tag order, while callers add them in
        // any order. Sorting comes first because valueAt below is indexed by an entry's place in
        // its directory.
        for (auto& d : m_dirs)
            std::stable_sort(d.begin(), d.end(), [](const Item& a, const Item& b) { return a.tag < b.tag; });
        // The first directory follows the 8-byte header: two order marks, the number 42 and a
        // 4-byte offset.
        std::uint32_t pos = 8;
        std::vector<std::uint32_t> dirAt;
        for (const auto& d : m_dirs) {
            dirAt.push_back(pos);
            // A directory takes a 2-byte count, 12 bytes an entry and a 4-byte link to the next:
            // three entries need 2 + 36 + 4 = 42 bytes.
            pos += 2 + 12 * static_cast<std::uint32_t>(d.size()) + 4;
        }
        std::vector<std::vector<std::uint32_t>> valueAt(m_dirs.size());
        for (std::size_t i = 0; i < m_dirs.size(); ++i)
            for (const Item& e : m_dirs[i]) {
                // A value of up to four bytes sits in the entry itself, marked here by 0. No real
                // position can be 0, since the header lies there.
                valueAt[i].push_back(e.bytes.size() > 4 ? pos : 0);
                if (e.bytes.size() > 4)
                    pos += (static_cast<std::uint32_t>(e.bytes.size()) + 1) & ~1u;
            }
        std::vector<std::uint32_t> blobAt;
        for (const auto& b : m_blobs) {
            blobAt.push_back(pos);
            // Rounds up to an even length so that the next item starts on an even offset: 9 bytes
            // take 10, and 10 stay 10.
            pos += (static_cast<std::uint32_t>(b.size()) + 1) & ~1u;
        }
        for (auto& d : m_dirs)
            for (Item& e : d)
                if (!e.blobs.empty()) {
                    // The real offsets replace the reserved zeros with just as many bytes, so the
                    // positions computed above still hold.
                    e.bytes.clear();
                    for (int b : e.blobs)
                        Put32(e.bytes, blobAt[static_cast<std::size_t>(b)]);
                }
        std::vector<std::uint8_t> out;
        out.push_back(m_big ? 'M' : 'I');
        out.push_back(m_big ? 'M' : 'I');
        Put16(out, 42);
        Put32(out, m_dirs.empty() ? 0 : dirAt[0]);
        for (std::size_t i = 0; i < m_dirs.size(); ++i) {
            Put16(out, static_cast<std::uint32_t>(m_dirs[i].size()));
            for (std::size_t k = 0; k < m_dirs[i].size(); ++k) {
                const Item& e = m_dirs[i][k];
                Put16(out, e.tag);
                Put16(out, e.type);
                Put32(out, e.count);
                if (valueAt[i][k]) {
                    Put32(out, valueAt[i][k]);
                } else {
                    // Short values are left-justified in the four-byte field and padded with zeros
                    // after them: a SHORT of 1 in a big-endian file gives 00 01 00 00.
                    std::vector<std::uint8_t> v = e.bytes;
                    v.resize(4, 0);
                    out.insert(out.end(), v.begin(), v.end());
                }
            }
            // A link of 0 ends the chain.
            Put32(out, i + 1 < m_dirs.size() ? dirAt[i + 1] : 0);
        }
        for (std::size_t i = 0; i < m_dirs.size(); ++i)
            for (std::size_t k = 0; k < m_dirs[i].size(); ++k)
                if (valueAt[i][k]) {
                    // Adds the padding byte where the previous item had an odd length. Values and
                    // blobs must be written in the same order in which their positions were given
                    // out.
                    out.resize(valueAt[i][k], 0);
                    out.insert(out.end(), m_dirs[i][k].bytes.begin(), m_dirs[i][k].bytes.end());
                }
        for (std::size_t b = 0; b < m_blobs.size(); ++b) {
            out.resize(blobAt[b], 0);
            out.insert(out.end(), m_blobs[b].begin(), m_blobs[b].end());
        }
        return out;
    }

private:
    struct Item {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
        std::vector<int> blobs;
    };
    bool m_big;
    std::vector<std::vector<Item>> m_dirs;
    std::vector<std::vector<std::uint8_t>> m_blobs;
};

// The samples as stored: 16-bit words in the file's order, else bit fields of `bits`, the most
// significant bit first, every row starting on a byte.
std::vector<std::uint8_t> RawKindPacked(const RawKindTiff& t, const std::vector<std::uint16_t>& v, int width,
                                        int height, int bits)
{
    std::vector<std::uint8_t> out;
    if (bits == 16) {
        for (std::uint16_t s : v)
            t.Put16(out, s);
        return out;
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t held = 0;
        int have = 0;
        for (int x = 0; x < width; ++x) {
            // At 12 bits, samples ABC and DEF (hex) give AB, keep C, then form CDEF and give CD
            // and EF. A sample wider than bits would spill into its neighbour, so the values must
            // fit the depth.
            held = (held << bits) | v[static_cast<std::size_t>(y) * width + x];
            have += bits;
            while (have >= 8) {
                have -= 8;
                out.push_back(static_cast<std::uint8_t>(held >> have));
            }
            // At most 7 unwritten bits remain, so with the next sample of up to 15 bits held needs
            // no more than 22.
            held &= (1u << have) - 1;
        }
        // The rest of a row fills the high bits of its last byte: a lone 12-bit ABC ends as AB C0.
        if (have > 0)
            out.push_back(static_cast<std::uint8_t>(held << (8 - have)));
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> LXRawKindDng(const LXRawKind& k, const std::vector<std::uint16_t>& area, int areaWidth,
                                       int areaHeight, const double matrix[9], const double neutral[3])
{
    const int width = areaWidth + k.left + k.right, height = areaHeight + k.top + k.bottom;
    const std::uint32_t white = (1u << k.bits) - 1;
    // The whole frame starts at the border value and the active area is copied over it. At 12 bits
    // white is 4095 and the border 3685.
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(width) * height,
                                     static_cast<std::uint16_t>(white * 9 / 10));
    for (int y = 0; y < areaHeight; ++y)
        std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(y) * areaWidth, areaWidth,
                    frame.begin() + static_cast<std::ptrdiff_t>(y + k.top) * width + k.left);

    RawKindTiff t(k.big);
    const int first = t.AddDirectory();
    // Without a preview both numbers name the same directory, which then holds the camera's tags
    // and the raw picture's together.
    const int raw = k.previewFirst ? t.AddDirectory() : first;
    // What describes the camera and its colour lies in the first directory.
    t.Text(first, 271, "Kindmaker");
    t.Text(first, 272, "Kindmaker Raw One");
    t.Shorts(first, 274, {1});
    t.Entry(first, 50706, 1, 4, {1, 4, 0, 0});
    t.Rationals(first, 50721, std::vector<double>(matrix, matrix + 9), true);
    t.Shorts(first, 50778, {21});
    t.Rationals(first, 50728, {neutral[0], neutral[1], neutral[2]}, false);
    if (k.previewFirst) {
        // An eighth of the active area each way, but at least one pixel, so that a tiny picture
        // still has a preview.
        const int pw = std::max(areaWidth / 8, 1), ph = std::max(areaHeight / 8, 1);
        std::vector<std::uint8_t> preview(static_cast<std::size_t>(pw) * ph * 3, 90);
        // The blob gets a copy, because the size of preview is still needed for the byte count
        // below.
        const int blob = t.AddBlob(preview);
        t.Longs(first, 254, {1});
        t.Longs(first, 256, {static_cast<std::uint32_t>(pw)});
        t.Longs(first, 257, {static_cast<std::uint32_t>(ph)});
        t.Shorts(first, 258, {8, 8, 8});
        t.Shorts(first, 259, {1});
        t.Shorts(first, 262, {2});
        t.BlobOffsets(first, 273, {blob});
        t.Shorts(first, 277, {3});
        t.Longs(first, 278, {static_cast<std::uint32_t>(ph)});
        t.Longs(first, 279, {static_cast<std::uint32_t>(preview.size())});
    }
    // The parts: tiles of lossless JPEG, each padded to its whole size, or the only strip.
    std::vector<int> blobs;
    std::vector<std::uint32_t> sizes;
    // Zero stands for a single strip. A tile size is ignored for uncompressed samples.
    const int side = k.lossless && k.tile > 0 ? k.tile : 0;
    // With tiles the steps run left to right, then down, the order in which TIFF numbers them: a
    // frame 100 wide with side 64 has tiles at 0 and 64. Without tiles each loop runs once, and
    // the step of at least 1 lets it end.
    for (int ty = 0; ty < (side ? height : 1); ty += std::max(side, 1))
        for (int tx = 0; tx < (side ? width : 1); tx += std::max(side, 1)) {
            const int pw = side ? side : width, ph = side ? side : height;
            // Samples of a tile past the frame's right or bottom edge stay zero, as a tile is
            // always stored at its full size.
            std::vector<std::uint16_t> part(static_cast<std::size_t>(pw) * ph, 0);
            for (int y = 0; y < ph && ty + y < height; ++y)
                for (int x = 0; x < pw && tx + x < width; ++x)
                    part[static_cast<std::size_t>(y) * pw + x] = frame[static_cast<std::size_t>(ty + y) * width + tx + x];
            std::vector<std::uint8_t> data;
            if (k.lossless) {
                // Two components a line: the two colours that alternate along a row.
                LosslessJpegEncoder coder(part.data(), ph, pw / 2, 2, k.bits, pw, 2);
                coder.Encode(data);
            } else {
                data = RawKindPacked(t, part, pw, ph, k.bits);
            }
            // The size is taken before the data is moved into the builder. Sizes and blobs grow
            // together, so entry n of both describes the same part.
            sizes.push_back(static_cast<std::uint32_t>(data.size()));
            blobs.push_back(t.AddBlob(std::move(data)));
        }
    t.Longs(raw, 254, {0});
    t.Longs(raw, 256, {static_cast<std::uint32_t>(width)});
    t.Longs(raw, 257, {static_cast<std::uint32_t>(height)});
    t.Shorts(raw, 258, {static_cast<std::uint32_t>(k.bits)});
    t.Shorts(raw, 259, {k.lossless ? 7u : 1u});
    t.Shorts(raw, 262, {32803});
    t.Shorts(raw, 277, {1});
    if (side) {
        t.Longs(raw, 322, {static_cast<std::uint32_t>(side)});
        t.Longs(raw, 323, {static_cast<std::uint32_t>(side)});
        t.BlobOffsets(raw, 324, blobs);
        t.Longs(raw, 325, sizes);
    } else {
        t.BlobOffsets(raw, 273, blobs);
        t.Longs(raw, 278, {static_cast<std::uint32_t>(height)});
        t.Longs(raw, 279, sizes);
    }
    t.Shorts(raw, 33421, {2, 2});
    t.Entry(raw, 33422, 1, 4, {0, 1, 1, 2});
    t.Longs(raw, 50714, {0});
    t.Longs(raw, 50717, {white});
    // The order is top, left, bottom, right, with the last two exclusive and counted from the
    // frame's corner: top 4 and an active height of 100 give bottom 104. Without borders the tag
    // is left out, and the active area is then the whole frame.
    if (k.top || k.left || k.bottom || k.right)
        t.Longs(raw, 50829,
                {static_cast<std::uint32_t>(k.top), static_cast<std::uint32_t>(k.left),
                 static_cast<std::uint32_t>(k.top + areaHeight), static_cast<std::uint32_t>(k.left + areaWidth)});
    return t.Build();
}

bool LXWriteRawKindDng(const wxString& path, const LXRawKind& kind, const std::vector<std::uint16_t>& area,
                       int width, int height, const double matrix[9], const double neutral[3])
{
    const std::vector<std::uint8_t> bytes = LXRawKindDng(kind, area, width, height, matrix, neutral);
    std::ofstream f(std::string(path.utf8_str()), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings a late write error into the result. A file that could not be opened
    // also gives false, as the stream has been in a failed state since then.
    return static_cast<bool>(f.flush());
}
