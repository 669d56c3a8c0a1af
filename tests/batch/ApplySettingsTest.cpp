// The application's develop settings, neutral balance and orientation carried to the current and
// the selected pictures (commands 10186-10205).

#include <wx/filefn.h>
#include <wx/filename.h>

#include "JobCloseSupport.h"
#include "ChangePropsTestSupport.h"
#include "TestDisks.h"
#include "engine/batch/LXApplySettings.h"
#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXZpdevSim.h"
#include "formats/processing/LXDevelopSettings.h"
#include "formats/processing/LXToneCurves.h"

namespace {

// The application's settings, each different from the picture's.
PMTRS_STX AppSettings()
{
    PMTRS_STX a = MakeCameraRecord();
    std::strcpy(a.parColor, "Sw");
    a.parDens = 2.4;
    a.parPush = 1.3;
    a.parGamma = 1.8;
    a.siDevelopMono = 1;
    a.siCameraMono = 0;
    std::strcpy(a.pictProfile, "App.icc");
    std::strcpy(a.workProfile, "Work.icc");
    a.performCropSize = 3;
    a.afdWhtPtResetRGB[0] = 1.5;
    a.afdWhtPtChangedRGBf[2] = 0.7;
    a.wBalanceX = 123;
    a.wBalanceY = 45;
    a.siDevelopFlip = kFlipQuarterClockwise;
    std::strcpy(a.parName, "4000");
    return a;
}

struct GroupCase {
    const char* name;
    int id;
    std::int16_t factor;     // the picture's tone-curve kind
    std::uint8_t cameraMono; // the picture's camera
    std::function<void(const PMTRS_STX& before, const PMTRS_STX& after, const LXheader& header)> expect;
};

TEST(ApplySettingsGroupTest, EachCommandCarriesItsGroup)
{
    const PMTRS_STX app = AppSettings();
    auto tone = [](double d, double p) {
        std::vector<std::uint16_t> t(kPmtrsToneLutSize);
        ComputeToneLut(d, p, t.data());
        return t;
    };
    auto lut = [](const PMTRS_STX& r) { return std::vector<std::uint16_t>(r.asiToneLut, r.asiToneLut + kPmtrsToneLutSize); };
    auto untouchedTone = [&](const PMTRS_STX& b, const PMTRS_STX& a, const LXheader&) {
        EXPECT_DOUBLE_EQ(a.parDens, b.parDens);
        EXPECT_DOUBLE_EQ(a.parPush, b.parPush);
        EXPECT_EQ(lut(a), lut(b));
    };
    const GroupCase cases[] = {
        {"density, computed curve", 10189, kToneFromDensityPush, 0,
         [&](const PMTRS_STX& b, const PMTRS_STX& a, const LXheader&) {
             EXPECT_DOUBLE_EQ(a.parDens, 2.4);
             EXPECT_DOUBLE_EQ(a.parPush, b.parPush);
             EXPECT_EQ(lut(a), tone(2.4, b.parPush));
         }},
        {"density, stored curve: only the name again", 10189, kToneStoredCurve, 0, untouchedTone},
        {"push, computed curve", 10190, kToneFromDensityPush, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader&) {
             EXPECT_DOUBLE_EQ(a.parPush, 1.3);
             EXPECT_DOUBLE_EQ(a.parDens, 2.4);
             EXPECT_EQ(lut(a), tone(2.4, 1.3));
         }},
        {"push with density reset", 10191, kToneFromDensityPush, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader&) { EXPECT_EQ(lut(a), tone(2.4, 1.3)); }},
        {"push, stored curve", 10191, kToneStoredCurve, 0, untouchedTone},
        {"develop group, colour camera", 10196, kToneStoredCurve, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader&) {
             EXPECT_EQ(a.siDevelopMono, 1);
             EXPECT_STREQ(a.pictProfile, "App.icc");
             EXPECT_STREQ(a.workProfile, "Work.icc");
             EXPECT_STREQ(a.parColor, "Sw");
             EXPECT_TRUE(IsStandardColorSetting(a));
             EXPECT_DOUBLE_EQ(a.parGamma, 1.8);
             EXPECT_DOUBLE_EQ(a.fdGammaMntr, 1.8);
             EXPECT_EQ(lut(a), tone(2.4, 1.3));
             EXPECT_EQ(a.performCropSize, 0);  // only 1 is carried as 1
         }},
        // A monochrome camera's picture keeps its profiles (one-plane profiles), takes the rest.
        {"develop group, monochrome camera", 10197, kToneFromDensityPush, 1,
         [&](const PMTRS_STX& b, const PMTRS_STX& a, const LXheader&) {
             EXPECT_STREQ(a.pictProfile, b.pictProfile);
             EXPECT_STREQ(a.workProfile, b.workProfile);
             EXPECT_DOUBLE_EQ(a.parDens, 2.4);
         }},
        {"neutral balance", 10199, kToneFromDensityPush, 0,
         [&](const PMTRS_STX& b, const PMTRS_STX& a, const LXheader&) {
             EXPECT_DOUBLE_EQ(a.afdWhtPtResetRGB[0], 1.5);
             EXPECT_DOUBLE_EQ(a.afdWhtPtChangedRGBf[2], 0.7);
             EXPECT_EQ(a.wBalanceX, 123);
             EXPECT_EQ(a.wBalanceY, 45);
             EXPECT_DOUBLE_EQ(a.parDens, b.parDens);
         }},
        {"orientation", 10205, kToneFromDensityPush, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader& h) {
             EXPECT_EQ(a.siDevelopFlip, kFlipQuarterClockwise);
             EXPECT_EQ(h.m_orientation, kFlipQuarterClockwise);
         }},
        {"named curve from the application", 10192, kToneFromDensityPush, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader&) {
             std::vector<std::uint16_t> t(kPmtrsToneLutSize);
             BuildToneLut("4000", t.data());
             EXPECT_EQ(lut(a), t);
         }},
        {"density and push read from the curve name", 10187, kToneFromDensityPush, 0,
         [&](const PMTRS_STX&, const PMTRS_STX& a, const LXheader&) {
             EXPECT_DOUBLE_EQ(a.parDens, 2.0);
             EXPECT_EQ(lut(a), tone(a.parDens, a.parPush));
         }},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        LXheader h;
        h.m_params = LXNewParams();
        PMTRS_STX& p = *h.m_params;
        p = MakeCameraRecord();
        std::strcpy(p.parColor, "Nn");
        p.parDens = 1.5;
        p.parPush = 0.8;
        p.parGamma = 2.2;
        p.parFactory = c.factor;
        p.siCameraMono = c.cameraMono;
        std::strcpy(p.pictProfile, "Own.icc");
        std::strcpy(p.parName, "2010");  // a stored curve's name: 10187 reads density and push from it
        ComputeToneLut(p.parDens, p.parPush, p.asiToneLut);
        const auto before = std::make_unique<PMTRS_STX>(p);
        ASSERT_TRUE(LXApplySettingsGroup(c.id, app, h));
        c.expect(*before, p, h);
        // Whatever the command, the name follows colour, density and push.
        PMTRS_STX named = p;
        ComposeParName(named);
        EXPECT_STREQ(p.parName, named.parName);
    }
    // The name every job leaves on a record (colour setting first) reads back to its density and
    // push: reading it from the first character took the push from the density's digits.
    {
        LXheader h;
        h.m_params = LXNewParams();
        PMTRS_STX& p = *h.m_params;
        std::strcpy(p.parColor, "Nn");
        p.parFactory = kToneFromDensityPush;
        p.parDens = 1.5;
        p.parPush = 0.8;
        ComposeParName(p);
        p.parDens = 2.2;  // the name is what counts
        p.parPush = 2.5;
        ASSERT_TRUE(LXApplySettingsGroup(10187, app, h));
        EXPECT_DOUBLE_EQ(p.parDens, 1.5);
        EXPECT_DOUBLE_EQ(p.parPush, 0.8);
        EXPECT_EQ(lut(p), tone(1.5, 0.8));
        EXPECT_STREQ(p.parName, "Nn1508");
    }
    LXheader bare;
    EXPECT_FALSE(LXApplySettingsGroup(10196, app, bare));
}

