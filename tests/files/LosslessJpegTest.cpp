// Lossless-JPEG tile codec: round trips, stream details, hand-built streams and damage, and a
// DNG of hand-coded tiles judged by LibRaw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "LXFileTestUtil.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXHeldWorkers.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFileError.h"
#include "formats/files/LXLosslessJpeg.h"
#include "formats/files/LXTileCoding.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffWriter.h"

namespace {

using Picture = std::vector<std::uint16_t>;

// Encodes every tile of a picture and decodes it back into a fresh picture.
Picture RoundTrip(const Picture& pic, int width, int height, int tile, int precision,
                  std::vector<std::vector<std::uint8_t>>* streams = nullptr)
{
    Picture back(pic.size(), 0xDEAD);
    LXtileSink sink(back.data(), width, height, tile, tile);
    for (int y = 0; y < height; y += tile)
        for (int x = 0; x < width; x += tile) {
            std::vector<std::uint8_t> stream;
            EXPECT_TRUE(LXEncodeTile(pic.data(), width, height, x, y, tile, tile, precision, stream));
            EXPECT_EQ(sink.TileX(), x);
            EXPECT_EQ(sink.TileY(), y);
            LXDecodeTile(stream.data(), stream.size(), sink, tile, tile);
            if (streams)
                streams->push_back(std::move(stream));
        }
    return back;
}

// Byte offset of the first entropy-coded byte (after the SOS segment).
std::size_t ScanStart(const std::vector<std::uint8_t>& s)
{
    for (std::size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == 0xDA)
            return i + 2 + ((s[i + 2] << 8) | s[i + 3]);
    return 0;
}

TEST(LosslessJpegCodec, RoundTripsAreBitExact)
{
    struct Case {
        const char* name;
        int width, height, tile, precision;
        std::function<std::uint16_t(int x, int y, std::mt19937&)> sample;
    };
    const Case cases[] = {
        {"random 16-bit", 256, 256, 256, 16,
         [](int, int, std::mt19937& r) { return static_cast<std::uint16_t>(r()); }},
        {"random 12-bit", 512, 256, 256, 16,
         [](int, int, std::mt19937& r) { return static_cast<std::uint16_t>(r() & 0x0FFF); }},
        {"random 12-bit at precision 12", 64, 64, 64, 12,
         [](int, int, std::mt19937& r) { return static_cast<std::uint16_t>(r() & 0x0FFF); }},
        {"constant 0x0800", 256, 256, 256, 16, [](int, int, std::mt19937&) { return 0x0800; }},
        {"differences of +1 and -1", 256, 256, 256, 16,
         [](int x, int y, std::mt19937&) { return static_cast<std::uint16_t>(1000 + ((x / 2 + y) & 1)); }},
        {"differences of -32768", 256, 64, 256, 16,
         [](int x, int, std::mt19937&) { return static_cast<std::uint16_t>((x / 2) & 1 ? 0x8000 : 0); }},
        {"full-swing alternation", 128, 128, 128, 16,
         [](int x, int y, std::mt19937&) { return static_cast<std::uint16_t>(((x / 2 + y) & 1) ? 0xFFFF : 0); }},
        {"edge tiles: 76 of 256 columns, 40 of 256 rows", 332, 296, 256, 16,
         [](int x, int y, std::mt19937& r) { return static_cast<std::uint16_t>(x * 37 + y * 11 + (r() & 63)); }},
        {"picture smaller than one tile", 10, 6, 16, 16,
         [](int x, int y, std::mt19937&) { return static_cast<std::uint16_t>(x * 1000 + y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(42);
        Picture pic(static_cast<std::size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pic[static_cast<std::size_t>(y) * c.width + x] = c.sample(x, y, rng);
        EXPECT_EQ(RoundTrip(pic, c.width, c.height, c.tile, c.precision), pic);
    }
}

TEST(LosslessJpegCodec, EdgeTileIsCodedWithZerosOutsideThePicture)
{
    // A 76 x 8 picture coded as one 256 x 8 tile: columns 76.. are zeros in the stream, and the
    // decoder writes only the picture's 76 columns.
    const int w = 76, h = 8;
    Picture pic(w * h);
    for (int i = 0; i < w * h; ++i)
        pic[i] = static_cast<std::uint16_t>(500 + i);
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(LXEncodeTile(pic.data(), w, h, 0, 0, 256, 8, 16, stream));

    Picture wide(256 * 8, 0x7777);
    LXtileSink wideSink(wide.data(), 256, 8, 256, 8);
    LXDecodeTile(stream.data(), stream.size(), wideSink, 256, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(wide[y * 256 + x], x < w ? pic[y * w + x] : 0) << x << "," << y;

    Picture back(w * h, 0);
    LXtileSink sink(back.data(), w, h, 256, 8);
    LXDecodeTile(stream.data(), stream.size(), sink, 256, 8);
    EXPECT_EQ(back, pic);
}

TEST(LosslessJpegCodec, StreamLayout)
{
    const int w = 16, h = 4;
    Picture pic(w * h, 0x0800);
    std::vector<std::uint8_t> s;
    ASSERT_TRUE(LXEncodeTile(pic.data(), w, h, 0, 0, w, h, 16, s));
    // SOI, SOF3 of 4 lines of 8 samples with 2 components 0 and 1 (sampling 0x11).
    const std::vector<std::uint8_t> head = {0xFF, 0xD8, 0xFF, 0xC3, 0, 14, 16, 0, 4, 0, 8, 2,
                                            0,    0x11, 0,    1,    0x11, 0};
    ASSERT_GE(s.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), s.begin()));
    EXPECT_EQ(s[s.size() - 2], 0xFF);
    EXPECT_EQ(s[s.size() - 1], 0xD9);

    // Constant 0x0800: each component has the first difference -30720 (category 15) and 31
    // zero differences (category 0). Optimal codes: category 0 gets 1 bit, 15 gets 2 bits.
    LosslessJpegEncoder enc(pic.data(), h, w / 2, 2, 16, w, 2);
    enc.CountFrequencies();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(enc.Frequencies(c)[15], 1u);
        EXPECT_EQ(enc.Frequencies(c)[0], 31u);
        std::uint32_t total = 0;
        for (int k = 0; k <= 16; ++k)
            total += enc.Frequencies(c)[k];
        EXPECT_EQ(total, 32u);
    }
    // The scan: per component code(15)=10 then 15 extra bits of -30720-1 = 0x87FF -> low 15
    // bits 000 0111 1111 1111; then 62 zero differences coded "0". Total 2*17 + 62 = 96 bits,
    // exactly 12 bytes: no padding byte.
    const std::size_t scan = ScanStart(s);
    ASSERT_GT(scan, 0u);
    // comp0: 10 000011111111111, comp1: 10 000011111111111, then 62 zeros.
    // = 1000 0011 1111 1111 1100 0001 1111 1111 1100 0000 ...: 83 FF(00) C1 FF(00) C0 00 x 7
    const std::vector<std::uint8_t> expected = {0x83, 0xFF, 0x00, 0xC1, 0xFF, 0x00, 0xC0, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9};
    ASSERT_EQ(s.size() - scan, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.begin() + scan));
}

TEST(LosslessJpegCodec, LastByteIsPaddedWithOnes)
{
    // 2 x 1: one pixel, two components. Sample 0x8001 (difference +1, category 1, extra bit 1)
    // and 0x7FFF (difference -1, category 1, extra bit 0). Only category 1 occurs; with the
    // reserved symbol its code is "0". Bits: 0 1, 0 0 -> 0100 then four 1-bits: 0x4F.
    const Picture pic = {0x8001, 0x7FFF};
    std::vector<std::uint8_t> s;
    ASSERT_TRUE(LXEncodeTile(pic.data(), 2, 1, 0, 0, 2, 1, 16, s));
    const std::size_t scan = ScanStart(s);
    ASSERT_EQ(s.size() - scan, 3u);
    EXPECT_EQ(s[scan], 0x4F);

    // -32768 is category 16 with no extra bits.
    const Picture extreme = {0x0000, 0x0000};
    s.clear();
    ASSERT_TRUE(LXEncodeTile(extreme.data(), 2, 1, 0, 0, 2, 1, 16, s));
    LosslessJpegEncoder enc(extreme.data(), 1, 1, 2, 16, 2, 2);
    enc.CountFrequencies();
    EXPECT_EQ(enc.Frequencies(0)[16], 1u);
    EXPECT_EQ(enc.Frequencies(1)[16], 1u);
    // Code "0" per component and no extra bits: 00 then six 1-bits.
    EXPECT_EQ(s[ScanStart(s)], 0x3F);
}

// Brute-force minimum of sum f_i * l_i + l_reserved over prefix codes (Kraft sum <= 1) for the
// given counts and a reserved symbol of count 1.
std::uint64_t BruteForceCost(const std::vector<std::uint32_t>& f)
{
    std::vector<std::uint32_t> all = f;
    all.push_back(1);
    const int n = static_cast<int>(all.size());
    std::vector<int> len(n, 1);
    std::uint64_t best = ~0ull;
    std::function<void(int, double)> rec = [&](int i, double kraft) {
        if (kraft > 1.0 + 1e-12)
            return;
        if (i == n) {
            std::uint64_t cost = 0;
            for (int k = 0; k < n; ++k)
                cost += std::uint64_t(all[k]) * len[k];
            best = std::min(best, cost);
            return;
        }
        for (int l = 1; l <= n; ++l) {
            len[i] = l;
            rec(i + 1, kraft + 1.0 / (1u << l));
        }
    };
    rec(0, 0.0);
    return best;
}

TEST(LosslessJpegCodec, OptimalCodeLengthsMatchBruteForce)
{
    const std::vector<std::vector<std::uint32_t>> alphabets = {
        {5}, {1, 1}, {10, 1, 1}, {3, 3, 3, 3}, {100, 50, 25, 12, 6}, {1, 2, 4, 8, 16, 32},
        {7, 7, 1, 20}, {9, 8, 7, 6, 5},
    };
    for (const auto& f : alphabets) {
        std::uint32_t freq[257] = {};
        for (std::size_t i = 0; i < f.size(); ++i)
            freq[i * 3] = f[i];  // spread the symbols over the alphabet
        LosslessJpegTable t;
        LosslessJpegEncoder::MakeOptimalTable(freq, t);
        ASSERT_TRUE(t.Derive());
        std::uint64_t cost = 0;
        int longest = 0;
        double kraft = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const int l = t.size[i * 3];
            ASSERT_GT(l, 0);
            cost += std::uint64_t(f[i]) * l;
            longest = std::max(longest, l);
            kraft += 1.0 / (1u << l);
        }
        // The reserved symbol took a code of the longest length, and no code is all ones.
        EXPECT_EQ(cost + longest, BruteForceCost(f)) << f.size() << " symbols";
        EXPECT_LT(kraft, 1.0);
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_NE(t.code[i * 3], (1u << t.size[i * 3]) - 1);
    }
}

TEST(LosslessJpegCodec, LongCodesAreLimitedTo16Bits)
{
    // Fibonacci counts make a Huffman tree 17 deep; the table must still fit 16 bits and
    // round-trip through the decoder's tables.
    std::uint32_t freq[257] = {};
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s <= 16; ++s) {
        freq[s] = a;
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    LosslessJpegTable t;
    LosslessJpegEncoder::MakeOptimalTable(freq, t);
    ASSERT_TRUE(t.Derive());
    int maxLength = 0;
    double kraft = 0;
    for (int s = 0; s <= 16; ++s) {
        ASSERT_GT(t.size[s], 0);
        maxLength = std::max<int>(maxLength, t.size[s]);
        kraft += 1.0 / (1u << t.size[s]);
    }
    EXPECT_LE(maxLength, 16);
    EXPECT_LT(kraft, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Streams made by hand: a fixed table (every category 0..16 coded in 5 bits as its own number)
// or a table with one code of every length 1..16, and differences taken with the predictor
// formulas of T.81 table H.1.

// The table with one code of each length 1 to 16: length l codes category kAllLengths[l - 1],
// and (canonical codes, worked by hand) its code is l - 1 ones then a zero. Category 13 has no
// code. Which of its codes and extra bits fit a look-up of 12 bits: categories 16, 0 to 4 in
// whole; 5 to 9 and 15 only as a code; 10, 11, 12, 14 have codes longer than 12 bits.
constexpr int kAllLengths[16] = {15, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};

class StreamBuilder {
public:
    std::vector<std::uint8_t> bytes;

    StreamBuilder()
    {
        for (int s = 0; s <= 16; ++s) {
            code[s] = static_cast<std::uint32_t>(s);
            length[s] = 5;
        }
    }

    void Marker(int m) { bytes.insert(bytes.end(), {0xFF, static_cast<std::uint8_t>(m)}); }
    void Put16(int v) { bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}); }
    void Byte(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }

    void Frame(int marker, int precision, int lines, int samples, int components, int sampling = 0x11)
    {
        Marker(marker);
        Put16(8 + 3 * components);
        Byte(precision);
        Put16(lines);
        Put16(samples);
        Byte(components);
        for (int c = 0; c < components; ++c) {
            Byte(c + 1);
            Byte(sampling);
            Byte(0);
        }
    }
    void FixedTable(int id)
    {
        Marker(0xC4);
        Put16(19 + 17);
        Byte(id);
        for (int l = 1; l <= 16; ++l)
            Byte(l == 5 ? 17 : 0);
        for (int s = 0; s <= 16; ++s)
            Byte(s);
    }
    void AllLengthsTable(int id)
    {
        Marker(0xC4);
        Put16(19 + 16);
        Byte(id);
        for (int l = 1; l <= 16; ++l)
            Byte(1);
        for (int l = 1; l <= 16; ++l)
            Byte(kAllLengths[l - 1]);
        for (int s = 0; s <= 16; ++s)
            length[s] = 0;
        for (int l = 1; l <= 16; ++l) {
            code[kAllLengths[l - 1]] = (1u << l) - 2;
            length[kAllLengths[l - 1]] = l;
        }
    }
    void Scan(int components, int predictor, int pt = 0)
    {
        Marker(0xDA);
        Put16(6 + 2 * components);
        Byte(components);
        for (int c = 0; c < components; ++c) {
            Byte(c + 1);
            Byte(0);  // table 0
        }
        Byte(predictor);
        Byte(0);
        Byte(pt);
    }
    void Bits(std::uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++count == 8) {
                Byte(acc);
                if (acc == 0xFF)
                    Byte(0);
                acc = 0;
                count = 0;
            }
        }
    }
    void Difference(int d)
    {
        d = static_cast<std::int16_t>(d);
        int s = 0;
        for (int m = d < 0 ? -d : d; m; m >>= 1)
            ++s;
        if (length[s] == 0)
            ADD_FAILURE() << "category " << s << " has no code";
        Bits(code[s], length[s]);
        if (s >= 1 && s <= 15)
            Bits(static_cast<std::uint32_t>(d < 0 ? d - 1 : d) & ((1u << s) - 1), s);
    }
    void Pad()
    {
        while (count)
            Bits(1, 1);
    }

