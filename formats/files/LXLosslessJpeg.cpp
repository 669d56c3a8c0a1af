#include "formats/files/LXLosslessJpeg.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "formats/files/LXFileError.h"

// The encoder's loops are built twice on x86-64, for processors with AVX2 and BMI2 and for the
// rest, and the program picks one when it starts; elsewhere once. Both make the same bytes:
// defining LORVEX_PLAIN_CODER builds only the second, so that the stream tests can check it on
// a processor that would pick the first.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(LORVEX_PLAIN_CODER)
#define LX_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LX_VECTOR_CLONES
#endif

namespace {

[[noreturn]] void Damaged()
{
    throw LXFileError(LXFE_TILE_DATA);
}

// Category (SSSS) of a difference taken as a signed 16-bit value: 0 for 0, else the number of
// significant bits of its magnitude (16 for -32768).
inline int Category(int d)
{
    const unsigned m = static_cast<unsigned>(d < 0 ? -d : d);
    return m == 0 ? 0 : 32 - __builtin_clz(m);
}

inline int Difference(unsigned sample, unsigned prediction)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sample - prediction));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

bool LosslessJpegTable::Derive()
{
    // Canonical codes in huffval order (Annex C): the counter starts at 0, counts up per code
    // and doubles when the length grows.
    std::memset(size, 0, sizeof(size));
    std::memset(code, 0, sizeof(code));
    std::memset(lookLength, 0, sizeof(lookLength));
    std::memset(lookSymbol, 0, sizeof(lookSymbol));
    int total = 0;
    for (int l = 1; l <= 16; ++l)
        total += bits[l];
    if (total > 256 || total > count)
        return false;

    std::uint32_t c = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        if (bits[l] == 0) {
            mincode[l] = 0;
            maxcode[l] = -1;
            valptr[l] = k;
        } else {
            valptr[l] = k;
            mincode[l] = static_cast<std::int32_t>(c);
            for (int i = 0; i < bits[l]; ++i, ++k, ++c) {
                if (c >= (1u << l))
                    return false;  // more codes of this length than fit
                const std::uint8_t sym = huffval[k];
                code[sym] = static_cast<std::uint16_t>(c);
                size[sym] = static_cast<std::uint8_t>(l);
                if (l <= 8) {
                    const int shift = 8 - l;
                    const int first = static_cast<int>(c << shift);
                    for (int j = 0; j < (1 << shift); ++j) {
                        lookLength[first + j] = static_cast<std::uint8_t>(l);
                        lookSymbol[first + j] = sym;
                    }
                }
            }
            maxcode[l] = static_cast<std::int32_t>(c - 1);
        }
        c <<= 1;
    }
    maxcode[17] = 0xFFFFF;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Encoder

LosslessJpegEncoder::LosslessJpegEncoder(const std::uint16_t* samples, int lines, int samplesPerLine,
                                         int components, int precision, int lineDistance,
                                         int pixelDistance)
    : m_samples(samples),
      m_lines(lines),
      m_samplesPerLine(samplesPerLine),
      m_components(components),
      m_precision(precision),
      m_lineDistance(lineDistance),
      m_pixelDistance(pixelDistance)
{
}

namespace {

// What the first pass over a tile leaves for the second, per sample in scan order: its
// category and its extra bits, already cut to the category's width. A coder thread keeps these
// buffers from tile to tile.
struct ScanSymbols {
    std::unique_ptr<std::uint16_t[]> extra;
    std::unique_ptr<std::uint8_t[]> category;
    std::size_t capacity = 0;
    std::unique_ptr<std::uint16_t[]> line;  // one line gathered from spread-out pixels
    std::size_t lineCapacity = 0;
};

ScanSymbols& ThreadSymbols(std::size_t count, std::size_t lineLength)
{
    thread_local ScanSymbols s;
    if (s.capacity < count) {
        s.extra.reset();
        s.category.reset();
        s.capacity = 0;
        s.extra.reset(new std::uint16_t[count]);
        s.category.reset(new std::uint8_t[count]);
        s.capacity = count;
    }
    if (s.lineCapacity < lineLength) {
        s.line.reset();
        s.lineCapacity = 0;
        s.line.reset(new std::uint16_t[lineLength]);
        s.lineCapacity = lineLength;
    }
    return s;
}

// The category and extra bits of the difference s - prev. The category is the bit length of
// the magnitude, read from the exponent of the magnitude as a float (exact: magnitudes stay
// below 2^17), so that the loops below become vector code. The extra bits are the difference,
// less one when it is negative, cut to the bits below the magnitude's top bit and one more;
// category 16 (-32768) has none.
__attribute__((always_inline)) inline void SymbolOfDifference(std::uint16_t s, std::uint16_t prev, std::uint16_t& extra,
                                                              std::uint8_t& category)
{
    const std::uint16_t d = static_cast<std::uint16_t>(s - prev);
    const std::uint16_t sign = static_cast<std::uint16_t>(static_cast<std::int16_t>(d) >> 15);
    const std::uint16_t m = static_cast<std::uint16_t>((d ^ sign) - sign);
    std::uint16_t below = static_cast<std::uint16_t>(m | (m >> 1));
    below = static_cast<std::uint16_t>(below | (below >> 2));
    below = static_cast<std::uint16_t>(below | (below >> 4));
    below = static_cast<std::uint16_t>(below | (below >> 8));
    below = static_cast<std::uint16_t>(below ^ static_cast<std::uint16_t>(static_cast<std::int16_t>(m) >> 15));
    extra = static_cast<std::uint16_t>((d + sign) & below);
    const std::int32_t exponent =
        static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(m))) >> 23);
    category = static_cast<std::uint8_t>(std::max(exponent - 126, 0));
}

// The symbols of the differences s[i] - prev[i] of n samples, 32 at a time. A line's samples
// rarely come in whole blocks (a tile line of 256 has 254 after its first pixel), so the last
// block is the line's last 32 samples again, overlapping the one before: outputs are written
// apart from the inputs, and the samples done twice come out the same. Only lines shorter than
// a block go one sample at a time.
LX_VECTOR_CLONES void
SymbolsOfDifferences(const std::uint16_t* s, const std::uint16_t* prev, int n, std::uint16_t* extra,
                     std::uint8_t* category)
{
    constexpr int kBlock = 32;
    if (n < kBlock) {
        for (int i = 0; i < n; ++i)
            SymbolOfDifference(s[i], prev[i], extra[i], category[i]);
        return;
    }
    for (int at = 0;; at += kBlock) {
        if (at > n - kBlock)
            at = n - kBlock;
        for (int k = 0; k < kBlock; ++k)
            SymbolOfDifference(s[at + k], prev[at + k], extra[at + k], category[at + k]);
        if (at == n - kBlock)
            return;
    }
}

