// The two jobs of the balance sample: the whitening file (one white level per band of a set) and
// the light balance of the panels in the active N-shot table.

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cmath>

#include <wx/dir.h>
#include <wx/filename.h>

#include "JobCloseSupport.h"
#include "BalanceSetSupport.h"
#include "TestDisks.h"
#include "engine/app/LXLogs.h"
#include "engine/batch/LXBalanceSampling.h"
#include "engine/batch/LXBatchJob.h"
#include "common/LXScreenShots.h"
#include "engine/develop/LXColorCalFiles.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/records/LXPaths.h"
#include "engine/settings/LXAppSets.h"

namespace {

// Large enough for LibRaw to take the pictures.
constexpr int kW = 32;
constexpr int kH = 24;

// The mean of the box of a picture of a flat level with a ramp added, worked out here: the
// samples are level + column, so the mean is level + the box's middle column.
std::vector<std::uint16_t> Flat(int level)
{
    std::vector<std::uint16_t> s(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            s[static_cast<std::size_t>(y) * kW + x] = static_cast<std::uint16_t>(level + x);
    return s;
}

class BalanceJobsTest : public LXBalanceSetTest {
protected:
    void TearDown() override
    {
        wxGetApp().m_panelCount = 0;
        LXBalanceSetTest::TearDown();
    }

    // A picture of the set (a flat level) with its lighting text, added to the list.
    void Shot(const wxString& name, int level, const char* lighting = "")
    {
        LXRawFixture raw(kW, kH, Flat(level));
        std::strcpy(raw.header.m_exif.m_exifSpectralLighting, lighting);
        ASSERT_EQ(raw.Write(TempPath("set/" + name)), LXFE_OK);
        AddPicture(TempPath("set/" + name), false);
    }

    void Flags(std::initializer_list<int> flags)
    {
        // Cleared as bytes: the settings are a packed record.
        std::memset(wxGetApp().m_calibrateSettings.bandSelection, 0, sizeof wxGetApp().m_calibrateSettings.bandSelection);
        for (int k : flags)
            wxGetApp().m_calibrateSettings.bandSelection[k] = 1;
    }

    std::vector<wxString> Progress() const
    {
        std::vector<wxString> out;
        for (const LXDialogRequest& r : Requests(LXDialogKind::Progress))
            if (r.value > 0)
                out.push_back(wxString::Format("%d %s", r.value, r.text));
        return out;
    }

    // The logs the jobs wrote (the daily-logs folder's files ending in suffix).
    wxString Log(const wxString& suffix) const
    {
        wxString text;
        wxDir dir(TempPath("base/ZP Daily Logs"));
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, "*" + suffix); more; more = dir.GetNext(&name)) {
            const std::vector<std::uint8_t> b = LXFileBytes(TempPath("base/ZP Daily Logs/" + name));
            text += wxString::FromUTF8(reinterpret_cast<const char*>(b.data()), b.size());
        }
        return text;
    }

    // Keeps an untouched copy of a picture of the set, for the outside readers to compare with.
    void KeepTwin(const wxString& name)
    {
        ASSERT_TRUE(MakeDirectories(TempPath("twin/")));
        LXPutFileBytes(TempPath("twin/" + name), LXFileBytes(TempPath("set/" + name)));
    }

    // The outside readers' view of a picture whose balance point a job wrote: libtiff reads it,
    // ExifTool finds nothing it did not find in the untouched copy, and LibRaw decodes the samples
    // the picture had.
    void ExpectJudgedUnchangedBut(const wxString& name, const std::vector<std::uint16_t>& samples)
    {
        SCOPED_TRACE(name.ToStdString());
        const std::string path(TempPath("set/" + name).utf8_str()), twin(TempPath("twin/" + name).utf8_str());
        EXPECT_NE(LXFileBytes(TempPath("set/" + name)), LXFileBytes(TempPath("twin/" + name))) << "nothing was written";
        if (LXHaveTool("tiffinfo")) {
            const LXToolResult r = LXRunTool({"tiffinfo", path});
            EXPECT_EQ(r.exitCode, 0) << r.output;
        }
        if (LXHaveTool("exiftool")) {
            const LXToolResult changed = LXRunTool({"exiftool", "-validate", "-warning", "-a", path});
            const LXToolResult before = LXRunTool({"exiftool", "-validate", "-warning", "-a", twin});
            EXPECT_EQ(changed.output, before.output);
        }
        if (LXHaveTool("unprocessed_raw")) {
            int w = 0, h = 0;
            EXPECT_EQ(LXLibRawSamples(TempPath("set/" + name), w, h), samples);
        }
    }