private:
    int acc = 0;
    int count = 0;
    std::uint32_t code[17];
    int length[17];
};

int Predict(int predictor, int a, int b, int c)
{
    switch (predictor) {
    case 1: return a;
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    case 7: return (a + b) / 2;
    default: return 0;
    }
}

// One-component X x Y picture coded with the given predictor and restart interval (in lines;
// 0 for none).
std::vector<std::uint8_t> HandStream(const Picture& pic, int X, int Y, int predictor,
                                     int restartLines, int sofMarker = 0xC3, int precision = 16,
                                     bool allLengths = false)
{
    StreamBuilder b;
    b.Marker(0xD8);
    b.Marker(0xE0);  // an APP0 segment that the decoder skips
    b.Put16(4);
    b.Byte('h');
    b.Byte('i');
    if (restartLines) {
        b.Marker(0xDD);
        b.Put16(4);
        b.Put16(restartLines * X);
    }
    b.Frame(sofMarker, precision, Y, X, 1);
    if (allLengths)
        b.AllLengthsTable(0);
    else
        b.FixedTable(0);
    b.Scan(1, predictor);
    int restart = 0;
    for (int y = 0; y < Y; ++y) {
        const bool first = y == 0 || (restartLines && y % restartLines == 0);
        if (first && y > 0) {
            b.Pad();
            b.Marker(0xD0 + (restart++ & 7));
        }
        for (int x = 0; x < X; ++x) {
            const int v = pic[y * X + x];
            int p;
            if (first)
                p = x == 0 ? 1 << (precision - 1) : pic[y * X + x - 1];
            else if (x == 0)
                p = pic[(y - 1) * X];
            else
                p = Predict(predictor, pic[y * X + x - 1], pic[(y - 1) * X + x], pic[(y - 1) * X + x - 1]);
            b.Difference(v - p);
        }
    }
    b.Pad();
    b.Marker(0xD9);
    return b.bytes;
}