using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

// Counts the categories 0..16 of `count` samples per lane of 32: lanes[k][l] is the number of
// samples i with category k and i % 32 = l. Vector compares into byte counters, emptied into
// the lanes before they can overflow.
LX_VECTOR_CLONES void
CountCategories(const std::uint8_t* category, std::size_t count, std::uint32_t (*lanes)[32])
{
    const std::size_t whole = count / 32 * 32;
    for (std::size_t i = 0; i < whole;) {
        const std::size_t end = std::min(whole, i + 255 * 32);
        // Categories 1..8, then 9..16: eight counters at a time stay in registers.
        for (int first = 1; first <= 16; first += 8) {
            Bytes32 counter[8] = {};
            for (std::size_t j = i; j < end; j += 32) {
                Bytes32 v;
                std::memcpy(&v, category + j, 32);
                for (int k = 0; k < 8; ++k)
                    counter[k] -= reinterpret_cast<Bytes32>(v == static_cast<std::uint8_t>(first + k));
            }
            for (int k = 0; k < 8; ++k)
                for (int l = 0; l < 32; ++l)
                    lanes[first + k][l] += counter[k][l];
        }
        i = end;
    }
    // Category 0: the rest of each lane.
    for (int l = 0; l < 32; ++l) {
        std::uint32_t others = 0;
        for (int k = 1; k <= 16; ++k)
            others += lanes[k][l];
        lanes[0][l] += static_cast<std::uint32_t>(whole / 32) - others;
    }
    for (std::size_t i = whole; i < count; ++i)
        ++lanes[category[i]][i % 32];
}

}  // namespace

void LosslessJpegEncoder::Analyse()
{
    constexpr int kLinesAhead = 8;
    const int C = m_components;
    const int n = m_samplesPerLine * C;
    const bool packed = m_pixelDistance == C;
    ScanSymbols& symbols = ThreadSymbols(static_cast<std::size_t>(m_lines) * n, packed ? 0 : n);
    m_extra = symbols.extra.get();
    m_category = symbols.category.get();

    std::uint16_t prediction[4];
    for (int c = 0; c < C; ++c)
        prediction[c] = static_cast<std::uint16_t>(1u << (m_precision - 1));
    for (int line = 0; line < m_lines; ++line) {
        const std::uint16_t* row = m_samples + static_cast<std::ptrdiff_t>(line) * m_lineDistance;
        // The lines of a tile lie a picture's width apart: fetching a few lines ahead keeps the
        // pass from waiting on memory at the start of every line.
        if (line + kLinesAhead < m_lines) {
            const char* ahead = reinterpret_cast<const char*>(row + static_cast<std::ptrdiff_t>(kLinesAhead) * m_lineDistance);
            const std::size_t bytes = static_cast<std::size_t>(m_samplesPerLine - 1) * m_pixelDistance * 2 + C * 2;
            for (std::size_t b = 0; b < bytes; b += 64)
                __builtin_prefetch(ahead + b);
            __builtin_prefetch(ahead + bytes - 1);
        }
        if (!packed) {
            std::uint16_t* gathered = symbols.line.get();
            for (int p = 0; p < m_samplesPerLine; ++p)
                for (int c = 0; c < C; ++c)
                    gathered[p * C + c] = row[static_cast<std::ptrdiff_t>(p) * m_pixelDistance + c];
            row = gathered;
        }
        std::uint16_t* extra = symbols.extra.get() + static_cast<std::size_t>(line) * n;
        std::uint8_t* category = symbols.category.get() + static_cast<std::size_t>(line) * n;
        // The first pixel from the one above (on the first line from the middle value), every
        // other from its left neighbour.
        SymbolsOfDifferences(row, prediction, C, extra, category);
        SymbolsOfDifferences(row + C, row, n - C, extra + C, category + C);
        for (int c = 0; c < C; ++c)
            prediction[c] = row[c];
    }
    // Sample i of the scan belongs to component i % C; with one, two or four components that is
    // its lane modulo C.
    std::memset(m_freq, 0, sizeof(m_freq));
    const std::size_t count = static_cast<std::size_t>(m_lines) * n;
    if (32 % C == 0) {
        std::uint32_t lanes[17][32] = {};
        CountCategories(symbols.category.get(), count, lanes);
        for (int k = 0; k <= 16; ++k)
            for (int l = 0; l < 32; ++l)
                m_freq[l % C][k] += lanes[k][l];
    } else {
        const std::uint8_t* category = symbols.category.get();
        for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(C))
            for (int c = 0; c < C; ++c)
                ++m_freq[c][category[i + static_cast<std::size_t>(c)]];
    }
}

void LosslessJpegEncoder::CountFrequencies()
{
    Analyse();
}

