// Operations on the current picture: its develop record, a preset's develop settings, stepping
// the orientation code, turning the display image (judged by ImageMagick), and the single-channel
// views.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "engine/app/LXApp.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"

namespace {

class PictureTurnsTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        app().CreatePictureList();
        app().m_currentPicture = 0;
        app().m_livePreview = 0;
        app().m_separationMode = 0;
        m_savedParams = app().m_developParams;
    }
    void TearDown() override
    {
        app().DestroyPictureList();
        app().m_livePreview = 0;
        app().m_separationMode = 0;
        app().m_displayImage.Clear();
        app().m_developParams = m_savedParams;
        LXTempDirTest::TearDown();
    }
    static LXApp& app() { return wxGetApp(); }

    // A picture with a develop record at the current position.
    LXpicture* AddPicture(const char* extension, std::uint8_t code = 0)
    {
        LXpicture* p = app().NewPicture();
        std::strcpy(p->m_extension, extension);
        p->m_header.m_params = LXNewParams();
        p->m_header.m_params->siDevelopFlip = code;
        return p;
    }

    // A display image of w x h whose every pixel is distinct: blue x, green y, red 100 + x + y.
    static void MakeDisplay(LXimage& image, LXpicture& picture, int w, int h)
    {
        LXheader header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 24;
        ASSERT_EQ(image.SetupDisplay(header, nullptr, false), 0);
        image.m_bits = 24;
        image.SetupBitmapInfo(false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = image.m_colourPixels + (y * w + x) * 3;
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = static_cast<std::uint8_t>(100 + x + y);
            }
        picture.m_previewWidth = static_cast<std::int16_t>(w);
        picture.m_previewHeight = static_cast<std::int16_t>(h);
        picture.m_header.m_width = static_cast<std::int16_t>(w);
        picture.m_header.m_height = static_cast<std::int16_t>(h);
    }

    // The image as a binary PPM (RGB).
    static void WritePpm(const LXimage& image, const wxString& path)
    {
        std::ofstream out(std::string(path.utf8_str()), std::ios::binary);
        out << "P6\n" << image.m_width << " " << image.m_height << "\n255\n";
        const std::size_t stride = static_cast<std::size_t>(image.m_colourBytes) / image.m_height;
        for (int y = 0; y < image.m_height; ++y)
            for (int x = 0; x < image.m_width; ++x) {
                const std::uint8_t* p = image.m_colourPixels + y * stride + x * 3;
                const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
                out.write(rgb, 3);
            }
    }

    // The RGB bytes of a picture file after an ImageMagick conversion (extra arguments before
    // the output), with its size.
    static std::vector<std::uint8_t> Converted(const wxString& in, std::vector<std::string> args, int& w, int& h)
    {
        const wxString out = in + ".out.ppm";
        std::vector<std::string> argv = {"convert", std::string(in.utf8_str())};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(std::string(out.utf8_str()));
        const LXToolResult r = LXRunTool(argv);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::ifstream f(std::string(out.utf8_str()), std::ios::binary);
        std::string magic;
        int maxval = 0;
        f >> magic >> w >> h >> maxval;
        f.get();
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        f.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return rgb;
    }

    static std::vector<std::uint8_t> Rgb(const LXimage& image)
    {
        std::vector<std::uint8_t> rgb;
        const std::size_t stride = static_cast<std::size_t>(image.m_colourBytes) / image.m_height;
        for (int y = 0; y < image.m_height; ++y)
            for (int x = 0; x < image.m_width; ++x) {
                const std::uint8_t* p = image.m_colourPixels + y * stride + x * 3;
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        return rgb;
    }

    PMTRS_STX m_savedParams{};
};

TEST_F(PictureTurnsTest, CurrentPictureHeaderOnlyForPictureFiles)
{
    struct Case {
        const char* extension;
        bool found;
    };
    for (const Case& c : {Case{"dng", true}, Case{"DNG", true}, Case{"zep", true}, Case{"tif", true},
                          Case{"TIF", true}, Case{"jpg", false}, Case{"", false}}) {
        app().DestroyPictureList();
        app().CreatePictureList();
        LXpicture* p = AddPicture(c.extension);
        PMTRS_STX* params = reinterpret_cast<PMTRS_STX*>(1);
        LXlutBlock* luts = reinterpret_cast<LXlutBlock*>(1);
        EXPECT_EQ(app().GetCurrentPictureHeader(&params, &luts) != 0, c.found) << c.extension;
        EXPECT_EQ(params, c.found ? p->m_header.m_params : nullptr) << c.extension;
        EXPECT_EQ(luts, c.found ? &app().m_developLuts : nullptr) << c.extension;
    }
    app().DestroyPictureList();
    app().CreatePictureList();
    PMTRS_STX* params = nullptr;
    EXPECT_EQ(app().GetCurrentPictureHeader(&params, nullptr), 0);
}

