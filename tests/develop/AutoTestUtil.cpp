/*
 * Makes raw files for the tests and feeds them to the developer. Samples become bytes through
 * EncodeLj92, Pack16 or PackBits; MosaicDng has a TiffBuilder set packed samples into a file
 * image, while WriteWriterDng goes through the program's own WriteDng. The AutoTest methods put
 * such bytes into the temporary folder and read them into a State: Identify and Parse start with
 * Read, and Load builds on Identify. SetUp changes the time zone and log path of the whole
 * process, and TearDown must follow to undo it.
 */
#include "AutoTestUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <wx/filename.h>

namespace autotest {

namespace {

// Code lengths of the test table: symbols 0, 1, 2 take 2 bits, symbol k (3..16) k bits.
const std::uint8_t kCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Collects bits, highest first, and appends full bytes to the caller's vector. A marker may be
// appended to the same vector only after Flush, when no bits are pending.
struct BitWriter {
    std::vector<std::uint8_t>& out;
    std::uint32_t acc = 0;
    int n = 0;
    void Put(std::uint32_t code, int len)
    {
        for (int i = len - 1; i >= 0; --i) {
            acc = acc << 1 | ((code >> i) & 1);
            if (++n == 8) {
                out.push_back(static_cast<std::uint8_t>(acc));
                // In JPEG data a zero byte must follow 0xFF, or a reader would take it for a
                // marker.
                if (acc == 0xFF)
                    out.push_back(0);
                acc = 0;
                n = 0;
            }
        }
    }
    void Flush()
    {
        // Pads with ones until Put has completed the byte and set n to 0: pending bits 010 become
        // 0x5F. With nothing pending, no byte is added.
        while (n)
            Put(1, 1);
    }
};

void Marker(std::vector<std::uint8_t>& out, int marker)
{
    out.push_back(0xFF);
    out.push_back(static_cast<std::uint8_t>(marker));
}
// JPEG words are big-endian whatever the byte order of the enclosing TIFF.
void Word(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

// Writes the headers, then codes each sample as the bit length of its difference from a
// prediction, followed by the difference. Samples are interleaved, comps values per column, and
// comps may be 4 at most, the size of vpred.
std::vector<std::uint8_t> EncodeLj92(const std::vector<std::uint16_t>& samples, int wide, int high, int comps,
                                     const Lj92Options& o)
{
    std::uint8_t symbols[17];
    for (int i = 0; i < 17; ++i)
        symbols[i] = static_cast<std::uint8_t>(i);
    if (o.badSymbol >= 0)
        symbols[16] = static_cast<std::uint8_t>(o.badSymbol);
    // Canonical codes of the table.
    std::uint32_t codes[17];
    int lengths[17];
    {
        // Codes of one length count up, and a step to the next length appends a zero: 00, 01, 10,
        // then 110, 1110 and so on.
        std::uint32_t code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < kCounts[len - 1]; ++i) {
                codes[k] = code++;
                lengths[k++] = len;
            }
            code <<= 1;
        }
    }
    std::vector<std::uint8_t> out;
    Marker(out, 0xD8);
    Marker(out, 0xC3);
    Word(out, 8 + 3 * comps);
    out.push_back(static_cast<std::uint8_t>(o.frameBitsOverride >= 0 ? o.frameBitsOverride : o.bits));
    Word(out, high);
    Word(out, wide);
    out.push_back(static_cast<std::uint8_t>(comps));
    for (int c = 0; c < comps; ++c) {
        out.push_back(static_cast<std::uint8_t>(c + 1));
        out.push_back(0x11);
        out.push_back(0);
    }
    Marker(out, 0xC4);
    Word(out, 2 + comps * (1 + 16 + 17));
    for (int c = 0; c < comps; ++c) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.insert(out.end(), kCounts, kCounts + 16);
        out.insert(out.end(), symbols, symbols + 17);
    }
    if (o.restartPerRow) {
        Marker(out, 0xDD);
        Word(out, 4);
        Word(out, wide);
    }
    Marker(out, 0xDA);
    Word(out, 6 + 2 * comps);
    out.push_back(static_cast<std::uint8_t>(comps));
    for (int c = 0; c < comps; ++c) {
        out.push_back(static_cast<std::uint8_t>(c + 1));
        out.push_back(static_cast<std::uint8_t>(c << 4));
    }
    out.push_back(static_cast<std::uint8_t>(o.psv));
    out.push_back(0);
    out.push_back(0);