void LosslessJpegEncoder::MakeOptimalTable(const std::uint32_t freqIn[257], LosslessJpegTable& table)
{
    std::uint64_t freq[257];
    int codesize[257];
    int others[257];
    // Only the symbols that occur take part (the categories found and the reserved symbol),
    // listed in increasing order: every search below visits them in the order in which a pass
    // over all 257 symbols meets them, so the tables come out the same.
    int active[257];
    int count = 0;
    for (int i = 0; i < 257; ++i) {
        freq[i] = i == 256 ? 1 : freqIn[i];  // reserved symbol: no real code consists of ones only
        codesize[i] = 0;
        others[i] = -1;
        if (freq[i])
            active[count++] = i;
    }

    for (;;) {
        // Smallest non-zero count, ties to the highest symbol; then the next smallest other one.
        int c1 = -1;
        std::uint64_t v = ~std::uint64_t(0);
        for (int k = 0; k < count; ++k) {
            const int i = active[k];
            if (freq[i] && freq[i] <= v) {
                v = freq[i];
                c1 = i;
            }
        }
        int c2 = -1;
        v = ~std::uint64_t(0);
        for (int k = 0; k < count; ++k) {
            const int i = active[k];
            if (freq[i] && freq[i] <= v && i != c1) {
                v = freq[i];
                c2 = i;
            }
        }
        if (c2 < 0)
            break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        ++codesize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codesize[c1];
        }
        others[c1] = c2;
        ++codesize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codesize[c2];
        }
    }

    // With 257 symbols no code can be longer than 256 bits; count per size.
    int bits[257 + 1] = {};
    int longestCode = 0;
    for (int k = 0; k < count; ++k) {
        const int size = codesize[active[k]];
        if (size) {
            ++bits[std::min(size, 257)];
            longestCode = std::max(longestCode, size);
        }
    }

    // Figure K.3: move codes longer than 16 bits up the tree.
    for (int i = 257; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    // Remove the reserved symbol from the longest length in use.
    int longest = 16;
    while (longest > 0 && bits[longest] == 0)
        --longest;
    if (longest > 0)
        --bits[longest];

    std::memset(table.bits, 0, sizeof(table.bits));
    for (int l = 1; l <= 16; ++l)
        table.bits[l] = static_cast<std::uint8_t>(bits[l]);
    // The symbols by code size, then by value (the reserved symbol is not among them).
    int k = 0;
    for (int size = 1; size <= longestCode; ++size)
        for (int a = 0; a < count; ++a) {
            const int sym = active[a];
            if (sym < 256 && codesize[sym] == size)
                table.huffval[k++] = static_cast<std::uint8_t>(sym);
        }
    table.count = k;
}

void LosslessJpegEncoder::WriteFrameHeader()
{
    PutByte(0xFF);
    PutByte(0xC3);
    Put16(8 + 3 * m_components);
    PutByte(static_cast<std::uint8_t>(m_precision));
    Put16(m_lines);
    Put16(m_samplesPerLine);
    PutByte(static_cast<std::uint8_t>(m_components));
    for (int i = 0; i < m_components; ++i) {
        PutByte(static_cast<std::uint8_t>(i));
        PutByte(0x11);
        PutByte(0);
    }
}

void LosslessJpegEncoder::WriteTablesAndScanHeader()
{
    for (int i = 0; i < m_components; ++i) {
        const LosslessJpegTable& t = m_table[i];
        PutByte(0xFF);
        PutByte(0xC4);
        Put16(19 + t.count);
        PutByte(static_cast<std::uint8_t>(i));
        for (int l = 1; l <= 16; ++l)
            PutByte(t.bits[l]);
        for (int k = 0; k < t.count; ++k)
            PutByte(t.huffval[k]);
    }
    PutByte(0xFF);
    PutByte(0xDA);
    Put16(6 + 2 * m_components);
    PutByte(static_cast<std::uint8_t>(m_components));
    for (int i = 0; i < m_components; ++i) {
        PutByte(static_cast<std::uint8_t>(i));
        PutByte(static_cast<std::uint8_t>(i << 4));
    }
    PutByte(1);  // Ss: predictor 1
    PutByte(0);  // Se
    PutByte(0);  // Ah/Al: no point transform
}

namespace {

// The scan's bit writer, without the stuffing of 0xFF bytes (StuffBytes adds that afterwards).
// Pending bits sit at the top of a 64-bit word; after the codes of up to four samples are
// added, the word is stored whole and the output moves on by its complete bytes, so no branch
// depends on how many bits a code has.
class ScanBits {
public:
    explicit ScanBits(std::uint8_t* out) : m_out(out) {}

    // Adds the low `size` bits of `bits` (the bits above are 0); the pending bits and these
    // must fit 63.
    __attribute__((always_inline)) void Add(std::uint64_t bits, int size)
    {
        m_count += size;
        m_acc |= bits << (64 - m_count);
    }

    // Writes the complete bytes (at most seven); fewer than 8 bits stay pending. Eight bytes
    // are stored, so the output needs that much room.
    __attribute__((always_inline)) void Flush()
    {
        const std::uint64_t word = __builtin_bswap64(m_acc);
        std::memcpy(m_out, &word, 8);
        const int bytes = m_count >> 3;
        m_out += bytes;
        m_acc <<= 8 * bytes;
        m_count &= 7;
    }

    // Pads the last byte with 1-bits and writes what is complete; returns the end of the output.
    std::uint8_t* Finish()
    {
        Add(0x7F, 7);
        Flush();
        m_acc = 0;
        m_count = 0;
        return m_out;
    }

private:
    std::uint8_t* m_out;
    std::uint64_t m_acc = 0;  // pending bits from bit 63 down
    int m_count = 0;          // number of pending bits
};

// A sample's code with room for its extra bits, and in the low byte the length of both.
using ScanCode = std::uint64_t;

// Codes `count` samples of C interleaved components. Four samples (one to four whole pixels)
// are joined into one word and go out together when their codes fit beside the pending bits,
// which is nearly always: only extreme differences need more than 56 bits for four samples.
// The loop keeps few values alive, so that the pending word stays in a register.
template <int C>
__attribute__((always_inline)) inline std::uint8_t* CodeSymbols(const ScanCode (*codes)[17],
                                                                const std::uint16_t* extra,
                                                                const std::uint8_t* category, std::size_t count,
                                                                std::uint8_t* out)
{
    ScanBits bits(out);
    const std::uint8_t* cat = category;
    const std::uint8_t* end = category + count;
    const std::uint16_t* ex = extra;
    if constexpr (C != 3) {
        const std::uint8_t* end4 = category + (count & ~std::size_t{3});
        for (; cat < end4; cat += 4, ex += 4) {
            ScanCode e = codes[0][cat[0]];
            int total = static_cast<int>(e & 0xFF);
            std::uint64_t w = (e >> 8) | ex[0];
            e = codes[1 % C][cat[1]];
            int l = static_cast<int>(e & 0xFF);
            total += l;
            w = (w << l) | (e >> 8) | ex[1];
            e = codes[2 % C][cat[2]];
            l = static_cast<int>(e & 0xFF);
            total += l;
            w = (w << l) | (e >> 8) | ex[2];
            e = codes[3 % C][cat[3]];
            l = static_cast<int>(e & 0xFF);
            total += l;
            w = (w << l) | (e >> 8) | ex[3];
            if (__builtin_expect(total <= 56, 1)) {
                bits.Add(w, total);
                bits.Flush();
            } else {
                // The joined word lost bits: one sample at a time.
                for (int k = 0; k < 4; ++k) {
                    const ScanCode one = codes[k % C][cat[k]];
                    bits.Add((one >> 8) | ex[k], static_cast<int>(one & 0xFF));
                    bits.Flush();
                }
            }
        }
    }
    for (int c = static_cast<int>((cat - category) % C); cat < end; ++cat, ++ex) {
        const ScanCode one = codes[c][*cat];
        bits.Add((one >> 8) | *ex, static_cast<int>(one & 0xFF));
        bits.Flush();
        if (++c == C)
            c = 0;
    }
    return bits.Finish();
}

// Copies the entropy-coded bytes with a 0 after every 0xFF, 32 bytes at a time where none is
// 0xFF. Returns the end of the output.
LX_VECTOR_CLONES std::uint8_t*
StuffBytes(const std::uint8_t* in, std::size_t size, std::uint8_t* out)
{
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        Bytes32 v;
        std::memcpy(&v, in + i, 32);
        const auto ff = v == static_cast<std::uint8_t>(0xFF);
        std::uint64_t any[4];
        std::memcpy(any, &ff, 32);
        if ((any[0] | any[1] | any[2] | any[3]) == 0) {
            std::memcpy(out, in + i, 32);
            out += 32;
            continue;
        }
        // Eight bytes at a time: only those with a 0xFF among them go byte by byte.
        for (int w = 0; w < 4; ++w) {
            const std::uint8_t* chunk = in + i + 8 * w;
            if (any[w] == 0) {
                std::memcpy(out, chunk, 8);
                out += 8;
                continue;
            }
            for (int k = 0; k < 8; ++k) {
                *out++ = chunk[k];
                if (chunk[k] == 0xFF)
                    *out++ = 0;
            }
        }
    }
    for (; i < size; ++i) {
        *out++ = in[i];
        if (in[i] == 0xFF)
            *out++ = 0;
    }
    return out;
}

