// Raw DNGs of the layouts other programs write beyond one directory of 8- or 16-bit samples:
// packed samples of other depths, one lossless-JPEG stream in a strip, masked borders around
// the active area, a preview first with the raw picture next in the chain. The view and the
// folder's thumbnails show each as LibRaw renders it (CIEDE2000 patch by patch), and a file
// whose chain holds no full picture is refused in words that say so.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "ContactRunSupport.h"
#include "ViewFixtures.h"
#include "common/LXColourDifference.h"
#include "common/LXLogRecorder.h"
#include "common/LXOutsideFiles.h"
#include "common/LXRawKindFiles.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

const LXRawKind kViewKinds[] = {
    {"packed 10-bit", 10},
    {"packed 12-bit, big-endian", 12, false, 0, 0, 0, 0, false, true},
    {"packed 14-bit", 14},
    {"lossless JPEG in one strip", 14, true},
    {"masked borders", 16, false, 6, 8, 2, 4},
    {"lossless JPEG tiles with borders", 14, true, 2, 2, 4, 6, false, false, 64},
    {"preview first, raw next", 16, false, 0, 0, 0, 0, true},
    {"preview first, lossless JPEG strip with borders", 12, true, 4, 2, 4, 6, true},
};

// The chart as the camera of the outside DNG writer sees it, a mosaic (RGGB) of the kind's depth;
// its matrix and neutral go with it.
std::vector<std::uint16_t> KindMosaic(const LXPatchScene& scene, int bits, double matrix[9], double neutral[3])
{
    const LXOutsideDng camera;
    for (int i = 0; i < 9; ++i)
        matrix[i] = camera.matrix[i / 3][i % 3];
    const std::array<double, 3> n = LXAsShotNeutral(camera);
    std::copy(n.begin(), n.end(), neutral);
    const std::array<double, 3> white = LXCameraValues(camera, {255, 255, 255});
    const double top = std::max({white[0], white[1], white[2]});
    const double level = (1u << bits) - 1;
    std::vector<std::array<double, 3>> values;
    for (const auto& c : scene.colours)
        values.push_back(LXCameraValues(camera, c));
    std::vector<std::uint16_t> mosaic(static_cast<std::size_t>(scene.Width()) * scene.Height());
    for (int y = 0; y < scene.Height(); ++y)
        for (int x = 0; x < scene.Width(); ++x) {
            const int colour = (y & 1) + (x & 1);  // 0 red, 1 green, 2 blue
            const double v = values[static_cast<std::size_t>(scene.PatchAt(x, y))][static_cast<std::size_t>(colour)];
            mosaic[static_cast<std::size_t>(y) * scene.Width() + x] =
                static_cast<std::uint16_t>(std::lround(std::clamp(v / top, 0.0, 1.0) * level));
        }
    return mosaic;
}

// LibRaw's rendering of a file with its own white balance, no brightening and the sRGB curve,
// 0..1 red, green, blue.
bool KindReference(const wxString& path, int& width, int& height, std::vector<float>& rgb)
{
    const std::string file(path.utf8_str()), ppm = file + ".ppm";
    const LXToolResult made =
        LXRunTool({"dcraw_emu", "-w", "-W", "-c", "0", "-o", "1", "-g", "2.4", "12.92", "-6", "-Z", ppm, file});
    int channels = 0;
    std::vector<std::uint16_t> samples;
    if (made.exitCode != 0 || !LXReadPnm16(wxString::FromUTF8(ppm), width, height, channels, samples) || channels != 3)
        return false;
    rgb.resize(samples.size());
    std::transform(samples.begin(), samples.end(), rgb.begin(), [](std::uint16_t v) { return v / 65535.0f; });
    return true;
}

std::array<double, 3> KindMean(const std::vector<float>& rgb, int width, int x0, int y0, int x1, int y1)
{
    double sum[3] = {0, 0, 0};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
    const double n = static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

class ViewRawKindsTest : public LXViewTest {};

} // namespace

TEST_F(ViewRawKindsTest, EachKindIsShownAsLibRawRendersIt)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    MakeView(800, 600);
    const LXPatchScene scene = LXChartScene(64);
    for (const LXRawKind& k : kViewKinds) {
        SCOPED_TRACE(k.name);
        double matrix[9], neutral[3];
        const std::vector<std::uint16_t> mosaic = KindMosaic(scene, k.bits, matrix, neutral);
        const wxString path = TempPath(wxString::Format("kind_%zu.dng", static_cast<std::size_t>(&k - kViewKinds)));
        ASSERT_TRUE(LXWriteRawKindDng(path, k, mosaic, scene.Width(), scene.Height(), matrix, neutral));
        LXKeepTestFile(path);
        int rw = 0, rh = 0;
        std::vector<float> reference;
        ASSERT_TRUE(KindReference(path, rw, rh, reference));
        ASSERT_EQ(rw, scene.Width());
        ASSERT_EQ(rh, scene.Height());

        LXLogRecorder log;
        ASSERT_NE(OpenPicture(path), nullptr);
        ASSERT_EQ(m_frame->ShowCurrentPicture(true), 0);
        const LXimage& view = wxGetApp().m_displayImage;
        ASSERT_NE(LXField(view.m_colourPixels), nullptr);
        ASSERT_GT(LXField(view.m_height), 0);
        // The view holds the active area alone, its sides in the ratio of the scene's.
        EXPECT_NEAR(static_cast<double>(view.m_width) / view.m_height,
                    static_cast<double>(scene.Width()) / scene.Height(), 0.05);
        const std::size_t stride = static_cast<std::size_t>(view.m_colourBytes) / view.m_height;
        const double sx = static_cast<double>(view.m_width) / scene.Width();
        const double sy = static_cast<double>(view.m_height) / scene.Height();
        double sum = 0, worst = 0;
        const int patches = scene.columns * scene.rows;
        for (int p = 0; p < patches; ++p) {
            const int x0 = p % scene.columns * scene.side + scene.side / 4, x1 = x0 + scene.side / 2 - 1;
            const int y0 = p / scene.columns * scene.side + scene.side / 4, y1 = y0 + scene.side / 2 - 1;
            const std::array<double, 3> ours =
                LXMeanColour(view.m_colourPixels, stride, static_cast<int>(x0 * sx), static_cast<int>(y0 * sy),
                             static_cast<int>(x1 * sx), static_cast<int>(y1 * sy), true);
            const double e = DeltaE2000(LabOf(ours), LabOf(KindMean(reference, rw, x0, y0, x1, y1)));
            sum += e;
            worst = std::max(worst, e);
        }
        std::printf("%-50s CIEDE2000 mean %.2f, max %.2f\n", k.name, sum / patches, worst);
        EXPECT_LE(sum / patches, 1.0);
        EXPECT_LT(worst, 2.0);
    }
}