    static PMTRS_STX FileParams(const wxString& path)
    {
        LXpicture p;
        EXPECT_TRUE(LXNamePicture(p, path));
        EXPECT_EQ(ReadHeaderOnly(&p, &p.m_header), LXFE_OK);
        PMTRS_STX out{};
        if (p.m_header.m_params)
            out = *p.m_header.m_params;
        return out;
    }
};

TEST(BalanceSampleBox, KeepsItsMarginOnEverySide)
{
    struct Case {
        int x, y, d, w, h;
        int xo, xf, yo, yf;
    } cases[] = {
        {100, 100, 20, 4000, 3000, 90, 110, 90, 110},       // in the middle
        {3995, 100, 20, 4000, 3000, 3970, 3990, 90, 110},   // moved in from the right
        {2, 2995, 20, 4000, 3000, 10, 30, 2970, 2990},      // from the left and the bottom
        {0, 0, 5, 100, 100, 3, 8, 3, 8},                    // from the top-left corner
        {1, 1, 1, 100, 100, 1, 2, 1, 2},                    // one pixel: J is 1
        {5, 5, 20, 16, 12, 10, 16, 10, 12},                 // a picture smaller than the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%d,%d d%d on %dx%d", c.x, c.y, c.d, c.w, c.h).ToStdString());
        const LXSampleBox b = LXBalanceSampleBox(c.x, c.y, c.d, c.w, c.h);
        EXPECT_EQ(b.xo, c.xo);
        EXPECT_EQ(b.xf, c.xf);
        EXPECT_EQ(b.yo, c.yo);
        EXPECT_EQ(b.yf, c.yf);
    }
}