// The coding loop built twice, for processors with and without the shifts of BMI2 and AVX2.
LX_VECTOR_CLONES std::uint8_t*
CodeScan(int components, const ScanCode (*codes)[17], const std::uint16_t* extra, const std::uint8_t* category,
         std::size_t count, std::uint8_t* out)
{
    switch (components) {
    case 1:
        return CodeSymbols<1>(codes, extra, category, count, out);
    case 2:
        return CodeSymbols<2>(codes, extra, category, count, out);
    case 3:
        return CodeSymbols<3>(codes, extra, category, count, out);
    default:
        return CodeSymbols<4>(codes, extra, category, count, out);
    }
}

}  // namespace

void LosslessJpegEncoder::EncodeScan()
{
    // Per component and category: the code shifted above its extra bits, with the length of
    // both. Category 16 has no extra bits.
    ScanCode codes[4][17];
    for (int c = 0; c < m_components; ++c)
        for (int cat = 0; cat <= 16; ++cat) {
            const LosslessJpegTable& t = m_table[c];
            const int extraBits = cat == 16 ? 0 : cat;
            codes[c][cat] = (static_cast<ScanCode>(t.code[cat]) << extraBits << 8) |
                            static_cast<ScanCode>(t.size[cat] + extraBits);
        }
    const std::size_t count = static_cast<std::size_t>(m_lines) * m_samplesPerLine * m_components;
    // The codes first go to a buffer of the thread, then to the stream with their 0xFF bytes
    // stuffed. At most 31 bits a sample, and the eight bytes of the last store.
    thread_local std::unique_ptr<std::uint8_t[]> coded;
    thread_local std::size_t capacity = 0;
    const std::size_t needed = count * 4 + 16;
    if (capacity < needed) {
        coded.reset();
        capacity = 0;
        coded.reset(new std::uint8_t[needed]);
        capacity = needed;
    }
    const std::uint8_t* end = CodeScan(m_components, codes, m_extra, m_category, count, coded.get());
    m_out = StuffBytes(coded.get(), static_cast<std::size_t>(end - coded.get()), m_out);
}

std::size_t LosslessJpegEncoder::WorstCaseBytes() const
{
    // Every sample at a 16-bit code and 15 extra bits, every byte stuffed, and the markers.
    const std::size_t samples = static_cast<std::size_t>(std::max(m_lines, 0)) *
                                static_cast<std::size_t>(std::max(m_samplesPerLine, 0)) *
                                static_cast<std::size_t>(std::max(m_components, 0));
    return samples * 8 + 32 + 4 * (2 + 2 + 17 + 256) + 64;
}

std::size_t LosslessJpegEncoder::EncodeInto(std::uint8_t* buffer)
{
    if (m_lines <= 0 || m_samplesPerLine <= 0 || m_lines > 65535 || m_samplesPerLine > 65535 ||
        m_components < 1 || m_components > 4 || m_precision < 2 || m_precision > 16 || buffer == nullptr)
        return 0;
    Analyse();
    for (int c = 0; c < m_components; ++c) {
        MakeOptimalTable(m_freq[c], m_table[c]);
        if (!m_table[c].Derive())
            return 0;
    }
    m_out = buffer;
    PutByte(0xFF);
    PutByte(0xD8);
    WriteFrameHeader();
    WriteTablesAndScanHeader();
    EncodeScan();
    PutByte(0xFF);
    PutByte(0xD9);
    const std::size_t length = static_cast<std::size_t>(m_out - buffer);
    m_out = nullptr;
    return length;
}

bool LosslessJpegEncoder::Encode(std::vector<std::uint8_t>& out)
{
    // The stream is made in a scratch buffer of the thread and then copied, so that `out`
    // holds only what was written.
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    thread_local std::size_t capacity = 0;
    const std::size_t worst = WorstCaseBytes();
    if (capacity < worst) {
        scratch.reset();
        scratch.reset(new std::uint8_t[worst]);
        capacity = worst;
    }
    const std::size_t length = EncodeInto(scratch.get());
    if (length == 0)
        return false;
    out.insert(out.end(), scratch.get(), scratch.get() + length);
    return true;
}

std::size_t LXTileStreamCapacity(int w, int h)
{
    LosslessJpegEncoder enc(nullptr, h, w / 2, 2, 16, w, 2);
    return enc.WorstCaseBytes();
}