// A DNG whose only picture is a preview says so, whether or not a sub-directory holds the raw.
TEST_F(ViewRawKindsTest, AChainWithoutAFullPictureIsRefusedInWordsThatSaySo)
{
    MakeView(800, 600);
    LXPatchScene scene = LXChartScene(32);
    LXOutsideDng alone;
    alone.extra = {LXTiffExtraEntry{254, 4, 1, LXLittleLongs({1})}};
    LXOutsideDng sub = alone;
    sub.extra.push_back(LXTiffExtraEntry{330, 4, 1, LXLittleLongs({8})});
    struct Case {
        const char* name;
        LXOutsideDng dng;
        const char* words;
    };
    const Case cases[] = {
        {"preview alone", alone,
         "its first picture is a reduced-resolution preview, and no raw picture of full resolution follows it"},
        {"raw in a sub-directory", sub,
         "its first picture is a reduced-resolution preview, and its raw picture lies in a sub-directory, which "
         "is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(wxString::Format("preview_%zu.dng", static_cast<std::size_t>(&c - cases)));
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, c.dng));
        LXLogRecorder log;
        ASSERT_NE(OpenPicture(path), nullptr);
        EXPECT_NE(m_frame->ShowCurrentPicture(true), 0);
        const auto told = std::find_if(log.Entries().begin(), log.Entries().end(), [&](const LXLogRecorder::Entry& e) {
            return e.level == wxLOG_Error && e.text.Contains(std::string("cannot be shown: ") + c.words);
        });
        std::string logged;
        for (const LXLogRecorder::Entry& e : log.Entries())
            logged += e.text.utf8_string() + "\n";
        EXPECT_NE(told, log.Entries().end()) << logged;
    }
}

namespace {

class RawKindsFolderTest : public LXContactFolderTest {};

} // namespace

// The thumbnails of a folder of these kinds show what the view shows: one colour filling each
// picture, the middle of each thumbnail against LibRaw's.
TEST_F(RawKindsFolderTest, ThumbnailsOfEachKindShowWhatLibRawShows)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LXPatchScene flat;
    flat.columns = 3;
    flat.rows = 2;
    flat.side = 64;
    flat.colours.assign(6, {193, 90, 99});
    std::vector<wxString> names;
    for (const LXRawKind& k : kViewKinds) {
        double matrix[9], neutral[3];
        const std::vector<std::uint16_t> mosaic = KindMosaic(flat, k.bits, matrix, neutral);
        names.push_back(wxString::Format("kind_%zu.dng", static_cast<std::size_t>(&k - kViewKinds)));
        ASSERT_TRUE(LXWriteRawKindDng(m_folder + names.back(), k, mosaic, flat.Width(), flat.Height(), matrix, neutral));
    }
    wxGetApp().m_workingFolder = m_folder;
    PostMenu(10083);
    ASSERT_TRUE(WaitForContactRun());
    LXApp& app = wxGetApp();
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(8).Find("not read as pictures"), wxNOT_FOUND)
        << m_frame->GetStatusBar()->GetStatusText(8);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(kViewKinds[i].name);
        int rw = 0, rh = 0;
        std::vector<float> reference;
        ASSERT_TRUE(KindReference(m_folder + names[i], rw, rh, reference));
        const std::array<double, 3> theirs = KindMean(reference, rw, rw / 2 - 8, rh / 2 - 8, rw / 2 + 8, rh / 2 + 8);
        bool found = false;
        for (const LXpicture& p : *app.m_pictures) {
            const std::uint8_t* thumbnail = p.m_thumbnail;  // a copy: the packed field may be misaligned
            if (LXLoadNarrow(p.m_fileName) != names[i] || thumbnail == nullptr)
                continue;
            found = true;
            const int side = app.m_thumbMaxSize;
            const std::array<double, 3> ours = LXMeanColour(thumbnail, static_cast<std::size_t>(side) * 3, side / 2 - 2,
                                                            side / 2 - 2, side / 2 + 2, side / 2 + 2, true);
            EXPECT_LT(DeltaE2000(LabOf(ours), LabOf(theirs)), 1.0)
                << ours[0] * 255 << " " << ours[1] * 255 << " " << ours[2] * 255 << " against " << theirs[0] * 255
                << " " << theirs[1] * 255 << " " << theirs[2] * 255;
        }
        EXPECT_TRUE(found);
    }
}