    BitWriter bw{out};
    int vpred[4];
    auto at = [&](int r, int col, int c) { return static_cast<int>(samples[(static_cast<std::size_t>(r) * wide + col) * comps + c]); };
    for (int row = 0; row < high; ++row) {
        // The predictions start at half the range, 2048 for 12 bits. A restart must first fill the
        // pending byte, and its marker number runs from 0 to 7 and round again, so rows 1 and 9
        // both get 0xD0.
        if (row == 0 || o.restartPerRow) {
            if (row > 0) {
                bw.Flush();
                Marker(out, 0xD0 + ((row - 1) & 7));
            }
            for (int& v : vpred)
                v = 1 << (o.bits - 1);
        }
        for (int col = 0; col < wide; ++col)
            for (int c = 0; c < comps; ++c) {
                int pred;
                // The first column is predicted from vpred whatever psv says: the sample above it,
                // or the starting value after a restart.
                if (col == 0) {
                    pred = vpred[c];
                    vpred[c] = at(row, col, c);
                } else {
                    pred = at(row, col - 1, c);
                }
                // The first row has nothing above it and keeps the left sample as its prediction;
                // psv 1 does so in the other rows too.
                if (row > 0 && col > 0) {
                    const int a = pred, b = at(row - 1, col, c), e = at(row - 1, col - 1, c);
                    switch (o.psv) {
                    case 2: pred = b; break;
                    case 3: pred = e; break;
                    case 4: pred = a + b - e; break;
                    case 5: pred = a + ((b - e) >> 1); break;
                    case 6: pred = b + ((a - e) >> 1); break;
                    case 7: pred = (a + b) >> 1; break;
                    default: break;
                    }
                }
                // Differences wrap at 16 bits, so sample 0 with a prediction of 65535 gives 1
                // instead of -65535.
                int d = (at(row, col, c) - pred) & 0xFFFF;
                if (d >= 32768)
                    d -= 65536;
                int ssss = 0;
                if (d == -32768)
                    ssss = 16;
                else
                    for (int m = std::abs(d); m; m >>= 1)
                        ++ssss;
                bw.Put(codes[ssss], lengths[ssss]);
                // A negative difference is sent as d + 2^ssss - 1: 5 goes out as 101, -5 as 010,
                // and the leading bit tells the sign. A zero difference has no further bits.
                if (ssss && (ssss < 16 || o.sixteenBitsFollow))
                    bw.Put(static_cast<std::uint32_t>(d > 0 ? d : d + (1 << ssss) - 1) & ((1u << ssss) - 1), ssss);
            }
    }
    bw.Flush();
    Marker(out, 0xD9);
    return out;
}

std::vector<std::uint8_t> Pack16(const TiffBuilder& b, const std::vector<std::uint16_t>& v)
{
    std::vector<std::uint8_t> out;
    for (std::uint16_t x : v)
        b.Append16(out, x);
    return out;
}

// Each sample must fit in bits, or its excess would spill into the one before it. Two 12-bit
// samples 0xABC and 0xDEF become AB CD EF.
std::vector<std::uint8_t> PackBits(const std::vector<std::uint16_t>& v, int width, int height, int bits)
{
    std::vector<std::uint8_t> out;
    for (int r = 0; r < height; ++r) {
        std::uint32_t acc = 0;
        int n = 0;
        for (int c = 0; c < width; ++c) {
            acc = acc << bits | v[static_cast<std::size_t>(r) * width + c];
            n += bits;
            while (n >= 8) {
                out.push_back(static_cast<std::uint8_t>(acc >> (n - 8)));
                n -= 8;
            }
        }
        // The rest of a row moves to the top of a last byte, padded with zeros, so that the next
        // row starts on a byte.
        if (n)
            out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
    }
    return out;
}