std::size_t LXEncodeTileInto(const std::uint16_t* picture, int pictureWidth, int pictureHeight, int x, int y, int w,
                             int h, int precision, std::uint8_t* buffer, std::size_t capacity)
{
    if (!picture || !buffer || w <= 0 || h <= 0 || (w & 1) || x < 0 || y < 0 || x >= pictureWidth ||
        y >= pictureHeight || capacity < LXTileStreamCapacity(w, h))
        return 0;
    if (x + w <= pictureWidth && y + h <= pictureHeight) {
        // The tile lies inside the picture: code it where it is.
        LosslessJpegEncoder enc(picture + static_cast<std::ptrdiff_t>(y) * pictureWidth + x, h, w / 2, 2, precision,
                                pictureWidth, 2);
        return enc.EncodeInto(buffer);
    }
    // An edge tile: the part inside the picture, zeros elsewhere.
    // Each sample of the buffer is written once: copied, or zero.
    thread_local std::vector<std::uint16_t> tile;
    if (tile.size() < static_cast<std::size_t>(w) * h)
        tile.resize(static_cast<std::size_t>(w) * h);
    const int cols = std::min(w, pictureWidth - x);
    const int rows = std::min(h, pictureHeight - y);
    for (int r = 0; r < rows; ++r) {
        std::uint16_t* line = &tile[static_cast<std::size_t>(r) * w];
        std::memcpy(line, picture + static_cast<std::ptrdiff_t>(y + r) * pictureWidth + x, static_cast<std::size_t>(cols) * 2);
        std::memset(line + cols, 0, static_cast<std::size_t>(w - cols) * 2);
    }
    std::memset(tile.data() + static_cast<std::size_t>(rows) * w, 0, static_cast<std::size_t>(h - rows) * w * 2);
    LosslessJpegEncoder enc(tile.data(), h, w / 2, 2, precision, w, 2);
    return enc.EncodeInto(buffer);
}

bool LXEncodeTile(const std::uint16_t* picture, int pictureWidth, int pictureHeight, int x, int y,
                  int w, int h, int precision, std::vector<std::uint8_t>& out)
{
    if (w <= 0 || h <= 0)
        return false;
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    thread_local std::size_t capacity = 0;
    const std::size_t worst = LXTileStreamCapacity(w, h);
    if (capacity < worst) {
        scratch.reset();
        scratch.reset(new std::uint8_t[worst]);
        capacity = worst;
    }
    const std::size_t length =
        LXEncodeTileInto(picture, pictureWidth, pictureHeight, x, y, w, h, precision, scratch.get(), capacity);
    if (length == 0)
        return false;
    out.insert(out.end(), scratch.get(), scratch.get() + length);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tile sink

LXtileSink::LXtileSink(std::uint16_t* picture, int pictureWidth, int pictureHeight, int tileWidth,
                       int tileHeight)
    : m_picture(picture),
      m_pictureWidth(pictureWidth),
      m_pictureHeight(pictureHeight),
      m_tileWidth(std::max(tileWidth, 0)),
      m_tileHeight(std::max(tileHeight, 0))
{
}

void LXtileSink::SetTile(int x, int y)
{
    m_x = x;
    m_y = y;
    m_fill = 0;
}

void LXtileSink::Filled(std::size_t samples)
{
    m_fill += samples;
    if (m_fill == static_cast<std::size_t>(m_tileWidth) * m_tileHeight) {
        // The tile is full: the next samples fill the tile to its right, or below.
        m_fill = 0;
        m_x += m_tileWidth;
        if (m_x >= m_pictureWidth) {
            m_x = 0;
            m_y += m_tileHeight;
        }
    }
}

void LXtileSink::PutRows(const std::uint16_t* samples, std::size_t byteCount)
{
    // Samples fill the tile row by row; each run of a tile row goes straight to its place in
    // the picture, and what lies outside the picture is dropped.
    const std::size_t tileSamples = static_cast<std::size_t>(m_tileWidth) * m_tileHeight;
    std::size_t n = byteCount / 2;
    while (n > 0 && tileSamples > 0) {
        const int row = static_cast<int>(m_fill / m_tileWidth);
        const int col = static_cast<int>(m_fill % m_tileWidth);
        const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(m_tileWidth - col));
        const int y = m_y + row, x = m_x + col;
        if (y >= 0 && y < m_pictureHeight && x >= 0 && x < m_pictureWidth) {
            const std::size_t inside = std::min<std::size_t>(take, static_cast<std::size_t>(m_pictureWidth - x));
            std::memcpy(m_picture + static_cast<std::ptrdiff_t>(y) * m_pictureWidth + x, samples, inside * 2);
        }
        samples += take;
        n -= take;
        Filled(take);
    }
}

std::uint16_t* LXtileSink::RowInPicture(std::size_t lineSamples) const
{
    if (!m_picture || m_tileWidth == 0 || lineSamples != static_cast<std::size_t>(m_tileWidth) ||
        m_fill % lineSamples != 0)
        return nullptr;
    const int y = m_y + static_cast<int>(m_fill / lineSamples);
    if (y < 0 || y >= m_pictureHeight || m_x < 0 || m_x > m_pictureWidth - m_tileWidth)
        return nullptr;
    return m_picture + static_cast<std::ptrdiff_t>(y) * m_pictureWidth + m_x;
}

// ---------------------------------------------------------------------------------------------
// Decoder
//
// The entropy-coded data are read through a 64-bit buffer refilled to at least 32 bits before
// each difference, so that one difference (a code of at most 16 bits and at most 15 extra
// bits) never needs a second refill. Where the next bytes hold no 0xFF (no stuffed byte, no
// marker) they go into the buffer several at a time; otherwise byte by byte.
//
// A difference is decoded with one look-up of the next kLookupBits bits, in a table made per
// stream from the Huffman table. An entry is one of:
//   whole: the code and its extra bits both lie within the kLookupBits bits; the entry holds
//          the difference (bits 16..31, modulo 2^16) and the bits to consume (bits 0..7), and
//          bit 8 is set;
//   code:  the code lies within them but its extra bits do not; the entry holds the category
//          (bits 16..20) and the code length (bits 0..7);
//   0:     the code is longer, or no code of a category this decoder takes begins with these
//          bits; the code is then looked for bit by bit in the Huffman table.
// Consuming more bits than the data hold (the buffer is zero behind them) is damage.

