// Sample loaders of the automatic raw developer and its lossless-JPEG decoder (ITU-T T.81,
// lossless process: Huffman-coded differences against one of seven predictors, restarts).
#include "engine/develop/LXAutoState.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace lxauto {

namespace {

// Places the samples of a raw file in image_buffer. load_raw seeks to the data and runs the chosen
// loader; two loaders pass samples through store_raw_sample, while unpacked_load_raw writes the
// buffer itself. For lossless JPEG, ljpeg_start parses a stream's header into tables, then
// ljpeg_read_row decodes its rows in order, taking each difference from ljpeg_diff, which draws on
// read_bits. That state sits in an LjpegStream with its own copy of the Input, so tiles can be
// decoded side by side. Damage found while decoding is noted in a DataError, and report_data_error
// logs the first one.
constexpr std::uint32_t kLoadNoTiles = 2147483647u;
constexpr int kMaxNodes = 2048;

void NoteDataError(const Input& in, DataError& e)
{
    if (e.set)
        return;
    e.set = true;
    e.at_end = in.eof();
    e.where = in.tell();
}

// Builds the tree of one Huffman table from its 16 counts and symbols (src, avail bytes) as a
// canonical code: each call makes the next node, which branches while codes remain at deeper
// levels, or holds the next symbol. False for a table that runs past its segment or holds a
// symbol above 16; a pool of more than kMaxNodes nodes is an overflow.
struct TreeBuilder {
    const std::uint8_t* src;
    std::size_t avail;
    std::vector<HuffNode>& nodes;
    // Symbols handed out so far. After a successful build it is also the number of symbol bytes
    // used, which ljpeg_start needs to find the next table.
    int leaf = 0;
    bool overflow = false;

    // `used` becomes the code length of the next symbol. With counts 0, 1, 2 for lengths 1 to 3,
    // symbol 0 gives used = 2, so levels 0 and 1 branch and level 2 holds it (code 00); symbol 1
    // gives used = 3 and lands one level deeper as 010, symbol 2 as 011. Since used never exceeds
    // 16, neither does the depth of the recursion.
    bool build(int level)
    {
        if (nodes.size() >= static_cast<std::size_t>(kMaxNodes)) {
            overflow = true;
            return false;
        }
        // An index and not a reference, because the recursive calls append to the vector and may
        // move its storage.
        const std::size_t self = nodes.size();
        nodes.emplace_back();
        int sum = 0, used = 0;
        while (used < 16 && sum <= leaf)
            sum += src[used++];
        if (sum <= leaf)
            return true;
        if (level < used) {
            for (int b = 0; b < 2; ++b) {
                nodes[self].branch[b] = static_cast<std::int16_t>(nodes.size());
                if (!build(level + 1))
                    return false;
            }
            return true;
        }
        // ljpeg_diff reads and shifts by this symbol as a bit count, so a value above 16 must not
        // enter the tree.
        if (16u + leaf >= avail || src[16 + leaf] > 16)
            return false;
        nodes[self].leaf = src[16 + leaf];
        ++leaf;
        return true;
    }
};

// Fills the look-up table of the tree rooted at `root` for codes of up to kLookBits bits.
void FillLook(const std::vector<HuffNode>& nodes, int node, int depth, unsigned prefix,
              std::vector<JpegHeader::Look>& look)
{
    constexpr int kBits = JpegHeader::kLookBits;
    const HuffNode& n = nodes[node];
    if (n.branch[0] < 0) {
        // A code of `depth` bits owns each index that begins with it: code 010 fills 1 << (kBits -
        // 3) entries in a row, from 2 << (kBits - 3) on.
        const unsigned first = prefix << (kBits - depth), count = 1u << (kBits - depth);
        for (unsigned i = 0; i < count; ++i)
            look[first + i] = {static_cast<std::uint8_t>(depth), n.leaf};
        return;
    }
    if (depth == kBits)
        return;  // longer codes: length 0, the tree is walked
    FillLook(nodes, n.branch[0], depth + 1, prefix << 1, look);
    FillLook(nodes, n.branch[1], depth + 1, prefix << 1 | 1, look);
}

}  // namespace

