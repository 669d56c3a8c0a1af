// The built-in N-shot tables on the program's own simulated rig, as a new user runs them after
// `scripts/run`: the rig the program attaches (its lens, wheels and light bridges), the panel
// scan that checks every panel found, the built-in tables, and the real N-shot
// run, reception and saving. LibRaw's unprocessed_raw and ImageMagick judge each saved picture
// against the scene the back rendered: every shot exposed, none clipped, and its levels those of
// the chart in the rig's light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/listbox.h>

#include "FrameLogSupport.h"
#include "NShotRigFixture.h"
#include "ReceptionTestSupport.h"
#include "common/LXModalWatcher.h"
#include "common/LXSideBySide.h"
#include "formats/files/LXFile.h"
#include "ui/settings/lxErrorDialog.h"
#include "engine/devices/MCP2210v1.h"
#include "engine/nshot/NShotRecords.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSwitches.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// A rectangle of the picture, its origin on an even column and row so that each site of the
// 2 x 2 colour cell is the same in every rectangle.
struct Region {
    const char* name;
    int x, y, width, height;
};

// The chart's regions of constant or known colour, in a picture of width x height: the ramp's
// white end (0.97 to 0.99 of white), the even mid grey (above the moving marker, on the same
// side of a two-tap sensor's seam as the white), the yellow patch. None reaches the last column
// or row, so that each can be moved by one sample to another site of the cell.
std::vector<Region> ChartRegions(int width, int height)
{
    auto even = [](int v) { return v & ~1; };
    return {
        {"the ramp's white end", even(width * 97 / 100), even(height * 5 / 16), even(width / 50), even(height / 8)},
        {"the mid grey", even(width * 9 / 16), even(height * 3 / 4 + height / 64), even(width * 3 / 8), even(height * 3 / 64)},
        {"the yellow patch", even(width * 5 / 6 + width / 48), even(height / 32), even(width / 8), even(height * 3 / 16)},
    };
}

// The mean of each site (0,0) (1,0) (0,1) (1,1) of a region of a 16-bit grey picture.
using SiteMeans = std::array<double, 4>;

// The greatest maximum value a PGM's header states.
int PgmMaxValue(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    return magic == "P5" ? max : 0;
}

// ImageMagick's region means of each site of every region, and the picture's largest sample,
// in the picture's own levels; `failure` says why there are none. Runs beside the other shots'
// judging: it leaves its findings here and asserts nothing.
struct Judged {
    std::vector<SiteMeans> regions;
    double largest = 0;
    std::string failure;  // empty when ImageMagick gave every figure
};

Judged JudgeWithImageMagick(const wxString& pgm, const std::vector<Region>& regions)
{
    Judged j;
    const int maxValue = PgmMaxValue(pgm);
    if (maxValue <= 0) {
        j.failure = "no 16-bit PGM at " + pgm.utf8_string();
        return j;
    }
    std::vector<std::string> argv = {"convert", pgm.utf8_string(), "-write", "mpr:picture", "+delete", "mpr:picture"};
    for (const Region& r : regions)
        for (int site = 0; site < 4; ++site) {
            const int dx = site % 2, dy = site / 2;
            // The region moved to the site; the first sample of each pair of it is that site's.
            const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                                     std::to_string(r.x + dx) + "+" + std::to_string(r.y + dy);
            for (const char* a : {"(", "mpr:picture", "-crop"})
                argv.push_back(a);
            argv.push_back(crop);
            for (const char* a : {"+repage", "-define", "sample:offset=10", "-sample", "50%", ")"})
                argv.push_back(a);
        }
    for (const char* a : {"-precision", "12", "-format", "%[fx:mean] %[fx:maxima]\n", "info:"})
        argv.push_back(a);
    const LXToolResult r = LXRunTool(argv);
    if (r.exitCode != 0) {
        j.failure = "ImageMagick ended with " + std::to_string(r.exitCode) + ":\n" + r.output;
        return j;
    }
    std::istringstream lines(r.output);
    std::vector<std::pair<double, double>> figures;
    for (double mean = 0, maxima = 0; lines >> mean >> maxima;)
        figures.emplace_back(mean * maxValue, maxima * maxValue);
    if (figures.size() != 1 + 4 * regions.size()) {
        j.failure = "ImageMagick gave " + std::to_string(figures.size()) + " figures:\n" + r.output;
        return j;
    }
    j.largest = figures[0].second;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        SiteMeans m{};
        for (std::size_t site = 0; site < 4; ++site)
            m[site] = figures[1 + 4 * k + site].first;
        j.regions.push_back(m);
    }
    return j;
}