Picture Decode(const std::vector<std::uint8_t>& s, int X, int Y)
{
    Picture out(static_cast<std::size_t>(X) * Y, 0);
    LXtileSink sink(out.data(), X, Y, X, Y);
    LXDecodeTile(s.data(), s.size(), sink, X, Y);
    return out;
}

Picture Sample(int X, int Y, unsigned seed)
{
    std::mt19937 rng(seed);
    Picture pic(static_cast<std::size_t>(X) * Y);
    for (int y = 0; y < Y; ++y)
        for (int x = 0; x < X; ++x)
            pic[y * X + x] = static_cast<std::uint16_t>(20000 + 300 * x - 200 * y + (rng() % 200));
    return pic;
}

TEST(LosslessJpegDecoder, DecodesEveryPredictorRestartsAndBaselineFraming)
{
    const int X = 12, Y = 9;
    const Picture pic = Sample(X, Y, 7);
    struct Case {
        const char* name;
        int predictor, restartLines, sof;
    };
    const Case cases[] = {
        {"predictor 1", 1, 0, 0xC3}, {"predictor 2", 2, 0, 0xC3}, {"predictor 3", 3, 0, 0xC3},
        {"predictor 4", 4, 0, 0xC3}, {"predictor 5", 5, 0, 0xC3}, {"predictor 6", 6, 0, 0xC3},
        {"predictor 7", 7, 0, 0xC3}, {"restart every 2 lines", 1, 2, 0xC3},
        {"restart every line, predictor 6", 6, 1, 0xC3}, {"SOF0 framing", 1, 0, 0xC0},
        {"SOF1 framing, predictor 4", 4, 0, 0xC1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(HandStream(pic, X, Y, c.predictor, c.restartLines, c.sof), X, Y), pic);
    }
}

