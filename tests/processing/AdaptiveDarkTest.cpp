#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "common/LXTestSupport.h"
#include "formats/processing/LXAdaptiveDark.h"

namespace {

constexpr std::size_t kW = 7359, kH = 5519;
constexpr int kBase = 200;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x9E3779B1u + y * 0x85EBCA77u + seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The sensor's fixed dark pattern: an offset (0..23) and a dark current at the reference
// exposure (0..63), with hot pixels in the image: two single ones, then a whole hot row (more
// than the 2,048 entries a defect table holds), then one more.
int Offset(std::size_t x, std::size_t y) { return static_cast<int>(Hash(x, y, 1) % 24); }
bool Hot(std::size_t x, std::size_t y)
{
    return (x == 76 + 10 && y == 38 + 20) || (x == 76 + 100 && y == 38 + 5) ||
           (y == 38 + 3000 && x >= 76 + 2 && x <= 76 + 7213) || (x == 76 + 7000 && y == 38 + 5000);
}
double Current(std::size_t x, std::size_t y)
{
    return Hot(x, y) ? 2400.0 : static_cast<double>(Hash(x, y, 2) % 64);
}
bool InImage(std::size_t x, std::size_t y) { return x >= 76 && x <= 7291 && y >= 38 && y <= 5449; }

bool WriteRaw(const wxString& path, const std::vector<std::uint16_t>& v)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(v.data(), 2, v.size(), f) == v.size();
    return std::fclose(f) == 0 && ok;
}

bool Patch(const wxString& path, long offset, const void* bytes, std::size_t n)
{
    std::FILE* f = std::fopen(path.fn_str(), "r+b");
    if (!f)
        return false;
    const bool ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// The fixed dark pattern of every pixel, worked out once: the offset and the current.
struct DarkPattern {
    std::vector<std::uint8_t> offset;
    std::vector<std::uint16_t> current;
};
const DarkPattern& Pattern()
{
    static const DarkPattern pattern = [] {
        DarkPattern p;
        p.offset.resize(kW * kH);
        p.current.resize(kW * kH);
        for (std::size_t y = 0; y < kH; ++y)
            for (std::size_t x = 0; x < kW; ++x) {
                p.offset[y * kW + x] = static_cast<std::uint8_t>(Offset(x, y));
                p.current[y * kW + x] = static_cast<std::uint16_t>(Current(x, y));
            }
        return p;
    }();
    return pattern;
}

// The two accumulations of a dark series of the sensor with the pattern above: 8 frames at the
// minimum exposure, 16 at the reference exposure. With noisy, the sums carry what the frames'
// noise leaves in them, a fraction of a level per frame that differs from pixel to pixel (so
// that the signature's predictions do not all fall on whole levels).
bool WritePatternAccumulations(const wxString& minPath, const wxString& refPath, bool noisy = false)
{
    const DarkPattern& p = Pattern();
    std::vector<std::uint16_t> accMin(kW * kH), accRef(kW * kH);
    for (std::size_t i = 0; i < kW * kH; ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(i % kW), y = static_cast<std::uint32_t>(i / kW);
        const int minNoise = noisy ? static_cast<int>(Hash(x, y, 5) % 9) - 4 : 0;
        const int refNoise = noisy ? static_cast<int>(Hash(x, y, 6) % 17) - 8 : 0;
        accMin[i] = static_cast<std::uint16_t>(8 * (kBase + p.offset[i]) + minNoise);
        accRef[i] = static_cast<std::uint16_t>(16 * (kBase + p.offset[i] + p.current[i]) + refNoise);
    }
    return WriteRaw(minPath, accMin) && WriteRaw(refPath, accRef);
}

// A capture into f: dark at scale s of the reference exposure, plus 1000 in the image area.
void Capture(double s, std::vector<std::uint16_t>& f)
{
    const DarkPattern& p = Pattern();
    f.resize(kW * kH);
    for (std::size_t y = 0; y < kH; ++y)
        for (std::size_t x = 0; x < kW; ++x) {
            const std::size_t i = y * kW + x;
            const double v = kBase + p.offset[i] + s * p.current[i] + (InImage(x, y) ? 1000 : 0);
            f[i] = static_cast<std::uint16_t>(std::lround(v));
        }
}

}  // namespace