class ApplySettingsTest : public LXChangeTest {
protected:
    void SetUp() override
    {
        LXChangeTest::SetUp();
        m_saved = std::make_unique<PMTRS_STX>(wxGetApp().m_developParams);
        wxGetApp().m_developParams = AppSettings();
    }
    void TearDown() override
    {
        wxGetApp().m_developParams = *m_saved;
        wxGetApp().m_livePreview = 0;
        LXChangeTest::TearDown();
    }
    void AddNamed(const wxString& name, bool selected)
    {
        LXPictureRecipe s;
        s.file = "raw/" + name + ".dng";
        AddRecipe(s, selected);
    }
    std::unique_ptr<PMTRS_STX> m_saved;
};

// The develop group reaches the current and the selected pictures' files; the progress opens for
// two pictures or more, never for one; a live preview blocks the command.
TEST_F(ApplySettingsTest, DevelopGroupReachesTheFilesOfTheChosenPictures)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    AddNamed("A", false);
    AddNamed("B", true);
    AddNamed("C", false);
    const std::vector<std::uint8_t> c = LXFileBytes(TempPath("raw/C.dng"));
    // B has been shown once, as every picture the strip shows: its view is stored in its file.
    ASSERT_EQ(wxGetApp().FileServices().ChangeZephView(&Picture(1)), 0);
    // The raw samples as an outside reader takes them from B's file.
    auto rawSamples = [this] {
        const wxString path = TempPath("raw/B.dng");
        std::vector<std::uint16_t> samples;
        int w = 0, h = 0;
        const LXToolResult r = LXRunTool({"unprocessed_raw", "-q", std::string(path.utf8_str())});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(LXReadPgm16(path + ".pgm", w, h, samples));
        wxRemoveFile(path + ".pgm");
        return samples;
    };
    const std::vector<std::uint16_t> samplesBefore = rawSamples();
    ASSERT_FALSE(samplesBefore.empty());
    Command(10196);
    for (const char* f : {"raw/A.dng", "raw/B.dng"}) {
        SCOPED_TRACE(f);
        EXPECT_DOUBLE_EQ(FileHeader(f)->m_params->parDens, 2.4);
        EXPECT_STREQ(FileHeader(f)->m_params->parColor, "Sw");
    }
    EXPECT_DOUBLE_EQ(Picture(1).m_header.m_params->parDens, 2.4);
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), c);
    // The settings change in place; the picture's view, remade with them, is stored too, which
    // rewrites the file through a checked copy when the new view outgrows its slot. Either way
    // the raw samples are the ones it held.
    EXPECT_EQ(rawSamples(), samplesBefore);
    EXPECT_FALSE(Requests(LXDialogKind::Progress).empty());
    LXExpectOutsideReadersAccept(TempPath("raw/B.dng"));

    // All pictures for 10197, selected or not.
    Command(10197);
    EXPECT_DOUBLE_EQ(FileHeader("raw/C.dng")->m_params->parDens, 2.4);

    // One picture: no progress.
    Picture(1).m_selected = 0;
    m_requests.clear();
    wxGetApp().m_developParams.parDens = 1.9;
    Command(10189);
    EXPECT_DOUBLE_EQ(FileHeader("raw/A.dng")->m_params->parDens, 1.9);
    EXPECT_TRUE(Requests(LXDialogKind::Progress).empty());

    // A live preview runs: nothing changes.
    wxGetApp().m_livePreview = 1;
    wxGetApp().m_developParams.parDens = 2.9;
    const std::vector<std::uint8_t> a = LXFileBytes(TempPath("raw/A.dng"));
    Command(10189);
    EXPECT_EQ(LXFileBytes(TempPath("raw/A.dng")), a);
    EXPECT_DOUBLE_EQ(Picture(0).m_header.m_params->parDens, 1.9);
}