// The box is averaged from the samples under it, whichever tiles it touches, and only from the
// picture: a box reaching past the right or bottom edge takes no tile padding. A strip picture
// of the same samples gives the same means.
TEST_F(BalanceJobsTest, SampleBoxAveragesTheSamplesUnderIt)
{
    // 600 x 500 is stored in tiles of 208 x 256 (3 x 2, the last column and row padded).
    static constexpr int w = 600, h = 500;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            samples[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(100 + x + 5 * y);
    // The mean of 100 + x + 5y over columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of the picture.
    auto mean = [](int x0, int x1, int y0, int y1) {
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        return 100 + (x0 + x1 - 1) / 2.0 + 5 * (y0 + y1 - 1) / 2.0;
    };
    struct Case {
        const char* name;
        LXSampleBox box;
    } cases[] = {
        {"inside one tile", {10, 30, 10, 30}},
        {"across four tiles", {200, 220, 250, 262}},
        {"in the padded corner tile", {570, 590, 470, 490}},
        {"past the right and bottom edges", {590, 610, 490, 505}},
    };
    LXApp& app = wxGetApp();
    for (const int compression : {7, 1}) {
        const wxString name = compression == 7 ? "tiles.dng" : "strips.tif";
        LXRawFixture raw(w, h, samples, compression);
        ASSERT_EQ(raw.Write(TempPath("set/" + name)), LXFE_OK);
        AddPicture(TempPath("set/" + name), false);
        const LXpicture& picture = *app.GetPicture(app.PictureCount() - 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(name + ": " + c.name);
            double got = -1;
            wxString error;
            ASSERT_EQ(LXSampleBandPicture(picture, c.box, got, error), 0) << error;
            EXPECT_DOUBLE_EQ(got, mean(c.box.xo, c.box.xf, c.box.yo, c.box.yf));
        }
    }
}

// Four bands, all sampled: a file of four levels in band order (flag k is the picture numbered
// k + 1, wherever it stands), the levels kept in the settings, the balance point in every file.
TEST_F(BalanceJobsTest, WhiteningFileOfEveryBand)
{
    LXApp& app = wxGetApp();
    Shot("W_003.dng", 1300);
    Shot("W_001.dng", 1100);
    Shot("W_002.dng", 1200);
    Shot("W_004.dng", 1400);
    app.m_currentPicture = 0;
    Flags({0, 1, 2, 3});
    app.logData = 1;
    KeepTwin("W_002.dng");
    m_frame->CreateWhiteningFile(7, 5);

    EXPECT_TRUE(Messages().empty()) << Messages().front();
    // Box 3 wide around column 7 (J = 2): columns 5 to 7, middle 6.
    unsigned n = 0;
    double levels[20] = {};
    ASSERT_EQ(ReadWhiteLevels(&n, levels, TempPath("white/set.txt").fn_str()).code, 0);
    ASSERT_EQ(n, 4u);
    for (unsigned b = 0; b < 4; ++b)
        EXPECT_DOUBLE_EQ(levels[b], 1100 + 100 * b + 6) << b;
    // The preferences keep the same levels in band order, and nothing for the bands not in the set.
    double kept[64];
    std::memcpy(kept, app.m_calibrateSettings.whiteLevels, sizeof kept);
    for (unsigned b = 0; b < 64; ++b)
        EXPECT_DOUBLE_EQ(kept[b], b < 4 ? levels[b] : 0.0) << b;
    EXPECT_EQ(Progress(), (std::vector<wxString>{"1 W_001.dng", "2 W_002.dng", "3 W_003.dng", "4 Completed."}));
    for (const char* name : {"W_001.dng", "W_004.dng"}) {
        const PMTRS_STX p = FileParams(TempPath(wxString("set/") + name));
        EXPECT_EQ(LXField(p.wBalanceX), 7);
        EXPECT_EQ(LXField(p.wBalanceY), 5);
    }
    const wxString log = Log("_WhiteBalance.log");
    EXPECT_TRUE(log.Contains("\n\nSample Box: (xo,xf)   5    8 (yo,yf)   3    6 (d)3   \n")) << log;
    EXPECT_TRUE(log.Contains("Sample:  3 1406.00    7    5\n")) << log;
    EXPECT_TRUE(log.Contains("\nWriteWhiteLevels: set.txt\n")) << log;
    ExpectJudgedUnchangedBut("W_002.dng", Flat(1200));
}

// A set with a band missing, a band that cannot be sampled, or a cancel: no file is written
// (its levels would belong to other bands), the old file and the kept levels stay, and the
// user is told; with the log off no log is made.
TEST_F(BalanceJobsTest, AnIncompleteSetKeepsTheOldWhiteningFile)
{
    struct Case {
        const char* name;
        std::vector<int> flags;
        int darkBand;  // a band of the set too dark to sample (0: none)
        int cancelAt;  // progress value at which cancel is pressed (0: none)
        int lockedBand;  // a band whose file the user made read-only (0: none)
        const char* says;
    };
    const Case cases[] = {
        {"a flagged band no picture carries", {0, 1, 2, 4}, 0, 0, 0, "3 of 4 bands were sampled"},
        {"a band too dark to sample", {0, 1, 2, 3}, 2, 0, 0, "3 of 4 bands were sampled"},
        {"cancel after the second band", {0, 1, 2, 3}, 0, 2, 0, "2 of 4 bands were sampled"},
        {"a band whose file cannot take the point", {0, 1, 2, 3}, 0, 0, 3, "3 of 4 bands were sampled"},
    };
    LXApp& app = wxGetApp();
    const std::string old = "WHITE-SET DATA\nband count: 3\nwhite levels: 100 200 300\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.DestroyPictureList();
        app.CreatePictureList();
        wxFileName::Rmdir(TempPath("set"), wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(MakeDirectories(TempPath("set/")));
        for (int b = 1; b <= 4; ++b)
            Shot(wxString::Format("W_%03d.dng", b), b == c.darkBand ? 0 : 1000 + 100 * b);
        app.m_currentPicture = 0;
        const wxString locked = wxString::Format("set/W_%03d.dng", c.lockedBand);
        if (c.lockedBand) {
            ASSERT_EQ(::chmod(TempPath(locked).fn_str(), 0444), 0);
        }
        const std::vector<std::uint8_t> lockedBytes = c.lockedBand ? LXFileBytes(TempPath(locked)) : std::vector<std::uint8_t>();
        LXPutFileBytes(TempPath("white/set.txt"), std::vector<std::uint8_t>(old.begin(), old.end()));
        std::memset(app.m_calibrateSettings.whiteLevels, 0x5A, sizeof app.m_calibrateSettings.whiteLevels);
        Flags({});
        for (int k : c.flags)
            app.m_calibrateSettings.bandSelection[k] = 1;
        if (c.cancelAt) {
            m_cancelAt = {c.cancelAt};
            m_yesNo = {wxYES};
        }
        m_requests.clear();
        m_frame->CreateWhiteningFile(7, 5);
        const std::vector<std::uint8_t> now = LXFileBytes(TempPath("white/set.txt"));
        EXPECT_EQ(std::string(now.begin(), now.end()), old);
        std::uint8_t levelBytes[sizeof app.m_calibrateSettings.whiteLevels];
        std::memcpy(levelBytes, app.m_calibrateSettings.whiteLevels, sizeof levelBytes);
        for (std::uint8_t b : levelBytes)
            ASSERT_EQ(b, 0x5A);
        const std::vector<wxString> shown = Messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.back().StartsWith("Creating whitening file: The whitening file was not written: ")) << shown.back();
        EXPECT_TRUE(shown.back().Contains(c.says)) << shown.back();
        EXPECT_TRUE(Log("_WhiteBalance.log").empty());
        if (c.lockedBand) {
            // The picture whose file could not be written keeps its old point, and is named.
            const LXpicture* p = app.GetPicture(c.lockedBand - 1);
            EXPECT_EQ(LXField(p->m_header.m_params->wBalanceX), 0);
            EXPECT_EQ(LXFileBytes(TempPath(locked)), lockedBytes);
            EXPECT_TRUE(shown.back().Contains("W_003.dng")) << shown.back();
            EXPECT_NE(std::find(shown.begin(), shown.end(),
                                "Creating whitening file: The balance point could not be stored:\n" + TempPath(locked) +
                                    " could not be written (Permission denied)."),
                      shown.end())
                << shown.front();
            ::chmod(TempPath(locked).fn_str(), 0644);
        }
    }
}

