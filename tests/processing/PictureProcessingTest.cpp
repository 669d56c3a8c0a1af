#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DevelopFixtures.h"
#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXPreview.h"

namespace {

// A picture of a raw colour capture of w x h whose header owns a copy of the record.
struct RawPicture {
    LXpicture picture;
    LXimage raw{true};
    RawPicture(int w, int h, const PMTRS_STX& rec)
    {
        picture.m_header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        picture.m_header.m_params = LXNewParams(&rec);
        raw.m_width = static_cast<std::int16_t>(w);
        raw.m_height = static_cast<std::int16_t>(h);
        raw.m_samplesPerPixel = 1;
        raw.m_bytesPerSample = 2;
        raw.m_bits = 16;
        raw.m_pixelBytes = w * h * 2;
        raw.m_pixels = new std::uint8_t[std::size_t(raw.m_pixelBytes)];
        std::uint16_t* s = raw.Samples16();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s[y * w + x] = static_cast<std::uint16_t>(400 + 13 * ((x * 5 + y * 11) % 97));
    }
};

} // namespace

TEST(PictureProcessing, ReciprocalDivisionGivesTheExactQuotient)
{
    // Every divisor the site interpolation can meet, with the numerators where a quotient
    // steps (one below each multiple, the multiple itself) from the smallest to the largest
    // product of two 12-bit samples.
    constexpr unsigned kLargest = 4095u * 4095u;
    for (unsigned d = 1; d < 4096; ++d) {
        const unsigned steps[] = {1, 2, 3, 4094, 4095, kLargest / d - 1, kLargest / d};
        for (unsigned q : steps)
            for (unsigned n : {q * d - 1, q * d, q * d + 1})
                ASSERT_EQ(LXDivideBelow4096(n, d), n / d) << n << " / " << d;
        ASSERT_EQ(LXDivideBelow4096(kLargest, d), kLargest / d) << d;
        ASSERT_EQ(LXDivideBelow4096((1u << 24) - 1, d), ((1u << 24) - 1) / d) << d;
    }
}

TEST(PictureProcessing, PreviewDevelopAndThumbnailOnRecords)
{
    const PMTRS_STX rec = MakeCameraRecord();
    RawPicture p(160, 120, rec);
    LXimage preview(true);
    ASSERT_EQ(MakePreviewMosaic(p.raw, p.picture, preview, 4), 0);
    EXPECT_EQ(p.picture.m_reducedWidth, 39);   // (160 - 4 + 3) / 4
    EXPECT_EQ(p.picture.m_reducedHeight, 29);  // (120 - 4 + 3) / 4
    EXPECT_EQ(+p.picture.m_reducedBytes, 39 * 29 * 3 * 2);
    EXPECT_EQ(preview.m_width, 39);
    ASSERT_NE(static_cast<std::uint8_t*>(preview.m_colourPixels), nullptr);

    // The record's copy is the one used: the same samples through the buffer-level call.
    PMTRS_STX copy = rec;
    LXpreview direct;
    ASSERT_EQ(MakePreviewMosaic(p.raw.Samples16(), 160, 120, copy, 4, direct), 0);
    EXPECT_EQ(std::memcmp(preview.m_colourPixels, direct.samples.data(), direct.samples.size() * 2), 0);

    // Develop into a display image of the preview's size, turned a quarter counter-clockwise.
    LXheader displayHeader;
    displayHeader.Init(29, 39);
    displayHeader.m_samplesPerPixel = 3;
    displayHeader.m_bitsPerPixel = 24;
    LXimage display;
    ASSERT_EQ(display.SetupDisplay(displayHeader, nullptr, true), 0);
    p.picture.m_header.m_orientation = 1;
    auto luts = NewBlock();
    ASSERT_EQ(DevelopPreview(display, p.picture, preview, *p.picture.m_header.m_params, *luts, 0), 0);
    // The preview's top-right pixel lands top-left.
    const std::uint16_t* s = reinterpret_cast<const std::uint16_t*>(preview.m_colourPixels) + 38 * 3;
    std::uint8_t bgr[3], grey;
    LXColourPath(*luts, s[0], s[1], s[2], 0, bgr, grey);
    EXPECT_EQ(std::memcmp(display.m_colourPixels, bgr, 3), 0);
    EXPECT_EQ(display.m_pixels[0], grey);

    p.picture.m_previewWidth = 29;
    p.picture.m_previewHeight = 39;
    ASSERT_EQ(MakeThumbnail(p.picture, display, 32), 0);
    ASSERT_NE(static_cast<std::uint8_t*>(p.picture.m_thumbnail), nullptr);
    EXPECT_EQ(p.picture.m_thumbBytes, 32 * 32 * 3);
    EXPECT_EQ(p.picture.m_thumbStep, 29 / 2);   // k = (39 - 1 + 32) / 32 = 2
    EXPECT_EQ(p.picture.m_thumbExtent, 39 / 2);
    EXPECT_EQ(p.picture.m_thumbnail[(std::size_t(31) * 32 + 5) * 3], 80);  // bottom row of the frame

    LXimage empty(true);
    EXPECT_EQ(MakeThumbnail(p.picture, empty, 32), -1);
}