std::size_t Input::read(void* out, std::size_t n)
{
    std::size_t got = 0;
    if (pos >= 0 && pos < size)
        got = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), size - pos));
    if (got)
        std::memcpy(out, data + pos, got);
    pos += static_cast<std::int64_t>(got);
    if (got < n)
        at_end = true;
    return got;
}

void State::report_data_error(const DataError& e)
{
    if (!e.set || data_error)
        return;
    if (e.at_end)
        message("%s: Unexpected end of file\n", input_path.c_str());
    else
        message("%s: Corrupt data near 0x%llx\n", input_path.c_str(), static_cast<unsigned long long>(e.where));
    data_error = 1;
}

void State::report_data_error(const Input& in)
{
    DataError e;
    NoteDataError(in, e);
    report_data_error(e);
}

void State::load_raw()
{
    input_file.seek(data_offset);
    switch (raw_loader) {
    case RawLoader::adobe_dng_load_raw_nc: adobe_dng_load_raw_nc(); break;
    case RawLoader::tiled_ljpeg_load_raw: tiled_ljpeg_load_raw(); break;
    case RawLoader::unpacked_load_raw: unpacked_load_raw(); break;
    case RawLoader::none: break;
    }
}

void State::store_raw_sample(std::uint32_t row, std::uint32_t col, const std::uint16_t*& samples)
{
    // The subtraction is unsigned: in the plain layouts a sample above or left of the picture
    // wraps to a huge value (row 2 with a top margin of 4 gives 4294967294) and fails the range
    // test below.
    std::uint32_t r = row - top_margin, c = col - left_margin;
    if (filters) {
        if (fuji_width) {
            // Turns the staggered position by 45 degrees. With fuji_width 100, r = 10 and c = 5
            // become row 10 + 99 - 2 = 107 and column 10 + 3 = 13. The row goes through r2 because
            // the column still needs the old r.
            const std::uint32_t r2 = r + fuji_width - 1 - (c >> 1);
            c = r + ((c + 1) >> 1);
            r = r2;
        }
        // With shrink 1 the four samples of a 2 x 2 block share one pixel, each in the channel of
        // its colour; cfa_color takes the full-size position, not the halved one.
        if (r < height && c < width)
            image_buffer[static_cast<std::size_t>(r >> shrink) * iwidth + (c >> shrink)][cfa_color(
                static_cast<int>(r), static_cast<int>(c))] = *samples;
        // The pointer moves on even when the sample was outside the picture, so the caller's row
        // stays in step.
        samples += is_raw;
    } else {
        if (r < height && c < width) {
            Pixel& p = image_buffer[static_cast<std::size_t>(r) * iwidth + c];
            for (std::uint32_t i = 0; i < tiff_samples; ++i)
                p[i] = samples[i];
        }
        samples += tiff_samples;
    }
}

void State::adobe_dng_load_raw_nc()
{
    const std::size_t n = static_cast<std::size_t>(raw_width) * tiff_samples;
    std::vector<std::uint16_t> row;
    std::vector<std::uint8_t> bytes;
    try {
        row.resize(n);
        if (tiff_bps == 16)
            bytes.resize(2 * n);
    } catch (const std::bad_alloc&) {
        out_of_memory("adobe_dng_load_raw_nc()");
    }
    BitReader br;
    DataError error;
    for (std::uint32_t r = 0; r < raw_height; ++r) {
        if (tiff_bps == 16) {
            // A short read keeps what the buffer held for the bytes missing.
            if (input_file.read(bytes.data(), bytes.size()) < bytes.size())
                NoteDataError(input_file, error);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t a = bytes[2 * i], b = bytes[2 * i + 1];
                row[i] = static_cast<std::uint16_t>(byte_order == 0x4949 ? a | b << 8 : a << 8 | b);
            }
        } else {
            br.reset();  // rows start on a byte boundary
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<std::uint16_t>(
                    read_bits(input_file, br, zero_after_ff != 0, error, static_cast<int>(tiff_bps)));
        }
        report_data_error(error);
        const std::uint16_t* p = row.data();
        for (std::uint32_t c = 0; c < raw_width; ++c)
            store_raw_sample(r, c, p);
    }
}

