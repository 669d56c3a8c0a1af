// The multispectral develop: which picture gives each band, what a failed or cancelled run leaves
// (nothing), what a finished one writes (the colour picture, then the bands' headers), and the
// outside readers' view of the picture written.

#include <lcms2.h>

#include <cstring>
#include <sstream>

#include <wx/filename.h>

#include "BatchTestSupport.h"
#include "JobCloseSupport.h"
#include "TestDisks.h"
#include "engine/app/LXMonitorProfile.h"
#include "engine/batch/LXBatchJobs.h"
#include "engine/develop/MultispectralDeveloper.h"
#include "formats/files/LXTiffReader.h"
#include "ground/records/LXPaths.h"

namespace {

// Large enough for LibRaw to take the bands as pictures.
constexpr int kBandW = 32;
constexpr int kBandH = 24;

// A colour calibration of n bands, each band an equal share of a D50 white.
std::string Calibration(int n)
{
    std::ostringstream text;
    text << "COLOR-CALIBRATION DATA\nnote, line 1:\nnote, line 2: test\nilluminant: D50\nband count: " << n;
    const double shares[3] = {0.96421, 1.0, 0.82519};
    const char* const rows[3] = {"X", "Y", "Z"};
    text.setf(std::ios::fixed);
    text.precision(6);
    for (int r = 0; r < 3; ++r) {
        text << "\nnorm. levels to " << rows[r] << ":";
        for (int k = 0; k < n; ++k)
            text << " " << shares[r] / n;
    }
    text << "\nwhite levels:";
    for (int k = 0; k < n; ++k)
        text << " " << 3000 + 200 * k;
    text << "\n";
    return text.str();
}

void WriteText(const wxString& path, const std::string& text)
{
    LXPutFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An Adobe RGB profile made by LittleCMS under the name the develop looks for.
void WriteAdobeProfile(const wxString& path)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Installed Adobe RGB");
    cmsWriteTag(adobe, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    ASSERT_TRUE(cmsSaveProfileToFile(adobe, path.fn_str()));
    cmsCloseProfile(adobe);
}

// The first value of a SHORT or LONG entry of the first directory of a little-endian TIFF; 0
// when the file has none.
std::uint32_t TagValue(const std::vector<std::uint8_t>& b, unsigned tag)
{
    auto u16 = [&](std::size_t at) { return at + 2 <= b.size() ? unsigned(b[at] | b[at + 1] << 8) : 0u; };
    auto u32 = [&](std::size_t at) { return at + 4 <= b.size() ? std::uint32_t(u16(at) | u16(at + 2) << 16) : 0u; };
    if (b.size() < 8 || b[0] != 'I')
        return 0;
    const std::size_t dir = u32(4);
    for (unsigned i = 0; i < u16(dir); ++i) {
        const std::size_t e = dir + 2 + 12 * i;
        if (u16(e) == tag)
            return u16(e + 2) == 3 ? u16(e + 8) : u32(e + 8);
    }
    return 0;
}

class MultispectralJobTest : public LXBatchTest {
protected:
    void SetUp() override
    {
        LXBatchTest::SetUp();
        LXApp& app = wxGetApp();
        ASSERT_TRUE(MakeDirectories(TempPath("bands/")));
        ASSERT_TRUE(MakeDirectories(TempPath("cal/")));
        ASSERT_TRUE(MakeDirectories(TempPath("icc/")));
        ASSERT_TRUE(MakeDirectories(TempPath("white/")));
        app.m_colorCalFolder = TempPath("cal");
        app.m_colorFolder = TempPath("icc/");
        LXcalibrateSettings& cal = app.m_calibrateSettings;
        std::memset(&cal, 0, sizeof cal);
        std::strcpy(cal.m_colorCalibrationFile, "three.txt");
        std::strcpy(cal.whiteBalanceFolder, TempPath("white").utf8_str());
        std::strcpy(cal.m_outputColorFile, "Set_LXC");
        cal.m_multispectral16Bit = 1;
        cal.m_outputColorSpace = 1;
        std::strcpy(app.m_fileSettings.processedPath, TempPath("out/x.tif").utf8_str());
        app.m_multispectralDisplay = 0;
        wxGetApp().m_lastDevelopedPath.clear();
        WriteText(TempPath("cal/three.txt"), Calibration(3));
        WriteText(TempPath("cal/four.txt"), Calibration(4));
        LXEnsureStandardProfiles(app.m_colorFolder);
    }

    void TearDown() override
    {
        wxGetApp().m_calibrateSettings = {};
        LXBatchTest::TearDown();
    }

    // A band picture of the set: samples that tell the bands apart. As a capture leaves it, its
    // samples hold the back's black level (96), which its DNG states; dark-corrected, they do not.
    void Band(const wxString& name, int base, int w = kBandW, int h = kBandH, std::int16_t orientation = 0,
              bool darkCorrected = false)
    {
        std::vector<std::uint16_t> samples = LXRampSamples(w, h, 1, base);
        if (darkCorrected)
            for (std::uint16_t& v : samples)
                v = static_cast<std::uint16_t>(v > 96 ? v - 96 : 0);
        LXRawFixture raw(w, h, samples);
        raw.header.m_params->siLit4095LvlDark = 96;
        // A record naming no sensor size: a reader takes a small frame of a named size for a
        // small sensor's, whose frames come dark-corrected.
        raw.header.m_params->siCntPxlsX = raw.header.m_params->siCntPxlsY = 0;
        raw.header.m_params->darkDone = darkCorrected ? 1 : 0;
        // The reader takes the orientation from the parameter record.
        raw.header.m_orientation = orientation;
        raw.header.m_params->siDevelopFlip = orientation;
        ASSERT_EQ(raw.Write(TempPath("bands/" + name)), LXFE_OK);
        AddPicture(TempPath("bands/" + name), false);
    }

    void Flags(std::initializer_list<int> flags)
    {
        // Cleared as bytes: the settings are a packed record.
        std::memset(wxGetApp().m_calibrateSettings.bandSelection, 0, sizeof wxGetApp().m_calibrateSettings.bandSelection);
        for (int k : flags)
            wxGetApp().m_calibrateSettings.bandSelection[k] = 1;
    }

    // An empty picture list and band folder, and no output, for the next case of a table.
    void StartAfresh()
    {
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        wxFileName::Rmdir(TempPath("bands"), wxPATH_RMDIR_RECURSIVE);
        wxFileName::Rmdir(TempPath("out"), wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(MakeDirectories(TempPath("bands/")));
    }

    void Develop(int byHand = 1)
    {
        wxCommandEvent e(wxEVT_MENU, 10183);
        e.SetInt(byHand);
        m_frame->GetEventHandler()->ProcessEvent(e);
    }

    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Message))
            out.push_back(r.caption + ": " + r.text);
        return out;
    }