// The same means computed from a frame the simulator rendered (its active area at ax, ay).
SiteMeans RenderedMeans(const std::vector<std::uint16_t>& frame, int frameWidth, int ax, int ay, const Region& r)
{
    SiteMeans sum{};
    std::array<double, 4> count{};
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const std::size_t site = static_cast<std::size_t>((y - r.y) % 2 * 2 + (x - r.x) % 2);
            sum[site] += frame[static_cast<std::size_t>(ay + y) * frameWidth + ax + x];
            count[site] += 1;
        }
    for (std::size_t k = 0; k < 4; ++k)
        sum[k] /= count[k];
    return sum;
}

// One saved shot as LibRaw and ImageMagick read it, and what the back rendered of its scene.
struct ShotJudging {
    LXToolResult raw;  // unprocessed_raw's run
    Judged judged;     // ImageMagick's figures of the PGM it wrote
    // Of each region: the means of the scene without noise and of its black.
    std::vector<SiteMeans> wanted, dark;
};

// What the outside programs make of the shot of `shape` saved at path, or (scene) what the back
// rendered of it. Runs beside the run and the other shots' judging.
void JudgeShot(const wxString& path, const LXZpSimFrameShape& shape, bool scene, ShotJudging& out)
{
    int fw = 0, fh = 0, ax = 0, ay = 0, aw = 0, ah = 0;
    if (!LXZpSimFrameSize(shape, fw, fh) || !LXZpSimActiveArea(shape, ax, ay, aw, ah))
        return;  // the test asserts the sizes itself
    const std::vector<Region> regions = ChartRegions(aw, ah);
    if (!scene) {
        out.raw = LXRunTool({"unprocessed_raw", "-q", path.utf8_string()});
        if (out.raw.exitCode == 0)
            out.judged = JudgeWithImageMagick(path + ".pgm", regions);
        return;
    }
    LXZpSimFrameShape clean = shape;
    clean.noise = false;
    LXZpSimFrameShape closed = clean;
    closed.closedShutter = true;
    const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(clean);
    for (const Region& r : regions)
        out.wanted.push_back(RenderedMeans(lit, fw, ax, ay, r));
    const std::vector<std::uint16_t> black = LXZpSimRenderFrame(closed);
    for (const Region& r : regions)
        out.dark.push_back(RenderedMeans(black, fw, ax, ay, r));
}

}  // namespace