TEST_F(BalanceJobsTest, WhiteningRefusesWithoutBandsOrSample)
{
    LXApp& app = wxGetApp();
    Flags({});
    m_frame->CreateWhiteningFile(7, 5);
    EXPECT_EQ(Messages(), std::vector<wxString>{"Create Whitening File: No images selected - cancelled."});
    m_requests.clear();
    Flags({0});
    m_frame->CreateWhiteningFile(7, 5);
    EXPECT_EQ(Messages(), std::vector<wxString>{"Create Whitening File: No sampled image"});
    EXPECT_FALSE(FileExists(TempPath("white/set.txt")));
    (void)app;
}

// ---- Light balance --------------------------------------------------------------------------

class LightBalanceTest : public BalanceJobsTest {
protected:
    void SetUp() override
    {
        BalanceJobsTest::SetUp();
        LXApp& app = wxGetApp();
        // The application's tables come back after the test; the first is made the active one.
        m_saved.assign(std::begin(app.m_nshotTables), std::end(app.m_nshotTables));
        for (NShotTable& table : app.m_nshotTables)
            table.isCurrent = 0;
        // A table of two marked panels; panel p's light in shot k is colour k, named by band.
        NShotTable t{};
        t.isCurrent = 1;
        const char* names[3] = {"Swir 1450", "Red 660", "Blue 450"};
        for (int p = 0; p < 2; ++p) {
            t.panelChecked[p] = 1;
            for (int c = 0; c < 3; ++c)
                std::strcpy(t.channel[p][c].name, names[c]);
        }
        for (int k = 0; k < kNShotShots; ++k) {
            t.speed[k] = 0.5;
            t.delay[k] = 0.1;
            for (int p = 0; p < 2; ++p) {
                t.shotLight[k].colorSelect[p] = static_cast<std::int16_t>(k < 3 ? k : 31);
                t.shotLight[k].duration[p] = 1.0;
                t.shotLight[k].power[p] = 50.0;
            }
        }
        app.m_nshotTables[0] = t;
        m_table = t;
        app.m_panelCount = 2;
        app.balanceAdjust = 1;  // fixed power
        app.balancePower = 50.0;
        app.balanceDuration = 1.0;
        app.balanceLightLevel = 50;
    }

