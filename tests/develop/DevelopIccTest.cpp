// The colour transform of 8-bit developed pictures: which profile the file is tagged with, the
// rendering intents, the converted pixels against LittleCMS's own tificc on the develop without
// profiles, profile names outside ASCII, a broken working profile, and the low-resolution JPEG
// of a converted picture.
#include <lcms2.h>

#include <cstdio>
#include <string>

#include "DevelopPictureFixture.h"

namespace {

class DevelopIccTest : public LXDevelopPictureTest {
protected:
    void SetUp() override
    {
        LXDevelopPictureTest::SetUp();
        ASSERT_TRUE(LXWriteTestProfile(m_colorFolder + "Camera RGB.icc", LXtestProfile::Camera));
        ASSERT_TRUE(LXWriteTestProfile(m_colorFolder + "Working sRGB.icc", LXtestProfile::Srgb));
    }

    // A colourful raw picture whose develop names the two profiles. It is 860 pixels wide: the
    // pictures of the small-sensor camera (both sides below 850) carry no profiles.
    wxString Raw(const wxString& stem, const wxString& picture, const wxString& work, int render = 0,
                 const std::function<void(LXfileSettings&)>& settings = {})
    {
        return WriteRaw(stem, {.width = 860,
                               .height = 64,
                               .params = [&](PMTRS_STX& p) {
                                   LXStoreNarrow(p.pictProfile, picture);
                                   LXStoreNarrow(p.workProfile, work);
                                   p.workRender = static_cast<std::uint8_t>(render);
                               },
                               .settings = settings,
                               .scene = [](int x, int y, int) {
                                   // Red grows to the right, blue downwards, green in bands.
                                   const int colour = 2 * (y % 2) + x % 2;
                                   const int v = colour == 0 ? 200 + 40 * x : colour == 3 ? 200 + 60 * y
                                                                                          : 300 + 900 * ((x / 12 + y / 12) % 4);
                                   return static_cast<std::uint16_t>(std::min(v, 4000));
                               }});
    }

    // The description of the profile embedded in a file, as exiftool reads it.
    std::string EmbeddedProfile(const wxString& path)
    {
        const LXToolResult r = LXRunTool({"exiftool", "-s3", "-ProfileDescription", U8(path)});
        std::string s = r.output;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    // The 8-bit RGB pixels of a picture file, as ImageMagick reads them.
    std::vector<std::uint8_t> Pixels(const wxString& path)
    {
        const wxString raw = path + ".rgb";
        const LXToolResult r = LXRunTool({"convert", U8(path), "-depth", "8", "rgb:" + U8(raw)});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::vector<std::uint8_t> bytes = LXReadBytes(raw);
        std::remove(raw.fn_str());
        return bytes;
    }

    static int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 1000;
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }
};

TEST(DevelopIntentTest, RenderingBytesMapToLittleCmsIntents)
{
    const struct {
        std::uint8_t render;
        int intent;
    } cases[] = {{0, INTENT_PERCEPTUAL},
                 {1, INTENT_SATURATION},
                 {2, INTENT_RELATIVE_COLORIMETRIC},
                 {3, INTENT_ABSOLUTE_COLORIMETRIC},
                 {4, INTENT_PERCEPTUAL},
                 {7, INTENT_PERCEPTUAL},
                 {255, INTENT_PERCEPTUAL}};
    for (const auto& c : cases)
        EXPECT_EQ(LXDevelopIcc::IntentOf(c.render), c.intent) << int(c.render);
}

TEST_F(DevelopIccTest, TheFileNamesTheProfileItsPixelsAreIn)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("tiffinfo");
    struct Case {
        const char* stem;
        const char* picture;
        const char* work;
        const char* embedded;  // "" for none
    };
    const Case cases[] = {
        {"both", "Camera RGB.icc", "Working sRGB.icc", "sRGB built-in"},
        {"pictureonly", "Camera RGB.icc", "Missing.icc", "RGB built-in"},
        {"none", "Missing.icc", "Working sRGB.icc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        ASSERT_EQ(Develop(Raw(c.stem, c.picture, c.work)), 0);
        const wxString out = m_outFolder + c.stem + ".tif";
        EXPECT_EQ(EmbeddedProfile(out), c.embedded);
        const std::string info = Tool({"tiffinfo", U8(out)});
        EXPECT_EQ(info.find("ICC Profile: <present>") != std::string::npos, *c.embedded != 0) << info;
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", U8(out)});
        EXPECT_NE(v.output.find("Validate                        : OK"), std::string::npos) << v.output;
    }
}

TEST_F(DevelopIccTest, GreyPicturesCarryNoRgbProfile)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("tiffinfo");
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen ? "16 bits" : "8 bits");
        const wxString stem = sixteen ? "grey16" : "grey8";
        ASSERT_EQ(Develop(WriteRaw(stem, {.width = 860, .mono = true, .params = [&](PMTRS_STX& p) {
                                              LXStoreNarrow(p.pictProfile, "Camera RGB.icc");
                                              LXStoreNarrow(p.workProfile, "Working sRGB.icc");
                                              p.sixteenbits = sixteen ? 1 : 0;
                                          }})),
                  0);
        const wxString out = m_outFolder + stem + ".tif";
        EXPECT_EQ(EmbeddedProfile(out), "");
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", U8(out)});
        EXPECT_NE(v.output.find("Validate                        : OK"), std::string::npos) << v.output;
    }
}

