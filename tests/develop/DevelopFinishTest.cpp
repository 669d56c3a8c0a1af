// Finishing steps of developed pictures: tone files, the elapsed-time stamp, crop and size
// (upright and turned, clipped at the edges) and sharpening.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "DevelopTestSupport.h"
#include "common/LXTestSupport.h"
#include "engine/develop/LXDevelop.h"
#include "ground/platform/LXNarrowText.h"

namespace {

// Gives each tone test a develop object whose tone folder is a directory of its own, so the files
// written by WriteTone are the ones ApplyToneFile looks up by the name in p.toneFilename.
class DevelopToneFileTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because m_root is used right below for the tone folder.
        LXTempDirTest::SetUp();
        m_develop = std::make_shared<LXDevelop>(nullptr, false);
        m_develop->m_toneFolder = m_root + "/tones/";
        ::mkdir((m_root + "/tones").fn_str(), 0755);
    }

    // Writes the tone file with its five tables; bytes cuts the file short.
    void WriteTone(const wxString& name, const std::function<std::uint8_t(int table, int i)>& entry,
                   std::size_t bytes = 1280)
    {
        // Five tables of 256 bytes lie one after the other: entry i of table t is byte t * 256 +
        // i, so table 1 starts at byte 256. The buffer is filled whole even for a short file, and
        // bytes must not exceed its 1280.
        std::vector<std::uint8_t> data(1280);
        for (int t = 0; t < 5; ++t)
            for (int i = 0; i < 256; ++i)
                data[std::size_t(t) * 256 + i] = entry(t, i);
        std::FILE* f = std::fopen((m_root + "/tones/" + name).fn_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, bytes, f);
        std::fclose(f);
    }

    std::shared_ptr<LXDevelop> m_develop;
};