TEST(LosslessJpegDecoder, DamagedStreamsGiveCode100)
{
    const int X = 8, Y = 6;
    const Picture pic = Sample(X, Y, 3);
    const std::vector<std::uint8_t> good = HandStream(pic, X, Y, 1, 2);
    ASSERT_EQ(Decode(good, X, Y), pic);

    auto replaced = [&](std::uint8_t from1, std::uint8_t from2, std::uint8_t to) {
        std::vector<std::uint8_t> s = good;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == from1 && s[i + 1] == from2) {
                s[i + 1] = to;
                break;
            }
        return s;
    };
    auto scanStart = ScanStart(good);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
    };
    std::vector<Case> cases;
    cases.push_back({"no SOI", std::vector<std::uint8_t>(good.begin() + 2, good.end())});
    cases.push_back({"empty", {}});
    cases.push_back({"wrong restart number", replaced(0xFF, 0xD1, 0xD3)});
    cases.push_back({"ends inside the scan", std::vector<std::uint8_t>(good.begin(), good.begin() + scanStart + 5)});
    {
        // The scan ends early at EOI: data ends inside the entropy-coded segment.
        std::vector<std::uint8_t> s(good.begin(), good.begin() + scanStart + 4);
        s.insert(s.end(), {0xFF, 0xD9});
        cases.push_back({"EOI inside the scan", s});
    }
    cases.push_back({"SOF2 frame", replaced(0xFF, 0xC3, 0xC2)});
    {
        std::vector<std::uint8_t> s = HandStream(pic, X, Y, 1, 0);
        for (std::size_t i = 0; i + 5 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] == 0xC4) {
                s[i + 4] = 4;  // table id 4
                break;
            }
        cases.push_back({"table id above 3", s});
    }
    {
        std::vector<std::uint8_t> s = good;
        for (std::size_t i = 0; i + 3 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] == 0xDD) {
                s[i + 3] = 5;
                break;
            }
        cases.push_back({"DRI length 5", s});
    }
    {
        std::vector<std::uint8_t> s = good;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] == 0xDA) {
                s[i + 6] = 0x10;  // table 1, never defined
                break;
            }
        cases.push_back({"missing table", s});
    }
    {
        std::vector<std::uint8_t> s = good;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] == 0xC3) {
                s[i + 11] = 0x21;  // sampling 2 x 1
                break;
            }
        cases.push_back({"sampling factors 2 x 1", s});
    }
    {
        std::vector<std::uint8_t> s = good;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] == 0xDA) {
                s[i + 7] = 8;  // predictor 8
                break;
            }
        cases.push_back({"predictor 8", s});
    }
    {
        // A table whose only codes are 1 bit ("0") and data of all ones: no code of 16 bits
        // or less matches.
        StreamBuilder b;
        b.Marker(0xD8);
        b.Frame(0xC3, 16, 1, 2, 1);
        b.Marker(0xC4);
        b.Put16(19 + 1);
        b.Byte(0);
        for (int l = 1; l <= 16; ++l)
            b.Byte(l == 1 ? 1 : 0);
        b.Byte(0);
        b.Scan(1, 1);
        b.Bits(0xFFFFFFu, 24);
        b.Marker(0xD9);
        cases.push_back({"code longer than 16 bits", b.bytes});
    }
    {
        // Category 17 in the table.
        StreamBuilder b;
        b.Marker(0xD8);
        b.Frame(0xC3, 16, 1, 2, 1);
        b.Marker(0xC4);
        b.Put16(19 + 1);
        b.Byte(0);
        for (int l = 1; l <= 16; ++l)
            b.Byte(l == 1 ? 1 : 0);
        b.Byte(17);
        b.Scan(1, 1);
        b.Bits(0, 32);  // enough bits for two codes with 17 extra bits each
        b.Bits(0, 32);
        b.Marker(0xD9);
        cases.push_back({"category 17", b.bytes});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int cx = c.name == std::string("code longer than 16 bits") ||
                               c.name == std::string("category 17")
                           ? 2
                           : X;
        const int cy = cx == 2 ? 1 : Y;
        try {
            Decode(c.stream, cx, cy);
            ADD_FAILURE() << "decoded without error";
        } catch (LXFileError code) {
            EXPECT_EQ(code, 100);
        }
    }
}