TEST(AdaptiveDark, GeometryCodesAndTexts)
{
    AdaptiveDarkSignature k0, k4, bad;
    int code = -1;
    k0.Init("4637_65M", code);
    ASSERT_EQ(code, 0);
    k4.Init("K4", code);
    ASSERT_EQ(code, 0);
    bad.Init("K746", code);
    EXPECT_EQ(code, 1);
    bad.Init(nullptr, code);
    EXPECT_EQ(code, 1);

    std::int32_t t[75];
    ASSERT_EQ(k0.GetRegions(t), 0);
    const std::int32_t head0[11] = {7359, 5519, 40614321, 7216, 5412, 39052992, 76, 7291, 38, 5449, 2};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(t[i], head0[i]) << i;
    EXPECT_EQ(t[11], 0);
    EXPECT_EQ(t[12], 3606);
    EXPECT_EQ(t[27], 3605);
    EXPECT_EQ(t[28], 7215);
    EXPECT_EQ(t[43], 0);
    EXPECT_EQ(t[59], 5411);
    EXPECT_EQ(t[13], 0);
    EXPECT_EQ(t[74], 0);
    ASSERT_EQ(k4.GetRegions(t), 0);
    EXPECT_EQ(t[3], 8176);
    EXPECT_EQ(t[4], 6132);
    EXPECT_EQ(t[5], 50135232);
    EXPECT_EQ(t[10], 2) << "two halves, not four regions";
    EXPECT_EQ(t[12], 4088);
    EXPECT_EQ(t[28], 8175);
    EXPECT_EQ(t[59], 6131);
    EXPECT_EQ(t[13], 0);
    EXPECT_EQ(bad.GetRegions(t), 1);

    std::int32_t schedule[4];
    ASSERT_EQ(k0.GetCaptureSchedule(schedule), 0);
    EXPECT_EQ(std::vector<std::int32_t>(schedule, schedule + 4), (std::vector<std::int32_t>{0, 8, 8000, 16}));
    ASSERT_EQ(k4.GetCaptureSchedule(schedule), 0);
    EXPECT_EQ(std::vector<std::int32_t>(schedule, schedule + 4), (std::vector<std::int32_t>{0, 8, 10000, 8}));
    EXPECT_EQ(k0.FileSize(0), 162457370u);
    EXPECT_EQ(k4.FileSize(0), 207134806u);

    EXPECT_STREQ(AdaptiveDarkSignature::ErrorText(0), "");
    EXPECT_STREQ(AdaptiveDarkSignature::ErrorText(3), "Error:  attemped to load an invalid dark signature.");
    EXPECT_STREQ(AdaptiveDarkSignature::ErrorText(7), "This is an undefined error code!");

    std::int16_t levels[16];
    std::vector<std::uint16_t> frame(kW * kH, 0);
    EXPECT_EQ(k0.Correct(levels, frame.data(), 0.1), 2) << "nothing loaded";
    EXPECT_EQ(k0.Correct(levels, nullptr, 0.1), 1);
    char text[32];
    EXPECT_EQ(k0.GetDescription(text), 2);
    EXPECT_EQ(k0.GetDescription(nullptr), 1);
    std::int32_t ref = 0;
    EXPECT_EQ(k0.GetReferenceValue(ref), 2);
    EXPECT_EQ(bad.Load("/nonexistent.ads"), 1) << "an object whose Init failed";
    EXPECT_EQ(k0.Load(""), 1);
    EXPECT_EQ(k0.Load(std::string(261, 'a').c_str()), 1);
    EXPECT_EQ(k0.Load("/nonexistent/x.ads"), 5);

    // Anchor means of a frame without a signature.
    for (std::size_t y = 5476; y <= 5485; ++y)
        for (std::size_t x = 3652; x <= 3711; ++x)
            frame[y * kW + x] = x <= 3681 ? 250 : static_cast<std::uint16_t>(300 + (x % 2));
    ASSERT_EQ(k0.RegionLevels(levels, frame.data()), 0);
    EXPECT_EQ(levels[0], 250);
    EXPECT_EQ(levels[1], 301) << "300.5 rounds up";
    ASSERT_EQ(k4.RegionLevels(levels, frame.data()), 0);
    EXPECT_EQ(levels[0], 320);
    EXPECT_EQ(levels[1], 320);
    EXPECT_EQ(k0.RegionLevels(levels, nullptr), 1);
}

class AdaptiveDarkFiles : public LXTempDirTest {};

TEST_F(AdaptiveDarkFiles, ShortAccumulationWritesNothing)
{
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    const wxString minPath = TempPath("min.raw"), refPath = TempPath("ref.raw");
    ASSERT_TRUE(WriteRaw(minPath, std::vector<std::uint16_t>(kW * kH - 1, 1600)));
    ASSERT_TRUE(WriteRaw(refPath, std::vector<std::uint16_t>(kW * kH, 3200)));
    const wxString out = TempPath("s_1_4.ads");
    EXPECT_EQ(sig.Build(TempPath("s_1_1.ads").fn_str(), TempPath("s_1_2.ads").fn_str(), out.fn_str(),
                        minPath.fn_str(), refPath.fn_str(), "t", "t", "t"),
              5);
    EXPECT_FALSE(wxFileName::FileExists(out));
    EXPECT_EQ(sig.Build(nullptr, "b", "c", "d", "e", "t", "t", "t"), 1);
    EXPECT_EQ(sig.Build("a", "b", "c", "d", "e", "t", nullptr, "t"), 1);
}