    void TearDown() override
    {
        std::copy(m_saved.begin(), m_saved.end(), std::begin(wxGetApp().m_nshotTables));
        BalanceJobsTest::TearDown();
    }

    NShotTable Table() const
    {
        NShotTable t{};
        EXPECT_TRUE(wxGetApp().CopyActiveNShotTable(&t));
        return t;
    }

    struct Report {
        bool shown = false;
        wxString title;
        std::vector<wxString> lines;
        bool okOffered = false;
    };

    // Ends the report with OK or Cancel, keeping what it showed.
    void AnswerReport(Report& report, bool ok)
    {
        ActWhenModal<lxErrorDialog>([&report, ok](lxErrorDialog& dialog) {
            report.shown = true;
            report.title = dialog.GetTitle();
            for (unsigned i = 0; i < dialog.m_listBox->GetCount(); ++i)
                report.lines.push_back(dialog.m_listBox->GetString(i));
            report.okOffered = dialog.m_okButton != nullptr && dialog.m_okButton->IsShown();
            dialog.EndModal(ok ? wxID_OK : wxID_CANCEL);
        });
    }

    NShotTable m_table{};
    std::vector<NShotTable> m_saved;
};

const char* const kSwir = "(Swir 1450, 1.000s, 50.0%) (Swir 1450, 1.000s, 50.0%) ";
const char* const kRed = "(Red 660, 1.000s, 50.0%) (Red 660, 1.000s, 50.0%) ";

// Two shots measured (fixed power 50 %, target 40 % = 1638): the sample means 819 and 1638 ask
// for 2 s and 1 s. OK sets those lights and the speeds that follow them; other shots keep theirs.
TEST_F(LightBalanceTest, OkSetsTheMeasuredShotsOnly)
{
    LXApp& app = wxGetApp();
    NShotTable t = m_table;
    t.delay[1] = 0.6;  // 1 s - 2 x 0.6 s is no exposure time: the speed is limited
    ASSERT_TRUE(app.StoreActiveNShotTable(&t));
    app.balanceLightLevel = 40;
    Shot("L_001.dng", 813, kSwir);
    Shot("L_002.dng", 1632, kRed);
    KeepTwin("L_002.dng");
    app.m_currentPicture = 0;
    app.logData = 1;
    Report report;
    AnswerReport(report, true);
    m_frame->LightBalance(7, 5);

    ASSERT_TRUE(report.shown);
    EXPECT_EQ(report.title, "Light Balance Results --- cancel if incorrect");
    EXPECT_EQ(report.lines, (std::vector<wxString>{"Shot= 1 OK                  L_001.dng", "Shot= 2 OK                  L_002.dng"}));
    EXPECT_TRUE(report.okOffered);
    const NShotTable after = Table();
    for (int p = 0; p < 2; ++p) {
        EXPECT_DOUBLE_EQ(after.shotLight[0].duration[p], 2.0);
        EXPECT_DOUBLE_EQ(after.shotLight[0].power[p], 50.0);
        EXPECT_DOUBLE_EQ(after.shotLight[1].duration[p], 1.0);
    }
    EXPECT_DOUBLE_EQ(after.speed[0], 1.8);
    EXPECT_DOUBLE_EQ(after.speed[1], 0.01);
    for (int k = 2; k < kNShotShots; ++k) {
        EXPECT_DOUBLE_EQ(after.speed[k], 0.5) << k;
        EXPECT_DOUBLE_EQ(after.shotLight[k].duration[0], 1.0) << k;
    }
    // The balance point in the sampled files.
    const PMTRS_STX p = FileParams(TempPath("set/L_002.dng"));
    EXPECT_EQ(LXField(p.wBalanceX), 7);
    EXPECT_EQ(LXField(p.wBalanceY), 5);
    ExpectJudgedUnchangedBut("L_002.dng", Flat(1632));
    // The log, line by line as written.
    const wxString log = Log("_LightBalance.log");
    for (const char* line : {"\n\nSample Box: (xo,xf)   5    8 (yo,yf)   3    6 (d)3   \n",
                             "\nPicture: ", "Panel: 0 Wavelength: Swir 1450\n", "Panel: 1 Wavelength: Red 660\n",
                             "AutoAdjust()  begins.\nInput values: \n   Prior duration,     priorD         = 1 \n"
                             "   Prior power,        priorP         = 0.5 \n   Prior image level,  priorZ         = 819 \n"
                             "   Target image level, targetZ        = 1638 \nOutput values: \n"
                             "   Recommended duration, recommendedD = 2 \n   Recommended power,    recommendedP = 0.5 \n"
                             "Plausibiliity check: \n   targetZ / priorZ                                  = 2 \n"
                             "   (recommendedD * recommendedP) / (priorD * priorP) = 2 \nAutoAdjust()  ends.\n"})
        EXPECT_TRUE(log.Contains(line)) << line << "\n---\n" << log;
}