    // Every file of the bands folder with its bytes.
    std::map<wxString, std::vector<std::uint8_t>> BandFiles() const
    {
        std::map<wxString, std::vector<std::uint8_t>> files;
        wxDir dir(TempPath("bands"));
        wxString name;
        for (bool more = dir.GetFirst(&name, "*", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            files[name] = LXFileBytes(TempPath("bands/" + name));
        return files;
    }

    // What the developer makes of the bands' samples as our reader gives them.
    std::vector<std::uint16_t> Expected(const std::vector<wxString>& bands, int space, int rotation, unsigned& w, unsigned& h)
    {
        std::vector<std::vector<std::uint16_t>> planes;
        std::vector<const std::uint16_t*> addresses;
        // Each band's samples with the black level its file states (BlackLevel) taken off.
        for (const wxString& b : bands) {
            std::vector<std::uint16_t> plane = LXReadSamples(TempPath("bands/" + b));
            const std::uint32_t black = TagValue(LXFileBytes(TempPath("bands/" + b)), 50714);
            for (std::uint16_t& v : plane)
                v = static_cast<std::uint16_t>(v > black ? v - black : 0);
            planes.push_back(std::move(plane));
        }
        for (const auto& p : planes)
            addresses.push_back(p.data());
        MultispectralDeveloper d;
        EXPECT_EQ(d.init(static_cast<unsigned>(bands.size()), static_cast<unsigned>(space)).code, 0);
        EXPECT_EQ(d.setColorCalibration(TempPath(bands.size() == 3 ? "cal/three.txt" : "cal/four.txt").fn_str()).code, 0);
        std::vector<std::uint16_t> out(3 * planes[0].size());
        w = kBandW;
        h = kBandH;
        EXPECT_EQ(d.develop16bpp(out.data(), w, h, addresses.data(), static_cast<unsigned>(bands.size()),
                                 kBandW, kBandH, rotation)
                      .code,
                  0);
        return out;
    }

    // The 16-bit samples of a strip TIFF as stored (one strip).
    static std::vector<std::uint16_t> StoredSamples(const wxString& path)
    {
        const std::vector<std::uint8_t> bytes = LXFileBytes(path);
        const std::size_t at = TagValue(bytes, 273), n = TagValue(bytes, 279);
        std::vector<std::uint16_t> s(n / 2);
        if (at + n <= bytes.size())
            std::memcpy(s.data(), bytes.data() + at, n);
        return s;
    }

    wxString Output() const { return TempPath("out/Set_LXC.tif"); }
};

// Flag k is band k + 1, the picture numbered so, wherever it stands in the list.
TEST_F(MultispectralJobTest, EachBandComesFromThePictureOfItsNumber)
{
    Band("Set_004.dng", 900);
    Band("Set_001.dng", 300);
    Band("Set_002.dng", 600);
    Flags({0, 1, 3});
    Develop();
    ASSERT_TRUE(FileExists(Output())) << (Messages().empty() ? wxString() : Messages().back());
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    unsigned w = 0, h = 0;
    const std::vector<std::uint16_t> want = Expected({"Set_001.dng", "Set_002.dng", "Set_004.dng"}, 1, 0, w, h);
    EXPECT_EQ(StoredSamples(Output()), want);
    EXPECT_EQ(wxGetApp().m_lastDevelopedPath, Output());
    // The first band records the colour picture made from it; the bands' samples are as they were.
    LXheader first;
    ASSERT_EQ(ReadFileHeader(TempPath("bands/Set_001.dng")), LXFE_OK);
    LXpicture p;
    ASSERT_TRUE(LXNamePicture(p, TempPath("bands/Set_001.dng")));
    ASSERT_EQ(ReadHeaderOnly(&p, &first), LXFE_OK);
    EXPECT_EQ(LXLoadNarrow(first.m_fileSettings.extraFilePath), Output());
    EXPECT_EQ(LXReadSamples(TempPath("bands/Set_001.dng")), LXRampSamples(kBandW, kBandH, 1, 300));
    // The progress: n + 2 steps, the bands by name, "Completed." at the end.
    std::vector<wxString> progress;
    for (const LXDialogRequest& r : Requests(LXDialogKind::Progress))
        if (r.value > 0)
            progress.push_back(wxString::Format("%d %s", r.value, r.text));
    EXPECT_EQ(progress, (std::vector<wxString>{"1 Set_001.dng", "2 Set_002.dng", "3 Set_004.dng", "4 Set_004.dng", "5 Completed."}));

    // Outside readers: a 16-bit RGB picture with the sRGB profile, no warning.
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(Output().utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Bits/Sample: 16"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Samples/Pixel: 3"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("RGB color"), std::string::npos) << r.output;
        // The band whose header now names the colour picture still reads as it did.
        const LXToolResult band = LXRunTool({"tiffinfo", std::string(TempPath("bands/Set_001.dng").utf8_str())});
        EXPECT_EQ(band.exitCode, 0) << band.output;
        EXPECT_EQ(band.output.find("Error"), std::string::npos) << band.output;
    }
    if (LXHaveTool("exiftool")) {
        const LXToolResult v = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(Output().utf8_str())});
        EXPECT_EQ(v.output.find("Warning"), std::string::npos) << v.output;
        const LXToolResult icc = LXRunTool({"exiftool", "-icc_profile:all", std::string(Output().utf8_str())});
        EXPECT_NE(icc.output.find("Profile Description"), std::string::npos) << icc.output;
        // The band whose header was rewritten warns of nothing it did not warn of before.
        const LXToolResult band = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(TempPath("bands/Set_001.dng").utf8_str())});
        const LXToolResult twin = LXRunTool({"exiftool", "-validate", "-warning", "-a", std::string(TempPath("bands/Set_002.dng").utf8_str())});
        EXPECT_EQ(band.output.substr(band.output.find('\n') + 1), twin.output.substr(twin.output.find('\n') + 1));
    }
    if (LXHaveTool("unprocessed_raw")) {
        int lw = 0, lh = 0;
        EXPECT_EQ(LXLibRawSamples(TempPath("bands/Set_001.dng"), lw, lh),
                  LXRampSamples(kBandW, kBandH, 1, 300));
    }
}