TEST(LosslessJpegDecoder, StreamMustFillTheTileExactly)
{
    const Picture pic(32 * 4, 1234);
    std::vector<std::uint8_t> s;
    ASSERT_TRUE(LXEncodeTile(pic.data(), 32, 4, 0, 0, 32, 4, 16, s));
    Picture out(64 * 4);
    for (auto [w, h] : {std::pair{64, 4}, std::pair{32, 8}, std::pair{16, 4}}) {
        LXtileSink sink(out.data(), 64, 8, w, h);
        try {
            LXDecodeTile(s.data(), s.size(), sink, w, h);
            ADD_FAILURE() << w << "x" << h << " decoded";
        } catch (LXFileError code) {
            EXPECT_EQ(code, 100);
        }
    }
}

TEST(LosslessJpegDecoder, StuffedFFBytesReadBackAsData)
{
    // Differences whose coded bits make 0xFF bytes: the stream holds FF 00 and decodes back.
    Picture pic(64 * 2);
    for (int i = 0; i < 64 * 2; ++i)
        pic[i] = static_cast<std::uint16_t>(i & 1 ? 0xFFFF : 0x7FFF);
    std::vector<std::vector<std::uint8_t>> streams;
    EXPECT_EQ(RoundTrip(pic, 64, 2, 64, 16, &streams), pic);
    const auto& s = streams[0];
    const std::size_t scan = ScanStart(s);
    int stuffed = 0;
    for (std::size_t i = scan; i + 1 < s.size() - 2; ++i)
        if (s[i] == 0xFF) {
            EXPECT_EQ(s[i + 1], 0x00) << "at " << i;
            ++stuffed;
            ++i;
        }
    EXPECT_GT(stuffed, 0);
}

// A one-component X x Y picture whose differences, as the hand-made streams take them with
// predictor 1 and a restart every restartLines lines (0: none), are of the categories of the
// all-lengths table, picked at random, with magnitudes across each category and both signs.
Picture PictureOfCategories(int X, int Y, int restartLines, unsigned seed)
{
    std::mt19937 rng(seed);
    Picture pic(static_cast<std::size_t>(X) * Y);
    for (int y = 0; y < Y; ++y)
        for (int x = 0; x < X; ++x) {
            const bool first = y == 0 || (restartLines && y % restartLines == 0);
            const unsigned p = x > 0 ? pic[y * X + x - 1] : first ? 0x8000u : pic[(y - 1) * X];
            const int s = kAllLengths[rng() % 16];
            int d = 0;
            if (s == 16) {
                d = 32768;
            } else if (s > 0) {
                const int m = (1 << (s - 1)) + static_cast<int>(rng() % (1u << (s - 1)));
                d = rng() & 1 ? m : -m;
            }
            pic[y * X + x] = static_cast<std::uint16_t>(p + static_cast<unsigned>(d));
        }
    return pic;
}