void State::unpacked_load_raw()
{
    int bits = 1;
    // Finds the smallest width with 1 << bits at or above maximum: 4095 gives 12, 16383 gives 14.
    // The test in the column loop uses it to spot samples that are too large.
    while (bits < 32 && (1ull << bits) < maximum)
        ++bits;
    input_file.skip(2 * (static_cast<std::int64_t>(top_margin) * raw_width + left_margin));
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(2 * static_cast<std::size_t>(width));
    } catch (const std::bad_alloc&) {
        out_of_memory("unpacked_load_raw()");
    }
    for (int row = 0; row < height; ++row) {
        if (input_file.read(bytes.data(), bytes.size()) < bytes.size())
            report_data_error(input_file);
        for (int col = 0; col < width; ++col) {
            const std::uint32_t a = bytes[2 * col], b = bytes[2 * col + 1];
            const std::uint32_t v = byte_order == 0x4949 ? a | b << 8 : a << 8 | b;
            image_buffer[static_cast<std::size_t>(row >> shrink) * iwidth + (col >> shrink)][cfa_color(row, col)] =
                static_cast<std::uint16_t>(v);
            if (bits < 32 && (v >> bits) != 0)
                report_data_error(input_file);
        }
        // Passes the rest of this row and the left margin of the next in one step, which lands on
        // the next picture sample.
        input_file.skip(2 * (static_cast<std::int64_t>(raw_width) - width));
    }
}

// ---------------------------------------------------------------------------------------------
// Lossless JPEG.

unsigned State::read_bits(Input& in, BitReader& br, bool zeroAfterFF, DataError& error, int n) const
{
    if (n <= 0 || br.marker)
        return 0;
    while (br.vbits < n) {
        int c = in.get();
        if (c < 0) {
            NoteDataError(in, error);
            c = 0xFF;
        }
        // In JPEG data a 0xFF byte is followed by a stuffed 0, swallowed here; anything else after
        // it is a marker, which ends the bits.
        if (c == 0xFF && zeroAfterFF && in.get() != 0) {
            br.marker = true;
            return 0;
        }
        br.bitbuf = (br.bitbuf << 8) | static_cast<unsigned>(c);
        br.vbits += 8;
    }
    // The unread bits are the low vbits of bitbuf. With bits 10110100, vbits 8 and n 3, shifting
    // left by 24 and right by 29 leaves 101 = 5; five bits remain, and the next left shift pushes
    // the used ones out.
    const unsigned v = br.bitbuf << (32 - br.vbits) >> (32 - n);
    br.vbits -= n;
    return v;
}

unsigned State::read_bits(LjpegStream& s, int n) const { return read_bits(s.in, s.br, s.zero_after_ff, s.error, n); }

