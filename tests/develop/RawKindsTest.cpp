// The kinds of raw DNG other programs write that the raw reader takes: uncompressed samples of
// any depth up to 16 (packed 10-, 12- and 14-bit among them), lossless JPEG as one stream in a
// strip, masked borders around the active area, and a preview as the first directory with the
// raw picture next in the chain. LibRaw judges both readers of them: its unprocessed_raw the
// samples (the automatic developer's and those the view and thumbnails are made of), its
// dcraw_emu the automatic developer's picture (CIEDE2000 over blocks).
#include <cmath>
#include <fstream>

#include "AutoTestUtil.h"
#include "common/LXColourDifference.h"
#include "common/LXRawKindFiles.h"
#include "formats/files/LXTiffReader.h"

using namespace autotest;

namespace {

constexpr int kKindWidth = 96;  // the active area
constexpr int kKindHeight = 64;

// XYZ (D65) to the camera's values, as a camera maker's DNG converter gives it.
const double kKindMatrix[9] = {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668};
const double kKindNeutral[3] = {0.62, 1.0, 0.78};

// The DNG of a kind: the smooth scene (12-bit, RGGB) brought to the kind's depth.
std::vector<std::uint8_t> KindDng(const LXRawKind& k)
{
    std::vector<std::uint16_t> area = SceneMosaic(kKindWidth, kKindHeight, 17);
    const std::uint32_t white = (1u << k.bits) - 1;
    for (std::uint16_t& v : area)
        v = static_cast<std::uint16_t>((v * white + 2047) / 4095);
    return LXRawKindDng(k, area, kKindWidth, kKindHeight, kKindMatrix, kKindNeutral);
}

const LXRawKind kKinds[] = {
    {"uncompressed 16-bit"},
    {"packed 10-bit", 10},
    {"packed 12-bit", 12},
    {"packed 14-bit, big-endian", 14, false, 0, 0, 0, 0, false, true},
    {"packed 12-bit with borders", 12, false, 4, 6, 2, 2},
    {"lossless JPEG in one strip", 14, true},
    {"lossless JPEG in one strip, borders", 12, true, 2, 4, 2, 4},
    {"16-bit with borders", 16, false, 4, 8, 4, 2},
    {"lossless JPEG tiles with borders", 12, true, 2, 4, 6, 4, false, false, 32},
    {"preview first, raw next", 16, false, 0, 0, 0, 0, true},
    {"preview first, packed 12-bit with borders", 12, false, 2, 2, 0, 6, true},
    {"preview first, lossless JPEG, big-endian", 16, true, 0, 0, 0, 0, true, true},
};

class RawKinds : public AutoTest {
protected:
    // LibRaw's raw samples of the file (its whole stored frame) and the margins it cuts off.
    bool LibRawSamples(const wxString& path, std::vector<std::uint16_t>& samples, int& width, int& height, int& top,
                       int& left)
    {
        const std::string file(path.utf8_str());
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-T", file});
        const std::size_t at = r.output.find("Margins: top=");
        if (r.exitCode != 0 || at == std::string::npos ||
            std::sscanf(r.output.c_str() + at, "Margins: top=%d, left=%d", &top, &left) != 2) {
            ADD_FAILURE() << r.output;
            return false;
        }
        int channels = 0;
        const std::string pgm = file + ".pgm";
        if (LXRunTool({"convert", file + ".tiff", "-depth", "16", pgm}).exitCode != 0 ||
            !LXReadPnm16(wxString::FromUTF8(pgm), width, height, channels, samples) || channels != 1) {
            ADD_FAILURE() << "unprocessed_raw's picture cannot be read";
            return false;
        }
        return true;
    }
};

TEST_F(RawKinds, BothReadersTakeTheSamplesLibRawTakes)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("convert");
    for (const LXRawKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const wxString path = Fixture("kind.dng", KindDng(k));
        std::vector<std::uint16_t> theirs;
        int fw = 0, fh = 0, top = -1, left = -1;
        ASSERT_TRUE(LibRawSamples(path, theirs, fw, fh, top, left));
        EXPECT_EQ(top, k.top);
        EXPECT_EQ(left, k.left);
        const auto at = [&](int y, int x) { return theirs[static_cast<std::size_t>(y + top) * fw + x + left]; };

        // The automatic developer's loader.
        lxauto::State s;
        ASSERT_TRUE(Load(s, path));
        ASSERT_EQ(s.width, kKindWidth);
        ASSERT_EQ(s.height, kKindHeight);
        long mismatches = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                mismatches += s.image_buffer[static_cast<std::size_t>(y) * s.iwidth + x][s.cfa_color(y, x)] != at(y, x);
        EXPECT_EQ(mismatches, 0) << "automatic developer";

        // The reader the view, the thumbnails and the picture tools take pictures from.
        LXtiffReader reader(path);
        LXheader header;
        ASSERT_EQ(reader.ReadHeader(header), LXFE_FOREIGN_DNG) << reader.Refusal();
        EXPECT_TRUE(reader.ForeignColour()) << reader.Refusal();
        ASSERT_EQ(header.m_width, kKindWidth);
        ASSERT_EQ(header.m_height, kKindHeight);
        ASSERT_EQ(reader.SampleLayoutCode(), LXFE_OK);
        std::vector<std::uint16_t> ours(static_cast<std::size_t>(kKindWidth) * kKindHeight, 0);
        ASSERT_EQ(reader.ReadSamples(ours.data(), ours.size() * 2), LXFE_OK);
        mismatches = 0;
        for (int y = 0; y < kKindHeight; ++y)
            for (int x = 0; x < kKindWidth; ++x)
                mismatches += ours[static_cast<std::size_t>(y) * kKindWidth + x] != at(y, x);
        EXPECT_EQ(mismatches, 0) << "view's reader";
    }
}