int StuffedBytes(const std::vector<std::uint8_t>& s)
{
    int n = 0;
    for (std::size_t i = ScanStart(s); i + 1 < s.size(); ++i)
        n += s[i] == 0xFF && s[i + 1] == 0x00;
    return n;
}

TEST(LosslessJpegDecoder, CodesOfEveryLengthWithTheirExtraBits)
{
    // Codes of 1 to 16 bits whose extra bits lie within the decoder's look-up, only partly, or
    // whose code alone is longer; the runs of ones in the long codes make stuffed FF bytes.
    struct Case {
        const char* name;
        int X, Y, restartLines;
    };
    const Case cases[] = {{"no restarts", 64, 24, 0}, {"restart every 3 lines", 40, 12, 3}, {"one line", 300, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture pic = PictureOfCategories(c.X, c.Y, c.restartLines, 11);
        const std::vector<std::uint8_t> stream = HandStream(pic, c.X, c.Y, 1, c.restartLines, 0xC3, 16, true);
        EXPECT_GT(StuffedBytes(stream), 0);
        EXPECT_EQ(Decode(stream, c.X, c.Y), pic);
    }
}

// Bytes placed right in front of a page that cannot be read, so that a read past their end
// faults at once instead of going unnoticed.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) : m_size(bytes.size())
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t pages = bytes.size() / page + 1;
        m_length = (pages + 1) * page;
        void* base = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        m_base = static_cast<std::uint8_t*>(base);
        if (mprotect(m_base + pages * page, page, PROT_NONE) != 0)
            ADD_FAILURE() << "the guard page could not be made";
        m_data = m_base + pages * page - bytes.size();
        if (!bytes.empty())
            std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { munmap(m_base, m_length); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_size;
};

// Decodes a stream of one w x h tile held in front of a guard page: 0 and the tile in out, or
// the code thrown.
int DecodeGuarded(const std::vector<std::uint8_t>& bytes, int w, int h, Picture& out)
{
    const GuardedBytes guarded(bytes);
    out.assign(static_cast<std::size_t>(w) * h, 0);
    LXtileSink sink(out.data(), w, h, w, h);
    try {
        LXDecodeTile(guarded.data(), guarded.size(), sink, w, h);
        return 0;
    } catch (LXFileError code) {
        return code;
    }
}

TEST(LosslessJpegDecoder, CutAndChangedStreamsAreRefusedWithoutReadingPastTheirEnd)
{
    // Cut anywhere in front of its last data byte a stream gives 100; without its EOI it still
    // decodes whole. With bytes changed it decodes or gives 100. Nothing is read past the end.
    Picture tile(64 * 16);
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<std::uint16_t>(3000 + 5 * (i % 64) + (rng() & 1023));
    std::vector<std::uint8_t> coded;
    ASSERT_TRUE(LXEncodeTile(tile.data(), 64, 16, 0, 0, 64, 16, 16, coded));
    const Picture hand = PictureOfCategories(48, 10, 4, 5);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        const Picture* pic;
        int w, h;
    };
    const Case cases[] = {{"tile of the encoder", coded, &tile, 64, 16},
                          {"codes of every length, restarts", HandStream(hand, 48, 10, 1, 4, 0xC3, 16, true), &hand, 48, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.stream.size();
        ASSERT_GE(n, 4u);
        ASSERT_EQ(c.stream[n - 2], 0xFF);
        ASSERT_EQ(c.stream[n - 1], 0xD9);
        Picture out;
        for (std::size_t length = 0; length <= n; ++length) {
            const std::vector<std::uint8_t> cut(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(length));
            const int rc = DecodeGuarded(cut, c.w, c.h, out);
            if (length + 2 >= n) {
                EXPECT_EQ(rc, 0) << "cut to " << length << " of " << n;
                EXPECT_EQ(out, *c.pic) << "cut to " << length << " of " << n;
            } else {
                EXPECT_EQ(rc, 100) << "cut to " << length << " of " << n;
            }
        }
        std::mt19937 change(17);
        int refused = 0;
        for (int k = 0; k < 400; ++k) {
            std::vector<std::uint8_t> s = c.stream;
            for (int j = 1 + static_cast<int>(change() % 3); j > 0; --j)
                s[change() % n] = static_cast<std::uint8_t>(change());
            const int rc = DecodeGuarded(s, c.w, c.h, out);
            EXPECT_TRUE(rc == 0 || rc == 100) << rc;
            refused += rc == 100;
        }
        EXPECT_GT(refused, 0);
    }
}


TEST(LosslessJpegTiles, ThreadsGiveTheSameStreamsAndPicture)
{
    const int w = 700, h = 530, tile = 128;  // partial tiles at the right and bottom
    Picture pic(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(5);
    for (auto& s : pic)
        s = static_cast<std::uint16_t>(2000 + (rng() & 255));
    std::vector<std::vector<std::uint8_t>> one, many;
    ASSERT_TRUE(LXEncodeTiles(pic.data(), w, h, tile, tile, 16, 1, one));
    ASSERT_TRUE(LXEncodeTiles(pic.data(), w, h, tile, tile, 16, 4, many));
    EXPECT_EQ(one.size(), 6u * 5u);
    EXPECT_EQ(one, many);

    std::vector<LXtileStream> tiles;
    for (const auto& s : many)
        tiles.push_back({s.data(), s.size()});
    Picture back(pic.size(), 0);
    EXPECT_EQ(LXDecodeTiles(tiles, back.data(), w, h, tile, tile, 4), 0);
    EXPECT_EQ(back, pic);

    // A damaged tile gives 100; too few tiles too.
    std::vector<std::uint8_t> cut(many[7].begin(), many[7].begin() + many[7].size() / 2);
    tiles[7] = {cut.data(), cut.size()};
    EXPECT_EQ(LXDecodeTiles(tiles, back.data(), w, h, tile, tile, 4), 100);
    tiles.pop_back();
    EXPECT_EQ(LXDecodeTiles(tiles, back.data(), w, h, tile, tile, 1), 100);
}

TEST(LosslessJpegTiles, InOrderCodingHandsEveryTileOnceInOrderAndStopsWhenRefused)
{
    const int w = 700, h = 530, tile = 64;  // 11 x 9 tiles, partial at the right and bottom
    Picture pic(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(9);
    for (auto& s : pic)
        s = static_cast<std::uint16_t>(rng() & 0xFFFF);
    std::vector<std::vector<std::uint8_t>> expected;
    ASSERT_TRUE(LXEncodeTiles(pic.data(), w, h, tile, tile, 16, 1, expected));

    for (int threads : {1, 3, 0}) {
        SCOPED_TRACE(threads);
        std::vector<std::vector<std::uint8_t>> got;
        ASSERT_TRUE(LXEncodeTilesInOrder(pic.data(), w, h, tile, tile, 16, threads,
                                         [&](int first, const LXtileStream* tiles, int count) {
                                             EXPECT_EQ(first, static_cast<int>(got.size()));
                                             EXPECT_GT(count, 0);
                                             for (int k = 0; k < count; ++k)
                                                 got.emplace_back(tiles[k].data, tiles[k].data + tiles[k].size);
                                             return true;
                                         }));
        EXPECT_EQ(got, expected);

        // A writer that refuses ends the coding: false, and nothing is handed over after.
        int handed = 0, callsAfterRefusal = 0;
        bool refused = false;
        EXPECT_FALSE(LXEncodeTilesInOrder(pic.data(), w, h, tile, tile, 16, threads,
                                          [&](int, const LXtileStream*, int count) {
                                              if (refused)
                                                  ++callsAfterRefusal;
                                              handed += count;
                                              refused = handed >= 20;
                                              return !refused;
                                          }));
        EXPECT_EQ(callsAfterRefusal, 0);
        EXPECT_LT(handed, 99);
    }
    // Coded inside a task while every worker is busy (a contact run's picture beside the
    // others): the writer codes every tile itself instead of waiting for a coder.
    {
        LXHeldWorkers held;
        ASSERT_TRUE(held.AllHeld());
        std::vector<std::vector<std::uint8_t>> got;
        ASSERT_TRUE(LXEncodeTilesInOrder(pic.data(), w, h, tile, tile, 16, 0,
                                         [&](int, const LXtileStream* tiles, int count) {
                                             for (int k = 0; k < count; ++k)
                                                 got.emplace_back(tiles[k].data, tiles[k].data + tiles[k].size);
                                             return true;
                                         }));
        EXPECT_EQ(got, expected);
    }
    // The coder keeps its stream buffers for the next picture: another picture, coded in them,
    // gives its own streams.
    {
        Picture other(pic.size());
        for (auto& s : other)
            s = static_cast<std::uint16_t>(rng() & 0x0FFF);
        std::vector<std::vector<std::uint8_t>> otherExpected, got;
        ASSERT_TRUE(LXEncodeTiles(other.data(), w, h, tile, tile, 16, 1, otherExpected));
        ASSERT_TRUE(LXEncodeTilesInOrder(other.data(), w, h, tile, tile, 16, 0,
                                         [&](int, const LXtileStream* tiles, int count) {
                                             for (int k = 0; k < count; ++k)
                                                 got.emplace_back(tiles[k].data, tiles[k].data + tiles[k].size);
                                             return true;
                                         }));
        EXPECT_EQ(got, otherExpected);
    }
    // A layout that cannot be coded hands nothing over.
    int calls = 0;
    EXPECT_FALSE(LXEncodeTilesInOrder(pic.data(), w, h, 63, tile, 16, 2, [&](int, const LXtileStream*, int) {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 0);
}

// The stream without its DHT segments.
std::vector<std::uint8_t> WithoutTables(const std::vector<std::uint8_t>& s)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < ScanStart(s)) {
        if (s[i] == 0xFF && s[i + 1] == 0xC4) {
            i += 2 + ((s[i + 2] << 8) | s[i + 3]);
            continue;
        }
        out.push_back(s[i++]);
    }
    out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i), s.end());
    return out;
}

TEST(LosslessJpegTiles, ATileDecodesOnlyWithTheTablesOfItsOwnStream)
{
    // One thread decodes both tiles, with the decoder it keeps: the tables of the first tile
    // must not serve the second, whose stream has none. The first tile stays in the picture.
    const int w = 128, h = 16, tw = 64;
    Picture pic(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(8);
    for (auto& s : pic)
        s = static_cast<std::uint16_t>(1500 + (rng() & 511));
    std::vector<std::vector<std::uint8_t>> streams;
    ASSERT_TRUE(LXEncodeTiles(pic.data(), w, h, tw, h, 16, 1, streams));
    ASSERT_EQ(streams.size(), 2u);
    const std::vector<std::uint8_t> bare = WithoutTables(streams[1]);
    ASSERT_LT(bare.size(), streams[1].size());

    std::vector<LXtileStream> tiles{{streams[0].data(), streams[0].size()}, {bare.data(), bare.size()}};
    Picture back(pic.size(), 0x1111);
    EXPECT_EQ(LXDecodeTiles(tiles, back.data(), w, h, tw, h, 1), 100);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < tw; ++x)
            ASSERT_EQ(back[y * w + x], pic[y * w + x]) << x << "," << y;

    tiles[1] = {streams[1].data(), streams[1].size()};
    EXPECT_EQ(LXDecodeTiles(tiles, back.data(), w, h, tw, h, 1), 0);
    EXPECT_EQ(back, pic);
}

class HandTiledDngTest : public LXTempDirTest {};

void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::size_t value)
{
    for (int k = 0; k < 4; ++k)
        file[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

TEST_F(HandTiledDngTest, ReaderAndLibRawGiveTheSamplesOfTilesCodedEveryWay)
{
    // A DNG of our writer whose tiles are then replaced by streams made by hand, tile by tile
    // with another predictor or restart interval. Our reader, on one thread and on several,
    // and LibRaw must both give the picture the streams code.
    const int w = 720, h = 520;  // 3 x 3 tiles, the last column and row partial
    Picture pic(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(21);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned v = 20000 + 30 * x - 20 * y + rng() % 3000;
            if (rng() % 97 == 0)
                v = rng() & 1 ? 0 : 0xFFFF;  // differences of category 16
            pic[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(v);
        }
    LXheader header;
    header.Init(w, h);
    header.m_compression = 7;
    header.m_params = LXNewParams();
    for (int k = 0; k < 3; ++k)
        header.m_params->a2fdMatRGBmFromRGBf_Basic[k][k] = 1;
    const wxString path = TempPath("hand.dng");
    {
        LXtiffWriter writer(header, pic.data(), false);
        ASSERT_EQ(writer.WriteHeader(path), LXFE_OK);
        ASSERT_EQ(writer.WritePicture(path, nullptr, false), LXFE_OK);
    }
    std::vector<std::uint8_t> file = LXReadWholeFile(path);
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(file));
    ASSERT_FALSE(t.bigEndian);
    const int tw = static_cast<int>(t.Value(322)), th = static_cast<int>(t.Value(323));
    const int across = (w + tw - 1) / tw, down = (h + th - 1) / th;
    ASSERT_EQ(t.Find(324)->count, static_cast<std::uint32_t>(across * down));

    struct Coding {
        int predictor, restartLines;
    };
    // Restarts only with predictor 1: after a restart T.81 predicts the first line from the
    // left, which not every reader does for the other predictors.
    const Coding codings[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {1, 2}, {1, 1}};
    ASSERT_GE(across * down, 9);
    for (int i = 0; i < across * down; ++i) {
        const int x0 = (i % across) * tw, y0 = (i / across) * th;
        Picture samples(static_cast<std::size_t>(tw) * th, 0);
        for (int y = 0; y < th && y0 + y < h; ++y)
            for (int x = 0; x < tw && x0 + x < w; ++x)
                samples[static_cast<std::size_t>(y) * tw + x] = pic[static_cast<std::size_t>(y0 + y) * w + x0 + x];
        const Coding& c = codings[i % 9];
        const std::vector<std::uint8_t> stream = HandStream(samples, tw, th, c.predictor, c.restartLines);
        Put32(file, t.Find(324)->valuePosition + 4 * static_cast<std::size_t>(i), file.size());
        Put32(file, t.Find(325)->valuePosition + 4 * static_cast<std::size_t>(i), stream.size());
        file.insert(file.end(), stream.begin(), stream.end());
    }
    LXWriteWholeFile(path, file);
    LXKeepTestFile(path, "hand-tiled.dng");

    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        LXtiffReader reader(path);
        reader.SetThreads(threads);
        LXheader back;
        ASSERT_EQ(reader.ReadHeader(back), LXFE_OK);
        Picture got(pic.size(), 0x5555);
        ASSERT_EQ(reader.ReadSamples(got.data(), got.size() * 2), LXFE_OK);
        EXPECT_EQ(got, pic);
    }

    LX_REQUIRE_TOOL("unprocessed_raw");
    const LXToolResult raw = LXRunTool({"unprocessed_raw", std::string(path.utf8_str())});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    int pw = 0, ph = 0;
    Picture libraw;
    ASSERT_TRUE(LXReadPgm16(path + ".pgm", pw, ph, libraw)) << raw.output;
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    std::size_t differing = 0, first = libraw.size();
    for (std::size_t i = 0; i < libraw.size(); ++i)
        if (libraw[i] != pic[i]) {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "first at x " << first % w << " y " << first / w;
}

}  // namespace