TEST_F(DevelopToneFileTest, TablesApplyAsTheFileSays)
{
    auto identity = [](int, int i) { return static_cast<std::uint8_t>(i); };
    // Table 0 acts on all three colours: with it inverted and the others left as identities, 10,
    // 100, 200 become 245, 155, 55.
    auto invertMaster = [](int t, int i) { return static_cast<std::uint8_t>(t == 0 ? 255 - i : i); };
    // Table 1 acts on red alone, so only the 10 changes, to 5.
    auto halveRed = [](int t, int i) { return static_cast<std::uint8_t>(t == 1 ? i / 2 : i); };
    struct Case {
        const char* name;
        const char* file;
        std::function<std::uint8_t(int, int)> entry;
        std::size_t bytes;
        int pixelBytes;
        std::uint8_t expected[3];  // of the pixel (10, 100, 200)
    };
    // The short file of 1000 bytes still holds the whole inverting table 0. Unchanged pixels
    // therefore show that an incomplete file is dropped as a whole and not applied as far as it
    // goes.
    const Case cases[] = {
        {"identity tables 1-3 and an inverting master invert every channel", "invert.amp", invertMaster, 1280, 3,
         {245, 155, 55}},
        {"four identities leave the picture alone", "same.amp", identity, 1280, 3, {10, 100, 200}},
        {"a red table changes red only", "red.amp", halveRed, 1280, 3, {5, 100, 200}},
        {"pixels of four bytes keep their fourth byte", "red4.amp", halveRed, 1280, 4, {5, 100, 200}},
        {"a short file is skipped", "short.amp", invertMaster, 1000, 3, {10, 100, 200}},
        {"a missing file changes nothing", nullptr, identity, 0, 3, {10, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMTRS_STX p{};
        if (c.file) {
            WriteTone(c.file, c.entry, c.bytes);
            LXStoreNarrow(p.toneFilename, c.file);
        } else {
            // No case writes a file of this name, so the lookup in the tone folder finds nothing.
            LXStoreNarrow(p.toneFilename, "missing.amp");
        }
        LXimage picture(true);
        FillDeveloped(picture, 4, 3, 3, 1, c.pixelBytes, [](int, int, int b) {
            const std::uint8_t v[4] = {10, 100, 200, 77};
            return v[b];
        });
        m_develop->ApplyToneFile(picture, p);
        // Pixel (3, 2) is the last of the 4 x 3 picture, so a loop that stops early or steps by
        // the wrong pixel size shows here.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(PixelAt(picture, 3, 2)[b], c.expected[b]) << b;
        if (c.pixelBytes == 4) {
            EXPECT_EQ(PixelAt(picture, 3, 2)[3], 77);
        }
    }
}

TEST_F(DevelopToneFileTest, AReadOnlyToneFileStillApplies)
{
    WriteTone("locked.amp", [](int t, int i) { return static_cast<std::uint8_t>(t == 0 ? 255 - i : i); });
    // With the write permission gone, an open for reading and writing would be refused to an
    // ordinary user; the file has to be opened for reading only.
    ASSERT_EQ(::chmod((m_root + "/tones/locked.amp").fn_str(), 0444), 0);
    PMTRS_STX p{};
    LXStoreNarrow(p.toneFilename, "locked.amp");
    LXimage picture(true);
    FillDeveloped(picture, 2, 2, 3, 1, 3, [](int, int, int) { return std::uint8_t(40); });
    m_develop->ApplyToneFile(picture, p);
    // The inverting table 0 turns 40 into 255 - 40 = 215.
    EXPECT_EQ(PixelAt(picture, 1, 1)[0], 215);
}

// A header whose capture happened 75 s after the start of its run ("01:15.0").
void StampedHeader(LXheader& header, std::int32_t start = 1700000000, std::int32_t elapsed = 75)
{
    header.Init(10, 10);
    header.m_fileSettings.m_startTime = start;
    header.m_fileSettings.captureTime = start + elapsed;
}

TEST(DevelopStampTest, TheBoxSitsAboveTheBottomEdgeAndShowsTheTime)
{
    struct Case {
        const char* name;
        int spp;
        int pixelBytes;
        int rightGap;  // columns between the box and the right edge
    };
    // The grey stamp keeps a wider gap to the right edge than the RGB one. The four-byte case
    // expects the same box as the three-byte case.
    const Case cases[] = {{"grey", 1, 1, 333}, {"RGB", 3, 3, 33}, {"RGB of four bytes", 3, 4, 33}};
    LXheader header;
    StampedHeader(header);
    const char* text = "01:15.0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 800, h = 100;
        LXimage picture(true);
        // The background of 200 is neither of the two glyph values, 0 and 127, so stamped and
        // unstamped bytes can't be confused. The fourth byte gets its own value, 9.
        FillDeveloped(picture, w, h, c.spp, 1, c.pixelBytes, [](int, int, int b) { return std::uint8_t(b == 3 ? 9 : 200); });
        if (c.spp == 1)
            LXDevelop::StampElapsedGrey(picture, header);
        else
            LXDevelop::StampElapsedRgb(picture, header);
        // Seven characters of 46 columns make a box 322 wide. Its left edge is 800 - 333 - 322 =
        // 145 for grey and 800 - 33 - 322 = 445 for RGB.
        const int boxLeft = w - c.rightGap - 7 * 46;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* px = PixelAt(picture, x, y);
                // The box is 64 rows high and ends at the last row: rows 36 to 99 in this picture
                // of 100 rows.
                const bool inBox = y >= h - 64 && x >= boxLeft && x < w - c.rightGap;
                if (!inBox) {
                    ASSERT_EQ(px[0], 200) << x << "," << y;
                    continue;
                }
                const int i = (x - boxLeft) / 46;
                // A glyph is stored row by row, 46 bytes to a row. The pixel 50 columns and 2 rows
                // into the box belongs to character 1 and is byte 2 * 46 + 4 = 96 of its glyph.
                // Dark glyph bytes are written too, so the box covers the picture behind it.
                const std::uint8_t expected = LXStampGlyph(text[i])[(y - (h - 64)) * 46 + (x - boxLeft) % 46];
                for (int k = 0; k < (c.spp == 1 ? 1 : 3); ++k)
                    ASSERT_EQ(px[k], expected) << x << "," << y;
                // The stamp writes the three colours and has to step over the fourth byte.
                if (c.pixelBytes == 4) {
                    ASSERT_EQ(px[3], 9);
                }
            }
    }
}