TEST_F(AdaptiveDarkFiles, PartlyReadSignatureIsNeverApplied)
{
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    LXadsHeader h{};
    std::memcpy(h.magic, "ZP Adapt Dark", 13);
    h.version[0] = 111;
    h.version[1] = 1;
    std::strcpy(h.sensor, "K0");
    h.created = 12345;
    std::vector<std::uint8_t> bytes(sizeof h + 5000, 0);
    std::memcpy(bytes.data(), &h, sizeof h);
    const wxString path = TempPath("cut.ads");
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(sig.Load(path.fn_str()), 5);
    EXPECT_FALSE(sig.Loaded());
    std::int32_t created = 0;
    EXPECT_EQ(sig.Check(path.fn_str(), created), 5) << "planes cut short";
    std::int32_t ref = 0;
    EXPECT_EQ(sig.GetReferenceValue(ref), 2);
    std::int16_t levels[16];
    std::vector<std::uint16_t> frame(kW * kH, 300);
    EXPECT_EQ(sig.Correct(levels, frame.data(), 1.0), 2);
    EXPECT_EQ(frame[0], 300);

    AdaptiveDarkSignature k4;
    k4.Init("K4", code);
    EXPECT_EQ(k4.Load(path.fn_str()), 3) << "a signature of the other sensor";
    EXPECT_EQ(k4.Check(path.fn_str(), created), 3);
}