// The ASSERT lines return from this function only, so the calling test goes on after a failure.
// samples must not hold more than width x height values.
void WriteWriterDng(const wxString& path, const WriterDng& d, const std::vector<std::uint16_t>& samples)
{
    LXheader header;
    header.Init(static_cast<std::int16_t>(d.width), static_cast<std::int16_t>(d.height));
    header.m_compression = static_cast<std::int16_t>(d.compression);
    header.m_orientation = static_cast<std::int16_t>(d.orientation);
    header.m_params = LXNewParams();
    PMTRS_STX& p = *header.m_params;
    p.siCameraHbin = p.siCameraVbin = 1;
    p.siXOfstMosaic = static_cast<std::int16_t>(d.xOffset);
    p.siYOfstMosaic = static_cast<std::int16_t>(d.yOffset);
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(p.a2fdMatRGBmFromRGBf_Basic, identity, sizeof(identity));
    std::memcpy(p.afdWhtPtResetRGB, d.white, sizeof(d.white));
    if (d.dateTime)
        std::strncpy(header.m_exif.m_exifDateTimeDigitized, d.dateTime, 19);
    LXimage image(true);
    ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
    std::copy(samples.begin(), samples.end(), image.Samples16());
    ASSERT_EQ(WriteDng(path, &image, &header), LXFE_OK);
}