// The orientation reaches the record in memory and in the file, and the header.
TEST_F(ApplySettingsTest, OrientationReachesRecordAndHeader)
{
    AddNamed("A", false);
    Command(10205);
    EXPECT_EQ(Picture(0).m_header.m_params->siDevelopFlip, kFlipQuarterClockwise);
    EXPECT_EQ(Picture(0).m_header.m_orientation, kFlipQuarterClockwise);
    EXPECT_EQ(FileHeader("raw/A.dng")->m_params->siDevelopFlip, kFlipQuarterClockwise);
}

// A picture file of the given name (".zep" files hold strips, compression 1).
LXPictureRecipe Recipe(const wxString& file, int compression = 7)
{
    LXPictureRecipe r;
    r.file = file;
    r.compression = compression;
    return r;
}


// The neutral balance reaches the attached camera's working record, and the records of a ".zep"
// and a ".tif" picture in memory and in their files, in place, their samples untouched.
TEST_F(ApplySettingsTest, NeutralBalanceReachesTheCameraAndEveryKindOfFile)
{
    LXApp& app = wxGetApp();
    const wxString savedData = app.m_dataFolder;
    app.m_dataFolder = m_root + "/ZP Data Files/";
    ASSERT_TRUE(wxFileName::Mkdir(app.m_dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    struct Camera {
        wxString data;
        ~Camera()
        {
            wxGetApp().m_deviceCount = 0;
            zpCloseFirewire();
            LXZpSimReset();
            wxGetApp().m_dataFolder = data;
        }
    } camera{savedData};
    LXZpSimReset();
    ASSERT_GE(LXZpSimAttach("R746", "BAL02"), 0);
    ASSERT_EQ(zpOpenCamera(), 0);
    zpParamCamera();
    PMTRS_STX* working = zpCurrentParams();
    ASSERT_NE(working, nullptr);
    app.m_deviceCount = 1;

    const char* files[] = {"raw/Z.zep", "raw/T.tif"};
    AddRecipe(Recipe(files[0], 1), false);
    AddRecipe(Recipe(files[1]), true);
    const ino_t inodes[] = {Inode(files[0]), Inode(files[1])};
    Command(10199);
    EXPECT_EQ(+working->wBalanceX, 123);
    EXPECT_EQ(+working->wBalanceY, 45);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        for (const PMTRS_STX* r : {Picture(i).m_header.m_params, FileHeader(files[i])->m_params}) {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(+r->wBalanceX, 123);
            EXPECT_EQ(+r->wBalanceY, 45);
            EXPECT_DOUBLE_EQ(+r->afdWhtPtResetRGB[0], 1.5);
            EXPECT_DOUBLE_EQ(+r->afdWhtPtChangedRGBf[2], 0.7);
        }
        EXPECT_EQ(Inode(files[i]), inodes[i]);
        EXPECT_EQ(LXReadSamples(TempPath(files[i])), m_samples[files[i]]);
        LXExpectOutsideReadersAccept(TempPath(files[i]));
    }
}

// The orientation reaches a ".tif" picture's Orientation entry, as outside readers see it, and
// the record of both it and a ".zep" picture, in memory and in the file.
TEST_F(ApplySettingsTest, OrientationReachesATiffsOrientationTagAndEveryRecord)
{
    const char* files[] = {"raw/Z.zep", "raw/T.tif"};
    AddRecipe(Recipe(files[0], 1), false);
    AddRecipe(Recipe(files[1]), true);
    Command(10205);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(Picture(i).m_header.m_params->siDevelopFlip, kFlipQuarterClockwise);
        EXPECT_EQ(Picture(i).m_header.m_orientation, kFlipQuarterClockwise);
        const auto back = FileHeader(files[i]);
        EXPECT_EQ(back->m_params->siDevelopFlip, kFlipQuarterClockwise);
        EXPECT_EQ(back->m_orientation, kFlipQuarterClockwise);
        EXPECT_EQ(LXReadSamples(TempPath(files[i])), m_samples[files[i]]);
        LXExpectOutsideReadersAccept(TempPath(files[i]));
    }
    // A quarter turn clockwise is TIFF Orientation 6.
    if (LXHaveTool("tiffinfo")) {
        const LXToolResult info = LXRunTool({"tiffinfo", std::string(TempPath(files[1]).utf8_str())});
        EXPECT_NE(info.output.find("Orientation: row 0 rhs, col 0 top"), std::string::npos) << info.output;
    }
    if (LXHaveTool("exiftool")) {
        EXPECT_EQ(LXExiftoolValue(TempPath(files[1]), "Orientation"), "6");
    }
}