// One full-size run: build from synthetic accumulations, load, correct, reuse and re-predict.
TEST_F(AdaptiveDarkFiles, BuildLoadAndCorrectAFullFrame)
{
    ASSERT_TRUE(
        WritePatternAccumulations(TempPath("SMinExpsrAccumDark.raw"), TempPath("SRefExpsrAccumDark.raw")));
    const wxString out1 = TempPath("S_1_1.ads"), out2 = TempPath("S_1_2.ads"), out3 = TempPath("S_1_4.ads");
    {
        AdaptiveDarkSignature builder;
        int code = -1;
        builder.Init("K0", code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(builder.Build(out1.fn_str(), out2.fn_str(), out3.fn_str(),
                                TempPath("SMinExpsrAccumDark.raw").fn_str(),
                                TempPath("SRefExpsrAccumDark.raw").fn_str(), "1700000001", "1700000002",
                                "1700000003"),
                  0);
        EXPECT_FALSE(builder.Loaded()) << "Build does not load";
    }
    wxRemoveFile(TempPath("SMinExpsrAccumDark.raw"));
    wxRemoveFile(TempPath("SRefExpsrAccumDark.raw"));
    for (const wxString& p : {out1, out2, out3})
        EXPECT_EQ(wxFileName::GetSize(p), wxULongLong(162457370u + 10u * 2048u)) << p;
    EXPECT_FALSE(wxFileName::FileExists(out3 + ".tmp"));
    LXKeepTestFile(out3, "signature_K0_1_4.ads");

    std::vector<std::uint8_t> head(84);
    {
        std::FILE* f = std::fopen(out3.fn_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(head.data(), 1, 84, f), 84u);
        std::fclose(f);
    }
    EXPECT_EQ(std::memcmp(head.data(), "ZP Adapt Dark", 13), 0);
    EXPECT_EQ(head[13], 111);
    EXPECT_EQ(head[14], 1);
    EXPECT_EQ(head[15], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(head.data() + 16), "K0");

    AdaptiveDarkSignature k4;
    int code = -1;
    k4.Init("K4", code);
    EXPECT_EQ(k4.Load(out3.fn_str()), 3) << "loads only for its own sensor";

    AdaptiveDarkSignature sig;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(sig.Load(out3.fn_str()), 0);
    char text[32];
    ASSERT_EQ(sig.GetDescription(text), 0);
    EXPECT_STREQ(text, "1700000003");
    std::int32_t created = 0;
    ASSERT_EQ(sig.GetReferenceValue(created), 0);
    EXPECT_GT(created, 1700000000);
    // The check that takes a signature for a capture without reading its planes agrees with the
    // whole read: the same creation time, the other sensor refused, a file cut short in its
    // defect tables refused.
    std::int32_t checked = 0;
    AdaptiveDarkSignature unloaded;
    unloaded.Init("K0", code);
    EXPECT_EQ(unloaded.Check(out3.fn_str(), checked), 0);
    EXPECT_EQ(checked, created);
    EXPECT_FALSE(unloaded.Loaded()) << "a check loads nothing";
    EXPECT_EQ(k4.Check(out3.fn_str(), checked), 3);
    {
        const wxString cut = TempPath("cut-tables.ads");
        ASSERT_TRUE(wxCopyFile(out3, cut));
        ASSERT_EQ(::truncate(cut.fn_str(), static_cast<off_t>(wxFileName::GetSize(out3).GetValue() - 1)), 0);
        EXPECT_EQ(unloaded.Check(cut.fn_str(), checked), 5);
        EXPECT_EQ(sig.Load(cut.fn_str()), 5) << "the whole read refuses it too";
        ASSERT_EQ(sig.Load(out3.fn_str()), 0);
    }
    std::vector<std::int16_t> block(kAdsDefectBlockSize / 2);
    ASSERT_EQ(sig.CopyTables(block.data()), 0);
    EXPECT_EQ(block[0], 2048) << "the table stops at 2,048 entries";
    const std::int16_t* kinds = block.data() + 1;
    // Row by row in active coordinates: (100, 5), (10, 20), then row 3000 from column 2.
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[2048 + 0], 100);
    EXPECT_EQ(kinds[4096 + 0], 5);
    EXPECT_EQ(kinds[6144 + 0], 100);
    EXPECT_EQ(kinds[8192 + 0], 5);
    EXPECT_EQ(kinds[2048 + 1], 10);
    EXPECT_EQ(kinds[4096 + 1], 20);
    EXPECT_EQ(kinds[2048 + 2], 2);
    EXPECT_EQ(kinds[4096 + 2], 3000);
    EXPECT_EQ(kinds[2047], 1);
    EXPECT_EQ(kinds[2048 + 2047], 2047);
    EXPECT_EQ(kinds[4096 + 2047], 3000);

    // First capture: predicted and subtracted, the image packed at the start of the buffer.
    std::int16_t levels[16];
    std::vector<std::uint16_t> frame;
    Capture(0.5, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
    EXPECT_NEAR(sig.LastMeanScale(), 0.5, 0.01);
    auto checkImage = [&](const std::vector<std::uint16_t>& f, const char* what) {
        double sum = 0;
        int worst = 0;
        const std::size_t aw = 7216, ah = 5412;
        for (std::size_t y = 0; y < ah; y += 7)
            for (std::size_t x = 0; x < aw; x += 5) {
                if (Hot(x + 76, y + 38))
                    continue;
                const int v = f[y * aw + x];
                sum += v;
                worst = std::max(worst, std::abs(v - 1000));
            }
        const double n = std::ceil(ah / 7.0) * std::ceil(aw / 5.0);
        EXPECT_NEAR(sum / n, 1000.0, 3.0) << what;
        EXPECT_LE(worst, 6) << what;
    };
    checkImage(frame, "first prediction");
    EXPECT_NEAR(levels[0], kBase + 11.5 + 0.5 * 31.5, 4.0);
    EXPECT_NEAR(levels[1], kBase + 11.5 + 0.5 * 31.5, 4.0);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(levels[i], 0) << i;
    const double first = sig.LastMeanScale();

    // Within the tolerance the prediction is reused; outside it is made anew.
    Capture(0.52, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
    EXPECT_EQ(sig.LastMeanScale(), first) << "0.06 stops: reused";
    checkImage(frame, "reused prediction");
    Capture(0.6, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
    EXPECT_NEAR(sig.LastMeanScale(), 0.6, 0.01) << "0.26 stops: predicted anew";
    checkImage(frame, "second prediction");
    const double second = sig.LastMeanScale();

    // The tolerance is clamped to 0 .. 10 stops.
    Capture(0.3, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 100.0), 0);
    EXPECT_EQ(sig.LastMeanScale(), second) << "a tolerance above 10 acts as 10";
    Capture(0.3, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), -5.0), 0);
    EXPECT_NEAR(sig.LastMeanScale(), 0.3, 0.01) << "a tolerance below 0 acts as 0";
    const double third = sig.LastMeanScale();

    // Reloading the same file keeps the prediction; another creation time makes it stale.
    ASSERT_EQ(sig.Load(out3.fn_str()), 0);
    Capture(0.31, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 1.0), 0);
    EXPECT_EQ(sig.LastMeanScale(), third);
    const std::uint32_t later = static_cast<std::uint32_t>(created) + 100;
    ASSERT_TRUE(Patch(out3, 32, &later, 4));
    ASSERT_EQ(sig.Load(out3.fn_str()), 0);
    Capture(0.31, frame);
    ASSERT_EQ(sig.Correct(levels, frame.data(), 1.0), 0);
    EXPECT_NEAR(sig.LastMeanScale(), 0.31, 0.01) << "a new creation time predicts anew";

    // Pixels at or below their predicted dark become 0.
    std::fill(frame.begin(), frame.end(), std::uint16_t(0));
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.0), 0);
    EXPECT_EQ(*std::max_element(frame.begin(), frame.begin() + 7216 * 5412), 0);

    // Only the first magic byte and the version bytes are compared.
    ASSERT_TRUE(Patch(out2, 5, "x", 1));
    EXPECT_EQ(sig.Load(out2.fn_str()), 0);
    ASSERT_TRUE(Patch(out2, 0, "Q", 1));
    EXPECT_EQ(sig.Load(out2.fn_str()), 3);
    EXPECT_TRUE(sig.Loaded()) << "a header refusal leaves the loaded signature";

    // A defect count the block cannot hold is refused, and the half-read planes are not used.
    const long countAt = static_cast<long>(84 + 4 * kW * kH);
    for (std::int16_t bad : {std::int16_t(2049), std::int16_t(-1)}) {
        ASSERT_TRUE(Patch(out1, countAt, &bad, 2));
        EXPECT_EQ(sig.Load(out1.fn_str()), 3) << bad;
        EXPECT_FALSE(sig.Loaded());
        EXPECT_EQ(sig.Correct(levels, frame.data(), 1.0), 2);
    }
}