// Each shot of the built-in tables is lit by one channel of every panel at full power, through
// the lens's widest aperture for 1 s. On the program's default back and on the K0 back every
// shot's white is well exposed with room above it, nothing is clipped, and each
// region of the chart holds what the back rendered of the scene, its mid grey a fifth of white
// above black as the chart's is.
TEST_F(NShotDefaultRigTest, TheBuiltInTablesExposeEveryShotTrulyAndUnclipped)
{
    LX_REQUIRE_TOOL("unprocessed_raw");
    LX_REQUIRE_TOOL("convert");
    const char* const backs[] = {"R746", "K0"};
    for (const char* model : backs) {
        SCOPED_TRACE(model);
        LXApp& app = wxGetApp();
        std::remove(m_frameLog.c_str());
        StartRig();
        if (HasFatalFailure())
            return;
        const NShotTable& table = app.m_nshotTables[0];
        ASSERT_EQ(LXField(table.isCurrent), 1);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(table.panelChecked[p], 1) << "panel " << p + 1;
        Connect(model, std::string("DEFRIG") + model);
        const int before = app.PictureCount();

        // Each shot is judged (LibRaw, ImageMagick and the renders of its scene) as soon as it is
        // saved, beside the run and the other shots' judging; the findings are asserted below.
        std::vector<ShotJudging> judging(6);
        std::vector<char> started(judging.size(), 0);
        LXSideBySideJobs judges;
        auto judge = [&](std::size_t i, const wxString& path, const LXZpSimFrameShape& shape) {
            started[i] = 1;
            for (const bool scene : {false, true})
                judges.Add([&judging, i, path, shape, scene] { JudgeShot(path, shape, scene, judging[i]); });
        };
        std::size_t reportsSeen = 0;
        auto judgeSaved = [&] {
            for (; reportsSeen < m_reports.size(); ++reportsSeen) {
                const SavingReportSeen& r = m_reports[reportsSeen];
                if (r.code != kLXSavedPicture || !r.result)
                    continue;
                const std::vector<LXZpSimFrameShape> delivered = DeliveredFrames();
                for (std::size_t i = 0; i < judging.size() && i < delivered.size(); ++i) {
                    const int index = before + static_cast<int>(i);
                    if (started[i] == 0 && index < app.PictureCount() &&
                        LXLoadNarrow(app.GetPicture(index)->m_path) == r.result->picturePath)
                        judge(i, r.result->picturePath, delivered[i]);
                }
            }
        };

        const std::vector<LXZpSimFrameShape> frames = RunSixShots(judgeSaved);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(frames.size(), 6u);
        // Each shot as the program saved it, and where its regions lie.
        struct Shot {
            int aw = 0, ah = 0;
            std::vector<Region> regions;
        };
        std::vector<Shot> shots(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("shot " + std::to_string(i + 1));
            const LXZpSimFrameShape& shape = frames[i];
            Shot& shot = shots[i];
            // The rig as the frame saw it: the widest aperture, 1 s, lit by the panels (one
            // channel of each at full level: 63 of 255 on the 64-level panels, 127 on the
            // 128-level one) for part of the exposure at least.
            EXPECT_NEAR(shape.fNumber, 2.8, 1e-9);
            EXPECT_EQ(shape.exposureMs, 1000);
            EXPECT_GT(shape.light, kLXSimStrayLight) << "the panels lit the shot";
            EXPECT_LE(shape.light, kLXSimStrayLight + kLXSimChannelLight * (63 + 127 + 63) / 255.0 + 1e-12);
            const wxString path = LXLoadNarrow(app.GetPicture(before + static_cast<int>(i))->m_path);
            ASSERT_TRUE(wxFileName::FileExists(path)) << path;
            LXKeepTestFile(path, wxString::Format("default_rig_%s_shot%d.dng", model, static_cast<int>(i) + 1));
            const LXheader& header = app.GetPicture(before + static_cast<int>(i))->m_header;
            ASSERT_NE(LXField(header.m_params), nullptr);
            ASSERT_EQ(header.m_params->darkDone, 0) << "the file holds the samples as read";
            ASSERT_EQ(header.m_params->gainDone, 0);
            int fw = 0, fh = 0, ax = 0, ay = 0;
            ASSERT_TRUE(LXZpSimFrameSize(shape, fw, fh));
            ASSERT_TRUE(LXZpSimActiveArea(shape, ax, ay, shot.aw, shot.ah));
            ASSERT_EQ(header.m_width, shot.aw);
            ASSERT_EQ(header.m_height, shot.ah);
            shot.regions = ChartRegions(shot.aw, shot.ah);
            // A shot whose saving report did not name it is judged now.
            if (started[i] == 0)
                judge(i, path, shape);
        }
        judges.Finish();

        for (std::size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE("shot " + std::to_string(i + 1));
            const Shot& shot = shots[i];
            const std::vector<Region>& regions = shot.regions;
            const LXToolResult& raw = judging[i].raw;
            ASSERT_EQ(raw.exitCode, 0) << raw.output;
            const Judged& judged = judging[i].judged;
            ASSERT_TRUE(judged.failure.empty()) << judged.failure;
            EXPECT_LT(judged.largest, 4095.0) << "no sample is clipped";

            // The scene as the back rendered it, without noise, against ImageMagick's figures.
            ASSERT_EQ(judging[i].wanted.size(), regions.size());
            ASSERT_EQ(judging[i].dark.size(), regions.size());
            std::vector<SiteMeans> signal;
            for (std::size_t k = 0; k < regions.size(); ++k) {
                SCOPED_TRACE(regions[k].name);
                const SiteMeans& want = judging[i].wanted[k];
                const SiteMeans& dark = judging[i].dark[k];
                SiteMeans s{};
                for (std::size_t site = 0; site < 4; ++site) {
                    EXPECT_NEAR(judged.regions[k][site], want[site], 1.5 + 0.002 * want[site]) << "site " << site;
                    s[site] = judged.regions[k][site] - dark[site];
                }
                signal.push_back(s);
            }
            // White exposed with room above it (its brightest channel, as read). Each shot's
            // light is one narrow band: the sensor channel that sees it best takes the white to
            // between a quarter and four fifths of the range, by how well it sees the band.
            const SiteMeans& white = judged.regions[0];
            const double top = *std::max_element(white.begin(), white.end());
            EXPECT_GT(top, 0.2 * 4095) << "the chart's white is exposed well";
            EXPECT_LT(top, 0.88 * 4095) << "the chart's white leaves room above it";
            // Linear: each site's mid grey above black stands to its white as the chart's grey
            // to the ramp's level at the middle of its region (on the sites whose channel sees
            // the band: a channel blind to it holds its dark level and noise alone).
            const double ramp = LXZpSimChartColour(regions[0].x + regions[0].width / 2, regions[0].y, shot.aw, shot.ah)[1];
            const double grey = LXZpSimChartColour(regions[1].x, regions[1].y, shot.aw, shot.ah)[1];
            ASSERT_EQ(grey, LXZpSimMidGrey());
            for (std::size_t site = 0; site < 4; ++site) {
                if (signal[0][site] > 0.05 * 4095) {
                    EXPECT_NEAR(signal[1][site] / signal[0][site], grey / ramp, 0.02 * grey / ramp) << "site " << site;
                }
            }
        }
        EXPECT_TRUE(Boxes("Capture Error").empty());
        m_frame->StopSavingThread();
        zpCloseFirewire();
        LXZpSimReset();
        app.m_shutterPort.reset();
        app.DetachSimulatedDevices();
        LXPumpEventsUntil([] { return false; }, 50);
    }
}