// A turn of the current picture that its file cannot take (the file went away) leaves the
// picture's orientation as it was and names the picture; once the file is back, record and file
// both take it.
TEST_F(ApplySettingsTest, ATurnTheFileCannotTakeLeavesThePictureAsItWas)
{
    LXApp& app = wxGetApp();
    const wxString file = "raw/T.tif";
    AddRecipe(Recipe(file), false);
    app.m_developParams.siDevelopFlip = 0;
    app.m_frame = m_frame;
    struct Detach {
        ~Detach() { wxGetApp().m_frame = nullptr; }
    } detach;
    const wxString away = TempPath("raw/T.away");
    ASSERT_TRUE(wxRenameFile(TempPath(file), away));
    LXShownReport report;
    EndReportWhenShown(report);
    EXPECT_TRUE(app.RotateOrientation(10212));
    EXPECT_TRUE(LXPumpEventsUntil([&] { return report.shown; }, 30000));
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_TRUE(report.lines[0].StartsWith("T.tif: ")) << report.lines[0];
    EXPECT_EQ(Picture(0).m_header.m_params->siDevelopFlip, 0);
    EXPECT_EQ(Picture(0).m_header.m_orientation, 0);

    ASSERT_TRUE(wxRenameFile(away, TempPath(file)));
    EXPECT_TRUE(app.RotateOrientation(10212));
    EXPECT_TRUE(LXPumpEventsUntil([&] { return Picture(0).m_header.m_orientation == kFlipQuarterClockwise; }, 30000));
    EXPECT_EQ(Picture(0).m_header.m_params->siDevelopFlip, kFlipQuarterClockwise);
    EXPECT_EQ(FileHeader(file)->m_params->siDevelopFlip, kFlipQuarterClockwise);
    if (LXHaveTool("exiftool")) {
        EXPECT_EQ(LXExiftoolValue(TempPath(file), "Orientation"), "6");
    }
}