namespace {

// The bytes of a file, or nothing when it cannot be read.
// Builds the three signatures of sensor from the two accumulation files with the given thread
// count; returns the files' paths, scale 0.25, 0.5 and 1.0.
std::vector<wxString> BuildWith(const wxString& prefix, const char* sensor, const wxString& minPath,
                                const wxString& refPath, int threads)
{
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init(sensor, code);
    EXPECT_EQ(code, 0);
    sig.SetThreads(threads);
    const std::vector<wxString> outs = {prefix + "_1_1.ads", prefix + "_1_2.ads", prefix + "_1_4.ads"};
    EXPECT_EQ(sig.Build(outs[0].fn_str(), outs[1].fn_str(), outs[2].fn_str(), minPath.fn_str(), refPath.fn_str(),
                        "a", "b", "c"),
              0);
    return outs;
}

// Whether two signature files hold the same bytes but for their creation times (bytes 32 to 35
// of the header), read a block at a time: the files are of 160 MB.
::testing::AssertionResult SameBytesButTheCreationTime(const wxString& a, const wxString& b)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(std::fopen(a.fn_str(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(std::fopen(b.fn_str(), "rb"), &std::fclose);
    if (!fa || !fb)
        return ::testing::AssertionFailure() << "cannot open " << (fa ? b : a);
    std::vector<std::uint8_t> ba(1 << 20), bb(1 << 20);
    for (std::size_t at = 0;;) {
        const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
        const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
        if (na != nb)
            return ::testing::AssertionFailure() << "the sizes differ after byte " << at + std::min(na, nb);
        if (na == 0)
            return ::testing::AssertionSuccess();
        for (std::size_t i = 0; i < na; ++i)
            if (ba[i] != bb[i] && (at + i < 32 || at + i >= 36))
                return ::testing::AssertionFailure() << "byte " << at + i << " differs";
        at += na;
    }
}

// A 16-bit value of a file at a byte offset; false when it cannot be read.
bool ReadInt16At(const wxString& path, std::size_t offset, std::int16_t& value)
{
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return false;
    const bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(&value, 2, 1, f) == 1;
    std::fclose(f);
    return ok;
}

}  // namespace

// The planes are rounded on several threads while their means are added up in one order: a build
// on one thread and on five gives the same bytes, planes and header means alike, for accumulations
// over the whole 16-bit range (negative plane values, saturation, the "K0" profiles).
TEST_F(AdaptiveDarkFiles, ABuildGivesTheSameBytesOnAnyNumberOfThreads)
{
    const wxString minPath = TempPath("min.raw"), refPath = TempPath("ref.raw");
    {
        std::vector<std::uint16_t> accMin(kW * kH), accRef(kW * kH);
        std::uint64_t x = 88172645463325252ull;
        for (std::size_t i = 0; i < accMin.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            accMin[i] = static_cast<std::uint16_t>(x);
            accRef[i] = static_cast<std::uint16_t>(x >> 16);
        }
        ASSERT_TRUE(WriteRaw(minPath, accMin));
        ASSERT_TRUE(WriteRaw(refPath, accRef));
    }
    const auto one = BuildWith(TempPath("one"), "K0", minPath, refPath, 1);
    const auto five = BuildWith(TempPath("five"), "K0", minPath, refPath, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wxFileName::GetSize(one[i]), wxULongLong(162457370u + 10u * 2048u));
        EXPECT_TRUE(SameBytesButTheCreationTime(one[i], five[i]));
    }
}

// The plane values of "K4" (pedestal 320 in each of 8 frames, so a sum's excess over 2,560 at
// scale 1.0 is its eighths): halves round away from zero, values beyond 16 bits saturate, and
// the dark-current plane is less the rounded offset plane.
TEST_F(AdaptiveDarkFiles, PlaneValuesRoundHalvesAwayFromZeroAndSaturate)
{
    struct Case {
        std::uint16_t accMin, accRef;
        std::int16_t offset[3], current[3];  // at scale 0.25, 0.5, 1.0
    };
    const Case cases[] = {
        {2561, 2561, {0, 1, 1}, {0, -1, 0}},
        {2559, 2560, {0, -1, -1}, {0, 1, 1}},
        {2563, 2566, {1, 2, 3}, {1, 1, 3}},
        {2557, 2560, {-1, -2, -3}, {1, 2, 3}},
        {65535, 0, {15744, 31488, 32767}, {-16384, -32768, -32768}},
        {0, 65535, {-640, -1280, -2560}, {16384, 32767, 32767}},
    };
    AdaptiveDarkSignature probe;
    int code = -1;
    probe.Init("K4", code);
    ASSERT_EQ(code, 0);
    const std::size_t W = probe.FrameWidth(), H = probe.FrameHeight();
    // Row 46 and column 100 onwards lie inside the first region.
    const wxString minPath = TempPath("k4min.raw"), refPath = TempPath("k4ref.raw");
    const std::size_t y = 46, x0 = 100;
    {
        std::vector<std::uint16_t> accMin(W * H, 2560), accRef(W * H, 2560);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            accMin[y * W + x0 + i] = cases[i].accMin;
            accRef[y * W + x0 + i] = cases[i].accRef;
        }
        ASSERT_TRUE(WriteRaw(minPath, accMin));
        ASSERT_TRUE(WriteRaw(refPath, accRef));
    }
    const auto files = BuildWith(TempPath("k4"), "K4", minPath, refPath, 3);
    for (int s = 0; s < 3; ++s) {
        ASSERT_GE(wxFileName::GetSize(files[s]), wxULongLong(84 + 4 * W * H));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(::testing::Message() << "scale " << (s == 0 ? 0.25 : s == 1 ? 0.5 : 1.0) << ", case " << i);
            const std::size_t at = 84 + 2 * (y * W + x0 + i);
            std::int16_t offset = 0, current = 0;
            ASSERT_TRUE(ReadInt16At(files[s], at, offset));
            ASSERT_TRUE(ReadInt16At(files[s], at + 2 * W * H, current));
            EXPECT_EQ(offset, cases[i].offset[s]);
            EXPECT_EQ(current, cases[i].current[s]);
        }
    }
}