// The lamp button's viewing lights light the chart while they are on: the light a back's live
// frame or capture gathers rises by the selected shot's channels of every panel, and falls back
// to the darkened studio's stray light when the lamp goes off.
TEST_F(NShotDefaultRigTest, TheViewingLightsLightTheChartWhileTheLampIsOn)
{
    StartRig();
    LXApp& app = wxGetApp();
    ASSERT_FALSE(HasFatalFailure());
    NShotTable& table = app.m_nshotTables[0];
    std::memset(table.viewingLight, 0, sizeof table.viewingLight);
    for (int p = 0; p < app.m_panelCount; ++p)
        table.viewingLight[0][p] = 1;
    EXPECT_NEAR(LXSimRigLightNow().light, kLXSimStrayLight, 1e-12) << "every light off";
    ASSERT_EQ(app.m_viewingLightOn, 0);
    app.ViewingLights(2);
    EXPECT_EQ(app.m_viewingLightOn, 1);
    const double lit = LXSimRigLightNow().light;
    EXPECT_GT(lit, kLXSimStrayLight + kLXSimChannelLight / 8) << "the viewing lights add theirs";
    app.ViewingLights(2);
    EXPECT_EQ(app.m_viewingLightOn, 0);
    EXPECT_NEAR(LXSimRigLightNow().light, kLXSimStrayLight, 1e-12) << "the lamp is off again";
}

// Light balance on fresh captures: twelve pictures of two runs of the built-in table, still
// holding the headers the capture made, are balanced from a point of the chart's white. Each
// picture's file takes the balance point in place and is read back: the update writes only what
// the balance changed and raises no box. Once every picture raised "Header Update Warning" with
// "Header: 1 =>Data differences 1,-32733" (the kind a capture keeps against the file's CFA code),
// twelve boxes for a balance that was right.
TEST_F(NShotDefaultRigTest, LightBalanceOnTwelveFreshCapturesRaisesNoBox)
{
    StartRig();
    ASSERT_FALSE(HasFatalFailure());
    LXApp& app = wxGetApp();
    Connect("K0", "BALANCE12");
    const int before = app.PictureCount();
    for (int run = 0; run < 2; ++run) {
        RunSixShots();
        ASSERT_FALSE(HasFailure());
    }
    ASSERT_EQ(app.PictureCount(), before + 12);
    app.m_currentPicture = app.PictureCount() - 1;
    const LXheader& header = app.GetPicture(app.m_currentPicture)->m_header;
    const Region white = ChartRegions(header.m_width, header.m_height)[0];
    const int x = white.x + white.width / 2, y = white.y + white.height / 2;

    std::vector<wxString> lines;
    LXModalWatcher<lxErrorDialog> report([&lines](lxErrorDialog& dialog) {
        for (unsigned i = 0; i < dialog.m_listBox->GetCount(); ++i)
            lines.push_back(dialog.m_listBox->GetString(i));
        dialog.EndModal(wxID_CANCEL);
    });
    m_dialogs.Clear();
    m_frame->LightBalance(x, y);
    EXPECT_TRUE(Boxes("Header Update Warning").empty()) << Boxes("Header Update Warning").front().text;
    // Every picture was balanced and its file took the point.
    ASSERT_EQ(lines.size(), 12u);
    for (const wxString& line : lines)
        EXPECT_TRUE(line.Contains(" OK ")) << line;
    for (int i = before; i < app.PictureCount(); ++i) {
        LXpicture read;
        ASSERT_TRUE(LXNamePicture(read, LXLoadNarrow(app.GetPicture(i)->m_path)));
        ASSERT_EQ(ReadHeaderOnly(&read, &read.m_header), LXFE_OK);
        EXPECT_EQ(LXField(read.m_header.m_params->wBalanceX), x);
        EXPECT_EQ(LXField(read.m_header.m_params->wBalanceY), y);
    }
}