// Gives the same frame for the same seed, as one noise value is drawn per sample in row order.
std::vector<std::uint16_t> SceneMosaic(int width, int height, unsigned seed, int xOffset, int yOffset)
{
    std::vector<std::uint16_t> f(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double s = 500 + 2000 * u * v + 700 * std::sin(7 * u) * std::cos(5 * v) +
                       900 * std::exp(-30 * ((u - 0.35) * (u - 0.35) + (v - 0.6) * (v - 0.6)));
            // Colour of the site in the RGGB layout moved by the offsets.
            const int colour = ((y + yOffset) & 1) * 2 + ((x + xOffset) & 1);
            // Hues that change across the frame; 0.6 and 0.75 are the red and blue sensitivities.
            s *= colour == 0 ? 0.6 * (1 + 0.6 * std::sin(4 * u)) : colour == 3 ? 0.75 * (1 + 0.6 * std::cos(5 * v)) : 1.0;
            s += noise(rng);
            f[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>(std::clamp(s, 0.0, 4095.0));
        }
    return f;
}

bool WriteBytes(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    wxFFile f(path, "wb");
    return f.IsOpened() && f.Write(bytes.data(), bytes.size()) == bytes.size();
}

std::vector<std::uint8_t> ReadBytes(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

LXautoDevelopOptions TaggedOptions()
{
    LXautoDevelopOptions o;
    std::memset(&o, 0, sizeof(o));
    o.identify[0] = 'A';
    o.identify[1] = 'U';
    return o;
}

void AutoTest::SetUp()
{
    // The base comes first, as the log path is built from m_root.
    LXTempDirTest::SetUp();
    SetDiagnosticLogPath(m_root + "/");
    const char* tz = std::getenv("TZ");
    // Tells an unset TZ from an empty one, so that TearDown can restore either.
    m_hadTz = tz != nullptr;
    if (tz)
        m_savedTz = tz;
    setenv("TZ", "UTC", 1);
    tzset();
}

void AutoTest::TearDown()
{
    if (m_hadTz)
        setenv("TZ", m_savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    SetDiagnosticLogPath(wxString());
    LXTempDirTest::TearDown();
}

// Deleting the file makes the next call return only newer text; without a log the result is empty.
std::string AutoTest::TakeLog()
{
    const wxString path = GetDiagnosticLogPath();
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::remove(path.fn_str());
    return std::string(bytes.begin(), bytes.end());
}

AutoTest::Result AutoTest::Develop(lxauto::State& s, const wxString& path, LXautoDevelopOptions options)
{
    Result r;
    // 2 MiB of 0xCD: after a failed run the buffer keeps its full size, so a test can see whether
    // anything was written.
    r.rgb.assign(static_cast<std::size_t>(2) << 20, 0xCD);
    r.rc = lxauto::Develop(s, path.utf8_str(), options, nullptr, r.rgb.data(), r.rgb.size(), r.width, r.height);
    if (r.rc == 0)
        r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    return r;
}

void AutoTest::Read(lxauto::State& s, const wxString& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The state owns the bytes; input_file only points to them and must not outlive them.
    s.file_bytes = lxauto::AllocateBytes(bytes.size());
    std::copy(bytes.begin(), bytes.end(), s.file_bytes.get());
    s.file_size = bytes.size();
    s.input_file = lxauto::Input();
    s.input_file.data = s.file_bytes.get();
    s.input_file.size = static_cast<std::int64_t>(s.file_size);
    s.input_path = std::string(path.utf8_str());
}

void AutoTest::Identify(lxauto::State& s, const wxString& path)
{
    Read(s, path);
    s.identify_raw_file();
}

void AutoTest::Parse(lxauto::State& s, const wxString& path)
{
    Read(s, path);
    s.filters = 0xFFFFFFFFu;
    s.colors = 3;
    s.read_tiff_file(0);
}

bool AutoTest::Load(lxauto::State& s, const wxString& path, bool half)
{
    Identify(s, path);
    if (!s.is_raw)
        return false;
    // With filters 0 there is no mosaic, and half has no effect. The halved sizes below round up,
    // so height 25 gives 13.
    s.shrink = half && s.filters ? 1 : 0;
    s.iheight = static_cast<std::uint16_t>((s.height + s.shrink) >> s.shrink);
    s.iwidth = static_cast<std::uint16_t>((s.width + s.shrink) >> s.shrink);
    s.image_buffer = lxauto::AllocatePixels(static_cast<std::size_t>(s.iheight) * s.iwidth);
    s.load_raw();
    return true;
}

wxString AutoTest::Fixture(const wxString& name, const std::vector<std::uint8_t>& bytes)
{
    const wxString path = TempPath(name);
    // A failed write is recorded, yet the path is still returned. A second call with the same name
    // replaces the file.
    EXPECT_TRUE(WriteBytes(path, bytes)) << name;
    return path;
}

std::vector<std::uint8_t> MosaicDng(const MosaicShape& recipe, const std::vector<std::uint16_t>& samples,
                                    const std::function<void(TiffBuilder&, int)>& extra)
{
    TiffBuilder b(recipe.big);
    const int ifd = b.AddIfd();
    // One builder packs the 16-bit samples and writes the tags, so both share a byte order. Other
    // depths are packed big-endian in either case.
    const std::vector<std::uint8_t> data = recipe.bits == 16 ? Pack16(b, samples)
                                                           : PackBits(samples, recipe.width, recipe.height, recipe.bits);
    const int blob = b.AddBlob(data);
    b.Longs(ifd, 254, {0});
    b.Longs(ifd, 256, {static_cast<std::uint32_t>(recipe.width)});
    b.Longs(ifd, 257, {static_cast<std::uint32_t>(recipe.height)});
    b.Shorts(ifd, 258, {static_cast<std::uint32_t>(recipe.bits)});
    b.Shorts(ifd, 259, {1});
    b.Shorts(ifd, 262, {recipe.dng ? 32803u : 1u});
    b.BlobOffsets(ifd, 273, {blob});
    b.Shorts(ifd, 277, {1});
    b.Longs(ifd, 278, {static_cast<std::uint32_t>(recipe.height)});
    b.Longs(ifd, 279, {static_cast<std::uint32_t>(data.size())});
    if (recipe.dng) {
        b.Shorts(ifd, 33421, {2, 2});
        b.Bytes(ifd, 33422, recipe.cfa);
        b.Bytes(ifd, 50706, {1, 4, 0, 0});
    }
    if (recipe.white)
        b.Longs(ifd, 50717, {static_cast<std::uint32_t>(recipe.white)});
    // Entries are added, not replaced: an extra with a tag already set above gives two entries of
    // that tag.
    if (extra)
        extra(b, ifd);
    return b.Build();
}

}  // namespace autotest