// The black level of a "K0" capture wanders down the rows, differently in each readout half. A
// prediction's baseline follows each row's level in the half's masked reference columns: both
// halves come out at their image level. (An anchor taken in masked rows far below the image
// carried the wander between its rows and the image's middle into its whole half, one half some
// levels too dark, the other too light; and, brought to the image's rows, it still carried its
// own pixels' dark pattern, which no plane holds: each half a level or so off.)
TEST_F(AdaptiveDarkFiles, ACaptureWhoseBlackLevelWandersDownTheRowsComesOutEvenInBothHalves)
{
    const wxString minPath = TempPath("min.raw"), refPath = TempPath("ref.raw");
    ASSERT_TRUE(WritePatternAccumulations(minPath, refPath));
    const auto files = BuildWith(TempPath("wander"), "K0", minPath, refPath, 4);
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(sig.Load(files[2].fn_str()), 0);
    std::vector<std::uint16_t> frame;
    Capture(0.5, frame);
    // A wave of 6 levels, opposite in the two halves (the right one starts at column 3682): the
    // anchor's rows stand 10 levels below the probe's in the left half and 10 above in the right.
    for (std::size_t y = 0; y < kH; ++y) {
        const double wave = 6.0 * std::sin(6.283185307179586 * static_cast<double>(y) / 2000.0);
        for (std::size_t x = 0; x < kW; ++x)
            frame[y * kW + x] =
                static_cast<std::uint16_t>(frame[y * kW + x] + std::lround(x < 3682 ? wave : -wave));
    }
    std::int16_t levels[16];
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
    const std::size_t aw = 7216, ah = 5412;
    double sum[2] = {0, 0};
    double n[2] = {0, 0};
    int worst = 0;
    for (std::size_t y = 0; y < ah; y += 3)
        for (std::size_t x = 0; x < aw; x += 3) {
            if (Hot(x + 76, y + 38))
                continue;
            const int v = frame[y * aw + x];
            const std::size_t half = x < 3606 ? 0 : 1;
            sum[half] += v;
            n[half] += 1;
            worst = std::max(worst, std::abs(v - 1000));
        }
    // The light alone, to a tenth of a level (the capture's levels are rounded to whole ones); the
    // wave alone moved each half by 10 levels, the anchor's own pattern by a level or so.
    EXPECT_NEAR(sum[0] / n[0], 1000.0, 0.1) << "the left half";
    EXPECT_NEAR(sum[1] / n[1], 1000.0, 0.1) << "the right half";
    EXPECT_LE(worst, 6);
}

// The light of a "K0" capture never enters its dark: the prediction reads only masked pixels. A
// capture lit more brightly from column to column (by 1,800 levels across the picture) comes out
// as its light in both halves (a column profile that reached into the image's last row took a
// 65th of each column's light as dark, the more so the farther the column from its half's outer
// edge).
TEST_F(AdaptiveDarkFiles, TheLightOfACaptureIsNotTakenForItsDark)
{
    const wxString minPath = TempPath("min.raw"), refPath = TempPath("ref.raw");
    ASSERT_TRUE(WritePatternAccumulations(minPath, refPath, true));
    const auto files = BuildWith(TempPath("light"), "K0", minPath, refPath, 4);
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(sig.Load(files[2].fn_str()), 0);
    std::vector<std::uint16_t> frame;
    Capture(0.5, frame);
    // Capture lights the image at 1000; the ramp comes on top.
    auto ramp = [](std::size_t x) { return static_cast<int>((x - 76) / 4); };
    for (std::size_t y = 0; y < kH; ++y)
        for (std::size_t x = 0; x < kW; ++x)
            if (InImage(x, y))
                frame[y * kW + x] = static_cast<std::uint16_t>(frame[y * kW + x] + ramp(x));
    std::int16_t levels[16];
    ASSERT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
    const std::size_t aw = 7216, ah = 5412;
    double sum[2] = {0, 0}, n[2] = {0, 0};
    for (std::size_t y = 0; y < ah; ++y)
        for (std::size_t x = 0; x < aw; ++x) {
            if (Hot(x + 76, y + 38))
                continue;
            const std::size_t half = x < 3606 ? 0 : 1;
            sum[half] += frame[y * aw + x] - 1000 - ramp(x + 76);
            n[half] += 1;
        }
    EXPECT_NEAR(sum[0] / n[0], 0.0, 0.1) << "the left half, less its light";
    EXPECT_NEAR(sum[1] / n[1], 0.0, 0.1) << "the right half, less its light";
}

