// What the multispectral develop writes, judged by outside readers: every output kind Develop
// Multispectral Color offers (Tif or Jpg, its quality, 8 or 16 bits, each colour space) is written
// as chosen, a JPEG with the profile of its space; and the profile the develop keeps beside the
// colour calibrations is embedded only when it is whole and of its space, else made anew with the
// file found there kept aside.

#include <lcms2.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>

#include "BatchTestSupport.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/develop/MultispectralDeveloper.h"
#include "ground/records/LXPaths.h"

namespace {

constexpr int kOutBandW = 32;
constexpr int kOutBandH = 24;

// A colour calibration of three bands, each an equal share of a D50 white.
std::string ThreeBandCalibration()
{
    std::ostringstream text;
    text << "COLOR-CALIBRATION DATA\nnote, line 1:\nnote, line 2: test\nilluminant: D50\nband count: 3";
    const double shares[3] = {0.96421, 1.0, 0.82519};
    const char* const rows[3] = {"X", "Y", "Z"};
    text.setf(std::ios::fixed);
    text.precision(6);
    for (int r = 0; r < 3; ++r) {
        text << "\nnorm. levels to " << rows[r] << ":";
        for (int k = 0; k < 3; ++k)
            text << " " << shares[r] * (0.5 + 0.5 * k) / 3;
    }
    text << "\nwhite levels: 3000 3200 3400\n";
    return text.str();
}

std::string TrimmedLine(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

class MultispectralOutputTest : public LXBatchTest {
protected:
    void SetUp() override
    {
        LXBatchTest::SetUp();
        LXApp& app = wxGetApp();
        for (const char* folder : {"bands/", "cal/", "icc/", "white/"})
            ASSERT_TRUE(MakeDirectories(TempPath(folder)));
        app.m_colorCalFolder = TempPath("cal");
        app.m_colorFolder = TempPath("icc/");
        LXcalibrateSettings& cal = app.m_calibrateSettings;
        std::memset(&cal, 0, sizeof cal);
        std::strcpy(cal.m_colorCalibrationFile, "three.txt");
        std::strcpy(cal.whiteBalanceFolder, TempPath("white").utf8_str());
        std::strcpy(cal.m_outputColorFile, "Set_LXC");
        std::strcpy(cal.m_outputFolder, TempPath("out").utf8_str());
        std::strcpy(app.m_fileSettings.processedPath, TempPath("out/x.tif").utf8_str());
        app.m_multispectralDisplay = 0;
        const std::string text = ThreeBandCalibration();
        LXPutFileBytes(TempPath("cal/three.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
        LXEnsureStandardProfiles(app.m_colorFolder);
    }

    void TearDown() override
    {
        wxGetApp().m_calibrateSettings = {};
        LXBatchTest::TearDown();
    }

    // Three band pictures of the set, their samples telling the bands apart.
    void Bands()
    {
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        wxFileName::Rmdir(TempPath("bands"), wxPATH_RMDIR_RECURSIVE);
        wxFileName::Rmdir(TempPath("out"), wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(MakeDirectories(TempPath("bands/")));
        for (int k = 0; k < 3; ++k) {
            LXRawFixture raw(kOutBandW, kOutBandH, LXRampSamples(kOutBandW, kOutBandH, 1, 300 + 500 * k));
            raw.header.m_params->siLit4095LvlDark = 96;
            raw.header.m_params->siCntPxlsX = raw.header.m_params->siCntPxlsY = 0;
            const wxString path = TempPath(wxString::Format("bands/Set_%03d.dng", k + 1));
            ASSERT_EQ(raw.Write(path), LXFE_OK);
            AddPicture(path, false);
        }
        auto& flags = wxGetApp().m_calibrateSettings.bandSelection;
        std::fill(std::begin(flags), std::end(flags), 0);
        flags[0] = flags[1] = flags[2] = 1;
    }

    void Develop()
    {
        m_requests.clear();
        wxCommandEvent e(wxEVT_MENU, 10183);
        e.SetInt(1);
        m_frame->GetEventHandler()->ProcessEvent(e);
    }

    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            out.push_back(r.caption + ": " + r.text);
        return out;
    }

    // The developer's own 8-bit picture of the bands, their black level taken off.
    std::vector<std::uint8_t> Expected8(int space)
    {
        std::vector<std::vector<std::uint16_t>> planes;
        std::vector<const std::uint16_t*> addresses;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::uint16_t> plane = LXReadSamples(TempPath(wxString::Format("bands/Set_%03d.dng", k + 1)));
            for (std::uint16_t& v : plane)
                v = static_cast<std::uint16_t>(v > 96 ? v - 96 : 0);
            planes.push_back(std::move(plane));
        }
        for (const auto& p : planes)
            addresses.push_back(p.data());
        MultispectralDeveloper d;
        EXPECT_EQ(d.init(3, static_cast<unsigned>(space)).code, 0);
        EXPECT_EQ(d.setColorCalibration(TempPath("cal/three.txt").fn_str()).code, 0);
        std::vector<std::uint8_t> out(3 * std::size_t(kOutBandW) * kOutBandH);
        unsigned w = kOutBandW, h = kOutBandH;
        EXPECT_EQ(d.develop8bpp(out.data(), w, h, addresses.data(), 3, kOutBandW, kOutBandH, 0).code, 0);
        return out;
    }
};

// Each output kind of the dialog is written as chosen: a JPEG of the quality chosen (8 bits a
// sample whatever the 16-bit box says) with the profile of its space, a TIFF of 8 or 16 bits. A
// JPEG of CIELAB numbers, which JPEG readers cannot take, is refused in words before anything
// is read. (The JPEG used to be dropped without a word: a TIFF was written instead.)
TEST_F(MultispectralOutputTest, EveryOutputKindIsWrittenAsChosen)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("identify");
    LX_REQUIRE_TOOL("convert");
    struct Case {
        const char* name;
        int quality;  // 0 Tif, 1-10 Jpg
        bool sixteen;
        int space;
        const char* file;     // written into the output folder; "" for none
        const char* type;     // exiftool's FileType
        const char* profile;  // the embedded profile's description
        int bits;             // per sample
        int jpegQuality;      // as ImageMagick estimates it; 0 for a TIFF
    };
    const Case cases[] = {
        {"Jpg 10, ProPhoto", 10, false, 4, "Set_LXC.jpg", "JPEG", "ProPhoto RGB", 8, 100},
        {"Jpg 5, sRGB", 5, false, 1, "Set_LXC.jpg", "JPEG", "sRGB Color Space Profile", 8, 75},
        {"Jpg 8 with the 16-bit box, Adobe RGB", 8, true, 2, "Set_LXC.jpg", "JPEG", "Adobe RGB (1998)", 8, 96},
        {"Jpg 10, Wide Gamut RGB", 10, false, 3, "Set_LXC.jpg", "JPEG", "Wide Gamut RGB", 8, 100},
        {"Jpg, CIELAB", 10, false, 0, "", "", "", 0, 0},
        {"Tif, 8 bits, ProPhoto", 0, false, 4, "Set_LXC.tif", "TIFF", "ProPhoto RGB", 8, 0},
        {"Tif, 16 bits, CIELAB", 0, true, 0, "Set_LXC.tif", "TIFF", "CIELAB D50", 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bands();
        LXcalibrateSettings& cal = wxGetApp().m_calibrateSettings;
        cal.m_outputJpegQuality = static_cast<std::uint8_t>(c.quality);
        cal.m_multispectral16Bit = c.sixteen ? 1 : 0;
        cal.m_outputColorSpace = static_cast<std::uint8_t>(c.space);
        Develop();
        const std::vector<wxString> shown = Messages();
        wxArrayString written;
        if (wxDir::Exists(TempPath("out")))
            wxDir::GetAllFiles(TempPath("out"), &written, "*", wxDIR_FILES);
        if (*c.file == 0) {
            EXPECT_TRUE(written.empty()) << written[0];
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].Contains("A JPEG picture cannot hold CIE L*a*b* colors")) << shown[0];
            continue;
        }
        EXPECT_TRUE(shown.empty()) << shown.front();
        ASSERT_EQ(written.size(), 1u) << written[0] << " " << written[written.size() - 1];
        const wxString out = TempPath(wxString("out/") + c.file);
        ASSERT_EQ(wxFileName(written[0]).GetFullName(), c.file);
        EXPECT_EQ(Status(8), "Multispectral color picture " + wxString(c.file) + (c.bits == 16 ? " (16 bits a sample: not listed)" : "") +
                                 " written into " + wxFileName(out).GetPathWithSep());
        const std::string u8 = std::string(out.utf8_str());
        EXPECT_EQ(LXRunTool({"exiftool", "-s3", "-FileType", "-ProfileDescription", u8}).output,
                  std::string(c.type) + "\n" + c.profile + "\n");
        // (exiftool's validation takes a CIELAB TIFF's photometric interpretation for a fault.)
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", u8});
        if (c.space != 0) {
            EXPECT_NE(v.output.find("Validate                        : OK"), std::string::npos) << v.output;
        }
        EXPECT_EQ(v.output.find("ICC"), std::string::npos) << v.output;
        std::istringstream size(LXRunTool({"identify", "-quiet", "-format", "%w %h %z %Q", u8}).output);
        int w = 0, h = 0, bits = 0, quality = 0;
        size >> w >> h >> bits >> quality;
        EXPECT_EQ(w, kOutBandW);
        EXPECT_EQ(h, kOutBandH);
        EXPECT_EQ(bits, c.bits);
        if (c.jpegQuality) {
            EXPECT_EQ(quality, c.jpegQuality);
        }
        if (c.bits == 8) {
            // The pixels are the developer's own, give or take the JPEG loss.
            const LXToolResult rgb = LXRunTool({"sh", "-c", "convert -quiet '" + u8 + "' -depth 8 rgb:- | od -An -v -tu1"});
            std::istringstream in(rgb.output);
            std::vector<std::uint8_t> pixels;
            for (int b; in >> b;)
                pixels.push_back(static_cast<std::uint8_t>(b));
            const std::vector<std::uint8_t> want = Expected8(c.space);
            ASSERT_EQ(pixels.size(), want.size());
            double total = 0;
            for (std::size_t i = 0; i < want.size(); ++i)
                total += std::abs(int(pixels[i]) - int(want[i]));
            EXPECT_LT(total / want.size(), c.quality == 0 ? 0.01 : c.quality >= 8 ? 1.5 : 10.0);
        }
    }
}

// The profile kept beside the colour calibrations is embedded only when LittleCMS opens it whole
// and it gives the colours of its space; otherwise it is made anew and what stood there is kept
// under "<name>.damaged". The picture then carries a profile that exiftool reads whole and with
// which tificc links. (A profile whose tag offsets point past its end used to be embedded as it
// stood.)
TEST_F(MultispectralOutputTest, ADamagedKeptProfileIsMadeAnewAndKeptAside)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("tificc");
    const std::vector<std::uint8_t> lab = LXMakeLabD50Profile();
    ASSERT_GT(lab.size(), 132u);
    // The same bytes with every tag's offset pointing past the end of the profile.
    std::vector<std::uint8_t> pastTheEnd = lab;
    const std::uint32_t count = std::uint32_t(lab[128]) << 24 | lab[129] << 16 | lab[130] << 8 | lab[131];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 132 + 12 * i + 4;
        const std::uint32_t offset = static_cast<std::uint32_t>(lab.size() + 64 * (i + 1));
        for (int b = 0; b < 4; ++b)
            pastTheEnd[at + b] = static_cast<std::uint8_t>(offset >> (24 - 8 * b));
    }
    // One tag's data overwritten with another type's: the table is whole, its contents are not.
    std::vector<std::uint8_t> badTag = lab;
    std::fill(badTag.begin() + 200, badTag.end(), 0xA5);
    const std::vector<std::uint8_t> srgb = LXMakeSrgbProfile();
    std::vector<std::uint8_t> cut(lab.begin(), lab.begin() + lab.size() / 2);
    struct Case {
        const char* name;
        int space;
        const char* file;
        std::vector<std::uint8_t> bytes;
        bool kept;  // used as it stands
    };
    const Case cases[] = {
        {"tag offsets past the end", 0, kLXLabProfileName, pastTheEnd, false},
        {"tag data overwritten", 0, kLXLabProfileName, badTag, false},
        {"cut in half", 0, kLXLabProfileName, cut, false},
        {"sRGB under the ProPhoto name", 4, kLXProPhotoProfileName, srgb, false},
        {"the program's own, whole", 0, kLXLabProfileName, lab, true},
        {"ProPhoto RGB of another maker", 4, kLXProPhotoProfileName, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bands();
        for (const char* name : {kLXLabProfileName, kLXProPhotoProfileName})
            for (const char* suffix : {"", ".damaged"})
                ::unlink(TempPath(wxString("cal/") + name + suffix).fn_str());
        const wxString kept = TempPath(wxString("cal/") + c.file);
        std::vector<std::uint8_t> bytes = c.bytes;
        std::string description = c.space == 0 ? "CIELAB D50" : "ProPhoto RGB";
        if (bytes.empty()) {
            // ProPhoto's primaries and D50 white, with a plain 1.8 gamma and a description of its own.
            const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
            cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
            cmsToneCurve* curves[3] = {gamma, gamma, gamma};
            cmsHPROFILE p = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
            cmsFreeToneCurve(gamma);
            cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
            cmsMLUsetASCII(mlu, "en", "US", "ROMM RGB by another maker");
            cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
            cmsMLUfree(mlu);
            cmsUInt32Number n = 0;
            ASSERT_TRUE(cmsSaveProfileToMem(p, nullptr, &n));
            bytes.resize(n);
            ASSERT_TRUE(cmsSaveProfileToMem(p, bytes.data(), &n));
            cmsCloseProfile(p);
            description = "ROMM RGB by another maker";
        }
        LXPutFileBytes(kept, bytes);
        LXcalibrateSettings& cal = wxGetApp().m_calibrateSettings;
        cal.m_outputColorSpace = static_cast<std::uint8_t>(c.space);
        cal.m_multispectral16Bit = 1;
        Develop();
        const wxString out = TempPath("out/Set_LXC.tif");
        ASSERT_TRUE(FileExists(out)) << (Messages().empty() ? wxString() : Messages().front());
        const std::string u8 = std::string(out.utf8_str());
        EXPECT_EQ(TrimmedLine(LXRunTool({"exiftool", "-s3", "-ProfileDescription", u8}).output), description);
        // exiftool reads the embedded profile whole (it says "Bad ICC_Profile table" of a damaged one).
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", u8});
        EXPECT_EQ(v.output.find("ICC"), std::string::npos) << v.output;
        const LXToolResult linked = LXRunTool({"tificc", "-t1", u8, u8 + ".srgb.tif"});
        EXPECT_EQ(linked.exitCode, 0) << linked.output;
        // What stood there is either the profile used or kept aside, byte for byte.
        EXPECT_EQ(LXFileBytes(kept) == bytes, c.kept);
        EXPECT_EQ(FileExists(kept + ".damaged"), !c.kept);
        if (!c.kept) {
            EXPECT_EQ(LXFileBytes(kept + ".damaged"), bytes);
        }
    }
}