TEST(DevelopStampTest, GlyphsAreTwoValuedAndEveryCharacterOfTheTimeHasOne)
{
    for (char ch : std::string("0123456789:.")) {
        const std::uint8_t* g = LXStampGlyph(ch);
        ASSERT_NE(g, nullptr) << ch;
        int lit = 0;
        for (int i = 0; i < 46 * 64; ++i) {
            ASSERT_TRUE(g[i] == 0 || g[i] == 127) << ch;
            lit += g[i] == 127;
        }
        // An all-dark glyph would pass the two-value check above, so at least one lit pixel is
        // required.
        EXPECT_GT(lit, 0) << ch;
        for (char other : std::string("0123456789:."))
            if (other != ch) {
                // Compares whole bitmaps in pairs, which catches a character mapped to its
                // neighbour's glyph.
                EXPECT_NE(std::memcmp(g, LXStampGlyph(other), 46 * 64), 0) << ch << " and " << other;
            }
    }
    // A character without a glyph yields null, so the result has to be checked before it is read.
    EXPECT_EQ(LXStampGlyph('-'), nullptr);
}

TEST(DevelopStampTest, NoStampWithoutBothTimesAndNothingOutsideSmallPictures)
{
    struct Case {
        const char* name;
        int w, h;
        std::int32_t start, elapsed;
        bool stamped;
    };
    // A time of 0 counts as missing. The second case reaches it by adding -1700000000 to the
    // start, which leaves captureTime at 0. In the third the box would begin at column 200 - 33 -
    // 322 = -155 and row 40 - 64 = -24, so only its lower right part lands in the picture.
    const Case cases[] = {
        {"start missing", 800, 100, 0, 75, false},
        {"end missing", 800, 100, 1700000000, -1700000000, false},
        {"narrower than the box and lower than 64 rows", 200, 40, 1700000000, 75, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXheader header;
        StampedHeader(header, c.start, c.elapsed);
        const std::size_t bytes = std::size_t(c.w) * c.h * 3;
        LXimage picture(true);
        FillDeveloped(picture, c.w, c.h, 3, 1, 3, [](int, int, int) { return std::uint8_t(200); });
        LXDevelop::StampElapsedRgb(picture, header);
        int changed = 0;
        // Counts bytes, not pixels; a glyph byte is 0 or 127, so each one written over the 200
        // counts.
        for (std::size_t i = 0; i < bytes; ++i)
            changed += picture.m_colourPixels[i] != 200;
        EXPECT_EQ(changed > 0, c.stamped);
    }
}

// A picture whose pixel (x, y) holds tag(x, y) in every byte of its sample.
std::uint8_t FinishTag(int x, int y, int b)
{
    // One column changes the tag by 7, one row by 13 and one byte by 3, so a crop shifted by one
    // pixel or with swapped bytes shows. Pixel (100, 200) has 3300 & 0xFF = 228 in byte 0, its
    // right neighbour 235.
    return static_cast<std::uint8_t>((x * 7 + y * 13 + b * 3) & 0xFF);
}

// Offsets and lengths are given in the turned picture, while the source positions are those before
// the turn. The lengths are output sizes; times scale they give the area taken from the source.
struct CropCase {
    const char* name;
    int w, h;               // picture
    int spp, bytesPerSample, pixelBytes;
    int flip;
    int xOff, yOff, xLen, yLen;
    float scale;
    int outW, outH;         // expected size (0: untouched)
    int firstX, firstY;     // source of output pixel (0, 0)
    int lastX, lastY;       // source of the last output pixel
};

TEST(DevelopCropTest, CropsAreCutTurnedClippedAndSized)
{
    // With flip 1 the x offset counts from the bottom of the source: 400 - 20 - 200 = 180 is the
    // first row, 379 the last. With flip 2 the y offset counts from the right: 300 - 30 - 100 =
    // 170. Clipping while sizing: 30 columns at scale 2 want 60, only 30 remain from column 70, so
    // 15 come out. Source steps round down: at scale 1.5 the last column is 5 + 99 * 150 / 100 =
    // 153.
    const CropCase cases[] = {
        {"4000 x 3000, 1000 x 800 at scale 2: 2000 x 1600 cut out and halved", 4000, 3000, 1, 1, 1, 0,
         100, 200, 1000, 800, 2.0f, 1000, 800, 100, 200, 100 + 999 * 2, 200 + 799 * 2},
        {"scale 1: cut out as it is", 400, 300, 3, 1, 3, 0, 10, 20, 100, 80, 1.0f, 100, 80, 10, 20, 109, 99},
        {"a crop as wide as the picture cuts only the height", 400, 300, 3, 1, 3, 0, 0, 0, 400, 80, 1.0f, 400, 80,
         0, 0, 399, 79},
        {"16-bit grey at 2 bytes", 300, 200, 1, 2, 2, 0, 5, 6, 100, 50, 1.5f, 100, 50, 5, 6, 5 + 99 * 150 / 100,
         6 + 49 * 75 / 50},
        {"16-bit RGB at 6 bytes", 300, 200, 3, 2, 6, 0, 5, 6, 100, 50, 1.0f, 100, 50, 5, 6, 104, 55},
        {"quarter turn counter-clockwise", 300, 400, 3, 1, 3, 1, 20, 30, 200, 100, 1.0f, 100, 200, 30, 180, 129,
         379},
        {"quarter turn: x length measured along the height", 300, 400, 1, 1, 1, 1, 0, 0, 350, 100, 1.0f, 100, 350,
         0, 50, 99, 399},
        {"quarter turn clockwise", 300, 400, 1, 1, 1, 2, 20, 30, 200, 100, 1.0f, 100, 200, 170, 20, 269, 219},
        {"half turn", 300, 400, 1, 1, 1, 4, 20, 30, 200, 100, 1.0f, 200, 100, 80, 270, 279, 369},
        {"past the right edge: clipped", 100, 80, 3, 1, 3, 0, 80, 10, 50, 40, 1.0f, 20, 40, 80, 10, 99, 49},
        {"past the edge while sizing: the final size shrinks alike", 100, 80, 1, 1, 1, 0, 70, 0, 30, 20, 2.0f,
         15, 20, 70, 0, 70 + 14 * 30 / 15, 38},
        {"negative offsets count as 0", 100, 80, 1, 1, 1, 0, -5, -9, 30, 20, 1.0f, 30, 20, 0, 0, 29, 19},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        LXimage picture(true);
        FillDeveloped(picture, c.w, c.h, c.spp, c.bytesPerSample, c.pixelBytes, FinishTag);
        LXheader header;
        header.Init(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h));
        // The scale and bTrim start at values other than those expected afterwards, so the checks
        // below can tell that the crop reset them.
        header.m_scale = 3.0f;
        PMTRS_STX p = CropParams(c.flip, c.xOff, c.yOff, c.xLen, c.yLen, c.scale);
        p.bTrim = 1;
        if (c.spp == 1)
            LXDevelop::CropAndSizeGrey(picture, header, p);
        else
            LXDevelop::CropAndSizeRgb(picture, header, p);
        if (c.outW == 0) {
            EXPECT_EQ(picture.m_width, c.w);
            EXPECT_EQ(p.bTrim, 1);
            continue;
        }
        // The size must be right before pixels are read, as the last position is worked out from
        // the expected size.
        ASSERT_EQ(picture.m_width, c.outW);
        ASSERT_EQ(picture.m_height, c.outH);
        // Grey and colour pictures keep their byte counts in separate fields.
        const std::int64_t bytes = c.spp == 1 ? picture.m_pixelBytes : picture.m_colourBytes;
        EXPECT_EQ(bytes, std::int64_t(c.outW) * c.outH * c.pixelBytes);
        for (int b = 0; b < c.pixelBytes; ++b) {
            EXPECT_EQ(PixelAt(picture, 0, 0)[b], FinishTag(c.firstX, c.firstY, b)) << b;
            EXPECT_EQ(PixelAt(picture, c.outW - 1, c.outH - 1)[b], FinishTag(c.lastX, c.lastY, b)) << b;
        }
        // The header and the settings must now describe the cut picture: the first case ends its
        // good area at 999 and 799, with the offset back at 0 and the scale at 1.
        EXPECT_EQ(header.m_width, c.outW);
        EXPECT_EQ(header.m_height, c.outH);
        EXPECT_EQ(header.m_cropWidth, c.outW);
        EXPECT_EQ(LXField(header.m_scale), 1.0f);
        EXPECT_EQ(p.siCntPxlsX, c.outW);
        EXPECT_EQ(p.siCntPxlsY, c.outH);
        EXPECT_EQ(p.siXEndGood, c.outW - 1);
        EXPECT_EQ(p.siYEndGood, c.outH - 1);
        EXPECT_EQ(p.bTrim, 0);
        EXPECT_EQ(p.xCropOff, 0);
        EXPECT_EQ(LXField(p.xyScale), 1.0f);
    }
}