// The develop's own pixels are sRGB numbers (the record's working space); converted into the
// camera-like space, they are what tificc makes of the develop without profiles.
TEST_F(DevelopIccTest, ConvertedPixelsMatchTificcOnTheUnconvertedDevelop)
{
    LX_REQUIRE_TOOL("tificc");
    LX_REQUIRE_TOOL("convert");
    // The tificc intent of each rendering byte.
    const struct {
        int render;
        const char* intent;
    } cases[] = {{0, "0"}, {1, "2"}, {2, "1"}, {3, "3"}};
    ASSERT_EQ(Develop(Raw("plain", "Missing.icc", "Missing.icc")), 0);
    const wxString plain = m_outFolder + "plain.tif";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "render " << c.render);
        const wxString stem = wxString::Format("conv%d", c.render);
        ASSERT_EQ(Develop(Raw(stem, "Working sRGB.icc", "Camera RGB.icc", c.render)), 0);
        const wxString reference = m_root + "/" + stem + "_tificc.tif";
        Tool({"tificc", "-n", "-c2", std::string("-t") + c.intent, "-i" + U8(m_colorFolder + "Working sRGB.icc"),
              "-o" + U8(m_colorFolder + "Camera RGB.icc"), U8(plain), U8(reference)});
        const auto ours = Pixels(m_outFolder + stem + ".tif");
        const auto theirs = Pixels(reference);
        EXPECT_LE(MaxDifference(ours, theirs), 1);
        // The conversion did something: the unconverted pixels are further away.
        EXPECT_GT(MaxDifference(Pixels(plain), theirs), 1);
    }
}

TEST_F(DevelopIccTest, AProfileNameOutsideAsciiIsFound)
{
    LX_REQUIRE_TOOL("exiftool");
    const wxString name = wxString::FromUTF8("Arbeitsfarbraum \xC3\x84\xC3\xB8 \xE5\x86\x99.icc");
    ASSERT_TRUE(LXWriteTestProfile(m_colorFolder + name, LXtestProfile::Srgb));
    ASSERT_EQ(Develop(Raw("unicode", "Camera RGB.icc", name)), 0);
    EXPECT_EQ(EmbeddedProfile(m_outFolder + "unicode.tif"), "sRGB built-in");
    for (const wxString& s : m_status)
        EXPECT_FALSE(s.Contains("profile")) << s;
}

TEST_F(DevelopIccTest, ABrokenWorkingProfileShowsLittleCmsTextAndLeavesThePictureProfile)
{
    LX_REQUIRE_TOOL("exiftool");
    const wxString broken = m_colorFolder + "Broken.icc";
    {
        std::FILE* f = std::fopen(broken.fn_str(), "wb");
        std::fputs("acsp? no, just a few bytes that are not a profile", f);
        std::fclose(f);
    }
    // What LittleCMS itself says about that file.
    std::string expected;
    cmsContext ctx = cmsCreateContext(nullptr, &expected);
    cmsSetLogErrorHandlerTHR(ctx, [](cmsContext c, cmsUInt32Number, const char* text) {
        *static_cast<std::string*>(cmsGetContextUserData(c)) = text;
    });
    EXPECT_EQ(cmsOpenProfileFromFileTHR(ctx, broken.utf8_str(), "r"), nullptr);
    cmsDeleteContext(ctx);
    ASSERT_FALSE(expected.empty());

    ASSERT_EQ(Develop(Raw("broken", "Camera RGB.icc", "Broken.icc")), 0);
    EXPECT_TRUE(HasStatus(wxString::FromUTF8(expected.c_str())));
    EXPECT_EQ(EmbeddedProfile(m_outFolder + "broken.tif"), "RGB built-in");
    // Written as with the picture profile alone.
    ASSERT_EQ(Develop(Raw("unconverted", "Camera RGB.icc", "Missing.icc")), 0);
    EXPECT_EQ(Pixels(m_outFolder + "broken.tif"), Pixels(m_outFolder + "unconverted.tif"));
}

TEST_F(DevelopIccTest, TheLowResolutionJpegOfAConvertedPictureHoldsItsPixels)
{
    LX_REQUIRE_TOOL("convert");
    // The converted picture carries four bytes per pixel until it is written; its copy is
    // sampled to three bytes a pixel and must be written so.
    auto copies = [](LXfileSettings& fs) {
        fs.m_lowResMode = 2;
        fs.lowresFormat = 10;
    };
    ASSERT_EQ(Develop(Raw("lowjpg", "Camera RGB.icc", "Working sRGB.icc", 0, copies)), 0);
    const auto developed = Pixels(m_outFolder + "lowjpg.tif");
    const auto copy = Pixels(m_lowFolder + "lowjpg_lo.jpg");
    const int w = 857, h = 61, cw = 720, ch = 61 * 720 / 857;
    ASSERT_EQ(developed.size(), std::size_t(w) * h * 3);
    ASSERT_EQ(copy.size(), std::size_t(cw) * ch * 3);
    // Every pixel of the copy is its nearest pixel of the picture, give or take the JPEG loss
    // (chroma subsampling on the scene's sharp bands); pixels read four bytes apart would be
    // tens of levels off.
    double total = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            for (int k = 0; k < 3; ++k) {
                const int a = copy[(std::size_t(y) * cw + x) * 3 + k];
                const int b = developed[(std::size_t(y * h / ch) * w + x * w / cw) * 3 + k];
                total += std::abs(a - b);
            }
    EXPECT_LT(total / (double(cw) * ch * 3), 8.0);
}

}  // namespace