// A picture whose file was not changed keeps its old records and is named in the report.
TEST_F(ApplySettingsTest, APictureWhoseFileFailsKeepsItsRecords)
{
    AddNamed("A", false);
    AddNamed("B", true);
    const auto before = std::make_unique<PMTRS_STX>(*Picture(1).m_header.m_params);
    ASSERT_TRUE(wxRemoveFile(TempPath("raw/B.dng")));
    LXShownReport report;
    EndReportWhenShown(report);
    Command(10199);
    ASSERT_TRUE(report.shown);
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_TRUE(report.lines[0].StartsWith("B.dng: ")) << report.lines[0];
    EXPECT_EQ(std::memcmp(before.get(), Picture(1).m_header.m_params, sizeof(PMTRS_STX)), 0);
    EXPECT_EQ(Picture(0).m_header.m_params->wBalanceX, 123);
    EXPECT_EQ(FileHeader("raw/A.dng")->m_params->wBalanceX, 123);
}

// A picture whose file cannot take the settings is named with its file's path and why, in the words
// every failed write is told in, and keeps its file and records: on a read-only disk, and a file
// the user made read-only.
TEST_F(ApplySettingsTest, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    struct Case {
        const char* name;
        bool readOnlyDisk;  // else the file is made read-only
        const char* why;
    };
    const Case cases[] = {
        {"a read-only disk", true, "could not be written (Read-only file system)"},
        {"a read-only file", false, "could not be written (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxGetApp().DestroyPictureList();
        wxGetApp().CreatePictureList();
        AddNamed("A", false);
        LXTestDisk disk(TempPath("disk"), LXTestDisk::Writable);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        LXPictureRecipe b;
        b.file = "disk/B.dng";
        AddRecipe(b, true);
        const wxString path = TempPath("disk/B.dng");
        if (c.readOnlyDisk) {
            ASSERT_TRUE(disk.MakeReadOnly());
        } else {
            ASSERT_EQ(::chmod(path.fn_str(), 0444), 0);
        }
        const std::vector<std::uint8_t> bytes = LXFileBytes(path);
        const auto before = std::make_unique<PMTRS_STX>(*Picture(1).m_header.m_params);
        LXShownReport report;
        EndReportWhenShown(report);
        Command(10199);
        ASSERT_TRUE(report.shown);
        EXPECT_EQ(report.lines, std::vector<wxString>{"B.dng: " + path + " " + c.why});
        EXPECT_EQ(std::memcmp(before.get(), Picture(1).m_header.m_params, sizeof(PMTRS_STX)), 0);
        EXPECT_EQ(LXFileBytes(path), bytes);
        EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("disk")).empty());
        ::chmod(path.fn_str(), 0644);
    }
}

// A termination request (a logout) while the develop settings go to the pictures ends the job as
// a confirmed cancel does: the pictures after the one in hand keep their files and records, no
// question is asked; the close goes on once the job has returned.
TEST_F(ApplySettingsTest, ATerminationRequestEndsTheJobAsItsCancelAndThenCloses)
{
    AddNamed("A", true);
    AddNamed("B", true);
    AddNamed("C", true);
    const std::vector<std::uint8_t> b = LXFileBytes(TempPath("raw/B.dng")), c = LXFileBytes(TempPath("raw/C.dng"));
    LXCloseRequestDuringJob close(*m_frame);
    m_onProgress = [&](const LXDialogRequest& r) {
        if (r.value == 1)
            close.Send();
    };
    Command(10196);
    m_onProgress = nullptr;
    EXPECT_TRUE(close.QuitAfterTheJob());
    EXPECT_TRUE(Questions().empty());
    EXPECT_DOUBLE_EQ(FileHeader("raw/A.dng")->m_params->parDens, 2.4);
    EXPECT_EQ(LXFileBytes(TempPath("raw/B.dng")), b);
    EXPECT_EQ(LXFileBytes(TempPath("raw/C.dng")), c);
    EXPECT_NE(Picture(2).m_header.m_params->parDens, 2.4);
    EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("raw")).empty());
}

}  // namespace