// Expects s.in at the start of a stream and, on success, leaves it at the first coded byte after
// the scan header. False means a stream that cannot be decoded, while an overfull node pool throws
// Failure.
bool State::ljpeg_start(LjpegStream& s, bool info_only) const
{
    JpegHeader& jh = s.jh;
    jh = JpegHeader();
    // The sentinel means no restarts. It is prime and larger than both 16-bit sizes, so row *
    // width is a multiple of it for row 0 alone.
    jh.restart = kLoadNoTiles;
    Input& in = s.in;
    in.get();
    if (in.get() != 0xD8)
        return false;
    std::vector<std::uint8_t> data;
    for (;;) {
        const int m0 = in.get(), m1 = in.get(), l0 = in.get(), l1 = in.get();
        if (l1 < 0)
            return false;  // the file ended
        const int marker = m0 << 8 | m1, length = l0 << 8 | l1;
        if (marker <= 0xFF00 || length < 2)
            return false;
        data.resize(static_cast<std::size_t>(length - 2));
        if (in.read(data.data(), data.size()) < data.size())
            return false;
        const std::size_t n = data.size();
        if (marker == 0xFFC3 || marker == 0xFFC0) {
            if (n < 6)
                return false;
            // data[7] holds the sampling factors of the first component: 0x21 means two samples
            // across for one of the others. The extra one counts as a component of its own, so
            // three components become four values.
            jh.sraw = marker == 0xFFC3 && n > 7 && data[7] == 0x21;
            jh.bits = data[0];
            jh.high = data[1] << 8 | data[2];
            jh.wide = data[3] << 8 | data[4];
            jh.clrs = data[5] + (jh.sraw ? 1 : 0);
            if (length == 11 && !dng_version)
                in.get();
        } else if (marker == 0xFFC4) {
            if (info_only)
                continue;
            std::size_t p = 0;
            while (p < n && data[p] < 4) {
                const int id = data[p++];
                jh.huff[id] = static_cast<int>(jh.nodes.size());
                if (n - p < 16)
                    return false;
                TreeBuilder tb{data.data() + p, n - p, jh.nodes};
                if (!tb.build(0)) {
                    if (tb.overflow) {
                        message("%s: decoder table overflow\n", input_path.c_str());
                        throw Failure();
                    }
                    return false;
                }
                p += 16 + static_cast<std::size_t>(tb.leaf);
            }
        } else if (marker == 0xFFDA) {
            if (n < 1 || 1u + 2u * data[0] >= n)
                return false;
            jh.psv = data[1 + 2 * data[0]];
            break;
        } else if (marker == 0xFFDD) {
            if (n < 2)
                return false;
            jh.restart = data[0] << 8 | data[1];
            if (jh.restart == 0)
                jh.restart = kLoadNoTiles;
        }
    }
    // Streams this decoder cannot hold: no frame, a precision outside 2..16, no or more than
    // four components (tables and predictors exist for four).
    if (jh.bits < 2 || jh.bits > 16 || jh.clrs < 1 || jh.clrs > 4 || jh.wide < 1 || jh.high < 1)
        return false;
    // The variant predicts from three samples back: it needs three components.
    if (jh.sraw && jh.clrs < 3)
        return false;
    if (info_only)
        return true;
    if (jh.sraw) {
        // Values 0 and 1 are both samples of the first component and share its table; values 2 and
        // 3 take the second. Table 1 has to be copied before it is overwritten.
        jh.huff[2] = jh.huff[3] = jh.huff[1];
        jh.huff[1] = jh.huff[0];
    }
    if (jh.nodes.empty())
        jh.nodes.emplace_back();  // no tables: every code is the empty leaf 0
    try {
        jh.row.assign(static_cast<std::size_t>(jh.wide) * jh.clrs * 2, 0);
        for (int c = 0; c < jh.clrs; ++c) {
            if (jh.huff[c] >= static_cast<int>(jh.nodes.size()))
                jh.huff[c] = 0;
            bool shared = false;
            for (int k = 0; k < c; ++k)
                if (jh.huff[k] == jh.huff[c]) {
                    jh.look[c] = jh.look[k];
                    shared = true;
                    break;
                }
            if (!shared) {
                jh.look[c].assign(1u << JpegHeader::kLookBits, {0, 0});
                FillLook(jh.nodes, jh.huff[c], 0, 0, jh.look[c]);
            }
        }
    } catch (const std::bad_alloc&) {
        out_of_memory("ljpeg_start()");
    }
    s.zero_after_ff = true;
    return true;
}