TEST(DevelopCropTest, NothingWithoutTheCropSwitch)
{
    LXimage picture(true);
    FillDeveloped(picture, 100, 80, 1, 1, 1, FinishTag);
    LXheader header;
    header.Init(100, 80);
    // The crop lengths and scale below are usable, but performCropSize stays 0, and that alone has
    // to stop the crop.
    PMTRS_STX p{};
    p.xCropLen = 10;
    p.yCropLen = 10;
    p.xyScale = 1.0f;
    LXDevelop::CropAndSizeGrey(picture, header, p);
    EXPECT_EQ(picture.m_width, 100);
}

TEST(DevelopSharpenTest, GreyPicturesAreFilteredWhenAskedAndPixelSizeDoesNotMatter)
{
    // A flat grey field with one bright speck: sharpening keeps (and strengthens) it, the 3 x 3
    // median afterwards removes it.
    auto speck = [](int x, int y, int) { return std::uint8_t(x == 10 && y == 10 ? 250 : 100); };
    PMTRS_STX p{};
    p.sharpBlur = 2;
    p.sharpSharp = 8;
    p.sharpGain = 150;
    p.sharpRadius = 1;
    // The unfiltered run comes first and the filtered one last, so p leaves the loop with the
    // filter on and the RGB comparison below covers the median too.
    for (int filter : {0, 1}) {
        p.sharpFilter = static_cast<std::uint8_t>(filter);
        LXimage grey(true);
        FillDeveloped(grey, 20, 20, 1, 1, 1, speck);
        LXDevelop::Sharpen(grey, p);
        if (filter) {
            // In a 3 x 3 window the speck is one value of nine, so the median comes from its
            // neighbours; sharpening may have darkened those below 100, hence no exact value.
            EXPECT_LE(PixelAt(grey, 10, 10)[0], 100);
        } else {
            EXPECT_GE(PixelAt(grey, 10, 10)[0], 250);
        }
    }
    // Nothing at all while the four settings are 0, even with the filter on.
    PMTRS_STX off{};
    // Had the median run on its own, the speck would have dropped to 100; the 250 checked below
    // shows that the filter switch does not start it.
    off.sharpFilter = 1;
    LXimage grey(true);
    FillDeveloped(grey, 20, 20, 1, 1, 1, speck);
    LXDevelop::Sharpen(grey, off);
    EXPECT_EQ(PixelAt(grey, 10, 10)[0], 250);

    // RGB pixels of three and of four bytes sharpen alike.
    auto scene = [](int x, int y, int b) { return std::uint8_t(b == 3 ? 0 : (x * 23 + y * 5 + b * 40) % 200 + 20); };
    LXimage three(true), four(true);
    FillDeveloped(three, 30, 20, 3, 1, 3, scene);
    FillDeveloped(four, 30, 20, 3, 1, 4, scene);
    LXDevelop::Sharpen(three, p);
    LXDevelop::Sharpen(four, p);
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // Compares the three colours only; the fourth byte of the wider pixels is left out.
            ASSERT_EQ(std::memcmp(PixelAt(three, x, y), PixelAt(four, x, y), 3), 0) << x << "," << y;
            // Counts changed red values, since two pictures that were both left alone would agree
            // as well.
            differing += PixelAt(three, x, y)[0] != scene(x, y, 0);
        }
    EXPECT_GT(differing, 0);
}

}  // namespace
