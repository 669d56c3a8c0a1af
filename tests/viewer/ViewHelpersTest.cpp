// The helpers the view calls: the view header of a picture, the level readers, the settings
// repair of raw pictures, the readout redone without a move, and the zoom commands.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/processing/LXToneCurves.h"
#include "ui/viewer/lxViewWindow.h"

// SetupPreview is checked for its return value (the reduction factor), the header it fills and the
// preview size it leaves in the picture. The last two must agree, also when the picture is turned.
TEST(ViewHelpers, PreviewHeaderOfAPicture)
{
    struct Case {
        int width, height, side, orientation;
        bool grey;
        int factor, pw, ph;
    };
    // The expected factor is the smallest whole divisor that brings the longer side within the
    // limit: 5440 / 5 = 1088 is still over 1024, so 6 is used, giving 906 x 682 with the
    // remainders dropped. A picture already small enough keeps factor 1 and is not enlarged.
    // Orientations 1 and 2 swap width and height after the division, 0 and 4 do not.
    for (const Case& c : {Case{5440, 4096, 1024, 0, false, 6, 906, 682}, Case{5440, 4096, 1024, 1, false, 6, 682, 906},
                          Case{5440, 4096, 1024, 4, true, 6, 906, 682}, Case{300, 200, 640, 2, false, 1, 200, 300},
                          Case{4000, 3000, 640, 0, false, 7, 571, 428}}) {
        LXpicture picture;
        picture.m_header.Init(static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height));
        picture.m_header.m_orientation = static_cast<std::int16_t>(c.orientation);
        picture.m_header.m_cropX = 60;
        picture.m_header.m_cropWidth = 600;
        LXheader preview;
        EXPECT_EQ(picture.SetupPreview(preview, c.grey, 0, static_cast<std::int16_t>(c.side)), c.factor);
        EXPECT_EQ(preview.m_width, c.pw) << c.width << " o" << c.orientation;
        EXPECT_EQ(preview.m_height, c.ph) << c.width << " o" << c.orientation;
        EXPECT_EQ(picture.m_previewWidth, c.pw);
        EXPECT_EQ(picture.m_previewHeight, c.ph);
        EXPECT_EQ(preview.m_samplesPerPixel, c.grey ? 1 : 3);
        EXPECT_EQ(preview.m_bitsPerPixel, c.grey ? 8 : 24);
        // The crop is divided by the same factor and rounded down, so factor 7 turns 60 and 600
        // into 8 and 85. It stays on the stored axes: orientation 1 expects the same crop values
        // as orientation 0.
        EXPECT_EQ(preview.m_cropX, 60 / c.factor);
        EXPECT_EQ(preview.m_cropWidth, 600 / c.factor);
        // Rows are counted without padding. The 571-pixel colour row is 1713 bytes, and rounding
        // it up to a multiple of four would break this equality.
        EXPECT_EQ(LXField(preview.m_imageBytes), preview.m_samplesPerPixel * c.pw * c.ph);
    }
}

TEST_F(LXViewTest, LevelReadersOfTheZoomedAndTheFittedImage)
{
    LXApp& app = wxGetApp();
    // A 24-bit loupe of 10 x 8 pixels whose red is the column and green the row.
    LXimage& loupe = app.m_loupeImage;
    LXheader header;
    header.Init(10, 8);
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    loupe.SetupDisplay(header, nullptr, false);
    loupe.m_bits = 24;
    loupe.SetupBitmapInfo(false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // Rows follow each other directly, 30 bytes for 10 pixels, and each pixel is stored
            // blue, green, red.
            std::uint8_t* p = loupe.m_colourPixels + (y * 10 + x) * 3;
            p[0] = 7;
            p[1] = static_cast<std::uint8_t>(10 * y);
            p[2] = static_cast<std::uint8_t>(10 * x);
        }
    // Expected texts go through the program's own formatter, so the test pins which samples are
    // read and averaged, not how a level is written.
    auto text = [&](int level) {
        wxString t;
        app.FormatLevel(level, t);
        return t;
    };
    struct Case {
        int size, x, y;
        int red, green;  // mean column x 10, mean row x 10
    };
    // Since red is ten times the column and green ten times the row, each expected level names the
    // mean position read. For size 3 at (9, 7), columns 5-7 average 6 and rows 3-5 average 4,
    // hence 60 and 40. Blue is 7 everywhere and must come out unchanged.
    for (const Case& c : {Case{1, 4, 3, 40, 30},    // one pixel
                          Case{1, 9, 7, 80, 60},    // the last column and row read one further in
                          Case{5, 0, 0, 5, 5},      // 2 x 2 from the corner: columns 0-1, rows 0-1
                          Case{5, 5, 4, 40, 20},    // 5 x 5 from x - 3: columns 2-6; rows kept inside: 0-4
                          Case{3, 9, 7, 60, 40}}) { // kept inside: columns 5-7, rows 3-5
        app.m_sampleSize = static_cast<std::int16_t>(c.size);
        wxString r, g, b, grey;
        ASSERT_TRUE(app.ReadPicturePixel(c.x, c.y, r, g, b, grey));
        EXPECT_EQ(r, text(c.red)) << c.size << " at " << c.x << "," << c.y;
        EXPECT_EQ(g, text(c.green)) << c.size << " at " << c.x << "," << c.y;
        EXPECT_EQ(b, text(7));
        // The strings are new in each pass, so an empty grey means the reader gave no grey level
        // for a colour loupe.
        EXPECT_TRUE(grey.empty());
    }

    // The display image: one pixel, nothing outside it.
    InstallDisplay(20, 10, false, [](int x, int y, std::uint8_t bgr[3]) {
        bgr[0] = static_cast<std::uint8_t>(x);
        bgr[1] = static_cast<std::uint8_t>(y);
        bgr[2] = 200;
    });
    wxString r, g, b, grey;
    // The sample size is still 3 from the last case above, yet the exact values of pixel (19, 9)
    // are expected: this reader does not average.
    ASSERT_TRUE(app.ReadLivePixel(19, 9, r, g, b, grey));
    EXPECT_EQ(r, text(200));
    EXPECT_EQ(g, text(9));
    EXPECT_EQ(b, text(19));
    // For a colour image the grey text is the green level, 9; the mean of the three samples would
    // be 76.
    EXPECT_EQ(grey, text(9));
    EXPECT_FALSE(app.ReadLivePixel(20, 0, r, g, b, grey));
    EXPECT_FALSE(app.ReadLivePixel(0, -1, r, g, b, grey));
    // The display image is still installed here, so the failure also shows that the loupe reader
    // does not fall back on it.
    app.m_loupeImage.Clear();
    EXPECT_FALSE(app.ReadPicturePixel(0, 0, r, g, b, grey));
}