int State::ljpeg_diff(LjpegStream& s, int table) const
{
    const JpegHeader& jh = s.jh;
    int len = -1;
    // Fast path: when the next bits lie in plain bytes (no marker, not past the end), the table
    // gives the leaf that walking the tree bit by bit would reach, and the same bits are taken.
    if (!s.br.marker) {
        constexpr int kBits = JpegHeader::kLookBits;
        // The look ahead works on copies, so the stream does not move until the code's length is
        // known; read_bits then takes just those bits.
        std::uint32_t buf = s.br.bitbuf;
        int v = s.br.vbits;
        std::int64_t p = s.in.pos;
        bool plain = true;
        while (v < kBits) {
            if (p < 0 || p >= s.in.size) {
                plain = false;
                break;
            }
            const std::uint8_t c = s.in.data[p++];
            if (c == 0xFF && s.zero_after_ff) {
                if (p >= s.in.size || s.in.data[p] != 0) {
                    plain = false;
                    break;
                }
                ++p;
            }
            buf = (buf << 8) | c;
            v += 8;
        }
        if (plain) {
            const JpegHeader::Look e = jh.look[table][buf << (32 - v) >> (32 - kBits)];
            if (e.length) {
                read_bits(s, e.length);
                len = e.leaf;
            }
        }
    }
    if (len < 0) {
        int node = jh.huff[table];
        while (jh.nodes[node].branch[0] >= 0)
            node = jh.nodes[node].branch[read_bits(s, 1)];
        len = jh.nodes[node].leaf;
    }
    // Length 16 stands for -32768 with no further bits, except in DNG files before version 1.1,
    // where 16 bits follow.
    if (len == 16 && !(dng_version && dng_version < 0x01010000u))
        return -32768;
    if (len == 0)
        return 0;
    int diff = static_cast<int>(read_bits(s, len));
    // A leading 0 bit marks a negative value: for length 3, bits 101 are 5, while 010 is 2 - 7 =
    // -5.
    if ((diff & (1 << (len - 1))) == 0)
        diff -= (1 << len) - 1;
    return diff;
}

// Rows must be asked for in order from 0, since the bit stream and the prediction carry on from
// the row before. The result points into jh.row and is overwritten two calls later.
const std::uint16_t* State::ljpeg_read_row(int jrow, LjpegStream& s) const
{
    JpegHeader& jh = s.jh;
    const int clrs = jh.clrs;
    const std::size_t rowSize = static_cast<std::size_t>(jh.wide) * clrs;
    // Restarts are looked for at row starts: with 100 columns and an interval of 200, at rows 0,
    // 2, 4 and so on. The product is 64-bit because it can pass 31 bits.
    if (static_cast<std::int64_t>(jrow) * jh.wide % jh.restart == 0) {
        for (std::uint16_t& v : jh.vpred)
            v = static_cast<std::uint16_t>(1u << (jh.bits - 1));
        if (jrow) {
            int prev = 0, c = 0;
            do {
                prev = c;
                c = s.in.get();
            } while (c >= 0 && !(prev == 0xFF && c >= 0xD0 && c <= 0xDF));
        }
        s.br.reset();
    }
    std::uint16_t* row = jh.row.data() + (jrow & 1) * rowSize;
    const std::uint16_t* above = jh.row.data() + ((jrow + 1) & 1) * rowSize;
    std::size_t i = 0;
    for (int col = 0; col < jh.wide; ++col)
        for (int c = 0; c < clrs; ++c, ++i) {
            const int diff = ljpeg_diff(s, c);
            int pred;
            // With four values per group, the second sample is predicted from the first beside it,
            // and the first from the second of the previous group, three places back.
            if (jh.sraw && c <= 1 && (col || c))
                pred = row[i - (c ? 1 : 3)];
            else if (col)
                pred = row[i - clrs];
            else {
                // The first column continues from the first sample of the row above, which vpred
                // keeps as a running sum.
                pred = jh.vpred[c];
                jh.vpred[c] = static_cast<std::uint16_t>(jh.vpred[c] + diff);
            }
            if (jrow && col) {
                const int a = pred, b = above[i], e = above[i - clrs];
                // a is left, b above, e above left. With a = 10, b = 20, e = 12, predictors 4 to 7
                // give 18, 14, 19 and 15.
                switch (jh.psv) {
                case 1: break;
                case 2: pred = b; break;
                case 3: pred = e; break;
                case 4: pred = a + b - e; break;
                case 5: pred = a + ((b - e) >> 1); break;
                case 6: pred = b + ((a - e) >> 1); break;
                case 7: pred = (a + b) >> 1; break;
                default: pred = 0;
                }
            }
            row[i] = static_cast<std::uint16_t>(pred + diff);
            if (row[i] >> jh.bits)
                NoteDataError(s.in, s.error);
        }
    return row;
}