namespace {

constexpr int kLookupBits = LosslessJpegDecoder::kLookupBits;
constexpr std::uint32_t kWhole = 0x100;

using Bits = LosslessJpegDecoder::Bits;

// The difference that s extra bits v stand for (T.81 F.2.2.1), modulo 2^16.
inline unsigned Extend(unsigned v, int s)
{
    return v < (1u << (s - 1)) ? v - (1u << s) + 1 : v;
}

// Byte by byte, taking FF 00 as a data byte 0xFF and stopping in front of a marker.
[[gnu::noinline]] void RefillBytes(Bits& b)
{
    while (b.count <= 56 && !b.atMarker) {
        if (b.pos >= b.size) {
            b.atMarker = true;
            break;
        }
        const std::uint8_t byte = b.data[b.pos];
        if (byte == 0xFF) {
            if (b.pos + 1 < b.size && b.data[b.pos + 1] == 0x00) {
                b.pos += 2;
            } else {
                b.atMarker = true;  // a marker: leave it unread
                break;
            }
        } else {
            ++b.pos;
        }
        b.buffer |= static_cast<std::uint64_t>(byte) << (56 - b.count);
        b.count += 8;
    }
}

inline void Consume(Bits& b, int n)
{
    b.count -= n;
    if (b.count < 0)
        Damaged();  // the data end inside the entropy-coded segment
    b.buffer <<= n;
}

// A difference whose look-up entry is not whole.
[[gnu::noinline]] unsigned SlowDifference(Bits& b, std::uint32_t entry, const LosslessJpegTable& t)
{
    int length = static_cast<int>(entry & 0xFF);
    int s;
    if (length) {
        s = static_cast<int>(entry >> 16);
    } else {
        const int code16 = static_cast<int>(b.buffer >> 48);
        length = 1;
        while (length <= 16 && (code16 >> (16 - length)) > t.maxcode[length])
            ++length;
        if (length > 16)
            Damaged();  // no code of 16 bits or less
        const int index = t.valptr[length] + (code16 >> (16 - length)) - t.mincode[length];
        if (index < 0 || index >= t.count)
            Damaged();
        s = t.huffval[index];
        if (s > 16)
            Damaged();
    }
    Consume(b, length);
    if (s == 0)
        return 0;
    if (s == 16)
        return 32768;
    const unsigned v = static_cast<unsigned>(b.buffer >> (64 - s));
    Consume(b, s);
    return Extend(v, s);
}

// The decoder's bit stream taken into locals for a run of differences, so that the compiler
// keeps it in registers: the state goes back into a Bits only around the rare calls out (a
// refill near a 0xFF byte, a code the look-up does not resolve).
class BitReader {
public:
    explicit BitReader(const Bits& b)
        : m_data(b.data), m_size(b.size), m_pos(b.pos), m_buffer(b.buffer), m_count(b.count), m_atMarker(b.atMarker)
    {
    }
    Bits State() const { return Bits{m_data, m_size, m_pos, m_buffer, m_count, m_atMarker}; }

    // The next difference, modulo 2^16.
    unsigned Difference(const std::uint32_t* lookup, const LosslessJpegTable& t)
    {
        if (m_count < 32)
            Refill();
        const std::uint32_t entry = lookup[m_buffer >> (64 - kLookupBits)];
        if (entry & kWhole) {
            const int length = static_cast<int>(entry & 0xFF);
            m_count -= length;
            if (m_count < 0)
                Damaged();  // the data end inside the entropy-coded segment
            m_buffer <<= length;
            return entry >> 16;
        }
        return Call([&](Bits& b) { return SlowDifference(b, entry, t); });
    }

private:
    // Brings the buffer to at least 32 data bits, unless the data end first: the whole bytes
    // that fit at once when none of them is 0xFF, else byte by byte.
    void Refill()
    {
        if (m_pos + 8 <= m_size) {
            std::uint64_t word;
            std::memcpy(&word, m_data + m_pos, 8);
            word = __builtin_bswap64(word);
            // A 0xFF byte is a zero byte of ~word; the test may also flag a byte in front of
            // a real one, never miss one.
            const int take = (63 - m_count) >> 3;
            const std::uint64_t mask = ~std::uint64_t{0} << (64 - 8 * take);
            const std::uint64_t inverted = ~word;
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull & mask) == 0) {
                m_buffer |= (word & mask) >> m_count;
                m_count += 8 * take;
                m_pos += static_cast<std::size_t>(take);
                return;
            }
        }
        Call([](Bits& b) {
            RefillBytes(b);
            return 0;
        });
    }

    // Runs f on the state as a Bits and takes the state back.
    template <class F>
    auto Call(F&& f) -> decltype(f(std::declval<Bits&>()))
    {
        Bits b = State();
        const auto r = f(b);
        m_pos = b.pos;
        m_buffer = b.buffer;
        m_count = b.count;
        m_atMarker = b.atMarker;
        return r;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos;
    std::uint64_t m_buffer;
    int m_count;
    bool m_atMarker;
};

// Fills the look-up of a derived table (its counts already checked by Derive).
void MakeLookup(const LosslessJpegTable& t, std::uint32_t* lookup)
{
    constexpr std::size_t kSize = std::size_t{1} << kLookupBits;
    // Canonical codes in increasing order cover the look-up from its start without gaps: the
    // codes up to kLookupBits long fill a first part, the longer ones share the rest.
    std::size_t at = 0;
    int k = 0;
    for (int l = 1; l <= kLookupBits; ++l) {
        const std::size_t span = std::size_t{1} << (kLookupBits - l);
        for (int i = 0; i < t.bits[l]; ++i, ++k) {
            if (at + span > kSize)
                break;  // not a prefix code; Derive refuses such tables
            const int s = t.huffval[k];
            std::uint32_t* e = lookup + at;
            if (s > 16) {
                std::fill(e, e + span, 0u);
            } else if (s == 0 || s == 16) {
                std::fill(e, e + span, (s == 16 ? 0x8000u << 16 : 0u) | kWhole | static_cast<unsigned>(l));
            } else if (l + s <= kLookupBits) {
                // Each value of the extra bits is its own whole entry.
                const int rest = kLookupBits - l - s;
                for (unsigned v = 0; v < (1u << s); ++v) {
                    const std::uint32_t whole =
                        ((Extend(v, s) & 0xFFFFu) << 16) | kWhole | static_cast<unsigned>(l + s);
                    std::fill(e + (static_cast<std::size_t>(v) << rest), e + ((static_cast<std::size_t>(v) + 1) << rest), whole);
                }
            } else {
                std::fill(e, e + span, (static_cast<unsigned>(s) << 16) | static_cast<unsigned>(l));
            }
            at += span;
        }
    }
    std::fill(lookup + std::min(at, kSize), lookup + kSize, 0u);
}

}  // namespace