TEST(ViewHelpers, DevelopSettingsOfARawPictureAreRepaired)
{
    struct Case {
        const char* name;
        std::function<void(PMTRS_STX&)> change;
        // False is expected only where the crop or the tone table had to be reset. Replaced names
        // and a filled-in sensor size are repaired too, but the answer stays true.
        bool standard;  // the answer
        std::function<bool(const PMTRS_STX&)> repaired;
    };
    // An offset of 700 with a length of 800 would end at row 1500 of 800; the repair goes back to
    // the full height instead of shortening the crop.
    const Case cases[] = {
        {"already standard", [](PMTRS_STX&) {}, true, [](const PMTRS_STX& r) { return r.xCropLen == 1200; }},
        {"profile without an ICC name", [](PMTRS_STX& r) { std::strcpy(r.pictProfile, "Camera RGB"); }, true,
         [](const PMTRS_STX& r) { return std::string(r.pictProfile) == "None"; }},
        {"ICC profile kept", [](PMTRS_STX& r) { std::strcpy(r.workProfile, "Wide.icc"); }, true,
         [](const PMTRS_STX& r) { return std::string(r.workProfile) == "Wide.icc"; }},
        {"tone file that is not one", [](PMTRS_STX& r) { std::strcpy(r.toneFilename, "curve.txt"); }, true,
         [](const PMTRS_STX& r) { return r.toneFilename[0] == 0; }},
        {"narrow crop", [](PMTRS_STX& r) { r.xCropLen = 10; }, false,
         [](const PMTRS_STX& r) { return r.xCropLen == 1200; }},
        {"crop past the sensor", [](PMTRS_STX& r) { r.yCropOff = 700; }, false,
         [](const PMTRS_STX& r) { return r.yCropOff == 0 && r.yCropLen == 800; }},
        {"tone table of another density", [](PMTRS_STX& r) { ComputeToneLut(1.5, 0.0, r.asiToneLut); }, false,
         [](const PMTRS_STX& r) { return IsStandardToneCurve(r) && r.parGamma == r.fdGammaMntr; }},
        {"sensor size missing", [](PMTRS_STX& r) { r.siCntPxlsX = 0; }, true,
         [](const PMTRS_STX& r) { return r.siCntPxlsX == 1200; }},
    };
    for (const Case& c : cases) {
        LXpicture picture;
        picture.m_header.Init(1200, 800);
        PMTRS_STX record = MakeViewRecord(1200, 800, 0, false);
        c.change(record);
        picture.m_header.m_params = LXNewParams(&record);
        EXPECT_EQ(SanitizeDevelopSettings(picture), c.standard) << c.name;
        // The check reads the record held by the picture, because the repair works there and not
        // on the local one.
        EXPECT_TRUE(c.repaired(*picture.m_header.m_params)) << c.name;
    }
    // A ".zep" picture's names follow its values.
    PMTRS_STX zep = MakeViewRecord(1200, 800, 0, false);
    // True means the names already agreed with the values. After the name is spoiled, the first
    // call answers false and mends the record in place, so the next call answers true again.
    EXPECT_TRUE(RefreshZepSettings(zep));
    std::strcpy(zep.parName, "Old name");
    EXPECT_FALSE(RefreshZepSettings(zep));
    EXPECT_TRUE(RefreshZepSettings(zep));
}