void State::tiled_ljpeg_load_raw()
{
    // The tiles in file order: where each lands and where its stream starts. A missing or
    // malformed stream ends the list; the tiles after it keep zero samples.
    struct Tile {
        std::uint32_t trow, tcol;
        std::int64_t stream;
    };
    const bool tiled = tile_length < kLoadNoTiles;
    const std::uint32_t wrap = std::min<std::uint32_t>(tile_width, raw_width);
    const std::uint32_t tileRows = tiled ? std::min<std::uint32_t>(tile_length, raw_height) : raw_height;
    const std::uint64_t tileArea = static_cast<std::uint64_t>(wrap) * tileRows;
    // Has to equal the step of store_raw_sample, or the size check in positions would not match
    // what is read from a row.
    const std::uint32_t advance = filters ? is_raw : tiff_samples;
    // How many positions a stream row fills, and whether its row holds the samples they take.
    auto positions = [&](const JpegHeader& jh) -> std::uint64_t {
        const std::uint64_t per = static_cast<std::uint64_t>(jh.wide) * (filters ? jh.clrs : 1) / is_raw;
        if (per == 0 || per * advance > static_cast<std::uint64_t>(jh.wide) * jh.clrs || per > 2 * tileArea)
            return 0;
        return per;
    };

    std::vector<Tile> tiles;
    std::uint64_t trow = 0, tcol = 0;
    while (trow < raw_height) {
        if (tiled && tiles.size() >= tile_offsets_count)
            break;
        const std::int64_t save = input_file.tell();
        const std::int64_t stream = tiled ? static_cast<std::int64_t>(read_u32()) : save;
        LjpegStream s;
        s.in = input_file;
        s.in.seek(stream);
        if (!ljpeg_start(s, false) || positions(s.jh) == 0)
            break;
        zero_after_ff = 1;
        tiles.push_back({static_cast<std::uint32_t>(trow), static_cast<std::uint32_t>(tcol), stream});
        if (!tiled)
            break;
        input_file.seek(save + 4);
        tcol += tile_width;
        if (tcol >= raw_width) {
            tcol = 0;
            trow += tile_length;
        }
    }

    // Each stream fills its tile from the tile's corner; positions wrap at the tile's (or the
    // frame's) width. Decoding stops once the tile is full.
    std::vector<DataError> errors(tiles.size());
    std::atomic<bool> failed{false};
    auto decode = [&](std::size_t k) {
        LjpegStream s;
        s.in = input_file;
        s.in.seek(tiles[k].stream);
        try {
            if (!ljpeg_start(s, false))
                return;
        } catch (...) {
            // An exception must not leave a worker, so it is turned into a flag and thrown again
            // after the bands are done.
            failed = true;  // logged where it failed
            return;
        }
        const std::uint64_t per = positions(s.jh);
        // The bottom tiles may reach past the frame: at row 768 of 1000, a 256-row tile keeps 232
        // rows.
        const std::uint32_t rowCap = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(tileRows, static_cast<std::uint64_t>(raw_height) - tiles[k].trow));
        std::uint32_t row = 0, col = 0;
        for (int jrow = 0; jrow < s.jh.high && row < rowCap; ++jrow) {
            const std::uint16_t* rp = ljpeg_read_row(jrow, s);
            for (std::uint64_t j = 0; j < per && row < rowCap; ++j) {
                store_raw_sample(tiles[k].trow + row, tiles[k].tcol + col, rp);
                // Rows of the stream and of the tile need not match: with 128 positions per stream
                // row and a wrap of 256, two stream rows fill one tile row.
                if (++col >= wrap) {
                    col = 0;
                    ++row;
                }
            }
        }
        errors[k] = s.error;
    };
    // Tiles cover disjoint pixels unless pixels stand for 2 x 2 blocks or the layout is
    // staggered; only then is the order of the tiles seen, and they are decoded one by one.
    if (shrink == 0 && fuji_width == 0 && tiles.size() > 1) {
        for_bands(
            static_cast<int>(tiles.size()),
            [&](int first, int last) {
                for (int k = first; k < last; ++k)
                    decode(static_cast<std::size_t>(k));
            },
            static_cast<std::size_t>(tileArea));
    } else {
        for (std::size_t k = 0; k < tiles.size(); ++k)
            decode(k);
    }
    if (failed)
        throw Failure();
    for (const DataError& e : errors)
        report_data_error(e);
}

}  // namespace lxauto