// The black level of a "K0" capture wanders down the rows in two slow waves of 5 and 3 levels
// (2,500 and 1,300 rows), with phases of its own in each readout half, as the simulated back's
// does. The corrected picture's right half stands as high as its left in every band of 135 rows,
// for each capture of a run and for the capture without the wander: the row profile's 300-row
// smoothing used to flatten the waves and leave the halves apart by up to a level, a later
// capture at the same exposure was corrected with the first one's prediction, waves and all
// (steps of several levels), and the anchoring of each half in 300 masked pixels beside the split
// carried those pixels' own dark pattern into the whole half (the halves a level or so apart).
TEST_F(AdaptiveDarkFiles, TheTwoHalvesOfAWanderingCaptureMeetEvenlyInEveryBandOfRows)
{
    const wxString minPath = TempPath("min.raw"), refPath = TempPath("ref.raw");
    ASSERT_TRUE(WritePatternAccumulations(minPath, refPath, true));
    const auto files = BuildWith(TempPath("waves"), "K0", minPath, refPath, 4);
    AdaptiveDarkSignature sig;
    int code = -1;
    sig.Init("K0", code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(sig.Load(files[2].fn_str()), 0);
    const double kTwoPi = 6.283185307179586;
    const struct {
        double left1, left2, right1, right2;  // the phases of each half's two waves
    } phases[] = {{0.3, 2.1, 4.0, 5.5}, {1.7, 0.2, 3.1, 4.4}};
    // The steps between the halves in bands of 135 rows of a corrected capture.
    const std::size_t aw = 7216, ah = 5412, band = 135;
    auto steps = [&](std::vector<std::uint16_t>& frame) {
        std::vector<double> out;
        std::int16_t levels[16];
        EXPECT_EQ(sig.Correct(levels, frame.data(), 0.1), 0);
        for (std::size_t y0 = 0; y0 + band <= ah; y0 += band) {
            double sum[2] = {0, 0}, n[2] = {0, 0};
            for (std::size_t y = y0; y < y0 + band; ++y)
                for (std::size_t x = 0; x < aw; ++x) {
                    if (Hot(x + 76, y + 38))
                        continue;
                    const std::size_t half = x < 3606 ? 0 : 1;
                    sum[half] += frame[y * aw + x];
                    n[half] += 1;
                }
            out.push_back(sum[1] / n[1] - sum[0] / n[0]);
        }
        return out;
    };
    // The steps' rms over the bands, within a sixth of a level of an even split.
    auto judge = [](const std::vector<double>& seen) {
        double squares = 0, worst = 0;
        for (const double step : seen) {
            squares += step * step;
            worst = std::max(worst, std::fabs(step));
        }
        const double rms = std::sqrt(squares / static_cast<double>(seen.size()));
        EXPECT_LE(rms, 0.15) << "right minus left over the bands of 135 rows; the largest step " << worst;
        std::printf("halves: right minus left rms %.3f, largest %.3f levels\n", rms, worst);
    };
    // The same capture without the wander first.
    {
        SCOPED_TRACE("without the wander");
        std::vector<std::uint16_t> still;
        Capture(0.5, still);
        judge(steps(still));
    }
    // Captures one after another at one exposure, as the saving thread corrects them with one
    // object: each with waves of its own.
    for (const auto& ph : phases) {
        SCOPED_TRACE(testing::Message() << "phases " << ph.left1 << " " << ph.left2 << " " << ph.right1 << " "
                                        << ph.right2);
        std::vector<std::uint16_t> frame;
        Capture(0.5, frame);
        std::vector<double> wander[2];
        for (int half = 0; half < 2; ++half) {
            wander[half].resize(kH);
            const double p1 = half == 0 ? ph.left1 : ph.right1, p2 = half == 0 ? ph.left2 : ph.right2;
            for (std::size_t y = 0; y < kH; ++y)
                wander[half][y] = 5.0 * std::sin(kTwoPi * static_cast<double>(y) / 2500.0 + p1) +
                                  3.0 * std::sin(kTwoPi * static_cast<double>(y) / 1300.0 + p2);
        }
        // Each pixel takes the waves' level rounded with a dither of its own, so that the means of
        // the bands keep its fractions.
        for (std::size_t y = 0; y < kH; ++y)
            for (std::size_t x = 0; x < kW; ++x) {
                const double dither =
                    (Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 9) % 1000) / 1000.0;
                frame[y * kW + x] = static_cast<std::uint16_t>(frame[y * kW + x] +
                                                               std::floor(wander[x < 3682 ? 0 : 1][y] + dither));
            }
        judge(steps(frame));
    }
}