TEST_F(LXViewTest, ReadoutIsRedoneWithoutAMove)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    InstallDisplay(400, 300, true, [](int, int, std::uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = 50; });
    ASSERT_TRUE(Render().IsOk());
    Mouse(wxEVT_MOTION, 200, 200);
    wxString fifty, ninety;
    app.FormatLevel(50, fifty);
    app.FormatLevel(90, ninety);
    EXPECT_EQ(Status(6), "L: " + fifty);
    // The picture changes under a still mouse: the readout follows when asked.
    std::memset(app.m_displayImage.m_pixels, 90, app.m_displayImage.m_pixelBytes);
    Mouse(wxEVT_MOTION, 200, 200);
    EXPECT_EQ(Status(6), "L: " + fifty);  // the same position is not read again
    app.RefreshPixelReadout();
    EXPECT_EQ(Status(6), "L: " + ninety);
}

TEST_F(LXViewTest, ZoomCommandsOfTheMainWindow)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    const wxString path = TempPath("commands.dng");
    ASSERT_TRUE(WriteSceneDng(path, 1200, 800));
    ASSERT_EQ(ShowPicture(*OpenPicture(path)), 0);
    ASSERT_TRUE(Render().IsOk());
    m_view->ZoomAtCentre(1);
    EXPECT_EQ(app.m_zoomLevel, 1);
    // The window's middle (400, 300) is preview pixel (300, 225), stored (600, 450).
    EXPECT_EQ(app.m_zephZoomX, 600);
    EXPECT_EQ(app.m_zephZoomY, 450);
    m_view->ZoomAtCentre(1);
    EXPECT_EQ(app.m_zoomLevel, 2);
    app.m_cropShown = 1;  // not while the crop tool is shown
    m_view->ZoomAtCentre(1);
    EXPECT_EQ(app.m_zoomLevel, 2);
    app.m_cropShown = 0;
    // Set beforehand so that the zero expected after the reset shows a real change.
    app.m_zoomOutMode = 1;
    m_view->ResetZoom();
    EXPECT_EQ(app.m_zoomLevel, 0);
    EXPECT_EQ(app.m_viewFit, 1);
    EXPECT_EQ(app.m_zoomOutMode, 0);
}

TEST_F(LXViewTest, ShowViewAndLinkedFiles)
{
    LX_REQUIRE_TOOL("convert");
    LXApp& app = wxGetApp();
    // A fresh capture's image (here a developed picture read from a file) becomes the develop
    // image, and its view the display image.
    const wxString tiff = TempPath("linked.tif");
    // The depth is forced to 8 bits because the view takes 8-bit colour only.
    ASSERT_EQ(LXRunTool({"convert", "-size", "1280x960", "gradient:red-blue", "-depth", "8", "-compress", "none",
                         std::string(tiff.utf8_str())})
                  .exitCode,
              0);
    LXpicture* picture = OpenPicture(tiff);
    LXimage source;
    LXFile files = wxGetApp().FileServices();
    ASSERT_EQ(files.ReadDeveloped(picture, &source, false), LXFE_OK);
    picture->ShowView(source, app.ViewImages());
    EXPECT_EQ(app.m_developImage.m_width, 1280);
    // The view is reduced by 2, from 1280 x 960 to 640 x 480, while the develop image keeps its
    // full size.
    EXPECT_EQ(app.m_displayImage.m_width, 640);
    EXPECT_EQ(app.m_displayImage.m_height, 480);
    EXPECT_NE(LXField(picture->m_thumbnail), nullptr);

    // A JPEG shown through its linked developed file.
    const wxString jpeg = TempPath("photo.jpg");
    ASSERT_EQ(LXRunTool({"convert", "-size", "320x240", "xc:gray", std::string(jpeg.utf8_str())}).exitCode, 0);
    LXpicture* photo = OpenPicture(jpeg);
    app.m_displayImage.Clear();
    LXcropRect rect{-1, -1, 0, 0, 0, 0, 0};
    EXPECT_EQ(files.ReadLinked(photo, &app.m_displayImage, &rect, true), LXFE_FILE_OPEN);  // no linked file
    std::strcpy(photo->m_linkedPath, tiff.utf8_str());
    ASSERT_EQ(files.ReadLinked(photo, &app.m_displayImage, &rect, true), LXFE_OK);
    // The width tells the sources apart: 1280 is the linked file at full size, 320 would be the
    // JPEG itself and 640 the earlier reduced view. The image's name is likewise the linked path.
    EXPECT_EQ(app.m_displayImage.m_width, 1280);
    EXPECT_EQ(std::string(app.m_displayImage.m_name), std::string(tiff.utf8_str()));
    // The first pixel of the red-to-blue gradient, blue-green-red in memory.
    EXPECT_EQ(app.m_displayImage.m_colourPixels[2], 255);
    EXPECT_EQ(app.m_displayImage.m_colourPixels[0], 0);
}
