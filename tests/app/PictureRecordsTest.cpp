/*
 * Checks the picture record types by filling headers, images, crop rectangles and pictures by hand
 * and comparing the fields afterwards. A header supplies the geometry, an image turns that into
 * byte counts and pixel buffers, and a picture combines a header, a thumbnail and a frame image.
 * Much of the checking concerns ownership: copies must have their own blocks, a swap must hand
 * over the same pointers, and released pointers must read null. The free-memory query is state
 * shared by the whole process, so the test that lowers it does so through a scoped object.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

// Packed record fields are read by value, never bound to a reference.
#define LXV(x) (static_cast<decltype(x)>(x))

#include "ground/records/LXPictureRecords.h"
#include "ground/platform/LXSystem.h"

namespace {

// Restores the system's free-memory query when a test ends.
struct FreeMemoryOverride {
    explicit FreeMemoryOverride(std::uint64_t bytes)
    {
        // The lambda captures the count by value because the provider is called after this
        // constructor has returned.
        LXSetFreeMemoryProvider([bytes] { return bytes; });
    }
    ~FreeMemoryOverride() { LXSetFreeMemoryProvider({}); }
};

// Clearing the whole field first and copying at most size - 1 characters leaves the last byte
// zero, so a longer text is cut but still terminated. The size must be at least 1, since size - 1
// is unsigned and would wrap for 0.
void SetText(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Takes the size from the array type, so a call cannot pass a wrong length. A plain pointer does
// not match this overload and needs the three-argument form.
template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    SetText(field, N, text);
}

}  // namespace

TEST(PictureRecords, InitGivesA16BitHeaderWhoseBufferHoldsTheFrame)
{
    LXheader header;
    header.Init(300, 200);
    EXPECT_EQ(header.m_kind, 1);
    EXPECT_EQ(header.m_planar, 1);
    EXPECT_EQ(header.m_layoutFlag, 1);
    EXPECT_EQ(header.m_compression, 1);
    EXPECT_EQ(header.m_samplesPerPixel, 1);
    EXPECT_EQ(header.m_bitsPerPixel, 16);
    EXPECT_EQ(header.m_bytesPerSample, 2);
    EXPECT_EQ(header.m_resolutionUnit, 12);
    EXPECT_DOUBLE_EQ(LXV(header.m_xResolution), 72.0);
    EXPECT_DOUBLE_EQ(LXV(header.m_yResolution), 72.0);
    EXPECT_EQ(header.m_cropWidth, 300);
    EXPECT_EQ(header.m_cropHeight, 200);
    EXPECT_FLOAT_EQ(LXV(header.m_scale), 1.0f);
    EXPECT_EQ(header.m_orientation, 0);
    // 300 x 200 samples of 2 bytes give 120000, a count that no longer fits in 16 bits although
    // both sides do.
    EXPECT_EQ(LXV(header.m_imageBytes), 300 * 200 * 2);
    EXPECT_EQ(LXV(header.m_params), nullptr);
    EXPECT_EQ(LXV(header.m_extra), nullptr);

    // An image set up from the header holds every 16-bit sample of the frame.
    LXimage image(true);
    // The second argument asks for padded rows and the third for a buffer to be allocated. Here
    // the rows are tight, so the image's byte count equals the header's.
    ASSERT_EQ(image.SetupFromHeader(header, false, true), 0);
    EXPECT_EQ(LXV(image.m_pixelBytes), LXV(header.m_imageBytes));
    ASSERT_NE(LXV(image.m_pixels), nullptr);
    image.Samples16()[300 * 200 - 1] = 4095;  // last sample is inside the buffer
    // The visible corner is inclusive: the last column and row, one less than the width and
    // height.
    EXPECT_EQ(image.m_visX1, 299);
    EXPECT_EQ(image.m_visY1, 199);

    // Padded rows: 600 bytes a row become 768.
    ASSERT_EQ(image.SetupFromHeader(header, true, false), 0);
    EXPECT_EQ(LXV(image.m_pixelBytes), 768 * 200);
    EXPECT_EQ(LXV(image.m_pixels), nullptr);

    // The largest 16-bit frame does not overflow the byte count.
    header.Init(32767, 32767);
    // 32767 x 32767 x 2 is 2147352578, just under the signed 32-bit limit of 2147483647. One more
    // byte per sample would not fit.
    EXPECT_EQ(LXV(header.m_imageBytes), 32767 * 32767 * 2);
}

// A resize makes the crop as large as the new frame and recomputes the byte count (64 x 32 x 2 =
// 4096), but leaves the crop's x and y as the caller set them.
TEST(PictureRecords, SetSizeKeepsCropOrigin)
{
    LXheader header;
    header.Init(100, 100);
    header.m_cropX = 5;
    header.m_cropY = 7;
    header.SetSize(64, 32);
    EXPECT_EQ(header.m_width, 64);
    EXPECT_EQ(header.m_height, 32);
    EXPECT_EQ(header.m_cropX, 5);
    EXPECT_EQ(header.m_cropY, 7);
    EXPECT_EQ(header.m_cropWidth, 64);
    EXPECT_EQ(header.m_cropHeight, 32);
    EXPECT_EQ(LXV(header.m_imageBytes), 64 * 32 * 2);
}

TEST(PictureRecords, HeaderCopyIsDeepAndReplacesOwnedBlocks)
{
    // Held by pointer so that the source can be destroyed before the copy, which exposes any block
    // the two still share.
    auto source = std::make_unique<LXheader>();
    source->Init(10, 10);
    SetText(source->m_model, "Model SN:1234");
    source->m_params = LXNewParams();
    // A byte far inside the parameter block is marked through a raw byte pointer, so a copy that
    // stopped after the leading fields would be noticed.
    reinterpret_cast<unsigned char*>(source->m_params)[12340] = 2;
    // The extra block is a bare array that carries no length, so its size has to be set along with
    // the pointer for a copy to know how much to duplicate.
    source->m_extraSize = 5;
    source->m_extra = new std::uint8_t[5]{1, 2, 3, 4, 5};
    source->m_iptc.m_byline[0] = 'K';
    source->m_fileSettings.processedPath[0] = '/';

    LXheader copy;
    copy.m_params = LXNewParams();  // replaced, not leaked (checked under the sanitizer build)
    copy.CopyFrom(*source);
    ASSERT_NE(LXV(copy.m_params), nullptr);
    EXPECT_NE(LXV(copy.m_params), LXV(source->m_params));
    EXPECT_EQ(LXV(reinterpret_cast<unsigned char*>(copy.m_params)[12340]), 2);
    ASSERT_NE(LXV(copy.m_extra), nullptr);
    EXPECT_NE(LXV(copy.m_extra), LXV(source->m_extra));
    EXPECT_EQ(LXV(copy.m_extraSize), 5);
    EXPECT_EQ(LXV(copy.m_extra[4]), 5);
    EXPECT_STREQ(copy.m_model, "Model SN:1234");
    EXPECT_EQ(copy.m_iptc.m_byline[0], 'K');
    EXPECT_EQ(copy.m_fileSettings.processedPath[0], '/');

    source.reset();  // the copy lives on with its own blocks
    EXPECT_EQ(LXV(copy.m_extra[0]), 1);

    // Both pointers become null and the size becomes 0 together, so no stale length remains beside
    // a missing block.
    copy.FreeOwned();
    EXPECT_EQ(LXV(copy.m_params), nullptr);
    EXPECT_EQ(LXV(copy.m_extra), nullptr);
    EXPECT_EQ(LXV(copy.m_extraSize), 0);
}

TEST(PictureRecords, ImageConstructionAndBitmapInfo)
{
    // Passing true makes an image without a bitmap description; the default constructor below
    // allocates one.
    LXimage bare(true);
    EXPECT_EQ(LXV(bare.m_bitmapInfo), nullptr);
    EXPECT_EQ(LXV(bare.m_pixels), nullptr);
    EXPECT_EQ(bare.m_width, 0);

    LXimage image;
    ASSERT_NE(LXV(image.m_bitmapInfo), nullptr);
    // 40 is the size of the standard Windows BITMAPINFOHEADER. The bit count stays 0 until
    // SetupBitmapInfo chooses a plane to describe.
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biSize), 40u);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biBitCount), 0);
    // The palette is a grey ramp in which entry i holds i in all four bytes, the reserved one
    // included. The samples cover both ends and the middle.
    for (int i : {0, 1, 128, 255}) {
        const LXrgbQuad& q = image.m_bitmapInfo->colors[i];
        EXPECT_EQ(q.blue, i);
        EXPECT_EQ(q.green, i);
        EXPECT_EQ(q.red, i);
        EXPECT_EQ(q.reserved, i);
    }

    // A 24-bit display image of 100 x 50 with padded rows: 300 -> 768 colour bytes a row and
    // 100 -> 256 grey bytes a row.
    LXheader header;
    header.Init(100, 50);
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    // A display setup allocates two planes, colour at 3 bytes a pixel and grey at 1, and fills
    // both with 230. Checking the last byte of each shows that the fill also covers the row
    // padding.
    ASSERT_EQ(image.SetupDisplay(header, nullptr, true), 0);
    EXPECT_EQ(LXV(image.m_colourBytes), 768 * 50);
    EXPECT_EQ(LXV(image.m_pixelBytes), 256 * 50);
    EXPECT_EQ(LXV(image.m_colourPixels[0]), 230);
    EXPECT_EQ(LXV(image.m_colourPixels[768 * 50 - 1]), 230);
    EXPECT_EQ(LXV(image.m_pixels[256 * 50 - 1]), 230);

    // The return value is the byte size of the plane that the description now refers to: colour
    // here, grey when forced below.
    EXPECT_EQ(image.SetupBitmapInfo(false), 768 * 50);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biBitCount), 24);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biWidth), 256);  // padded width in pixels
    // A negative height is the Windows convention for rows stored from the top down.
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biHeight), -50);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biClrUsed), 0u);

    // Forced grey still describes the 8-bit plane with its palette.
    EXPECT_EQ(image.SetupBitmapInfo(true), 256 * 50);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biBitCount), 8);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biWidth), 256);
    EXPECT_EQ(LXV(image.m_bitmapInfo->header.biClrUsed), 256u);
}

// The crop argument works in both directions. A usable rectangle is copied into the image;
// otherwise the caller's rectangle is overwritten with the header's crop, full size and
// orientation.
TEST(PictureRecords, SetupDisplayTakesOrReturnsTheCropRectangle)
{
    LXheader header;
    header.Init(200, 100);
    header.m_cropX = 4;
    header.m_cropY = 6;
    header.m_cropWidth = 150;
    header.m_cropHeight = 80;
    header.m_orientation = 2;

    struct Case {
        std::int16_t x, width;
        bool taken;
    };
    // The cases sit on the limits: x = -1 is refused while 0 is accepted, and a width of 9 is
    // refused while 10 is accepted.
    for (const Case& c : {Case{-1, 50, false}, Case{0, 9, false}, Case{0, 10, true}, Case{3, 40, true}}) {
        LXimage image(true);
        LXcropRect crop{c.x, 2, c.width, 20, 200, 100, 0};
        ASSERT_EQ(image.SetupDisplay(header, &crop, false), 0);
        if (c.taken) {
            EXPECT_EQ(image.m_cropRect.m_x, c.x);
            EXPECT_EQ(image.m_cropRect.m_width, c.width);
            // A rectangle that is taken keeps its own orientation 0; the header's 2 does not
            // replace it.
            EXPECT_EQ(image.m_cropRect.m_orientation, 0);
        } else {
            EXPECT_EQ(crop.m_x, 4) << c.x << " " << c.width;
            EXPECT_EQ(crop.m_y, 6);
            EXPECT_EQ(crop.m_width, 150);
            EXPECT_EQ(crop.m_height, 80);
            EXPECT_EQ(crop.m_fullWidth, 200);
            EXPECT_EQ(crop.m_orientation, 2);
        }
    }
}

// A failed setup must not leave a size behind, because a caller could then index a buffer that was
// never allocated. Each block starts with a fresh image, and the low limit lasts until the end of
// the test.
TEST(PictureRecords, ShortMemoryFailsEverySetupWithZeroGeometry)
{
    LXheader header;
    header.Init(1000, 1000);
    FreeMemoryOverride lowMemory(1000 * 1000);  // half of what a 16-bit frame needs
    {
        LXimage image(true);
        EXPECT_EQ(image.SetupFromHeader(header, false, true), kLXmemoryError);
        EXPECT_EQ(image.m_width, 0);
        EXPECT_EQ(image.m_height, 0);
        EXPECT_EQ(LXV(image.m_pixelBytes), 0);
        EXPECT_EQ(LXV(image.m_pixels), nullptr);
    }
    {
        LXimage image(true);
        EXPECT_EQ(image.SetupFromHeaderPlanes(header, false, true), kLXmemoryError);
        EXPECT_EQ(image.m_width, 0);
        EXPECT_EQ(LXV(image.m_pixels), nullptr);
    }
    {
        LXimage image(true);
        header.m_bitsPerPixel = 8;
        EXPECT_EQ(image.SetupDisplay(header, nullptr, false), kLXmemoryError);  // 3 + 1 MB
        EXPECT_EQ(image.m_width, 0);
        EXPECT_EQ(LXV(image.m_colourBytes), 0);
        EXPECT_EQ(LXV(image.m_colourPixels), nullptr);
        EXPECT_EQ(image.m_cropRect.m_width, 0);
    }
}

// Unlike the display setup, this one fills a single plane and leaves the other null with a count
// of 0. One sample per pixel goes to the grey plane, three go to the colour plane; kind and
// orientation are taken over from the header.
TEST(PictureRecords, SetupFromHeaderPlanesSizesOneBuffer)
{
    LXheader header;
    header.Init(100, 10);
    header.m_orientation = 4;
    LXimage grey(true);
    ASSERT_EQ(grey.SetupFromHeaderPlanes(header, false, true), 0);
    EXPECT_EQ(LXV(grey.m_pixelBytes), 100 * 2 * 10);
    EXPECT_EQ(LXV(grey.m_colourBytes), 0);
    EXPECT_NE(LXV(grey.m_pixels), nullptr);
    EXPECT_EQ(grey.m_orientation, 4);
    EXPECT_EQ(grey.m_kind, 1);

    header.m_samplesPerPixel = 3;
    header.m_kind = 2;
    LXimage colour(true);
    ASSERT_EQ(colour.SetupFromHeaderPlanes(header, true, true), 0);
    EXPECT_EQ(LXV(colour.m_colourBytes), 768 * 10);  // 600 bytes a row padded to 768
    EXPECT_EQ(LXV(colour.m_pixelBytes), 0);
    EXPECT_NE(LXV(colour.m_colourPixels), nullptr);
    EXPECT_EQ(LXV(colour.m_pixels), nullptr);
    EXPECT_EQ(colour.m_kind, 2);
}

TEST(PictureRecords, ImageCopySwapAndPlaceholder)
{
    LXimage a(true);
    a.SetupPlaceholder();
    EXPECT_EQ(a.m_width, 640);
    EXPECT_EQ(a.m_height, 480);
    // 640 x 480 at one byte a pixel, which makes 307199 the last valid index.
    EXPECT_EQ(LXV(a.m_pixelBytes), 307200);
    EXPECT_EQ(LXV(a.m_pixels[307199]), 225);
    EXPECT_EQ(a.m_cropHeight, 479);
    std::strcpy(a.m_name, "/p/a.dng");
    a.m_third = new std::uint8_t[4];
    std::uint8_t* aThird = a.m_third;

    LXimage b(true);
    b.CopyFrom(a);
    EXPECT_STREQ(b.m_name, "/p/a.dng");
    EXPECT_EQ(LXV(b.m_pixelBytes), 307200);
    ASSERT_NE(LXV(b.m_pixels), nullptr);
    EXPECT_NE(LXV(b.m_pixels), LXV(a.m_pixels));
    EXPECT_EQ(LXV(b.m_pixels[1000]), 225);
    // A copy duplicates the pixel plane but does not carry over the third buffer.
    EXPECT_EQ(LXV(b.m_third), nullptr);

    // Built with a bitmap description while the other image has none, so the swap below visibly
    // moves it. CopyLayout takes the geometry only and leaves the byte count at 0.
    LXimage c;
    c.CopyLayout(a);
    EXPECT_EQ(c.m_width, 640);
    EXPECT_EQ(LXV(c.m_pixelBytes), 0);
    EXPECT_EQ(LXV(c.m_pixels), nullptr);

    // The addresses are saved before the swap so that the checks can prove the buffers changed
    // hands without being copied.
    std::uint8_t* aPixels = a.m_pixels;
    LXbitmapInfo* cInfo = c.m_bitmapInfo;
    LXimage::Swap(a, c);
    EXPECT_EQ(LXV(c.m_pixels), aPixels);
    EXPECT_EQ(LXV(a.m_pixels), nullptr);
    EXPECT_EQ(LXV(a.m_bitmapInfo), cInfo);
    EXPECT_EQ(LXV(c.m_bitmapInfo), nullptr);
    EXPECT_EQ(LXV(a.m_third), aThird);  // the third buffer stays with its record
    EXPECT_STREQ(c.m_name, "/p/a.dng");

    a.Clear();
    EXPECT_EQ(a.m_name[0], 0);
    EXPECT_EQ(LXV(a.m_third), nullptr);
    EXPECT_EQ(LXV(a.m_bitmapInfo), nullptr);
    EXPECT_EQ(a.m_width, 640);  // geometry stays
}

// Code 1 turns counter-clockwise, 2 clockwise and 4 half way round; 0 and 3 leave the rectangle
// alone. For code 1 the new x is the old y, 20, and the new y is 200 - 10 - 30 = 160. For code 2
// the new x is 100 - 20 - 40 = 40 and the new y is the old x, 10. Quarter turns also exchange
// width with height and the two full sizes.
TEST(PictureRecords, RotateAndUnrotate)
{
    struct Case {
        std::uint16_t orientation;
        LXcropRect rotated;
    };
    // x 10, y 20, w 30, h 40 on a 200 x 100 picture.
    const Case cases[] = {
        {0, {10, 20, 30, 40, 200, 100, 0}},
        {3, {10, 20, 30, 40, 200, 100, 3}},
        {1, {20, 160, 40, 30, 100, 200, 1}},
        {2, {40, 10, 40, 30, 100, 200, 2}},
        {4, {160, 40, 30, 40, 200, 100, 4}},
    };
    for (const Case& c : cases) {
        LXcropRect r{10, 20, 30, 40, 200, 100, c.orientation};
        r.Rotate();
        EXPECT_EQ(r.m_x, c.rotated.m_x) << c.orientation;
        EXPECT_EQ(r.m_y, c.rotated.m_y) << c.orientation;
        EXPECT_EQ(r.m_width, c.rotated.m_width) << c.orientation;
        EXPECT_EQ(r.m_height, c.rotated.m_height) << c.orientation;
        EXPECT_EQ(r.m_fullWidth, c.rotated.m_fullWidth) << c.orientation;
        EXPECT_EQ(r.m_fullHeight, c.rotated.m_fullHeight) << c.orientation;
        // Runs on the already turned rectangle, so it must work from the exchanged full sizes to
        // get back to the starting values.
        r.Unrotate();
        EXPECT_EQ(r.m_x, 10) << c.orientation;
        EXPECT_EQ(r.m_y, 20) << c.orientation;
        EXPECT_EQ(r.m_width, 30) << c.orientation;
        EXPECT_EQ(r.m_height, 40) << c.orientation;
        EXPECT_EQ(r.m_fullWidth, 200) << c.orientation;
        EXPECT_EQ(r.m_fullHeight, 100) << c.orientation;
    }
}

// The prefix and number come from the name without its extension, split at an underscore that has
// something before it and digits after it. "cap_12a" therefore gives number 0, "_0012" stays whole
// as the prefix, and a number too large for an int gives 0.
TEST(PictureRecords, NameTests)
{
    struct Case {
        const char* fileName;
        const char* extension;
        // The two flattened tests differ for a name ending in _FF: the function rejects it, the
        // picture's method accepts it, and such a file still counts as a plain TIFF.
        bool flattenedName;  // IsFlattenedName
        bool flattened;      // LXpicture::IsFlattened
        bool rawOrFlattened;
        bool plainTiff;
        const char* prefix;
        int number;
    };
    const Case cases[] = {
        {"cap_0012.tif", "tif", false, false, false, true, "cap", 12},
        {"cap_12a.tif", "tif", false, false, false, true, "cap", 0},
        {"cap.tif", "tif", false, false, false, true, "cap", 0},
        {"_0012.tif", "tif", false, false, false, true, "_0012", 0},
        {"noext", "", false, false, false, false, "", 0},
        {"shot_0003_F.tif", "tif", true, true, true, false, "shot", 3},
        {"shot_0003(F).TIFF", "TIFF", true, true, true, false, "shot", 3},
        {"shot_0004_FF.tif", "tif", false, true, false, true, "shot", 4},
        {"shot_0005.dng", "dng", false, false, true, false, "shot", 5},
        {"shot_0006.DNG", "DNG", false, false, true, false, "shot", 6},
        {"shot_0007.zep", "zep", false, false, true, false, "shot", 7},
        {"shot_0008.Dng", "Dng", false, false, false, false, "shot", 8},  // case-sensitive raw test
        {"a.b_0009.jpg", "jpg", false, false, false, false, "a.b", 9},
        {"big_99999999999.tif", "tif", false, false, false, true, "big", 0},
    };
    for (const Case& c : cases) {
        LXpicture picture;
        SetText(picture.m_fileName, c.fileName);
        // The extension is a field of its own that the type tests need, so it is set separately
        // from the file name.
        SetText(picture.m_extension, c.extension);
        EXPECT_EQ(IsFlattenedName(c.fileName), c.flattenedName) << c.fileName;
        EXPECT_EQ(picture.IsFlattened(), c.flattened) << c.fileName;
        EXPECT_EQ(picture.IsRawOrFlattenedTiff(), c.rawOrFlattened) << c.fileName;
        EXPECT_EQ(picture.IsPlainTiff(), c.plainTiff) << c.fileName;
        EXPECT_EQ(picture.NamePrefix(), c.prefix) << c.fileName;
        EXPECT_EQ(picture.NameNumber(), c.number) << c.fileName;
    }
    EXPECT_EQ(SplitFlattenedName("noext").base, "");
    // The suffix counts only in front of an extension, so a name without a dot is never flattened,
    // even when it ends in _F.
    EXPECT_FALSE(SplitFlattenedName("noext_F").flattened);
    EXPECT_EQ(SplitFlattenedName("x_FF.tif").base, "x");
    EXPECT_TRUE(IsTiffExtension("TiF"));
    EXPECT_FALSE(IsTiffExtension("tifx"));
}

TEST(PictureRecords, PictureCopyIsDeepAndCaptureKeepsItsFrame)
{
    auto capture = std::make_unique<LXcapture>();
    ASSERT_NE(LXV(capture->m_settings.m_frame), nullptr);
    ASSERT_NE(LXV(capture->m_settings.m_frame->m_bitmapInfo), nullptr);
    LXpicture& part = capture->m_picture;
    EXPECT_EQ(LXV(part.m_display.m_bitmapInfo), nullptr);
    SetText(part.m_path, "/home/u/ZUZozorivo/shot_0001.dng");
    SetText(part.m_fileName, "shot_0001.dng");
    part.m_header.Init(64, 48);
    part.m_header.m_params = LXNewParams();
    part.m_thumbBytes = 12;
    part.m_thumbnail = new std::uint8_t[12]();
    part.m_thumbnail[11] = 7;
    part.m_marked = 1;
    part.m_sourceCaptureNumber = 42;
    // The settings own this frame. The picture below merely points at it, so the picture must not
    // free it.
    LXimage& frame = *capture->m_settings.m_frame;
    ASSERT_EQ(frame.SetupFromHeader(part.m_header, false, true), 0);
    frame.Samples16()[5] = 1234;
    part.m_frameImage = &frame;

    LXpicture copy;
    copy.CopyFrom(part);
    EXPECT_STREQ(copy.m_path, part.m_path);
    EXPECT_EQ(copy.m_selected, 1);  // the same field under its other name
    EXPECT_NE(LXV(copy.m_header.m_params), LXV(part.m_header.m_params));
    ASSERT_NE(LXV(copy.m_thumbnail), nullptr);
    EXPECT_NE(LXV(copy.m_thumbnail), LXV(part.m_thumbnail));
    EXPECT_EQ(LXV(copy.m_thumbnail[11]), 7);
    ASSERT_NE(LXV(copy.m_frameImage), nullptr);
    EXPECT_NE(LXV(copy.m_frameImage), &frame);
    EXPECT_EQ(LXV(copy.m_frameImage->Samples16()[5]), 1234);
    EXPECT_EQ(copy.m_sourceCaptureNumber, 42);

    // The copy outlives the capture (whose destruction frees the frame once).
    capture.reset();
    EXPECT_EQ(LXV(copy.m_frameImage->Samples16()[5]), 1234);

    // Reset never frees a frame image (in a capture it belongs to the settings): a stand-alone
    // picture's owner takes it first.
    std::unique_ptr<LXimage> ownedFrame(copy.m_frameImage);
    // Sets the frame pointer to null without deleting the image, which leaves ownedFrame as its
    // sole owner to free it when the test ends.
    copy.Reset();
    EXPECT_EQ(LXV(copy.m_frameImage), nullptr);
    EXPECT_EQ(copy.m_path[0], 0);
    EXPECT_EQ(LXV(copy.m_thumbnail), nullptr);
    EXPECT_EQ(copy.m_marked, 0);
}

// A match needs the same path apart from case, the same geometry and an existing pixel plane. One
// condition is broken at a time and then restored, so each false result has a single cause.
TEST(PictureRecords, MatchesPictureComparesPathIgnoringCaseAndGeometry)
{
    LXpicture picture;
    SetText(picture.m_path, "/data/Shot_0001.DNG");
    picture.m_header.Init(40, 30);
    LXimage image(true);
    ASSERT_EQ(image.SetupFromHeader(picture.m_header, false, true), 0);
    std::strcpy(image.m_name, "/data/shot_0001.dng");
    EXPECT_TRUE(image.MatchesPicture(picture));
    picture.m_header.m_width = 41;
    EXPECT_FALSE(image.MatchesPicture(picture));
    picture.m_header.m_width = 40;
    std::strcpy(image.m_name, "/data/shot_0002.dng");
    EXPECT_FALSE(image.MatchesPicture(picture));
    image.Clear();
    // Clear also emptied the name, so it is set again; otherwise the mismatch could come from the
    // name and not from the missing plane.
    std::strcpy(image.m_name, "/data/shot_0001.dng");
    EXPECT_FALSE(image.MatchesPicture(picture));  // no plane buffer
}

TEST(PictureRecords, InitFromPictureReplacesTheColourBuffer)
{
    LXpicture picture;
    SetText(picture.m_path, "/p/x.tif");
    picture.m_reducedWidth = 20;
    picture.m_reducedHeight = 10;
    // 20 x 10 pixels at 6 bytes, three samples of 2 bytes each, give 1200, so 1199 is the last
    // byte of the zeroed buffer.
    picture.m_reducedBytes = 20 * 10 * 6;
    LXimage image(true);
    // Gives the image a grey plane beforehand, so that the test can see it being released.
    image.SetupPlaceholder();
    image.InitFromPicture(picture);
    EXPECT_STREQ(image.m_name, "/p/x.tif");
    EXPECT_EQ(image.m_samplesPerPixel, 3);
    EXPECT_EQ(image.m_bytesPerSample, 2);
    EXPECT_EQ(LXV(image.m_colourBytes), 1200);
    ASSERT_NE(LXV(image.m_colourPixels), nullptr);
    EXPECT_EQ(LXV(image.m_colourPixels[1199]), 0);
    EXPECT_EQ(LXV(image.m_pixels), nullptr);  // the placeholder's plane was freed
    EXPECT_EQ(LXV(image.m_pixelBytes), 0);
    EXPECT_EQ(image.m_orientation, 1);
}
