/*
 * Checks the sample boxes measured on raw and preview pixels, the texts for their result codes,
 * and the tone file applied to a display image. The box checks return 0 or a code for the first
 * problem, and hand back means through reference arguments. Boxes name the columns first and then
 * the rows, with the end excluded. The tone tests write a curve file into a temporary folder and
 * let ReadToneFile change the display buffers in place, so its effects add up over repeated calls.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "CaptureCorrectFixtures.h"
#include "common/LXTestSupport.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXSampleCheck.h"

namespace {

// strncpy fills the rest of a field with zeros after a short name. It never touches the last byte,
// so a name as long as the field would rely on that byte being zero already.
void NamePicture(LXpicture& p, const char* file, const char* ext)
{
    std::strncpy(p.m_fileName, file, sizeof p.m_fileName - 1);
    std::strncpy(p.m_extension, ext, sizeof p.m_extension - 1);
}

// Replaces the pixels with a flat picture. The old buffer is released with delete[], so whatever
// m_pixels held must have come from new[] or be null. The size is stored in bytes, two per sample.
void FillRaw(LXimage& raw, int w, int h, std::uint16_t value)
{
    raw.m_width = static_cast<std::int16_t>(w);
    raw.m_height = static_cast<std::int16_t>(h);
    raw.m_pixelBytes = w * h * 2;
    delete[] raw.m_pixels;
    raw.m_pixels = NewSampleBuffer(std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), value));
}

}  // namespace

TEST(SampleCheck, RawBoxes)
{
    // The two pictures differ in kind: the first is judged on the 12-bit scale, the plain TIFF on
    // the 16-bit one.
    LXpicture zep;
    NamePicture(zep, "cap_0001.zep", "zep");
    LXpicture tif;
    NamePicture(tif, "scan_0001.tif", "tif");
    ASSERT_TRUE(tif.IsPlainTiff());
    ASSERT_FALSE(zep.IsPlainTiff());
    LXimage raw(true);
    double mean = -1;

    FillRaw(raw, 8, 8, 4095);
    EXPECT_EQ(CheckSampleRaw(zep, raw, 0, 4, 0, 4, mean), 20) << "12-bit mean 4095";
    EXPECT_DOUBLE_EQ(mean, 4095);
    EXPECT_EQ(CheckSampleRaw(tif, raw, 0, 4, 0, 4, mean), 0) << "4095 is fine on a plain TIFF";
    // In an image 8 wide, sample 9 is column 1 of row 1, inside the box of columns 0 to 3 and rows
    // 0 to 3.
    raw.Samples16()[9] = 65535;
    EXPECT_EQ(CheckSampleRaw(tif, raw, 0, 4, 0, 4, mean), 8);

    FillRaw(raw, 8, 8, 1000);
    raw.Samples16()[10] = 4096 + 40;
    EXPECT_EQ(CheckSampleRaw(zep, raw, 0, 4, 0, 4, mean), 0) << "4096 + 40 reads as 40";
    // The box holds 16 samples, so the mean is 15040 / 16 = 940; the sample counts as 40 here too,
    // not as 4136.
    EXPECT_DOUBLE_EQ(mean, (15 * 1000.0 + 40) / 16);
    raw.Samples16()[11] = 34;
    // 40 passed and 34 does not, so the low limit of the raw check lies between them.
    EXPECT_EQ(CheckSampleRaw(zep, raw, 0, 4, 0, 4, mean), 4);
    EXPECT_EQ(CheckSampleRaw(zep, raw, 0, 4, 4, 4, mean), 12) << "empty rows";
    EXPECT_EQ(CheckSampleRaw(zep, raw, 4, 4, 0, 4, mean), 12) << "empty columns";
    EXPECT_EQ(CheckSampleRaw(zep, raw, 100, 200, 0, 4, mean), 12) << "a box outside the image";
    // Columns and rows 6 and 7 are left of this box, four samples of 1000.
    EXPECT_EQ(CheckSampleRaw(zep, raw, 6, 20, 6, 20, mean), 0) << "only the part inside is read";
}

TEST(SampleCheck, RgbBoxesAtTheirLimits)
{
    LXpicture pic;
    pic.m_header.m_params = LXNewParams();
    // The dark level moves the limits of the preview check: at 100 a pixel may reach 3960, while
    // at -100, used further down, 4095 passes as a single pixel.
    pic.m_header.m_params->siLit4095LvlDark = 100;
    pic.m_previewWidth = 4;
    pic.m_previewHeight = 3;
    LXimage preview(true);
    std::vector<std::uint16_t> rgb(4 * 3 * 3, 2000);
    // Swaps in a new colour buffer and keeps the byte count in step with it: 36 samples make 72
    // bytes.
    auto set = [&](std::vector<std::uint16_t> values) {
        delete[] preview.m_colourPixels;
        preview.m_colourPixels = NewSampleBuffer(values);
        preview.m_colourBytes = static_cast<std::int32_t>(values.size() * 2);
    };
    double r = -1, g = -1, b = -1;
    struct Case {
        const char* name;
        int index;          // sample changed (pixel x 3 + channel)
        std::uint16_t value;
        int want;
    };
    // Indexes 3, 4 and 5 are red, green and blue of pixel 1, which lies inside the 2 x 2 box. The
    // value 4096 + 2000 passes because only its low 12 bits, 2000, are judged.
    const Case cases[] = {
        {"red at the limit 3960", 3, 3960, 0}, {"red above the limit", 3, 3961, 5},
        {"green above", 4, 3961, 6},           {"blue above", 5, 4000, 7},
        {"red too low", 3, 34, 1},             {"green too low", 4, 20, 2},
        {"blue too low", 5, 0, 3},             {"upper bits ignored", 3, 4096 + 2000, 0},
    };
    for (const Case& c : cases) {
        // Each case changes a copy, so exactly one sample differs from 2000.
        auto v = rgb;
        v[static_cast<std::size_t>(c.index)] = c.value;
        set(v);
        EXPECT_EQ(CheckSampleRgb(pic, preview, 0, 2, 0, 2, r, g, b), c.want) << c.name;
    }
    set(rgb);
    ASSERT_EQ(CheckSampleRgb(pic, preview, 0, 4, 0, 3, r, g, b), 0);
    EXPECT_DOUBLE_EQ(r, 2000);
    // Rows 2 to 2 are an empty box, which is reported as 9 here, not as the 12 of the raw check.
    EXPECT_EQ(CheckSampleRgb(pic, preview, 0, 4, 2, 2, r, g, b), 9);
    EXPECT_EQ(r, 0) << "means are cleared first";
    EXPECT_EQ(CheckSampleRgb(pic, preview, 3, 3, 0, 2, r, g, b), 9);

    // A mean of 4090 or more: possible only with a black level far below 0.
    pic.m_header.m_params->siLit4095LvlDark = -100;
    set(std::vector<std::uint16_t>(36, 4095));
    // All three means are 4095, and the code returned is the one for red.
    EXPECT_EQ(CheckSampleRgb(pic, preview, 0, 4, 0, 3, r, g, b), 17);
}

TEST(SampleCheck, ErrorTexts)
{
    wxString text;
    struct Case {
        int code;
        const char* text;
    };
    // Code 0 and the codes on either side of the known range, -1 and 21, share the fallback text.
    const Case cases[] = {{0, "Undefined"},
                          {1, "Red pixel value too low"},
                          {8, "Raw pixel value too high"},
                          {12, "Raw pixel value absent"},
                          {17, "Red average too high"},
                          {20, "Raw average too high"},
                          {21, "Undefined"},
                          {-1, "Undefined"}};
    for (const Case& c : cases) {
        // The same string is used for each code, so the call has to replace the text and not
        // append to it.
        WhiteSampleErrorText(c.code, text);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

// Gives each tone test its own folder, a picture that names curve.amp as its tone file, and a
// display image of four grey and two colour pixels with known values.
class ToneFile : public LXTempDirTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, before TempPath is asked for a folder.
        LXTempDirTest::SetUp();
        folder = TempPath("tones") + "/";
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        pic.m_header.m_params = LXNewParams();
        std::strcpy(pic.m_header.m_params->toneFilename, "curve.amp");
        display.m_pixelBytes = 4;
        display.m_pixels = new std::uint8_t[4]{10, 20, 30, 40};
        display.m_colourBytes = 6;
        display.m_colourPixels = new std::uint8_t[6]{10, 20, 30, 40, 50, 60};  // B G R, B G R
    }
    // A failed ASSERT leaves only this function; the calling test goes on.
    void Write(const std::vector<std::uint8_t>& bytes)
    {
        std::FILE* f = std::fopen((folder + "curve.amp").fn_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Five curves of 256 bytes that map each value to itself. Curve 0 is the master and curve 1
    // red, so a test changes one curve by writing at its offset, curve number x 256.
    static std::vector<std::uint8_t> Identity()
    {
        std::vector<std::uint8_t> t(kLXToneFileSize);
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 256; ++i)
                t[static_cast<std::size_t>(k * 256 + i)] = static_cast<std::uint8_t>(i);
        return t;
    }
    // Returns a copy, so a result can be compared after the buffer has changed again.
    std::vector<std::uint8_t> Grey() const { return {display.m_pixels, display.m_pixels + 4}; }
    std::vector<std::uint8_t> Colour() const { return {display.m_colourPixels, display.m_colourPixels + 6}; }

    wxString folder;
    LXpicture pic;
    LXimage display{true};
};

TEST_F(ToneFile, MasterCurveAppliesToAllChannels)
{
    auto t = Identity();
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    // Only the master curve is inverted, so each byte v must become 255 - v: 10 gives 245 and 60
    // gives 195.
    Write(t);
    EXPECT_EQ(ReadToneFile(&pic, display, folder), 0);
    EXPECT_EQ(Grey(), (std::vector<std::uint8_t>{245, 235, 225, 215}));
    EXPECT_EQ(Colour(), (std::vector<std::uint8_t>{245, 235, 225, 215, 205, 195}));
}

TEST_F(ToneFile, ChannelCurvesAndIdentities)
{
    Write(Identity());
    ReadToneFile(&pic, display, folder);
    EXPECT_EQ(Grey(), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(Colour(), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));

    auto t = Identity();
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(256 + i)] = static_cast<std::uint8_t>(i / 2);  // red halves
    Write(t);
    ReadToneFile(&pic, display, folder);
    EXPECT_EQ(Grey(), (std::vector<std::uint8_t>{10, 20, 30, 40})) << "grey goes through green";
    // Red is the third byte of each B G R pixel: 30 becomes 15 and 60 becomes 30, the other bytes
    // stay.
    EXPECT_EQ(Colour(), (std::vector<std::uint8_t>{10, 20, 15, 40, 50, 30}));

    // The display still holds the result of the call before. The red curve would halve it again to
    // 7 and 15; the green curve is an identity, so unchanged bytes show that it was used for all
    // channels.
    pic.m_header.m_params->siCameraMono = 1;
    ReadToneFile(&pic, display, folder);
    EXPECT_EQ(Colour(), (std::vector<std::uint8_t>{10, 20, 15, 40, 50, 30})) << "mono: green curve";
}

TEST_F(ToneFile, ShortOrMissingFilesChangeNothing)
{
    auto t = Identity();
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    // One byte short of 1,280. The curve inverts, so applying even part of it would change the
    // pixels.
    t.pop_back();
    Write(t);
    EXPECT_EQ(ReadToneFile(&pic, display, folder), 0);
    EXPECT_EQ(Grey(), (std::vector<std::uint8_t>{10, 20, 30, 40})) << "1,279 bytes are not applied";
    std::strcpy(pic.m_header.m_params->toneFilename, "none.amp");
    EXPECT_EQ(ReadToneFile(&pic, display, folder), 0);
    // Without a picture there is no tone file name to read, and the result is 0 as for a missing
    // file.
    EXPECT_EQ(ReadToneFile(nullptr, display, folder), 0);
    // Checked once after all three calls, since any change made by one of them would still be
    // there.
    EXPECT_EQ(Colour(), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
}