// An ICC profile's bytes with the date and time of its making (header bytes 24-35) zeroed.
std::vector<std::uint8_t> WithoutCreationTime(std::vector<std::uint8_t> bytes)
{
    if (bytes.size() >= 36)
        std::fill(bytes.begin() + 24, bytes.begin() + 36, std::uint8_t{0});
    return bytes;
}

// A pipe or a device under the profile's name is never read (the develop would wait on it or
// read without end); it is moved aside and the profile made anew.
TEST_F(MultispectralOutputTest, APipeOrDeviceUnderTheProfilesNameIsMovedAside)
{
    LX_REQUIRE_TOOL("exiftool");
    const wxString kept = TempPath(wxString("cal/") + kLXLabProfileName);
    for (const char* kind : {"fifo", "/dev/zero"}) {
        SCOPED_TRACE(kind);
        Bands();
        ::unlink(kept.fn_str());
        ::unlink((kept + ".damaged").fn_str());
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(kept.fn_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink("/dev/zero", kept.fn_str()), 0);
        wxGetApp().m_calibrateSettings.m_outputColorSpace = 0;
        wxGetApp().m_calibrateSettings.m_multispectral16Bit = 1;
        Develop();
        const wxString out = TempPath("out/Set_LXC.tif");
        ASSERT_TRUE(FileExists(out));
        EXPECT_EQ(TrimmedLine(LXRunTool({"exiftool", "-s3", "-ProfileDescription", std::string(out.utf8_str())}).output),
                  "CIELAB D50");
        // The profile made anew, byte for byte but for the time of its making (header bytes 24-35):
        // the develop and this line make it in seconds of their own, apart under a busy machine.
        EXPECT_EQ(WithoutCreationTime(LXFileBytes(kept)), WithoutCreationTime(LXMakeLabD50Profile()));
        struct stat st {};
        ASSERT_EQ(::lstat((kept + ".damaged").fn_str(), &st), 0);
        EXPECT_TRUE(std::string(kind) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

}  // namespace