TEST_F(PictureTurnsTest, OrientationStepsAndTheirCycles)
{
    struct Case {
        std::uint8_t start;
        std::vector<int> ids;
        std::vector<std::uint8_t> codes;  // after each step
    };
    const Case cases[] = {
        {0, {10211, 10211, 10211, 10211}, {1, 4, 2, 0}},  // quarter turns counter-clockwise
        {0, {10212, 10212, 10212, 10212}, {2, 4, 1, 0}},  // quarter turns clockwise
        {1, {10211, 10212}, {4, 1}},
        {2, {10213, 10213}, {1, 2}},
        {0, {10213, 10213}, {4, 0}},
        {3, {10211, 10212, 10213}, {3, 3, 3}},  // a code of no turn is left alone
        {4, {10200}, {4}},                      // another id changes nothing
    };
    for (const Case& c : cases) {
        app().DestroyPictureList();
        app().CreatePictureList();
        LXpicture* p = AddPicture("dng", c.start);
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const std::uint8_t before = p->m_header.m_params->siDevelopFlip;
            app().m_developParams.siDevelopFlip = 99;
            EXPECT_TRUE(app().RotateOrientation(c.ids[i]));
            // The application's record carries the code, also one left alone; the picture keeps
            // its own until the job that writes its file (10205) has given it the new one.
            EXPECT_EQ(app().m_developParams.siDevelopFlip, c.codes[i]) << int(c.start) << " step " << i;
            EXPECT_EQ(p->m_header.m_params->siDevelopFlip, before) << int(c.start) << " step " << i;
            p->m_header.m_params->siDevelopFlip = app().m_developParams.siDevelopFlip;  // the job's success
        }
    }

    // While live without a camera there is no record to turn: nothing changes.
    app().DestroyPictureList();
    app().CreatePictureList();
    LXpicture* p = AddPicture("dng", 0);
    app().m_livePreview = 1;
    app().m_developParams.siDevelopFlip = 0;
    EXPECT_TRUE(app().RotateOrientation(10211));
    EXPECT_EQ(p->m_header.m_params->siDevelopFlip, 0);
    EXPECT_EQ(app().m_developParams.siDevelopFlip, 0);
}

TEST_F(PictureTurnsTest, PresetResolutionGoesIntoTheRecordPerMillimetre)
{
    EXPECT_FALSE(app().ApplyPresetToPicture(nullptr, 0, false, false));
    LXcapturePreset preset;
    std::memset(static_cast<void*>(&preset), 0, sizeof preset);
    preset.resolution = 254.0;
    preset.units = 0;  // per inch
    for (bool keepApplication : {false, true}) {
        app().m_developParams.xyResValue = 0;
        app().m_developParams.xyResUnit = 0;
        EXPECT_TRUE(app().ApplyPresetToPicture(&preset, 0, true, keepApplication));
        EXPECT_DOUBLE_EQ(app().m_developParams.xyResValue, 10.0) << keepApplication;
        EXPECT_EQ(app().m_developParams.xyResUnit, 2) << keepApplication;
    }
}

TEST_F(PictureTurnsTest, TurningTheDisplayImageAgreesWithImageMagick)
{
    LX_REQUIRE_TOOL("convert");
    struct Case {
        int turn;
        const char* degrees;  // ImageMagick's clockwise rotation
    };
    for (const Case& c : {Case{2, "90"}, Case{1, "-90"}, Case{4, "180"}}) {
        app().DestroyPictureList();
        app().CreatePictureList();
        LXpicture* p = AddPicture("jpg");
        LXimage display;
        MakeDisplay(display, *p, 5, 3);
        std::strcpy(display.m_name, "/pics/a.jpg");
        const wxString before = TempPath(wxString::Format("before-%d.ppm", c.turn));
        WritePpm(display, before);
        EXPECT_FALSE(app().RotatePicture(p, &display, c.turn));
        int w = 0, h = 0;
        const std::vector<std::uint8_t> expected = Converted(before, {"-rotate", c.degrees}, w, h);
        ASSERT_EQ(display.m_width, w) << c.turn;
        ASSERT_EQ(display.m_height, h) << c.turn;
        EXPECT_EQ(Rgb(display), expected) << c.turn;
        EXPECT_STREQ(display.m_name, "/pics/a.jpg");
        EXPECT_EQ(p->m_previewWidth, w);
        EXPECT_EQ(p->m_previewHeight, h);
        EXPECT_EQ(LXField(display.m_bitmapInfo->header.biWidth), w);
        EXPECT_EQ(LXField(display.m_bitmapInfo->header.biHeight), -h);
    }
}