// A "K4" capture is corrected in regions of every second row, each region's rows predicted and
// the active area taken off and packed on all threads, in the frame itself or into a buffer of
// its own. Every pixel of the packed picture is the light alone, whatever the number of threads,
// and every run gives the same picture and levels.
TEST_F(AdaptiveDarkFiles, AK4CaptureIsCorrectedPixelForPixelOnAnyNumberOfThreads)
{
    AdaptiveDarkSignature probe;
    int code = -1;
    probe.Init("K4", code);
    ASSERT_EQ(code, 0);
    const std::size_t W = probe.FrameWidth(), H = probe.FrameHeight();
    const std::size_t aw = probe.ActiveWidth(), ah = probe.ActiveHeight();
    std::int32_t regions[75];
    ASSERT_EQ(probe.GetRegions(regions), 0);
    const std::size_t left = static_cast<std::size_t>(regions[6]), top = static_cast<std::size_t>(regions[8]);
    // The dark of pixel i at scale s of the reference exposure: 320 + offset + s x current, in
    // counts; the accumulations hold eight frames, so their excess over 2,560 is in eighths.
    auto offset = [](std::size_t i) { return static_cast<int>(Hash(static_cast<std::uint32_t>(i), 7, 3) % 24); };
    auto current = [](std::size_t i) { return 2 * static_cast<int>(Hash(static_cast<std::uint32_t>(i), 9, 4) % 32); };
    const wxString minPath = TempPath("k4min.raw"), refPath = TempPath("k4ref.raw");
    {
        std::vector<std::uint16_t> accMin(W * H), accRef(W * H);
        for (std::size_t i = 0; i < W * H; ++i) {
            accMin[i] = static_cast<std::uint16_t>(2560 + 8 * offset(i));
            accRef[i] = static_cast<std::uint16_t>(2560 + 8 * (offset(i) + current(i)));
        }
        ASSERT_TRUE(WriteRaw(minPath, accMin));
        ASSERT_TRUE(WriteRaw(refPath, accRef));
    }
    const auto files = BuildWith(TempPath("k4"), "K4", minPath, refPath, 3);
    wxRemoveFile(minPath);
    wxRemoveFile(refPath);
    // Light of 1000 plus a column and row ramp inside the active area, so that a row or column
    // out of place shows.
    auto light = [&](std::size_t x, std::size_t y) { return 1000 + static_cast<int>((x * 3 + y * 5) % 97); };
    std::vector<std::uint16_t> capture(W * H);
    for (std::size_t y = 0; y < H; ++y)
        for (std::size_t x = 0; x < W; ++x) {
            const std::size_t i = y * W + x;
            const bool lit = x >= left && x < left + aw && y >= top && y < top + ah;
            capture[i] = static_cast<std::uint16_t>(320 + offset(i) + current(i) / 2 + (lit ? light(x - left, y - top) : 0));
        }
    std::vector<std::uint16_t> first;
    std::int16_t firstLevels[16] = {};
    struct Case {
        int threads;
        bool ownBuffer;
        bool handOver;  // the corrected rows are handed over as they are done
    };
    for (const Case& c : {Case{1, false, false}, Case{5, false, false}, Case{5, true, false}, Case{5, true, true},
                          Case{3, false, true}, Case{1, true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads" << (c.ownBuffer ? ", a buffer of its own" : "")
                                          << (c.handOver ? ", rows handed over" : ""));
        AdaptiveDarkSignature sig;
        sig.Init("K4", code);
        sig.SetThreads(c.threads);
        ASSERT_EQ(sig.Load(files[2].fn_str()), 0);
        std::vector<std::uint16_t> frame = capture;
        std::int16_t levels[16] = {};
        // What each row held when it was handed over, and how often it was.
        std::vector<std::uint16_t> handed(aw * ah, 0);
        std::vector<int> handings(ah, 0);
        std::mutex handedLock;
        LXDarkRowsDone rowsDone;
        if (c.handOver)
            rowsDone = [&](std::uint16_t* rows, std::size_t from, std::size_t count) {
                std::lock_guard<std::mutex> lock(handedLock);
                ASSERT_LE(from + count, ah);
                std::memcpy(&handed[from * aw], rows, count * aw * sizeof *rows);
                for (std::size_t y = from; y < from + count; ++y)
                    ++handings[y];
            };
        if (c.ownBuffer) {
            std::vector<std::uint16_t> out(aw * ah);
            ASSERT_EQ(sig.Correct(levels, frame.data(), out.data(), 0.0, rowsDone), 0);
            EXPECT_TRUE(frame == capture) << "the frame is only read";
            frame = out;
        } else {
            ASSERT_EQ(sig.Correct(levels, frame.data(), frame.data(), 0.0, rowsDone), 0);
        }
        if (c.handOver) {
            EXPECT_EQ(std::count(handings.begin(), handings.end(), 1), static_cast<std::ptrdiff_t>(ah))
                << "every row is handed over once";
            EXPECT_TRUE(std::equal(handed.begin(), handed.end(), frame.begin()))
                << "a row was handed over before it was corrected, or changed after";
        }
        EXPECT_NEAR(sig.LastMeanScale(), 0.5, 0.01);
        std::size_t off = 0;
        for (std::size_t y = 0; y < ah && off < 20; ++y)
            for (std::size_t x = 0; x < aw; ++x)
                if (std::abs(frame[y * aw + x] - light(x, y)) > 1 && ++off <= 20)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << frame[y * aw + x] << " for "
                                  << light(x, y);
        frame.resize(aw * ah);
        if (first.empty()) {
            first = frame;
            std::memcpy(firstLevels, levels, sizeof levels);
        } else {
            EXPECT_TRUE(frame == first) << "the picture differs from the one-thread run";
            EXPECT_EQ(std::memcmp(levels, firstLevels, sizeof levels), 0);
        }
    }
}