LosslessJpegDecoder::LosslessJpegDecoder(const std::uint8_t* data, std::size_t size)
{
    Reset(data, size);
}

void LosslessJpegDecoder::Reset(const std::uint8_t* data, std::size_t size)
{
    m_bits = Bits();
    m_bits.data = data;
    m_bits.size = data ? size : 0;
    for (bool& d : m_defined)
        d = false;
    m_frame.clear();
    m_ns = 0;
    m_restartInterval = 0;
}

int LosslessJpegDecoder::ReadByte()
{
    if (m_bits.pos >= m_bits.size)
        Damaged();
    return m_bits.data[m_bits.pos++];
}

int LosslessJpegDecoder::Read16()
{
    const int hi = ReadByte();
    return (hi << 8) | ReadByte();
}

void LosslessJpegDecoder::ReadTables()
{
    int remaining = Read16() - 2;
    if (remaining < 0)
        Damaged();
    while (remaining > 0) {
        const int id = ReadByte();
        if (id > 3)
            Damaged();
        LosslessJpegTable& t = m_tables[id];
        int total = 0;
        std::memset(t.bits, 0, sizeof(t.bits));
        for (int l = 1; l <= 16; ++l) {
            t.bits[l] = static_cast<std::uint8_t>(ReadByte());
            total += t.bits[l];
        }
        if (total > 256)
            Damaged();
        remaining -= 17 + total;
        if (remaining < 0)
            Damaged();
        for (int k = 0; k < total; ++k)
            t.huffval[k] = static_cast<std::uint8_t>(ReadByte());
        t.count = total;
        m_defined[id] = true;
    }
}

int LosslessJpegDecoder::ReadMarkers()
{
    for (;;) {
        int b = ReadByte();
        if (b != 0xFF)
            continue;
        do
            b = ReadByte();
        while (b == 0xFF);
        if (b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD7) || b == 0xDB)
            continue;
        if ((b >= 0xC0 && b <= 0xC3) || (b >= 0xC5 && b <= 0xCB) || (b >= 0xCD && b <= 0xCF) ||
            b == 0xD8 || b == 0xD9 || b == 0xDA)
            return b;
        if (b == 0xC4) {
            ReadTables();
        } else if (b == 0xDD) {
            if (Read16() != 4)
                Damaged();
            m_restartInterval = Read16();
        } else {
            const int length = Read16();
            if (length < 2 || m_bits.size - m_bits.pos < static_cast<std::size_t>(length - 2))
                Damaged();
            m_bits.pos += static_cast<std::size_t>(length - 2);
        }
    }
}

void LosslessJpegDecoder::ReadFrameHeader()
{
    const int length = Read16();
    m_precision = ReadByte();
    m_y = Read16();
    m_x = Read16();
    const int nf = ReadByte();
    if (m_y <= 0 || m_x <= 0 || nf <= 0 || m_precision < 2 || m_precision > 16 ||
        length != 8 + 3 * nf)
        Damaged();
    m_frame.assign(static_cast<std::size_t>(nf), Component());
    for (Component& c : m_frame) {
        c.id = ReadByte();
        const int sampling = ReadByte();
        c.h = sampling >> 4;
        c.v = sampling & 15;
        ReadByte();  // quantisation table: not used in lossless coding
    }
}

void LosslessJpegDecoder::ReadScanHeader()
{
    const int length = Read16();
    m_ns = ReadByte();
    if (m_ns < 1 || m_ns > 4 || length != 6 + 2 * m_ns)
        Damaged();
    for (int i = 0; i < m_ns; ++i) {
        const int selector = ReadByte();
        const int tables = ReadByte();
        int index = -1;
        for (std::size_t f = 0; f < m_frame.size(); ++f)
            if (m_frame[f].id == selector)
                index = static_cast<int>(f);
        if (index < 0 || (tables >> 4) > 3)
            Damaged();
        m_frame[static_cast<std::size_t>(index)].table = tables >> 4;
        m_scan[i] = index;
    }
    m_predictor = ReadByte();
    ReadByte();  // Se
    m_pointTransform = ReadByte() & 15;
    if (m_predictor > 7 || m_pointTransform >= m_precision)
        Damaged();
}

void LosslessJpegDecoder::Setup()
{
    for (const Component& c : m_frame)
        if (c.h != 1 || c.v != 1)
            Damaged();
    // Lines that cannot go straight into the picture are decoded here; every sample of a line
    // is written before it is read, so the buffers are kept from stream to stream uncleared.
    const std::size_t n = static_cast<std::size_t>(m_x) * m_ns;
    for (auto& line : m_lines)
        if (line.size() < n)
            line.resize(n);
}

void LosslessJpegDecoder::ClearBits()
{
    m_bits.buffer = 0;
    m_bits.count = 0;
    m_bits.atMarker = false;
}

unsigned LosslessJpegDecoder::NextDifference(int component)
{
    BitReader reader(m_bits);
    const unsigned d = reader.Difference(m_scanLookup[component], *m_scanTable[component]);
    m_bits = reader.State();
    return d;
}

template <int NS>
void LosslessJpegDecoder::DecodeLine(std::uint16_t* line, const unsigned* start)
{
    // Predictor 1 along the line: every sample is the difference plus its left neighbour of
    // the same component; the first pixel's prediction is given.
    BitReader reader(m_bits);
    const int pixels = m_x;
    if constexpr (NS == 2) {
        const std::uint32_t* lookup0 = m_scanLookup[0];
        const std::uint32_t* lookup1 = m_scanLookup[1];
        const LosslessJpegTable& table0 = *m_scanTable[0];
        const LosslessJpegTable& table1 = *m_scanTable[1];
        unsigned p0 = start[0], p1 = start[1];
        for (int p = 0; p < pixels; ++p, line += 2) {
            p0 = (p0 + reader.Difference(lookup0, table0)) & 0xFFFFu;
            line[0] = static_cast<std::uint16_t>(p0);
            p1 = (p1 + reader.Difference(lookup1, table1)) & 0xFFFFu;
            line[1] = static_cast<std::uint16_t>(p1);
        }
    } else {
        unsigned prediction[NS];
        for (int c = 0; c < NS; ++c)
            prediction[c] = start[c];
        for (int p = 0; p < pixels; ++p, line += NS)
            for (int c = 0; c < NS; ++c) {
                prediction[c] = (prediction[c] + reader.Difference(m_scanLookup[c], *m_scanTable[c])) & 0xFFFFu;
                line[c] = static_cast<std::uint16_t>(prediction[c]);
            }
    }
    m_bits = reader.State();
}