TEST(PictureProcessing, ShortBuffersAreNotRead)
{
    const PMTRS_STX rec = MakeCameraRecord();
    RawPicture p(64, 48, rec);
    p.raw.m_pixelBytes = 100;  // says less than its geometry needs
    LXimage preview(true);
    ASSERT_EQ(MakePreviewMosaic(p.raw, p.picture, preview, 2), 0);
    const std::uint16_t* s = reinterpret_cast<const std::uint16_t*>(preview.m_colourPixels);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[0], 0);  // nothing sampled

    LXimage out(true);
    out.m_width = 4;
    out.m_height = 4;
    out.m_pixelBytes = 16;
    out.m_pixels = new std::uint8_t[16];
    std::memset(out.m_pixels, 0xEE, 16);
    p.raw.m_visX0 = 2;
    p.raw.m_visY0 = 2;
    p.raw.m_visX1 = 5;
    p.raw.m_visY1 = 5;
    p.raw.m_step = 1;
    p.raw.m_zoom = 1;
    auto luts = NewBlock();
    PMTRS_STX r = rec;
    ASSERT_EQ(BuildDevelopLuts(&r, luts.get()), 0);
    ASSERT_EQ(RenderDisplayRaw(p.raw, out, r, *luts, 0), 0);
    EXPECT_EQ(out.m_pixels[0], 0xEE);
}

TEST(PictureProcessing, SharpenOnImageRecords)
{
    LXimage picture(true), copy(true), out(true);
    for (LXimage* im : {&picture, &copy, &out}) {
        im->m_width = 5;
        im->m_height = 5;
        im->m_samplesPerPixel = 1;
        im->m_bits = 8;
        im->m_bytesPerSample = 1;
        im->m_pixelBytes = 25;
        im->m_pixels = new std::uint8_t[25];
        std::memset(im->m_pixels, 40, 25);
    }
    picture.m_pixels[12] = 250;
    SharpenBuffers buffers;
    ASSERT_EQ(buffers.Allocate(LXPixelViewOf(picture)), 0);
    ASSERT_EQ(SharpenMask(buffers, picture, 2), 0);
    ASSERT_EQ(SharpenCompare(buffers, picture, out, 0, 0, 100), 0);
    EXPECT_GT(out.m_pixels[12], 250 - 1);  // the peak is kept or raised in the comparison
    EXPECT_EQ(picture.m_pixels[12], 250);  // the picture itself is unchanged
    std::memcpy(copy.m_pixels, picture.m_pixels, 25);
    ASSERT_EQ(NeighbourhoodFilter(1, copy, picture), 0);
    EXPECT_EQ(picture.m_pixels[12], 40);
}
