// A crop that shortens only one side of the developed picture: the side it shortens is cut,
// the other stays whole. Such crops are common: a full-height crop set on the sensor is a few
// rows taller than the developed picture, whose edges the demosaic trims.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevelopPictureFixture.h"
#include "DevelopTestSupport.h"
#include "engine/develop/LXDevelop.h"
#include "ground/records/PMTRS_STX.h"

namespace {

std::uint8_t Tag(int x, int y, int b)
{
    return static_cast<std::uint8_t>((x * 7 + y * 13 + b * 3) & 0xFF);
}

TEST(DevelopCropSides, OneSideCutTheOtherKeptWhole)
{
    struct Case {
        const char* name;
        int w, h;  // the developed picture
        int flip, xOff, yOff, xLen, yLen;
        float scale;
        int outW, outH;        // 0: untouched
        int firstX, firstY;    // source of output pixel (0, 0)
        int lastX, lastY;      // source of the last output pixel
    };
    const Case cases[] = {
        {"narrower, a few rows taller than the picture", 400, 267, 0, 50, 0, 183, 268, 1.0f, 183, 267, 50, 0, 232,
         266},
        {"the offset of the whole side is not applied", 400, 267, 0, 50, 3, 183, 268, 1.0f, 183, 267, 50, 0, 232,
         266},
        {"lower, wider than the picture", 400, 267, 0, 9, 20, 410, 100, 1.0f, 400, 100, 0, 20, 399, 119},
        {"both sides whole: untouched", 400, 267, 0, 0, 0, 400, 267, 1.0f, 0, 0, 0, 0, 0, 0},
        {"quarter turn: x length along the height, y length whole", 267, 400, 1, 20, 0, 100, 300, 1.0f, 267, 100,
         0, 280, 266, 379},
        // 100 columns at scale 2 are 200 cut out and halved; the whole 300 rows are halved too.
        {"sized: the whole side shrinks alike", 400, 300, 0, 10, 0, 100, 320, 2.0f, 100, 150, 10, 0, 10 + 99 * 2,
         149 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXimage picture(true);
        FillDeveloped(picture, c.w, c.h, 3, 1, 3, Tag);
        LXheader header;
        header.Init(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h));
        PMTRS_STX p = CropParams(c.flip, c.xOff, c.yOff, c.xLen, c.yLen, c.scale);
        EXPECT_EQ(LXDevelop::CropChanges(picture, p), c.outW != 0);
        LXDevelop::CropAndSizeRgb(picture, header, p);
        if (c.outW == 0) {
            EXPECT_EQ(picture.m_width, c.w);
            EXPECT_EQ(picture.m_height, c.h);
            continue;
        }
        ASSERT_EQ(picture.m_width, c.outW);
        ASSERT_EQ(picture.m_height, c.outH);
        EXPECT_EQ(LXField(picture.m_colourBytes), c.outW * c.outH * 3);
        EXPECT_EQ(header.m_width, c.outW);
        EXPECT_EQ(header.m_height, c.outH);
        EXPECT_EQ(p.xCropLen, c.outW);
        EXPECT_EQ(p.yCropLen, c.outH);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(PixelAt(picture, 0, 0)[b], Tag(c.firstX, c.firstY, b)) << b;
            EXPECT_EQ(PixelAt(picture, c.outW - 1, c.outH - 1)[b], Tag(c.lastX, c.lastY, b)) << b;
        }
    }
}

class DevelopCropSidesFiles : public LXDevelopPictureTest {};

// A 64 x 48 raw develops to 61 x 45; a crop of the sensor's full height (48 rows) that narrows
// the width must still narrow the developed file, as tiffinfo and identify read it.
TEST_F(DevelopCropSidesFiles, DevelopedFileTakesTheCutSide)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("identify");
    struct Case {
        const char* name;
        const char* stem;
        bool sixteen, mono, jpeg;
        int xLen, yLen;
        int width, height;
    };
    const Case cases[] = {
        {"8-bit colour, narrower, full height", "c8", false, false, false, 30, 48, 30, 45},
        {"16-bit colour, narrower, full height", "c16", true, false, false, 30, 48, 30, 45},
        {"developed as grey, lower, full width", "g8", false, true, false, 64, 20, 61, 20},
        {"JPEG, narrower, full height", "cj", false, false, true, 30, 48, 30, 45},
        {"both sides whole", "whole", false, false, false, 64, 48, 61, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXrawRecipe recipe;
        recipe.params = [&c](PMTRS_STX& p) {
            p.performCropSize = 1;
            p.xCropOff = 4;
            p.yCropOff = 0;
            p.xCropLen = static_cast<std::int16_t>(c.xLen);
            p.yCropLen = static_cast<std::int16_t>(c.yLen);
            p.xyScale = 1.0f;
            p.sixteenbits = c.sixteen ? 1 : 0;
            p.siDevelopMono = c.mono ? 1 : 0;
        };
        if (c.jpeg)
            recipe.settings = [](LXfileSettings& fs) { fs.processedFormat = 10; };
        const wxString raw = WriteRaw(c.stem, recipe);
        ASSERT_EQ(Develop(raw), 0);
        const wxString out = m_outFolder + c.stem + (c.jpeg ? ".jpg" : ".tif");
        ASSERT_TRUE(FileExists(out)) << out;
        LXKeepTestFile(out);
        const std::string size = Tool({"identify", "-format", "%w %h", U8(out)});
        EXPECT_EQ(size, std::to_string(c.width) + " " + std::to_string(c.height));
        if (!c.jpeg) {
            const std::string info = Tool({"tiffinfo", U8(out)});
            EXPECT_NE(info.find("Image Width: " + std::to_string(c.width) +
                                " Image Length: " + std::to_string(c.height)),
                      std::string::npos)
                << info;
        }
    }
}

}  // namespace