void LosslessJpegDecoder::DecodeLineFromLeft(std::uint16_t* line, const unsigned* start)
{
    switch (m_ns) {
    case 1: DecodeLine<1>(line, start); break;
    case 2: DecodeLine<2>(line, start); break;
    case 3: DecodeLine<3>(line, start); break;
    default: DecodeLine<4>(line, start); break;
    }
}

void LosslessJpegDecoder::DecodeFirstRow(std::uint16_t* line)
{
    const unsigned first = 1u << (m_precision - m_pointTransform - 1);
    const unsigned start[4] = {first, first, first, first};
    DecodeLineFromLeft(line, start);
}

void LosslessJpegDecoder::DecodeRow(std::uint16_t* line, const std::uint16_t* above)
{
    const int ns = m_ns;
    if (m_predictor == 1) {
        unsigned start[4];
        for (int c = 0; c < ns; ++c)
            start[c] = above[c];
        DecodeLineFromLeft(line, start);
        return;
    }
    for (int c = 0; c < ns; ++c)
        line[c] = static_cast<std::uint16_t>(NextDifference(c) + above[c]);
    const int n = m_x * ns;
    for (int i = ns; i < n; i += ns)
        for (int c = 0; c < ns; ++c) {
            const int a = line[i + c - ns];
            const int b = above[i + c];
            const int cc = above[i + c - ns];
            int prediction;
            switch (m_predictor) {
            case 0: prediction = 0; break;
            case 2: prediction = b; break;
            case 3: prediction = cc; break;
            case 4: prediction = a + b - cc; break;
            case 5: prediction = a + ((b - cc) >> 1); break;
            case 6: prediction = b + ((a - cc) >> 1); break;
            default: prediction = (a + b) >> 1; break;
            }
            line[i + c] = static_cast<std::uint16_t>(NextDifference(c) + static_cast<unsigned>(prediction));
        }
}

void LosslessJpegDecoder::ProcessRestart()
{
    // The bits left in the buffer are the padding of the interval's last byte; the reader has
    // not gone past the marker, so scanning on from here finds it.
    ClearBits();
    int b;
    for (;;) {
        b = ReadByte();
        if (b != 0xFF)
            continue;
        do
            b = ReadByte();
        while (b == 0xFF);
        if (b != 0x00)
            break;
    }
    if (b != 0xD0 + m_nextRestart)
        Damaged();
    m_linesToGo = m_restartLines;
    m_nextRestart = (m_nextRestart + 1) & 7;
}

void LosslessJpegDecoder::DecodeRows(LXtileSink& sink)
{
    // A line that lies wholly inside the picture is decoded in place, the others into a line
    // buffer that the sink clips; either way the line above is the one decoded last.
    const std::size_t lineSamples = static_cast<std::size_t>(m_x) * m_ns;
    const std::uint16_t* previous = nullptr;
    for (int line = 0; line < m_y; ++line) {
        std::uint16_t* current = sink.RowInPicture(lineSamples);
        const bool inPicture = current != nullptr;
        if (!inPicture)
            current = previous == m_lines[0].data() ? m_lines[1].data() : m_lines[0].data();
        if (line == 0) {
            DecodeFirstRow(current);
        } else if (m_restartLines && m_linesToGo == 0) {
            ProcessRestart();
            DecodeFirstRow(current);
        } else {
            DecodeRow(current, previous);
        }
        if (m_restartLines)
            --m_linesToGo;
        if (inPicture)
            sink.PlaceRow(lineSamples);
        else
            sink.PutRows(current, lineSamples * 2);
        previous = current;
    }
}

std::size_t LosslessJpegDecoder::Decode(LXtileSink& sink, std::size_t expectedBytes,
                                        std::size_t maxBytes)
{
    m_bits.pos = 0;
    if (ReadByte() != 0xFF || ReadByte() != 0xD8)
        Damaged();
    m_restartInterval = 0;
    const int frame = ReadMarkers();
    if (frame != 0xC0 && frame != 0xC1 && frame != 0xC3)
        Damaged();
    ReadFrameHeader();
    const int next = ReadMarkers();
    if (next == 0xDA)
        ReadScanHeader();
    else if (next == 0xD9)
        m_ns = 0;
    else
        Damaged();

    const std::uint64_t bytes = static_cast<std::uint64_t>(m_x) * m_y * m_ns * 2;
    if (m_ns == 0 || bytes < expectedBytes || bytes > maxBytes)
        Damaged();
    Setup();

    ClearBits();
    constexpr std::size_t kLookupSize = std::size_t{1} << kLookupBits;
    if (!m_lookup)
        m_lookup.reset(new std::uint32_t[4 * kLookupSize]);
    bool made[4] = {};
    for (int i = 0; i < m_ns; ++i) {
        const int id = m_frame[static_cast<std::size_t>(m_scan[i])].table;
        if (!made[id]) {
            if (!m_defined[id] || !m_tables[id].Derive())
                Damaged();
            MakeLookup(m_tables[id], m_lookup.get() + static_cast<std::size_t>(id) * kLookupSize);
            made[id] = true;
        }
        m_scanTable[i] = &m_tables[id];
        m_scanLookup[i] = m_lookup.get() + static_cast<std::size_t>(id) * kLookupSize;
    }
    m_restartLines = m_restartInterval / m_x;
    m_linesToGo = m_restartLines;
    m_nextRestart = 0;

    DecodeRows(sink);
    return m_bits.pos;
}

void LXDecodeTile(const std::uint8_t* data, std::size_t size, LXtileSink& sink, int tileWidth,
                  int tileHeight)
{
    const std::size_t bytes = static_cast<std::size_t>(tileWidth) * tileHeight * 2;
    LosslessJpegDecoder decoder(data, size);
    decoder.Decode(sink, bytes, bytes);
}

#undef LX_VECTOR_CLONES