// Each band's black level is taken off as its file states it: a set as a capture leaves it (its
// samples holding the back's black level) develops to the very picture the same set gives dark-
// corrected. The bands used to be developed as stored, the black level counted as light.
TEST_F(MultispectralJobTest, ASetHoldingItsBlackLevelDevelopsAsTheSetDarkCorrected)
{
    std::vector<std::uint16_t> pictures[2];
    for (const bool darkCorrected : {false, true}) {
        SCOPED_TRACE(darkCorrected ? "dark-corrected" : "as captured");
        StartAfresh();
        Band("Set_001.dng", 300, kBandW, kBandH, 0, darkCorrected);
        Band("Set_002.dng", 600, kBandW, kBandH, 0, darkCorrected);
        Band("Set_003.dng", 900, kBandW, kBandH, 0, darkCorrected);
        // The outside view of the files: their BlackLevel is 96 as captured, 0 corrected.
        if (LXHaveTool("exiftool")) {
            const LXToolResult r = LXRunTool({"exiftool", "-s3", "-BlackLevel", TempPath("bands/Set_001.dng").utf8_string()});
            EXPECT_EQ(r.output, darkCorrected ? "0\n" : "96\n");
        }
        Flags({0, 1, 2});
        m_requests.clear();
        Develop();
        ASSERT_TRUE(FileExists(Output())) << (Messages().empty() ? wxString() : Messages().back());
        pictures[darkCorrected ? 1 : 0] = StoredSamples(Output());
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// With the display-after-develop option on, the develop keeps its picture as the measurement
// file and asks for a measurement window (10063), which takes the picture just written, not the
// file measured before.
TEST_F(MultispectralJobTest, TheDevelopedPictureOpensForMeasurement)
{
    LXApp& app = wxGetApp();
    Band("Set_001.dng", 300);
    Band("Set_002.dng", 600);
    Band("Set_003.dng", 900);
    Flags({0, 1, 2});
    app.m_multispectralDisplay = 1;
    app.m_measureSettings.dngMode = 0;
    app.m_measurementPath = TempPath("older/Old_LXC.tif");
    // The measurement window of a picture not yet developed for viewing starts with that develop
    // (10389 with the file); it is caught here instead of run.
    static std::vector<wxString> developed;
    developed.clear();
    struct Catch {
        static void Develop(wxCommandEvent& e) { developed.push_back(e.GetString()); }
    };
    m_frame->Bind(wxEVT_MENU, &Catch::Develop, 10389);
    Develop();
    ASSERT_TRUE(FileExists(Output())) << (Messages().empty() ? wxString() : Messages().back());
    EXPECT_EQ(LXLoadNarrow(app.m_measureSettings.lastFile), Output());
    for (int round = 0; round < 1000 && developed.empty(); ++round)
        wxTheApp->ProcessPendingEvents();
    ASSERT_TRUE(m_frame->Unbind(wxEVT_MENU, &Catch::Develop, 10389));
    EXPECT_EQ(developed, std::vector<wxString>{Output()});
    EXPECT_EQ(app.m_measurementPath, Output());
    if (m_frame->m_developSplash != nullptr)
        m_frame->m_developSplash->Destroy();
    m_frame->m_developSplash = nullptr;
    app.m_openWindowsAfterDevelop = 0;
    app.m_measurementPath.clear();
    app.m_pictureWindowList = {};
    app.m_multispectralDisplay = 0;
}

// A run that cannot finish, or that the user stops, leaves every band file and the old output as
// they were, and says why where the reason is not the user's own choice: what is missing or does
// not fit, and what to do; never a failure without its words (a calibration the developer
// refused without a message used to show "error.message =" and nothing after it).
TEST_F(MultispectralJobTest, AFailedOrCancelledRunWritesNothing)
{
    enum class Band4 { Same, OtherSize, Foreign };
    struct Case {
        const char* name;
        std::vector<int> flags;
        Band4 band4;
        const char* calibration;  // the calibration file chosen
        bool oldOutput;           // an output file exists and the user says No
        int cancelAt;             // progress value at which the cancel button is pressed (0: none)
        const char* message;      // the message shown, empty for none
        int space = 1;            // the colour space chosen
        bool profileBlocked = false;  // its profile is not installed and cannot be made
    };
    const wxString calFolder = TempPath("cal/");
    const std::string noneChosen = "Error in developing multispectral image: No color calibration is chosen.\n\nThe "
                                   "color calibration files are kept in\n" +
                                   calFolder.utf8_string() +
                                   "\nPut the calibration of your band set there.\n\nChoose the color calibration "
                                   "of this band set under \"Color calibration\" in Develop Multispectral Color.";
    const std::string notThere = "Error in developing multispectral image: The color calibration \"gone.txt\" is not "
                                 "in\n" +
                                 calFolder.utf8_string() +
                                 "\n\nChoose the color calibration of this band set under \"Color calibration\" in "
                                 "Develop Multispectral Color.";
    const std::string otherCount =
        "Error in developing multispectral image: Error in  developer.setColorCalibration(): \nerror.code    = 3 "
        "\nerror.message = Band count in " +
        calFolder.utf8_string() +
        "four.txt incompatible with current setting \n\nThe color calibration \"four.txt\" does not fit the 3 bands "
        "selected. Choose the calibration of this band set under \"Color calibration\" in Develop Multispectral Color.";
    const std::string longLine =
        "Error in developing multispectral image: Error in  developer.setColorCalibration(): \nerror.code    = 5 "
        "\nerror.message = the file does not follow its format (a line too long), or a white level is below 1 \n\nThe "
        "color calibration \"long.txt\" does not fit the 3 bands selected. Choose the calibration of this band set "
        "under \"Color calibration\" in Develop Multispectral Color.";
    const std::string noProfile = "Error in developing multispectral image: The profile ProPhoto.icm cannot be written "
                                  "into " +
                                  calFolder.utf8_string() +
                                  ".\n\nNothing was developed: without its profile the picture would show in the "
                                  "wrong colors.";
    const Case cases[] = {
        {"no band chosen", {}, Band4::Same, "three.txt", false, 0,
         "Developing multispectral images: No images selected - cancelled."},
        {"the first band is not open", {2, 3}, Band4::Same, "three.txt", false, 0,
         "Developing multispectral images: Picture not found 3"},
        {"a later band is not open", {0, 1, 2}, Band4::Same, "three.txt", false, 0,
         "Error in developing multispectral image: Error: not enough images."},
        {"a band of another size", {0, 1, 3}, Band4::OtherSize, "three.txt", false, 0,
         "Error in developing multispectral image: Error on ZephMultiRead: Set_004.dng\n\nSet_004.dng is 34 x 24 "
         "pixels, not the size of the set's first band: every band of a set must be of one size."},
        {"a band that does not say its black level", {0, 1, 3}, Band4::Foreign, "three.txt", false, 0,
         "Error in developing multispectral image: Error on ZephMultiRead: Set_004.tif\n\nSet_004.tif does not say "
         "its black level (it holds no capture record of this program), so its black cannot be taken off."},
        {"no calibration chosen", {0, 1, 3}, Band4::Same, "", false, 0, noneChosen.c_str()},
        {"the calibration chosen is not there", {0, 1, 3}, Band4::Same, "gone.txt", false, 0, notThere.c_str()},
        {"a calibration of another band count", {0, 1, 3}, Band4::Same, "four.txt", false, 0, otherCount.c_str()},
        {"a calibration the developer says nothing of", {0, 1, 3}, Band4::Same, "long.txt", false, 0,
         longLine.c_str()},
        {"cancel at band 2", {0, 1, 3}, Band4::Same, "three.txt", false, 2, ""},
        {"the user keeps the old output", {0, 1, 3}, Band4::Same, "three.txt", true, 0, ""},
        {"the profile of the colour space cannot be made", {0, 1, 3}, Band4::Same, "three.txt", false, 0,
         noProfile.c_str(), 4, true},
    };
    WriteText(TempPath("cal/long.txt"), "COLOR-CALIBRATION DATA " + std::string(600, 'x') + "\n" + Calibration(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Band("Set_001.dng", 300);
        Band("Set_002.dng", 600);
        if (c.band4 == Band4::OtherSize) {
            Band("Set_004.dng", 900, kBandW + 2, kBandH);
        } else if (c.band4 == Band4::Foreign) {
            // A grey TIFF of another program: no record of its capture.
            LX_REQUIRE_TOOL("convert");
            const LXToolResult made = LXRunTool({"convert", "-size", std::to_string(kBandW) + "x" + std::to_string(kBandH),
                                                 "xc:gray50", "-depth", "16", "-type", "Grayscale",
                                                 TempPath("bands/Set_004.tif").utf8_string()});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            AddPicture(TempPath("bands/Set_004.tif"), false);
        } else {
            Band("Set_004.dng", 900);
        }
        std::strcpy(wxGetApp().m_calibrateSettings.m_colorCalibrationFile, c.calibration);
        wxGetApp().m_calibrateSettings.m_outputColorSpace = static_cast<std::uint8_t>(c.space);
        // A folder where the profile would be written: no file can take its name.
        if (wxDirExists(TempPath("cal/ProPhoto.icm")))
            wxFileName::Rmdir(TempPath("cal/ProPhoto.icm"), wxPATH_RMDIR_RECURSIVE);
        if (c.profileBlocked) {
            ASSERT_TRUE(MakeDirectories(TempPath("cal/ProPhoto.icm/")));
        }
        if (c.oldOutput) {
            ASSERT_TRUE(MakeDirectories(TempPath("out/")));
            LXPutFileBytes(Output(), {1, 2, 3});
            m_yesNo = {wxNO};
        }
        Flags({});
        for (int k : c.flags)
            wxGetApp().m_calibrateSettings.bandSelection[k] = 1;
        if (c.cancelAt > 0) {
            m_cancelAt = {c.cancelAt};
            m_yesNo = {wxYES};
        }
        const auto before = BandFiles();
        m_requests.clear();
        wxGetApp().m_lastDevelopedPath.clear();
        Develop();
        EXPECT_TRUE(BandFiles() == before) << "a band file changed";
        if (c.oldOutput)
            EXPECT_EQ(LXFileBytes(Output()), (std::vector<std::uint8_t>{1, 2, 3}));
        else
            EXPECT_FALSE(FileExists(Output()));
        std::vector<wxString> shown;
        for (const wxString& m : Messages())
            if (!m.StartsWith("Developing in progress") && !m.StartsWith("Multispectral image exists"))
                shown.push_back(m);
        if (*c.message)
            EXPECT_EQ(shown, std::vector<wxString>{c.message});
        else
            EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_TRUE(wxGetApp().m_lastDevelopedPath.empty());
    }
}

// Colour space, depth, orientation and output folder shape the picture written, and every colour
// space carries its own profile, with the EXIF colour space and white point its numbers have: an
// installed profile of the space's name, else the program's own, made in the colour-calibration
// folder. Adobe RGB without an installed profile used to be written with no profile and EXIF
// sRGB after a "File not found" box, and the L*a*b* picture with neither profile nor white point.
TEST_F(MultispectralJobTest, ColourSpaceDepthAndTurnShapeTheOutput)
{
    LX_REQUIRE_TOOL("tiffinfo");
    LX_REQUIRE_TOOL("exiftool");
    struct Case {
        const char* name;
        int space;
        bool sixteen;
        std::int16_t orientation;
        int adobeProfile;     // AdobeRGB1998.icc in the colour folder: 0 none, 1 an RGB one, 2 a grey one
        int byHand;
        const char* photometric;
        int width, height, bytesPerPixel;
        const char* profile;  // the embedded profile's description
        const char* made;     // the profile the develop made in the colour-calibration folder, or ""
        const char* exifSpace;
        const char* whitePoint;  // as exiftool reads it; "" for none
    };
    const Case cases[] = {
        {"CIELAB, 16 bits", 0, true, 0, 0, 1, "CIE L*a*b*", kBandW, kBandH, 6, "CIELAB D50", "CIELAB D50.icc",
         "Uncalibrated", "0.3457 0.3585"},
        {"sRGB, 8 bits", 1, false, 0, 0, 1, "RGB color", kBandW, kBandH, 3, "sRGB Color Space Profile", "", "sRGB",
         ""},
        {"Adobe RGB without an installed profile", 2, true, 0, 0, 1, "RGB color", kBandW, kBandH, 6,
         "Adobe RGB (1998)", "AdobeRGB1998.icc", "Uncalibrated", ""},
        {"Adobe RGB with its profile installed", 2, true, 0, 1, 1, "RGB color", kBandW, kBandH, 6,
         "Installed Adobe RGB", "", "Uncalibrated", ""},
        {"a grey profile of Adobe RGB's name installed", 2, true, 0, 2, 1, "RGB color", kBandW, kBandH, 6,
         "Adobe RGB (1998)", "AdobeRGB1998.icc", "Uncalibrated", ""},
        {"Wide Gamut RGB, 8 bits", 3, false, 0, 0, 1, "RGB color", kBandW, kBandH, 3, "Wide Gamut RGB",
         "WideGamutRGB.icc", "Uncalibrated", ""},
        {"ProPhoto RGB", 4, true, 0, 0, 1, "RGB color", kBandW, kBandH, 6, "ProPhoto RGB", "ProPhoto.icm",
         "Uncalibrated", ""},
        {"a quarter turn", 1, true, 2, 0, 1, "RGB color", kBandH, kBandW, 6, "sRGB Color Space Profile", "", "sRGB",
         ""},
        {"after a capture", 1, true, 0, 0, 0, "RGB color", kBandW, kBandH, 6, "sRGB Color Space Profile", "", "sRGB",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        wxFileName::Rmdir(TempPath("mine"), wxPATH_RMDIR_RECURSIVE);
        for (const char* name : {"AdobeRGB1998.icc", "WideGamutRGB.icc", "ProPhoto.icm", "CIELAB D50.icc"})
            for (const wxString& path : {TempPath(wxString("icc/") + name), TempPath(wxString("cal/") + name)})
                if (FileExists(path))
                    wxRemoveFile(path);
        if (c.adobeProfile == 1)
            WriteAdobeProfile(TempPath("icc/AdobeRGB1998.icc"));
        if (c.adobeProfile == 2) {
            const std::vector<std::uint8_t> grey = LXMakeGrayGamma22Profile();
            LXPutFileBytes(TempPath("icc/AdobeRGB1998.icc"), grey);
        }
        ASSERT_TRUE(MakeDirectories(TempPath("bands/")));
        Band("Set_001.dng", 300, kBandW, kBandH, c.orientation);
        Band("Set_002.dng", 600);
        Band("Set_003.dng", 900);
        Flags({0, 1, 2});
        LXcalibrateSettings& cal = wxGetApp().m_calibrateSettings;
        cal.m_outputColorSpace = static_cast<std::uint8_t>(c.space);
        cal.m_multispectral16Bit = c.sixteen ? 1 : 0;
        // A colour output folder serves the develop asked for by hand only.
        std::strcpy(cal.m_outputFolder, TempPath("mine").utf8_str());
        m_requests.clear();
        Develop(c.byHand);
        const wxString out = c.byHand ? TempPath("mine/Set_LXC.tif") : Output();
        ASSERT_TRUE(FileExists(out));
        const std::vector<wxString> shown = Messages();
        EXPECT_TRUE(shown.empty()) << shown.front();
        const LXToolResult r = LXRunTool({"tiffinfo", std::string(out.utf8_str())});
        EXPECT_NE(r.output.find(c.photometric), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(wxString::Format("Image Width: %d Image Length: %d", c.width, c.height).ToStdString()),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("ICC Profile"), std::string::npos) << r.output;
        EXPECT_EQ(TagValue(LXFileBytes(out), 279), static_cast<std::uint32_t>(c.width * c.height * c.bytesPerPixel));
        const LXToolResult tags = LXRunTool({"exiftool", "-s3", "-ProfileDescription", "-ColorSpace", "-WhitePoint",
                                             std::string(out.utf8_str())});
        std::string want = std::string(c.profile) + "\n" + c.exifSpace + "\n";
        if (*c.whitePoint)
            want += std::string(c.whitePoint) + "\n";
        EXPECT_EQ(tags.output, want);
        // The profile the develop made stays beside the calibrations; an installed one is used as it is.
        for (const char* name : {"AdobeRGB1998.icc", "WideGamutRGB.icc", "ProPhoto.icm", "CIELAB D50.icc"})
            EXPECT_EQ(FileExists(TempPath(wxString("cal/") + name)), std::string(name) == c.made) << name;
        if (c.space != 0 && c.sixteen) {
            unsigned w = 0, h = 0;
            EXPECT_EQ(StoredSamples(out), Expected({"Set_001.dng", "Set_002.dng", "Set_003.dng"}, c.space,
                                                   c.orientation == 2 ? 3 : 0, w, h));
        }
    }
}

// A calibration that names its back and binning serves that back as it says: bands of another
// back, or of a colour back at a binning that mixes its mosaic's colours otherwise, are refused in
// words that say what to change; unbinned bands of a colour back whose calibration is of its
// binned cells are binned by the develop, and give the picture the same scene gives binned. (An
// unbinned colour back's bands used to be developed site by site: a colour checkerboard.)
TEST_F(MultispectralJobTest, TheCalibrationServesTheBackAndBinningItWasMadeFor)
{
    // The scene of each band on a mosaic of red, green, green and blue sites, above the black
    // level of 96: the cells' mean (red + 2 green + blue) / 4 is the band's binned level.
    struct Sites {
        int red, green, blue;
        int Binned() const { return (red + 2 * green + blue) / 4; }
    };
    const Sites scene[3] = {{1096, 1596, 2096}, {2096, 496, 896}, {596, 896, 2896}};
    enum class Kind { Mosaic, Binned };
    struct BandsTaken {
        const char* model;
        bool mono;
        int binning;
        Kind kind;
    };
    enum class Result { AsTaken, BinnedCells, Refused };
    struct Case {
        const char* name;
        const char* calibrationLines;  // the calibration's back and binning lines
        BandsTaken bands;
        int otherBinning;  // the third band's binning when it differs (0: the same)
        Result result;
        const char* message;
    };
    const std::string calPath = TempPath("cal/three.txt").utf8_string();
    const std::string notANumber = "Error in developing multispectral image: Error in  "
                                   "developer.setColorCalibration(): \nerror.code    = 3 \nerror.message = Data "
                                   "error in " +
                                   calPath + " at line 11 \n";
    const Case cases[] = {
        {"the calibration says nothing of its back", "", {"R746", false, 1, Kind::Mosaic}, 0, Result::AsTaken, ""},
        {"its back, binned as it was made", "back: R746\nbinning: 2\n", {"R746", false, 2, Kind::Binned}, 0,
         Result::AsTaken, ""},
        {"its back at a binning of whole cells", "back: R746\nbinning: 2\n", {"R746", false, 4, Kind::Binned}, 0,
         Result::AsTaken, ""},
        {"its back unbinned: the develop bins the cells", "back: R746\nbinning: 2\n", {"R746", false, 1, Kind::Mosaic},
         0, Result::BinnedCells, ""},
        {"a monochrome back at any binning", "back: R9M\nbinning: 1\n", {"R9M", true, 2, Kind::Binned}, 0,
         Result::AsTaken, ""},
        {"another back", "back: R9M\nbinning: 1\n", {"R746", false, 2, Kind::Binned}, 0, Result::Refused,
         "Error in developing multispectral image: The color calibration \"three.txt\" was made for the R9M, but the "
         "bands were taken with the R746.\n\nChoose the calibration of this band set under \"Color calibration\" in "
         "Develop Multispectral Color."},
        {"a binning that mixes the colours otherwise", "back: R746\nbinning: 2\n", {"R746", false, 3, Kind::Binned}, 0,
         Result::Refused,
         "Error in developing multispectral image: The bands were taken at Binning 3, but the color calibration "
         "\"three.txt\" serves the R746 at Binning 2 (or at Binning 1, whose color cells the develop bins "
         "itself).\n\nSet Binning to 2 under Capture Control and take the set again."},
        {"binned bands for a calibration of single sites", "back: R746\nbinning: 1\n",
         {"R746", false, 2, Kind::Binned}, 0, Result::Refused,
         "Error in developing multispectral image: The bands were taken at Binning 2, but the color calibration "
         "\"three.txt\" serves the R746 at Binning 1.\n\nSet Binning to 1 under Capture Control and take the set "
         "again."},
        {"bands of one set at two binnings", "", {"R746", false, 2, Kind::Binned}, 1, Result::Refused,
         "Error in developing multispectral image: The bands of a set must be taken with one back at one binning: "
         "Set_001.dng was taken with the R746 at Binning 2, Set_003.dng with the R746 at Binning 1."},
        {"a binning that is no number", "back: R746\nbinning: two\n", {"R746", false, 2, Kind::Binned}, 0,
         Result::Refused, notANumber.c_str()},
    };
    // What the develop makes of bands that hold the levels given, taken as they are.
    auto developed = [&](const std::vector<std::vector<std::uint16_t>>& planes) {
        std::vector<const std::uint16_t*> addresses;
        for (const auto& p : planes)
            addresses.push_back(p.data());
        MultispectralDeveloper d;
        EXPECT_EQ(d.init(3, 1).code, 0);
        EXPECT_EQ(d.setColorCalibration(calPath.c_str()).code, 0);
        std::vector<std::uint16_t> out(3 * planes[0].size());
        unsigned w = 0, h = 0;
        EXPECT_EQ(d.develop16bpp(out.data(), w, h, addresses.data(), 3, kBandW, kBandH, 0).code, 0);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        WriteText(TempPath("cal/three.txt"), Calibration(3) + c.calibrationLines);
        std::vector<std::vector<std::uint16_t>> asTaken, binnedLevels;
        for (int b = 0; b < 3; ++b) {
            const Sites& s = scene[b];
            std::vector<std::uint16_t> samples(static_cast<std::size_t>(kBandW) * kBandH);
            for (int y = 0; y < kBandH; ++y)
                for (int x = 0; x < kBandW; ++x) {
                    const int site = (y & 1) * 2 + (x & 1);  // red, green / green, blue
                    const int level = c.bands.kind == Kind::Binned ? s.Binned()
                                                                   : (site == 0 ? s.red : site == 3 ? s.blue : s.green);
                    samples[static_cast<std::size_t>(y) * kBandW + x] = static_cast<std::uint16_t>(level);
                }
            LXRawFixture raw(kBandW, kBandH, samples);
            PMTRS_STX& record = *raw.header.m_params;
            record.siLit4095LvlDark = 96;
            record.siCntPxlsX = record.siCntPxlsY = 0;
            std::strcpy(record.achCameraModel, c.bands.model);
            const int binning = b == 2 && c.otherBinning != 0 ? c.otherBinning : c.bands.binning;
            record.siCameraHbin = record.siCameraVbin = static_cast<std::uint8_t>(binning);
            if (c.bands.mono)
                std::memset(record.a2ptypeUnitMosaic, 0, sizeof record.a2ptypeUnitMosaic);
            const wxString name = wxString::Format("Set_%03d.dng", b + 1);
            ASSERT_EQ(raw.Write(TempPath("bands/" + name)), LXFE_OK);
            AddPicture(TempPath("bands/" + name), false);
            std::vector<std::uint16_t> plane(samples.size());
            const std::vector<std::uint16_t> flat(samples.size(), static_cast<std::uint16_t>(s.Binned() - 96));
            for (std::size_t i = 0; i < samples.size(); ++i)
                plane[i] = static_cast<std::uint16_t>(samples[i] - 96);
            asTaken.push_back(std::move(plane));
            binnedLevels.push_back(std::move(flat));
        }
        Flags({0, 1, 2});
        m_requests.clear();
        Develop();
        const std::vector<wxString> shown = Messages();
        if (c.result == Result::Refused) {
            EXPECT_EQ(shown, std::vector<wxString>{wxString::FromUTF8(c.message)});
            EXPECT_FALSE(FileExists(Output()));
            continue;
        }
        ASSERT_TRUE(FileExists(Output())) << (shown.empty() ? wxString() : shown.back());
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_TRUE(StoredSamples(Output()) == developed(c.result == Result::AsTaken ? asTaken : binnedLevels));
    }
}

// The colour picture's EXIF SpectralSensitivity names the lights of every band it was made from,
// in band order, each light once; a band without lighting by its picture. (It used to carry the
// first band's lighting alone.)
TEST_F(MultispectralJobTest, TheColourPictureNamesTheLightsOfEveryBand)
{
    LX_REQUIRE_TOOL("exiftool");
    const char* const lighting[3] = {"(ZL477RB, 1.000s, 100.0%) (ZL477RB, 1.000s, 100.0%) ",
                                     "(ZL470LB, 0.500s, Max) (LZ405, 0.500s, 50.0%) (ZL470LB, 0.500s, Max) ", ""};
    for (int b = 0; b < 3; ++b) {
        LXRawFixture raw(kBandW, kBandH, LXRampSamples(kBandW, kBandH, 1, 300 * (b + 1)));
        raw.header.m_params->siLit4095LvlDark = 96;
        raw.header.m_params->siCntPxlsX = raw.header.m_params->siCntPxlsY = 0;
        std::strcpy(raw.header.m_exif.m_exifSpectralLighting, lighting[b]);
        const wxString name = wxString::Format("Set_%03d.dng", b + 1);
        ASSERT_EQ(raw.Write(TempPath("bands/" + name)), LXFE_OK);
        AddPicture(TempPath("bands/" + name), false);
    }
    Flags({0, 1, 2});
    Develop();
    ASSERT_TRUE(FileExists(Output())) << (Messages().empty() ? wxString() : Messages().back());
    const LXToolResult r = LXRunTool({"exiftool", "-s3", "-SpectralSensitivity", Output().utf8_string()});
    EXPECT_EQ(r.output, "ZL477RB, ZL470LB+LZ405, Set_003\n");
}

// The develop ends with the path of the picture it wrote in the status line, and an 8-bit
// picture joins the pictures listed when it lies in the working folder, as the develop's
// pictures do; a 16-bit one, which the list's readers do not take, is said not to. (It used to
// end with an empty status line and the picture unlisted.)
TEST_F(MultispectralJobTest, TheWrittenPictureIsNamedAndListed)
{
    LXApp& app = wxGetApp();
    struct Case {
        const char* name;
        bool inWorkingFolder;
        bool sixteen;
        bool listed;
        const char* depthNote;
    };
    // The picture listed last: its thumbnail is drawn after the case, not over the next one's list.
    const Case cases[] = {
        {"8 bits, elsewhere", false, false, false, ""},
        {"16 bits, into the working folder", true, true, false, " (16 bits a sample: not listed)"},
        {"8 bits, into the working folder", true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Band("Set_001.dng", 300);
        Band("Set_002.dng", 600);
        Band("Set_003.dng", 900);
        app.m_workingFolder = TempPath("bands/");
        const wxString outputFolder = c.inWorkingFolder ? TempPath("bands") : wxString();
        std::strcpy(app.m_calibrateSettings.m_outputFolder, outputFolder.utf8_str());
        app.m_calibrateSettings.m_multispectral16Bit = c.sixteen ? 1 : 0;
        Flags({0, 1, 2});
        m_frame->SetStatusField(8, "before");
        Develop();
        const wxString written = c.inWorkingFolder ? TempPath("bands/Set_LXC.tif") : Output();
        ASSERT_TRUE(FileExists(written)) << (Messages().empty() ? wxString() : Messages().back());
        EXPECT_EQ(Status(8), "Multispectral color picture Set_LXC.tif" + wxString(c.depthNote) + " written into " +
                                 wxFileName(written).GetPathWithSep());
        std::vector<wxString> listed;
        for (int i = 0; i < app.PictureCount(); ++i)
            listed.push_back(LXLoadNarrow(app.GetPicture(i)->m_fileName));
        std::vector<wxString> want = {"Set_001.dng", "Set_002.dng", "Set_003.dng"};
        if (c.listed)
            want.push_back("Set_LXC.tif");
        EXPECT_EQ(listed, want);
    }
    EXPECT_TRUE(LXPumpEventsUntil([&app] { return app.m_contactRunning == 0; }, 30000));
    app.m_workingFolder.clear();
}

// With the flattened copies chosen, each band is read from its flattened file, shifted back to
// 12 bits when that file holds its samples at the top of 16.
TEST_F(MultispectralJobTest, FlattenedCopiesServeTheirBands)
{
    for (const int msb : {0, 1}) {
        SCOPED_TRACE(msb ? "MSB" : "as stored");
        StartAfresh();
        ASSERT_TRUE(MakeDirectories(TempPath("bands/flat/")));
        std::vector<wxString> flattened;
        for (int b = 1; b <= 3; ++b) {
            const wxString name = wxString::Format("Set_%03d", b);
            // The flattened copy: other samples than the band's own.
            std::vector<std::uint16_t> flat = LXRampSamples(kBandW, kBandH, 1, 1000 * b);
            if (msb)
                for (auto& s : flat)
                    s = static_cast<std::uint16_t>(s << 4);
            LXRawFixture copy(kBandW, kBandH, flat, 1);
            ASSERT_EQ(copy.Write(TempPath("bands/flat/" + name + "_F.tif")), LXFE_OK);
            LXRawFixture raw(kBandW, kBandH, LXRampSamples(kBandW, kBandH, 1, 100 * b));
            LXflatsSettings& f = raw.header.m_fileSettings.flats;
            f.m_flattenDone = 1;
            f.m_flatsMsb = static_cast<std::uint8_t>(msb);
            std::strcpy(f.flattenedFolderPath, TempPath("bands/flat").utf8_str());
            std::strcpy(f.flattenedFileName, (name + "_F.tif").utf8_str());
            ASSERT_EQ(raw.Write(TempPath("bands/" + name + ".dng")), LXFE_OK);
            AddPicture(TempPath("bands/" + name + ".dng"), false);
            flattened.push_back("flat/" + name + "_F.tif");
        }
        Flags({0, 1, 2});
        m_requests.clear();
        Develop();
        ASSERT_TRUE(FileExists(Output())) << (Messages().empty() ? wxString() : Messages().back());
        // What the copies hold once shifted back: the ramp of the copy itself.
        unsigned w = 0, h = 0;
        const std::vector<std::uint16_t> want = Expected(flattened, 1, 0, w, h);
        if (msb == 0)
            EXPECT_EQ(StoredSamples(Output()), want);
        else {
            // The expected planes read by our reader still hold the shifted samples; shift them.
            std::vector<std::vector<std::uint16_t>> planes;
            std::vector<const std::uint16_t*> addresses;
            for (const wxString& f : flattened) {
                planes.push_back(LXReadSamples(TempPath("bands/" + f)));
                for (auto& s : planes.back())
                    s = static_cast<std::uint16_t>(s >> 4);
            }
            for (const auto& p : planes)
                addresses.push_back(p.data());
            MultispectralDeveloper d;
            ASSERT_EQ(d.init(3, 1).code, 0);
            ASSERT_EQ(d.setColorCalibration(TempPath("cal/three.txt").fn_str()).code, 0);
            std::vector<std::uint16_t> out(3 * kBandW * kBandH);
            ASSERT_EQ(d.develop16bpp(out.data(), w, h, addresses.data(), 3, kBandW, kBandH, 0).code, 0);
            EXPECT_EQ(StoredSamples(Output()), out);
        }
    }
}

// A termination request (a logout) during the develop ends it as a confirmed cancel does, with
// nothing written, whether it comes while the bands are read or once the picture is developed
// and not yet written; the close goes on once the develop has returned. (The close used to run
// inside the develop and destroy the window and the progress dialog under it.)
TEST_F(MultispectralJobTest, ATerminationRequestEndsTheDevelopAsItsCancelAndThenCloses)
{
    for (const int at : {1, 4}) {
        SCOPED_TRACE(at);
        StartAfresh();
        Band("Set_001.dng", 300);
        Band("Set_002.dng", 600);
        Band("Set_004.dng", 900);
        Flags({0, 1, 3});
        const auto before = BandFiles();
        m_requests.clear();
        {
            LXCloseRequestDuringJob close(*m_frame);
            m_onProgress = [&](const LXDialogRequest& r) {
                if (r.value == at)
                    close.Send();
            };
            Develop();
            m_onProgress = nullptr;
            EXPECT_TRUE(close.QuitAfterTheJob());
        }
        const std::vector<wxString> written = LXNamesIn(TempPath("out"));
        EXPECT_TRUE(written.empty()) << "written: " << written.front();
        EXPECT_TRUE(BandFiles() == before) << "a band file changed";
        EXPECT_TRUE(wxGetApp().m_lastDevelopedPath.empty());
        std::vector<wxString> shown;
        for (const wxString& m : Messages())
            shown.push_back(m);
        EXPECT_TRUE(shown.empty()) << shown.front();
    }
}

// A colour picture that cannot be written is named with the reason in words (the disk is full,
// the folder cannot be written), not as a code; nothing is left in the folder and the bands
// keep their headers.
TEST_F(MultispectralJobTest, APictureThatCannotBeWrittenIsNamedWithTheReason)
{
    const struct {
        const char* name;
        LXTestDisk::Kind kind;
        const char* why;
    } cases[] = {
        {"a full disk", LXTestDisk::Full, "could not be written (No space left on device)"},
        {"a read-only disk", LXTestDisk::ReadOnly, "could not be written (Read-only file system)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        Band("Set_001.dng", 300);
        Band("Set_002.dng", 600);
        Band("Set_004.dng", 900);
        Flags({0, 1, 3});
        const auto before = BandFiles();
        const LXTestDisk disk(TempPath("out"), c.kind);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        const std::vector<wxString> there = LXNamesIn(TempPath("out"));
        m_requests.clear();
        Develop();
        EXPECT_EQ(Messages(), std::vector<wxString>{"Error in developing multispectral image: The multispectral color "
                                                    "picture\n" +
                                                    Output() + "\n" + c.why + "."});
        EXPECT_EQ(LXNamesIn(TempPath("out")), there);
        EXPECT_TRUE(BandFiles() == before) << "a band file changed";
    }
}

}  // namespace
