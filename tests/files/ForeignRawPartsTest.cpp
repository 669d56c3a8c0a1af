// Outside DNGs whose raw picture the reader takes part by part (packed samples, one lossless-JPEG
// stream a strip, masked borders): a file whose strips cannot hold the picture its directory
// declares is refused in words that say so before anything the size of that picture is made,
// and the picture of a sound one is its active area alone.

#include <gtest/gtest.h>

#include "LXFileTestUtil.h"
#include "common/LXRawKindFiles.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXTiffReader.h"

namespace {

const double kPartsMatrix[9] = {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668};
const double kPartsNeutral[3] = {0.6, 1.0, 0.8};

// A mosaic of distinct samples below 2^bits.
std::vector<std::uint16_t> PartsMosaic(int w, int h, int bits)
{
    std::vector<std::uint16_t> v(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint16_t>((i * 2654435761u >> 9) & ((1u << bits) - 1));
    return v;
}

// Puts a 32-bit value into the value field of the only directory's entry of that tag (a LONG).
void PatchLong(std::vector<std::uint8_t>& bytes, std::uint16_t tag, std::uint32_t value)
{
    LXTestTiff t;
    ASSERT_TRUE(t.Parse(bytes));
    const LXTestTag* e = t.Find(tag);
    ASSERT_NE(e, nullptr) << tag;
    ASSERT_EQ(e->type, 4) << tag;
    for (int i = 0; i < 4; ++i)
        bytes[e->valuePosition + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class ForeignRawPartsTest : public LXTempDirTest {};

} // namespace

TEST_F(ForeignRawPartsTest, StripsThatCannotHoldTheirPictureAreRefusedBeforeItIsMade)
{
    const int w = 64, h = 48;
    LXRawKind packed;
    packed.bits = 12;
    packed.top = packed.left = packed.bottom = packed.right = 2;
    LXRawKind lossless;
    lossless.bits = 14;
    lossless.lossless = true;
    struct Case {
        const char* name;
        LXRawKind kind;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* words;
    };
    const Case cases[] = {
        {"packed strip of no bytes", packed, [](auto& b) { PatchLong(b, 279, 0); },
         "its strip 1 holds 0 bytes, fewer than its samples take"},
        {"lossless strip of no bytes", lossless, [](auto& b) { PatchLong(b, 279, 0); },
         "its strip 1 holds 0 bytes, fewer than its samples take"},
        {"packed strip past the end", packed, [](auto& b) { PatchLong(b, 279, 0x7FFFFFF0); },
         "its picture data run past the end of the file"},
        {"packed picture far larger than its strip", packed,
         [](auto& b) {
             PatchLong(b, 256, 30000);
             PatchLong(b, 257, 30000);
             PatchLong(b, 278, 30000);
         },
         "fewer than its samples take"},
        {"lossless picture far larger than its stream", lossless,
         [](auto& b) {
             PatchLong(b, 256, 30000);
             PatchLong(b, 257, 30000);
             PatchLong(b, 278, 30000);
         },
         "fewer than its samples take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes =
            LXRawKindDng(c.kind, PartsMosaic(w, h, c.kind.bits), w, h, kPartsMatrix, kPartsNeutral);
        c.damage(bytes);
        const wxString path = TempPath("damaged.dng");
        LXWriteWholeFile(path, bytes);

        LXtiffReader reader(path);
        LXheader header;
        // Refused by the header, so that no caller makes a buffer the picture's size.
        EXPECT_EQ(reader.ReadHeader(header), LXFE_FILE_FORMAT);
        EXPECT_NE(reader.Refusal().find(c.words), std::string::npos) << reader.Refusal();
        EXPECT_NE(reader.SampleLayoutCode(), LXFE_OK);
        // Read whole, as the view and the tools read a picture: nothing near the picture's size is
        // asked for.
        LXimage image;
        LXFileError rc = LXFE_OK;
        {
            LXAllocationWatch watch(kLXtestLargestAllocation);
            rc = ReadPictureFile(path, &image, nullptr);
            if (LXAllocationWatch::Active()) {
                EXPECT_LT(watch.Largest(), std::size_t{1} << 20);
            }
        }
        EXPECT_NE(rc, LXFE_OK);
        // The words the status line and the diagnostics log give for it.
        EXPECT_TRUE(LXWhyNotShown(path, rc).Contains(c.words)) << LXWhyNotShown(path, rc);
    }
}

TEST_F(ForeignRawPartsTest, ThePictureIsTheActiveAreaInEveryLayout)
{
    const int w = 40, h = 30;
    struct Case {
        const char* name;
        LXRawKind kind;
    };
    const Case cases[] = {
        {"packed 10-bit", {"", 10, false, 2, 4, 6, 2}},
        {"packed 12-bit, big-endian", {"", 12, false, 4, 2, 2, 6, false, true}},
        {"16-bit", {"", 16, false, 2, 2, 2, 2}},
        {"8-bit", {"", 8, false, 2, 6, 0, 0}},
        {"lossless JPEG strip", {"", 12, true, 6, 4, 2, 2}},
        {"lossless JPEG tiles", {"", 14, true, 2, 2, 6, 2, false, false, 16}},
        {"preview first", {"", 14, false, 2, 2, 4, 4, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> area = PartsMosaic(w, h, c.kind.bits);
        const wxString path = TempPath("area.dng");
        ASSERT_TRUE(LXWriteRawKindDng(path, c.kind, area, w, h, kPartsMatrix, kPartsNeutral));
        LXtiffReader reader(path);
        LXheader header;
        ASSERT_EQ(reader.ReadHeader(header), LXFE_FOREIGN_DNG) << reader.Refusal();
        ASSERT_EQ(header.m_width, w);
        ASSERT_EQ(header.m_height, h);
        EXPECT_EQ(reader.Overlap(), "");
        std::vector<std::uint16_t> samples(area.size() + 16, 0xABCD);
        ASSERT_EQ(reader.ReadSamples(samples.data(), area.size() * 2), LXFE_OK);
        EXPECT_TRUE(std::equal(area.begin(), area.end(), samples.begin()));
        // Nothing is written beyond the picture.
        EXPECT_EQ(samples[area.size()], 0xABCD);
    }
}