// A target of 90 % is 3,685.5 of 4,095, not a rounded level; a shot that needs longer than the
// longest exposure gets that exposure (60 s), while its lights keep the durations worked out.
TEST_F(LightBalanceTest, TargetLevelAndTheLongestSpeed)
{
    LXApp& app = wxGetApp();
    app.balanceLightLevel = 90;
    Shot("L_001.dng", 34, kSwir);  // the box's mean is 40
    app.m_currentPicture = 0;
    app.logData = 1;
    Report report;
    AnswerReport(report, true);
    m_frame->LightBalance(7, 5);
    ASSERT_TRUE(report.shown);
    const wxString log = Log("_LightBalance.log");
    EXPECT_TRUE(log.Contains("   Target image level, targetZ        = 3685.5 \n")) << log;
    const NShotTable after = Table();
    for (int p = 0; p < 2; ++p)
        EXPECT_DOUBLE_EQ(after.shotLight[0].duration[p], 3685.5 / 40);
    EXPECT_DOUBLE_EQ(after.speed[0], 60.0);
}

// Cancel in the report, or a picture whose band no shot has (which makes the report fatal),
// leaves the table as it was; with the log off no log is made.
TEST_F(LightBalanceTest, CancelOrAnUnmatchedBandChangesNothing)
{
    LXApp& app = wxGetApp();
    app.balanceLightLevel = 40;
    struct Case {
        const char* name;
        const char* secondLighting;
        std::vector<wxString> lines;
        bool okOffered;
    } cases[] = {
        {"cancel", kRed, {"Shot= 1 OK                  L_001.dng", "Shot= 2 OK                  L_002.dng"}, true},
        {"no shot has the band", "(Green 530, 1.000s, 50.0%) (Green 530, 1.000s, 50.0%) ",
         {"Shot= 1 OK                  L_001.dng", "Shot= 1 No matching color   L_002.dng Green 530 panel=2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.DestroyPictureList();
        app.CreatePictureList();
        wxFileName::Rmdir(TempPath("set"), wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(MakeDirectories(TempPath("set/")));
        Shot("L_001.dng", 813, kSwir);
        Shot("L_002.dng", 1632, c.secondLighting);
        app.m_currentPicture = 0;
        Report report;
        AnswerReport(report, false);
        m_frame->LightBalance(7, 5);
        ASSERT_TRUE(report.shown);
        EXPECT_EQ(report.lines, c.lines);
        EXPECT_EQ(report.okOffered, c.okOffered);
        const NShotTable after = Table();
        EXPECT_EQ(std::memcmp(&after, &m_table, sizeof after), 0);
    }
    EXPECT_TRUE(Log("_LightBalance.log").empty());
}

// A picture whose file cannot take the balance point is named in the report with its file's path
// and why, in the words every failed write is told in, and its file stays as it was: the set on a
// read-only disk (both pictures), and a file the user made read-only.
TEST_F(LightBalanceTest, AFileThatCannotTakeThePointIsNamedWithTheReason)
{
    LXApp& app = wxGetApp();
    app.balanceLightLevel = 40;
    const wxString first = TempPath("set/L_001.dng"), second = TempPath("set/L_002.dng");
    struct Case {
        const char* name;
        bool readOnlyDisk;  // else the second picture's file is made read-only
        std::vector<wxString> lines;
    };
    const Case cases[] = {
        {"a read-only disk",
         true,
         {"Shot= 1 Header not written  " + first + " could not be written (Read-only file system)",
          "Shot= 2 Header not written  " + second + " could not be written (Read-only file system)"}},
        {"a read-only file",
         false,
         {"Shot= 1 OK                  L_001.dng",
          "Shot= 2 Header not written  " + second + " could not be written (Permission denied)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.DestroyPictureList();
        app.CreatePictureList();
        LXTestDisk disk(TempPath("set"), LXTestDisk::Writable);
        if (!disk.Mounted())
            GTEST_SKIP() << "no file system can be mounted here";
        Shot("L_001.dng", 813, kSwir);
        Shot("L_002.dng", 1632, kRed);
        app.m_currentPicture = 0;
        if (c.readOnlyDisk) {
            ASSERT_TRUE(disk.MakeReadOnly());
        } else {
            ASSERT_EQ(::chmod(second.fn_str(), 0444), 0);
        }
        const std::vector<std::uint8_t> bytes = LXFileBytes(second);
        Report report;
        AnswerReport(report, false);
        m_frame->LightBalance(7, 5);
        ASSERT_TRUE(report.shown);
        EXPECT_EQ(report.lines, c.lines);
        EXPECT_EQ(LXFileBytes(second), bytes);
        EXPECT_EQ(LXField(app.GetPicture(1)->m_header.m_params->wBalanceX), 0);
        ::chmod(second.fn_str(), 0644);
    }
}

TEST_F(LightBalanceTest, RefusedWithoutPanelsOrSample)
{
    LXApp& app = wxGetApp();
    m_frame->LightBalance(7, 5);
    EXPECT_EQ(Messages(), std::vector<wxString>{"Light Energy Setting: No sampled image"});
    m_requests.clear();
    app.m_panelCount = 0;
    m_frame->LightBalance(7, 5);
    EXPECT_EQ(Messages(), std::vector<wxString>{"Light Balance: No light panels are attached."});
    const NShotTable after = Table();
    EXPECT_EQ(std::memcmp(&m_table, &after, sizeof m_table), 0);
}

}  // namespace

namespace {

// A termination request (a logout) while the whitening file is made ends the job as a confirmed
// cancel does: no whitening file from part of the set, the old one stays; the close goes on once
// the job has returned.
TEST_F(BalanceJobsTest, ATerminationRequestEndsTheWhiteningAsItsCancelAndThenCloses)
{
    LXApp& app = wxGetApp();
    for (int b = 1; b <= 4; ++b)
        Shot(wxString::Format("W_%03d.dng", b), 1000 + 100 * b);
    app.m_currentPicture = 0;
    Flags({0, 1, 2, 3});
    const std::string old = "WHITE-SET DATA\nband count: 3\nwhite levels: 100 200 300\n";
    LXPutFileBytes(TempPath("white/set.txt"), std::vector<std::uint8_t>(old.begin(), old.end()));
    const std::vector<std::uint8_t> third = LXFileBytes(TempPath("set/W_003.dng"));
    {
        LXCloseRequestDuringJob close(*m_frame);
        m_onProgress = [&](const LXDialogRequest& r) {
            if (r.value == 2)
                close.Send();
        };
        m_frame->CreateWhiteningFile(7, 5);
        m_onProgress = nullptr;
        EXPECT_TRUE(close.QuitAfterTheJob());
    }
    EXPECT_TRUE(Questions().empty());
    const std::vector<std::uint8_t> now = LXFileBytes(TempPath("white/set.txt"));
    EXPECT_EQ(std::string(now.begin(), now.end()), old);
    EXPECT_EQ(LXFileBytes(TempPath("set/W_003.dng")), third);
    EXPECT_TRUE(LXLeftTemporaryFiles(TempPath("white")).empty());
}

// A termination request (a logout) during the light balance ends it as a confirmed cancel does:
// the pictures after the one in hand are not touched, the report that would ask for OK is not
// shown and no light of the table changes; the close goes on once the job has returned.
TEST_F(LightBalanceTest, ATerminationRequestEndsTheJobAsItsCancelAndThenCloses)
{
    LXApp& app = wxGetApp();
    Shot("L_001.dng", 813, kSwir);
    Shot("L_002.dng", 1632, kRed);
    app.m_currentPicture = 0;
    const std::vector<std::uint8_t> second = LXFileBytes(TempPath("set/L_002.dng"));
    // A report that showed would be confirmed (OK sets the lights): none may show.
    Report report;
    AnswerReport(report, true);
    {
        LXCloseRequestDuringJob close(*m_frame);
        m_onProgress = [&](const LXDialogRequest& r) {
            if (r.value == 1)
                close.Send();
        };
        m_frame->LightBalance(7, 5);
        m_onProgress = nullptr;
        EXPECT_TRUE(close.QuitAfterTheJob());
    }
    EXPECT_FALSE(report.shown) << report.title;
    EXPECT_TRUE(Questions().empty());
    const NShotTable after = Table();
    for (int k = 0; k < kNShotShots; ++k) {
        EXPECT_DOUBLE_EQ(after.speed[k], m_table.speed[k]) << k;
        for (int p = 0; p < 2; ++p)
            EXPECT_DOUBLE_EQ(after.shotLight[k].duration[p], m_table.shotLight[k].duration[p]) << k;
    }
    EXPECT_EQ(LXFileBytes(TempPath("set/L_002.dng")), second);
}

// Pictures of the light balance's progress and report for a person to look at: with
// LORVEX_KEEP_TEST_FILES set they are kept as "light-balance-<what>.png".
class LightBalanceScreenshotsTest : public LightBalanceTest {
protected:
    // Photographs the screen once the window has been drawn and keeps it. (The screen is read
    // over the program's own display connection: an outside program run under the progress
    // dialog would spin an event loop of its own there, which that dialog does not allow.)
    void Shoot(wxWindow& window, const wxString& name)
    {
        window.Raise();
        window.Refresh();
        window.Update();
        const wxImage image = LXShootSettled([&window] { return window.GetScreenRect(); }, 0,
                                             [&window](const wxImage&, const wxRect&) { return window.IsShownOnScreen(); });
        ASSERT_TRUE(image.IsOk());
        const wxString path = m_root + "/light-balance-" + name + ".png";
        ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        // The window is on the screen: its rectangle holds more than one colour.
        wxRect rect = window.GetScreenRect();
        rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
        ASSERT_FALSE(rect.IsEmpty());
        const wxImage cut = image.GetSubImage(rect);
        const unsigned char* p = cut.GetData();
        int differing = 0;
        for (int i = 1; i < cut.GetWidth() * cut.GetHeight(); ++i)
            differing += std::memcmp(p, p + 3 * i, 3) != 0 ? 1 : 0;
        EXPECT_GT(differing, cut.GetWidth()) << name;
        LXKeepTestFile(path, "light-balance-" + name + ".png");
    }
};

TEST_F(LightBalanceScreenshotsTest, ProgressAndReport)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    LXApp& app = wxGetApp();
    app.balanceLightLevel = 40;
    Shot("L_001.dng", 813, kSwir);
    Shot("L_002.dng", 1632, "(Green 530, 1.000s, 50.0%) (Green 530, 1.000s, 50.0%) ");
    app.m_currentPicture = 0;
    m_frame->Show();

    // The job's progress dialog, as the job opens it, after its first picture. Jobs run from
    // the main window's event loop; a modal host gives the dialog one here.
    {
        const LXDialogSink sink = LXSetDialogSink({});
        wxDialog host(m_frame, wxID_ANY, "host", wxPoint(0, 0), wxSize(10, 10));
        bool photographed = false;
        ActWhenModal<wxDialog>([&](wxDialog& modal) {
            LXBatchTexts texts;
            texts.progressTitle = "Performing light balance";
            {
                LXBatchJob job(m_frame, texts, 2);
                job.ItemDone(1, "L_001.dng");
                wxWindow* progress = nullptr;
                for (wxWindow* w : wxTopLevelWindows)
                    if (w->GetLabel() == "Performing light balance")
                        progress = w;
                if (progress != nullptr) {
                    Shoot(*progress, "progress");
                    photographed = true;
                }
            }
            modal.EndModal(wxID_OK);
        });
        host.ShowModal();
        LXSetDialogSink(sink);
        EXPECT_TRUE(photographed);
    }

    // The report of a run with one picture that no shot matches: only Cancel is offered.
    bool shown = false;
    ActWhenModal<lxErrorDialog>([&](lxErrorDialog& dialog) {
        shown = true;
        Shoot(dialog, "report");
        dialog.EndModal(wxID_CANCEL);
    });
    m_frame->LightBalance(7, 5);
    EXPECT_TRUE(shown);
}

}  // namespace