TEST_F(PictureTurnsTest, OrientationCodesInAFileTurnAsTheDisplayTurns)
{
    // A picture written with an orientation code, shown by ImageMagick after -auto-orient, is
    // the picture the display turn of the same code gives: 1 counter-clockwise, 2 clockwise,
    // 4 half way round.
    LX_REQUIRE_TOOL("convert");
    for (int code : {1, 2, 4}) {
        app().DestroyPictureList();
        app().CreatePictureList();
        LXpicture* p = AddPicture("jpg");
        LXimage display;
        MakeDisplay(display, *p, 5, 3);
        // The same pixels as an 8-bit RGB picture file with the code.
        LXheader header;
        header.Init(5, 3);
        header.m_kind = 2;
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 24;
        header.m_bytesPerSample = 1;
        header.m_imageBytes = 5 * 3 * 3;
        header.m_orientation = static_cast<std::int16_t>(code);
        LXimage file;
        ASSERT_EQ(file.SetupFromHeaderPlanes(header, false, true), 0);
        std::memcpy(file.m_colourPixels, display.m_colourPixels, 45);
        const wxString path = TempPath(wxString::Format("turned-%d.tif", code));
        LXFile services(m_root, m_root, m_root, 128, 640, 0);
        ASSERT_EQ(services.WriteTiff(path, &header, &file), LXFE_OK);

        app().RotatePicture(p, &display, code);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> shown = Converted(path, {"-auto-orient"}, w, h);
        ASSERT_EQ(display.m_width, w) << code;
        ASSERT_EQ(display.m_height, h) << code;
        EXPECT_EQ(Rgb(display), shown) << code;
    }
}

TEST_F(PictureTurnsTest, SeparationsFillTheGreyBuffer)
{
    struct Case {
        int mode;
        std::uint8_t expected;  // of a pixel blue 20, green 100, red 255
    };
    LXpicture* p = AddPicture("jpg");
    for (const Case& c : {Case{1, 255}, Case{2, 100}, Case{3, 20}, Case{4, 137}}) {
        LXimage& display = app().m_displayImage;
        MakeDisplay(display, *p, 4, 2);
        for (int i = 0; i < 8; ++i) {
            display.m_colourPixels[i * 3] = 20;
            display.m_colourPixels[i * 3 + 1] = 100;
            display.m_colourPixels[i * 3 + 2] = 255;
        }
        app().m_separationMode = c.mode;
        EXPECT_TRUE(app().SetSeparation(p, &display));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(display.m_pixels[i], c.expected) << c.mode << " pixel " << i;
        }
        EXPECT_EQ(display.m_bitmapInfo->header.biBitCount, 8);
    }

    // Pure red (0, 0, 255 in memory) has the luminance 76.
    LXimage& display = app().m_displayImage;
    MakeDisplay(display, *p, 1, 1);
    display.m_colourPixels[0] = 0;
    display.m_colourPixels[1] = 0;
    display.m_colourPixels[2] = 255;
    app().m_separationMode = 4;
    app().SetSeparation(p, &display);
    EXPECT_EQ(display.m_pixels[0], 76);

    // Mode 0 shows the colour pixels and leaves the grey buffer.
    app().m_separationMode = 0;
    display.m_pixels[0] = 9;
    EXPECT_TRUE(app().SetSeparation(p, &display));
    EXPECT_EQ(display.m_pixels[0], 9);
    EXPECT_EQ(display.m_bitmapInfo->header.biBitCount, 24);
    EXPECT_FALSE(app().SetSeparation(nullptr, &display));
    EXPECT_FALSE(app().SetSeparation(p, nullptr));
}

TEST_F(PictureTurnsTest, SeparationOfAGreyBufferOfAnotherStrideStaysInsideIt)
{
    // Colour rows padded to 768 bytes (256 pixels) and a grey buffer of 100 bytes a row: the grey
    // buffer is made again with the colour stride divided by 3, and every byte written lies in it.
    LXpicture* p = AddPicture("jpg");
    LXimage& display = app().m_displayImage;
    LXheader header;
    header.Init(100, 4);
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    ASSERT_EQ(display.SetupDisplay(header, nullptr, false), 0);
    display.m_bits = 24;
    delete[] display.m_colourPixels;
    display.m_colourPixels = new std::uint8_t[768 * 4]();
    display.m_colourBytes = 768 * 4;
    for (int y = 0; y < 4; ++y)
        display.m_colourPixels[y * 768 + 99 * 3 + 1] = static_cast<std::uint8_t>(50 + y);
    app().m_separationMode = 2;
    ASSERT_TRUE(app().SetSeparation(p, &display));
    EXPECT_EQ(LXField(display.m_pixelBytes), 256 * 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(display.m_pixels[y * 256 + 99], 50 + y) << y;
    }
}

}  // namespace