TEST_F(RawKinds, TheAutomaticDeveloperRendersThemAsDcrawEmuDoes)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    for (const LXRawKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const wxString path = Fixture("kind.dng", KindDng(k));
        LXautoDevelopOptions o = TaggedOptions();
        o.interpolationSet = 1;
        o.interpolationValue = 0;
        const Result ours = Develop(path, o);
        ASSERT_EQ(ours.rc, 0) << TakeLog();
        const std::string file(path.utf8_str()), ppm = file + ".ref.ppm";
        const LXToolResult ref =
            LXRunTool({"dcraw_emu", "-w", "-o", "1", "-f", "-c", "0", "-q", "0", "-Z", ppm, file});
        ASSERT_EQ(ref.exitCode, 0) << ref.output;
        int w = 0, h = 0, channels = 0;
        std::vector<std::uint16_t> theirs;
        ASSERT_TRUE(LXReadPnm16(wxString::FromUTF8(ppm), w, h, channels, theirs));
        ASSERT_EQ(channels, 3);
        ASSERT_EQ(w, ours.width);
        ASSERT_EQ(h, ours.height);
        ASSERT_EQ(ours.rgb.size(), theirs.size());
        // Mean colours of 8 x 8 blocks, their difference in CIEDE2000.
        constexpr int kBlock = 8;
        double sum = 0, worst = 0;
        int blocks = 0;
        for (int by = 0; by + kBlock <= h; by += kBlock)
            for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
                std::array<double, 3> a{}, b{};
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x)
                        for (int c = 0; c < 3; ++c) {
                            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
                            a[c] += ours.rgb[i] / 255.0 / (kBlock * kBlock);
                            b[c] += theirs[i] / 255.0 / (kBlock * kBlock);
                        }
                const double e = DeltaE2000(LabOf(a), LabOf(b));
                sum += e;
                worst = std::max(worst, e);
                ++blocks;
            }
        ASSERT_GT(blocks, 0);
        std::printf("%-45s CIEDE2000 mean %.3f, max %.3f over %d blocks\n", k.name, sum / blocks, worst, blocks);
        EXPECT_LE(sum / blocks, 1.0);
    }
}

}  // namespace
