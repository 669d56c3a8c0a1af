// The colours of a capture against the scene's own: a simulated back shoots its chart, the real
// main window saves it, and both an outside raw developer (LibRaw's dcraw_emu, trusting the
// file's white balance and matrices) and the program's own developer must render the chart's
// neutral rows neutral and its colour patches close to the scene's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "MainWindowFixture.h"
#include "NShotRigFixture.h"
#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "common/LXColourDifference.h"
#include "common/LXLogRecorder.h"
#include "common/LXScreenShots.h"
#include "common/LXSideBySide.h"
#include "engine/capture/LXCaptureSession.h"
#include "engine/develop/LXDevelop.h"
#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXZpdevSim.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

using Rgb = std::array<double, 3>;

// The mean sRGB value (0..1 per channel) of a box of a picture file, as ImageMagick reads it,
// and the largest channel value found in the box.
struct BoxMean {
    Rgb mean{};
    double maximum = 0;
};

// The means of several boxes of a picture file, all read by ImageMagick from one decoding of it.
std::vector<BoxMean> MeansOfBoxes(const wxString& file, const std::vector<PictureBox>& boxes)
{
    std::vector<BoxMean> means;
    for (const std::array<double, 4>& f : BoxFigures(Utf8(file), boxes))
        means.push_back({{f[0], f[1], f[2]}, f[3]});
    return means;
}

BoxMean MeanOfBox(const wxString& file, const PictureBox& b)
{
    return MeansOfBoxes(file, {b}).front();
}

// The fraction of a picture file's pixels of which a channel is at full scale, as ImageMagick
// reads the file.
double ClippedFraction(const wxString& file)
{
    const LXToolResult r = LXRunTool({"convert", Utf8(file), "-channel", "RGB", "-separate", "+channel",
                                      "-evaluate-sequence", "Max", "-fill", "black", "+opaque", "white", "-format",
                                      "%[fx:mean]", "info:"});
    double fraction = -1;
    std::istringstream(r.output) >> fraction;
    return fraction;
}

// The false colour on the chart's lines of 1, 2 and 4 pixels (the left, middle and right third
// of its third band), as ImageMagick reads a picture file in CIELab: per third the mean chroma
// of its pixels, and the a* and b* of its mean colour.
struct BarColour {
    double chroma = -1, a = 0, b = 0;
};
std::array<BarColour, 3> BarsColour(const wxString& file, int W, int H)
{
    std::array<BarColour, 3> out;
    LXSideBySide(3, [&](std::size_t third) {
        const int w = W / 6, h = H / 16;
        const int x = static_cast<int>(third) * W / 3 + W / 12, y = H * 5 / 8 - h / 2;
        const LXToolResult r = LXRunTool(
            {"convert", Utf8(file), "-crop", fmt::format("{}x{}+{}+{}", w, h, x, y), "+repage", "-colorspace", "Lab",
             "-format", "%[fx:mean.g] %[fx:mean.b] ", "-write", "info:", "-fx", "hypot(u.g-0.5,u.b-0.5)", "-format",
             "%[fx:mean]", "info:"});
        std::istringstream in(r.output);
        double a = 0, b = 0, c = -1;
        in >> a >> b >> c;
        // ImageMagick keeps a* and b* as 0..1 about 0.5 for -128..127.
        out[third] = {c * 255, (a - 0.5) * 255, (b - 0.5) * 255};
    });
    return out;
}

// What a judge found in one rendering of the chart, for the record.
struct ChartFindings {
    std::array<double, 6> deltaE{};
    double clipped = 0;       // fraction of all pixels with a channel at full scale
    std::vector<double> ramp;  // the grey ramp's green, left to right, 0..1
    std::array<BarColour, 3> bars;
};

// Judges one rendering of the chart (a W x H picture file): neutral rows neutral, patches within
// patchLimit (ΔE2000) of the scene once the exposure is matched on the mid grey. Returns the mid
// grey's box.
// With findings, it also records the patches' ΔE2000, the grey ramp and the lines' false colour
// and, for the program's own renderings (ours), requires no patch or box clipped, the ramp rising
// to its end and (almost) no pixel at full scale.
BoxMean JudgeChart(const wxString& file, const char* what, ChartFindings* findings = nullptr, bool ours = false,
                   double patchLimit = 5.0)
{
    SCOPED_TRACE(what);
    const LXToolResult size = LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(file)});
    int W = 0, H = 0;
    std::istringstream(size.output) >> W >> H;
    EXPECT_GT(W, 0) << size.output;
    if (W <= 0 || H <= 0)
        return {};

    auto linear = [](const Rgb& s) { return Rgb{SrgbToLinear(s[0]), SrgbToLinear(s[1]), SrgbToLinear(s[2])}; };
    // Neutral rows: the mid grey (above the marker's rows) and the ramp at a third and two thirds;
    // then the six patches.
    const int box = std::max(8, W / 40);
    std::vector<PictureBox> boxes = {{W / 2 - box / 2, H * 3 / 4 + H / 64, box, std::max(4, H / 64)},
                                     {W / 3, H * 3 / 8, box, box},
                                     {W * 2 / 3, H * 3 / 8, box, box}};
    for (int p = 0; p < 6; ++p)
        boxes.push_back({(2 * p + 1) * W / 12 - box / 2, H / 8 - box / 2, box, box});
    const std::vector<BoxMean> means = MeansOfBoxes(file, boxes);
    const BoxMean& grey = means[0];
    for (const BoxMean& n : {means[0], means[1], means[2]}) {
        const Rgb l = linear(n.mean);
        EXPECT_NEAR(l[0] / l[1], 1.0, 0.04) << "R/G of a neutral row; sRGB " << n.mean[0] * 255 << ","
                                             << n.mean[1] * 255 << "," << n.mean[2] * 255;
        EXPECT_NEAR(l[2] / l[1], 1.0, 0.04) << "B/G of a neutral row; sRGB " << n.mean[0] * 255 << ","
                                             << n.mean[1] * 255 << "," << n.mean[2] * 255;
    }
    // Exposure matched on the mid grey.
    const double k = LXZpSimMidGrey() / std::max(1e-6, linear(grey.mean)[1]);
    for (int p = 0; p < 6; ++p) {
        const BoxMean& patch = means[3 + static_cast<std::size_t>(p)];
        const Rgb l = linear(patch.mean);
        const Rgb seen{LinearToSrgb(k * l[0]), LinearToSrgb(k * l[1]), LinearToSrgb(k * l[2])};
        const std::array<double, 3> scene8 = LXZpSimPatchSrgb(p);
        const Rgb scene{scene8[0] / 255, scene8[1] / 255, scene8[2] / 255};
        if (findings)
            findings->deltaE[static_cast<std::size_t>(p)] = DeltaE2000(LabOf(scene), LabOf(seen));
        EXPECT_LT(DeltaE2000(LabOf(scene), LabOf(seen)), patchLimit)
            << "patch " << p << ": rendered sRGB " << seen[0] * 255 << "," << seen[1] * 255 << "," << seen[2] * 255
            << " (as stored " << patch.mean[0] * 255 << "," << patch.mean[1] * 255 << "," << patch.mean[2] * 255
            << "), scene " << scene8[0] << "," << scene8[1] << "," << scene8[2];
    }
    if (!findings)
        return grey;
    // No patch and no neutral box clipped in any channel.
    if (ours) {
        for (std::size_t i = 0; i < means.size(); ++i)
            EXPECT_LT(means[i].maximum, 0.999) << "box " << i << " reaches full scale";
    }
    // The grey ramp (dark at the left, the scene's white at the right) rises to its very end:
    // sixteen boxes along it, the last at its right edge.
    std::vector<PictureBox> ramp;
    const int steps = 16, rw = std::max(4, W / 64);
    for (int k = 0; k < steps; ++k)
        ramp.push_back({(W - rw - 2) * k / (steps - 1), H * 3 / 8 - box / 2, rw, box});
    const std::vector<BoxMean> rampMeans = MeansOfBoxes(file, ramp);
    for (int k = 0; k < steps; ++k) {
        findings->ramp.push_back(rampMeans[static_cast<std::size_t>(k)].mean[1]);
        if (ours && k > 0) {
            EXPECT_GT(findings->ramp[static_cast<std::size_t>(k)], findings->ramp[static_cast<std::size_t>(k) - 1] + 0.5 / 255)
                << "ramp step " << k << " of " << steps - 1;
        }
    }
    findings->clipped = ClippedFraction(file);
    EXPECT_GE(findings->clipped, 0.0);
    if (ours) {
        EXPECT_LT(rampMeans.back().maximum, 0.999) << "the ramp's end is not clipped";
        // The 1-pixel lines' false colour reaches full scale in a channel here and there, as in
        // LibRaw's rendering (6 % of its pixels); a tone curve that turns the upper part of
        // the range white clips a quarter of the picture and more.
        EXPECT_LT(findings->clipped, 0.05) << "of the pixels have a channel at full scale";
    }
    findings->bars = BarsColour(file, W, H);
    // For the record: what the judge measured.
    std::string line = fmt::format("{}: clipped {:.4f}; patches' ΔE2000", what, findings->clipped);
    for (double d : findings->deltaE)
        line += fmt::format(" {:.2f}", d);
    line += "; ramp";
    for (double v : findings->ramp)
        line += fmt::format(" {:.0f}", v * 255);
    line += "; lines of 1, 2, 4 pixels: chroma, mean a* b*";
    for (const BarColour& c : findings->bars)
        line += fmt::format(" {:.1f} ({:.1f} {:.1f})", c.chroma, c.a, c.b);
    std::printf("%s\n", line.c_str());
    return grey;
}

// The chart's lines of 1, 2 and 4 pixels show no more false colour than LibRaw's AHD
// demosaicing of the same file gives them. (Lines of 1 pixel lie at the limit of what a colour
// mosaic resolves: every demosaicing shows false colour there; the wider lines it renders
// neutral.)
void ExpectBarsNoWorseThan(const ChartFindings& ours, const ChartFindings& outside)
{
    const char* const names[3] = {"1-pixel lines", "2-pixel lines", "4-pixel lines"};
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(names[t]);
        const BarColour& o = ours.bars[t];
        const BarColour& l = outside.bars[t];
        ASSERT_GE(o.chroma, 0.0);
        ASSERT_GE(l.chroma, 0.0);
        EXPECT_LE(o.chroma, l.chroma * 1.2 + 2.0) << "mean chroma; LibRaw's " << l.chroma;
    }
}

// LibRaw's rendering of a DNG into out, as an outside developer that trusts the file: its white
// balance, matrices and black level; no brightening, sRGB's curve. False when dcraw_emu failed.
bool RenderOutside(const wxString& dng, const wxString& out)
{
    const LXToolResult raw = LXRunTool(
        {"sh", "-c", fmt::format("dcraw_emu -w -W -g 2.4 12.92 -T -Z - '{}' > '{}'", Utf8(dng), Utf8(out))});
    EXPECT_EQ(raw.exitCode, 0) << raw.output;
    return raw.exitCode == 0;
}

// The program's own develop of a picture with its default develop settings: the TIFF it wrote
// below root (beside `other` and the camera's data files); empty when none was written.
wxString DevelopOwn(const wxString& dng, const wxString& root, const wxString& other)
{
    auto develop = std::make_shared<LXDevelop>(nullptr, false);
    develop->BeginRun();
    bool read = false;
    const int rc = develop->DevelopPicture(dng, read);
    develop->EndRun();
    EXPECT_EQ(rc, 0);
    wxArrayString files;
    wxDir::GetAllFiles(root, &files, "*.tif");
    wxString developed;
    for (const wxString& f : files)
        if (f != other && !f.Contains("ZP Data Files"))
            developed = f;
    EXPECT_FALSE(developed.empty()) << wxJoin(files, '\n');
    return developed;
}

}  // namespace

class PictureColourTest : public OnMainWindow<ReceptionTest> {};

TEST_F(PictureColourTest, NeutralsStayNeutralAndPatchesKeepTheScenesColours)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("identify");
    Connect("R8068", "COLOUR1");
    LXApp& app = wxGetApp();
    // A lens on a serial shutter (no port open: nothing is sent), set three steps down from its
    // widest aperture of f/2.8.
    wxString error;
    ASSERT_TRUE(app.InitShutterTables(error)) << error;
    app.m_shutterCom = 0;
    app.m_lensMinF = 2.8;
    app.m_lensMinFIndex = 20;
    app.m_apertureCode = 3;
    ASSERT_GT(app.m_fNumbers.GetCount(), 23u);
    const wxString fNumber = app.m_fNumbers[23];
    CaptureOne();
    app.m_shutterCom = -1;
    const wxString dng = LXLoadNarrow(app.GetPicture(0)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, "colour_chart.dng");
    if (LXHaveTool("exiftool")) {
        // The lens as captured: the f-number it was set to, its widest aperture as such.
        const LXToolResult tags = LXRunTool({"exiftool", "-s3", "-n", "-FNumber", "-MaxApertureValue", Utf8(dng)});
        std::istringstream in(tags.output);
        double f = 0, widest = 0, wanted = 0;
        in >> f >> widest;
        fNumber.ToCDouble(&wanted);
        EXPECT_NEAR(f, wanted, 0.01) << tags.output;
        EXPECT_NEAR(widest, 2.8, 0.01) << tags.output;
        const LXToolResult valid = LXRunTool({"exiftool", "-validate", "-warning", "-a", Utf8(dng)});
        // Our two private tags (the parameter record and the file settings) aside.
        std::istringstream lines(valid.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("Warning") == 0 && line.find("0x921f") == std::string::npos &&
                line.find("0x9220") == std::string::npos)
                ADD_FAILURE() << line;
    }

    // An outside developer that trusts the file.
    const wxString outside = TempPath("outside.tif");
    ASSERT_TRUE(RenderOutside(dng, outside));
    ChartFindings outsideFindings;
    JudgeChart(outside, "dcraw_emu with the camera's white balance", &outsideFindings);

    // The program's own developer, with the picture's default develop settings.
    const wxString developed = DevelopOwn(dng, m_root, outside);
    ASSERT_FALSE(developed.empty());
    LXKeepTestFile(developed, "colour_chart_developed.tif");
    ChartFindings tiffFindings;
    const BoxMean grey = JudgeChart(developed, "the program's developed TIFF", &tiffFindings, true);
    EXPECT_LT(grey.maximum, 0.999) << "no channel of the mid grey is clipped";
    ExpectBarsNoWorseThan(tiffFindings, outsideFindings);

    // The program's view of the capture (the saved picture's view, as the main window shows it)
    // against its own developed file: the same places, means of the same boxes.
    const LXimage& view = app.m_displayImage;
    ASSERT_NE(LXField(view.m_colourPixels), nullptr);
    ASSERT_GT(view.m_height, 0);
    const int vw = view.m_width, vh = view.m_height;
    const std::size_t stride = static_cast<std::size_t>(view.m_colourBytes) / vh;
    const LXToolResult size = LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(developed)});
    int W = 0, H = 0;
    std::istringstream(size.output) >> W >> H;
    ASSERT_GT(W, 0);
    auto viewBox = [&](double fx, double fy, double fw, double fh) {
        Rgb sum{};
        int n = 0;
        for (int y = static_cast<int>(fy * vh); y < static_cast<int>((fy + fh) * vh); ++y)
            for (int x = static_cast<int>(fx * vw); x < static_cast<int>((fx + fw) * vw); ++x, ++n) {
                const std::uint8_t* p = view.m_colourPixels + y * stride + x * 3;  // blue, green, red
                sum[0] += p[2] / 255.0;
                sum[1] += p[1] / 255.0;
                sum[2] += p[0] / 255.0;
            }
        return Rgb{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    struct Place {
        const char* name;
        double x, y;
    };
    std::vector<Place> places = {{"mid grey", 0.5, 0.765}, {"ramp", 0.4, 0.375}};
    const char* const patchNames[6] = {"red", "green", "blue", "cyan", "magenta", "yellow"};
    for (int p = 0; p < 6; ++p)
        places.push_back({patchNames[p], (2 * p + 1) / 12.0, 0.125});
    const double bw = 0.03, bh = 0.02;
    std::vector<PictureBox> boxes;
    for (const Place& place : places)
        boxes.push_back({static_cast<int>((place.x - bw / 2) * W), static_cast<int>((place.y - bh / 2) * H),
                         static_cast<int>(bw * W), static_cast<int>(bh * H)});
    const std::vector<BoxMean> inFile = MeansOfBoxes(developed, boxes);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& place = places[i];
        const Rgb shown = viewBox(place.x - bw / 2, place.y - bh / 2, bw, bh);
        const BoxMean& file = inFile[i];
        EXPECT_LT(DeltaE2000(LabOf(shown), LabOf(file.mean)), 5.0)
            << place.name << ": view " << shown[0] * 255 << "," << shown[1] * 255 << "," << shown[2] * 255
            << ", developed file " << file.mean[0] * 255 << "," << file.mean[1] * 255 << "," << file.mean[2] * 255;
    }

    // The same chart developed into a JPEG: a capture whose settings ask for one.
    app.m_fileSettings.processedFormat = 10;
    app.m_lastFileSettings.processedFormat = 10;
    CaptureOne();
    const wxString second = LXLoadNarrow(app.GetPicture(app.PictureCount() - 1)->m_path);
    ASSERT_NE(second, dng);
    auto develop = std::make_shared<LXDevelop>(nullptr, false);
    bool read = false;
    develop->BeginRun();
    ASSERT_EQ(develop->DevelopPicture(second, read), 0);
    develop->EndRun();
    wxArrayString jpegs;
    wxDir::GetAllFiles(m_root, &jpegs, "*.jpg");
    ASSERT_EQ(jpegs.size(), 1u) << wxJoin(jpegs, '\n');
    LXKeepTestFile(jpegs[0], "colour_chart_developed.jpg");
    ChartFindings jpegFindings;
    const BoxMean jpegGrey = JudgeChart(jpegs[0], "the program's developed JPEG", &jpegFindings, true);
    EXPECT_LT(jpegGrey.maximum, 0.999) << "no channel of the mid grey is clipped";
    ExpectBarsNoWorseThan(jpegFindings, outsideFindings);
}

// The tiles of n x n pixels that cover a box of a picture file, each as ImageMagick averages it:
// sRGB 0..1.
std::vector<Rgb> TileMeans(const wxString& file, const PictureBox& box, int n)
{
    const int across = box.w / n, down = box.h / n;
    const LXToolResult r = LXRunTool({"convert", Utf8(file), "-crop",
                                      fmt::format("{}x{}+{}+{}", across * n, down * n, box.x, box.y), "+repage",
                                      "-scale", fmt::format("{}x{}!", across, down), "-depth", "16", "txt:-"});
    std::vector<Rgb> tiles;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find(": (");
        if (open == std::string::npos)
            continue;
        Rgb c{};
        char comma = 0;
        std::istringstream in(line.substr(open + 3));
        if (in >> c[0] >> comma >> c[1] >> comma >> c[2])
            tiles.push_back({c[0] / 65535, c[1] / 65535, c[2] / 65535});
    }
    EXPECT_EQ(tiles.size(), static_cast<std::size_t>(across * down)) << r.output.substr(0, 300);
    return tiles;
}

// How far a colour (sRGB 0..1) lies from the neutral of its own lightness, in ΔE2000.
double FromNeutral(const Rgb& srgb)
{
    const std::array<double, 3> lab = LabOf(srgb);
    return DeltaE2000(lab, {lab[0], 0.0, 0.0});
}

// The chart's neutral parts in a W x H rendering of it, each band's inside (a margin from its
// edges, which a developed picture's crop moves by a pixel or two): the grey ramp, the lines of
// 1, 2 and 4 pixels and the mid grey with its marker.
struct NeutralPart {
    const char* name;
    PictureBox box;
};
std::vector<NeutralPart> NeutralParts(int W, int H)
{
    const int mx = W / 64, my = H / 32;
    auto band = [&](int x0, int x1, int band) {
        return PictureBox{x0 + mx, band * H / 4 + my, x1 - x0 - 2 * mx, H / 4 - 2 * my};
    };
    return {{"grey ramp", band(0, W, 1)},
            {"lines of 1 pixel", band(0, W / 3, 2)},
            {"lines of 2 pixels", band(W / 3, 2 * W / 3, 2)},
            {"lines of 4 pixels", band(2 * W / 3, W, 2)},
            {"mid grey", band(0, W, 3)}};
}

// The worst tile of each neutral part of a rendering of the chart, in ΔE2000 from neutral: tiles
// of n x n pixels, and of lineTile x lineTile on the lines of 1 pixel.
std::vector<double> WorstNeutralTiles(const wxString& file, int n, int lineTile)
{
    const LXToolResult size = LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(file)});
    int W = 0, H = 0;
    std::istringstream(size.output) >> W >> H;
    EXPECT_GT(W, 0) << size.output;
    std::vector<double> worst;
    for (const NeutralPart& part : NeutralParts(W, H)) {
        double most = 0;
        const bool ofOne = std::string(part.name) == "lines of 1 pixel";
        for (const Rgb& tile : TileMeans(file, part.box, ofOne ? lineTile : n))
            most = std::max(most, FromNeutral(tile));
        worst.push_back(most);
    }
    return worst;
}

// A shot three stops over, in the lit studio at 1/4 s and f/2.8: the chart's white, its lines and
// its mid grey clip in the green first. Where the scene is neutral, the view and the developed
// picture are neutral too: no channel is taken to stand above a clipped one in a ratio no
// neutral surface has. The view is photographed as the window shows it and judged in tiles of 4 x
// 4 of its pixels (each about 24 x 24 sensor sites); the developed TIFF in tiles of 16 x 16
// pixels, and of 32 x 32 on the lines of 1 pixel, which lie at the mosaic's limit (at any
// exposure a demosaic gives single pixels there a false colour). Single pixels carry the
// simulated sensor's shot noise, which puts a fifth of the pixels of LibRaw's own rendering of
// the same file more than ΔE2000 2 from neutral; the tiles average it out, while a highlight cast
// covers whole bands. LibRaw's rendering, judged alike, is shown beside ours. Every tile within
// ΔE2000 2 of neutral.
class OverexposedChartTest : public NShotDefaultRigTest {};

TEST_F(OverexposedChartTest, KeepsItsNeutralsNeutralInTheViewAndTheDevelopedPicture)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("identify");
    LXApp& app = wxGetApp();
    StartRigByDetection();
    if (HasFatalFailure())
        return;
    LXSimRigSetStudio(LXSimStudio::Lit);
    Connect("R746", "OVER1");
    // The lens at its widest aperture and 1/4 s.
    app.m_apertureCode = 0;
    const std::uint32_t savedSpeed = app.m_speedCode;
    for (std::uint32_t code = 0; code < 200 && app.ShutterSpeedMs(code) != 250; ++code)
        app.m_speedCode = code + 1;
    ASSERT_EQ(app.ShutterSpeedMs(app.m_speedCode), 250u);
    // F8, as the capture bar's capture command takes it: the lens releases the shutter for the
    // exposure.
    app.m_useNShotTable = 0;
    app.m_cameraOpened = 1;
    const std::size_t saved = SavedReports();
    ASSERT_EQ(m_frame->QueueCapture(false), 0);
    wxCommandEvent capture(wxEVT_MENU, 10175);
    m_frame->OnCaptureCommand(capture);
    ASSERT_TRUE(LXPumpEventsUntil([&] { return app.PictureCount() == 1 && SavedReports() > saved; }, 120000));
    app.m_speedCode = savedSpeed;
    // Three stops over: the lines' bright parts clip, and the mid grey's green all but does.
    LXZpSimFrameShape shape;
    ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
    EXPECT_NEAR(shape.fNumber, 2.8, 0.01);
    shape.noise = false;
    const std::vector<std::uint16_t> frame = LXZpSimRenderFrame(shape);
    int fw = 0, fh = 0;
    ASSERT_TRUE(LXZpSimFrameSize(shape, fw, fh));
    int clipped = 0, sites = 0;
    for (int y = fh * 9 / 16; y < fh * 11 / 16; ++y)
        for (int x = fw / 3; x < fw; ++x, ++sites)
            clipped += frame[static_cast<std::size_t>(y) * fw + x] >= 4095 ? 1 : 0;
    EXPECT_GT(clipped, sites / 4) << "of the sites of the lines of 2 and 4 pixels clipped";
    const wxString dng = LXLoadNarrow(app.GetPicture(0)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, "overexposed_chart.dng");

    // The view, as the main window shows the capture, photographed.
    m_frame->SetSize(1024, 768);
    m_frame->Show();
    m_frame->SetViewMode(10021);  // the overview beside the thumbnails
    m_frame->RefreshPanes();
    const wxString shot = TempPath("overexposed-window.png");
    ASSERT_TRUE(LXPhotographWindow(*m_frame, shot, "overexposed_window.png"));
    const lxViewWindow* view = m_frame->m_viewWindow;
    ASSERT_NE(view, nullptr);
    const wxPoint at = view->GetScreenPosition() - m_frame->GetScreenPosition();
    m_frame->Hide();
    // The picture where the view drew it.
    const wxString shownPicture = TempPath("overexposed-view.png");
    ASSERT_GT(view->m_dstXlen, 0);
    ASSERT_EQ(LXRunTool({"convert", Utf8(shot), "-crop",
                         fmt::format("{}x{}+{}+{}", view->m_dstXlen, view->m_dstYlen, at.x + view->m_dstXoff,
                                     at.y + view->m_dstYoff),
                         "+repage", Utf8(shownPicture)})
                  .exitCode,
              0);
    LXKeepTestFile(shownPicture, "overexposed_view.png");

    const wxString developed = DevelopOwn(dng, m_root, wxString());
    ASSERT_FALSE(developed.empty());
    LXKeepTestFile(developed, "overexposed_chart_developed.tif");
    const wxString outside = TempPath("overexposed-outside.tif");
    const bool rendered = LXHaveTool("dcraw_emu") && RenderOutside(dng, outside);

    const std::vector<NeutralPart> names = NeutralParts(1, 1);
    const std::vector<double> inView = WorstNeutralTiles(shownPicture, 4, 4);
    const std::vector<double> inTiff = WorstNeutralTiles(developed, 16, 32);
    const std::vector<double> byLibRaw = rendered ? WorstNeutralTiles(outside, 16, 32) : std::vector<double>();
    std::string figures = "worst tile from neutral (view, developed TIFF, LibRaw):";
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        ASSERT_EQ(inView.size(), names.size());
        ASSERT_EQ(inTiff.size(), names.size());
        EXPECT_LE(inView[i], 2.0) << "in the view";
        EXPECT_LE(inTiff[i], 2.0) << "in the developed picture";
        figures += fmt::format(" {} {:.2f} {:.2f} {};", names[i].name, inView[i], inTiff[i],
                               byLibRaw.size() > i ? fmt::format("{:.2f}", byLibRaw[i]) : std::string("-"));
    }
    std::printf("%s\n", figures.c_str());
}

// A flat field is an even white surface: a back's flat frame holds each channel at its own
// response to white (its raw samples are not equal per channel), and a developer that trusts the
// file's white balance renders it neutral.
TEST_F(PictureColourTest, AFlatFieldIsRenderedNeutral)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("convert");
    Connect("R8068", "FLAT1");
    LXZpSimSetScene(m_handle, LXZpScene::Flat);
    CaptureOne();
    const wxString dng = LXLoadNarrow(wxGetApp().GetPicture(0)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, "colour_flat.dng");

    // The raw sites at the centre: red and blue well apart from green (R8068's cells: G R / B G).
    LXZpSimFrameShape shape;
    ASSERT_TRUE(LXZpSimLastFrame(m_handle, shape));
    shape.noise = false;
    LXZpSimFrameShape closed = shape;
    closed.closedShutter = true;
    const std::vector<std::uint16_t> lit = LXZpSimRenderFrame(shape), black = LXZpSimRenderFrame(closed);
    int w = 0, h = 0;
    ASSERT_TRUE(LXZpSimFrameSize(shape, w, h));
    auto site = [&](int dx, int dy) {
        const std::size_t i = static_cast<std::size_t>(h / 2 + dy) * w + w / 2 + dx;
        return double(lit[i]) - double(black[i]);
    };
    const LXZpSimWhite white = LXZpSimWhitePoint();
    EXPECT_NEAR(site(1, 0) / site(0, 0), white.rgb[0] / white.rgb[1], 0.02) << "red over green";
    EXPECT_NEAR(site(0, 1) / site(0, 0), white.rgb[2] / white.rgb[1], 0.02) << "blue over green";

    const wxString outside = TempPath("flat.tif");
    const LXToolResult raw = LXRunTool({"sh", "-c",
                                        fmt::format("dcraw_emu -w -W -g 2.4 12.92 -T -Z - '{}' > '{}'", Utf8(dng),
                                                    Utf8(outside))});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    const LXToolResult size = LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(outside)});
    int W = 0, H = 0;
    std::istringstream(size.output) >> W >> H;
    ASSERT_GT(W, 0) << size.output;
    const BoxMean centre = MeanOfBox(outside, {W / 2 - W / 20, H / 2 - H / 20, W / 10, H / 10});
    const Rgb l{SrgbToLinear(centre.mean[0]), SrgbToLinear(centre.mean[1]), SrgbToLinear(centre.mean[2])};
    EXPECT_NEAR(l[0] / l[1], 1.0, 0.04) << "R/G; sRGB " << centre.mean[0] * 255 << "," << centre.mean[1] * 255 << ","
                                         << centre.mean[2] * 255;
    EXPECT_NEAR(l[2] / l[1], 1.0, 0.04) << "B/G";
}

// A Triple-Shot as a user takes it on the simulated rig: the monochrome back, the lit studio, an
// N-shot table of three shots, each through its filter of the first wheel (R25, G61, B47), run by
// the real capture command; exposed by the filter factors of the back's filter set (planes of
// white that stand as the white point does) or all three alike (planes of white that stand as
// the filters pass white). The combined picture is a colour picture whose colour follows its
// shots: LibRaw's rendering of its DNG, trusting the file's matrix, white balance and black
// level, and the program's own develop of it both render the chart's neutral rows neutral and
// every patch within ΔE2000 2 of the scene's colour.
struct TripleShotExposures {
    const char* name;
    bool byFilterFactors;
};

class TripleShotColourTest : public NShotDefaultRigTest, public ::testing::WithParamInterface<TripleShotExposures> {};

INSTANTIATE_TEST_SUITE_P(Exposures, TripleShotColourTest,
                         ::testing::Values(TripleShotExposures{"BalancedByTheFilterFactors", true},
                                           TripleShotExposures{"AllAlike", false}),
                         [](const ::testing::TestParamInfo<TripleShotExposures>& info) { return info.param.name; });

TEST_P(TripleShotColourTest, TheMonochromeBacksTripleShotRendersTheChartsColours)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("identify");
    LXApp& app = wxGetApp();
    LXRunState& runState = LXSession().runState;
    std::remove(m_frameLog.c_str());
    StartRigByDetection();
    if (HasFatalFailure())
        return;
    LXSimRigSetStudio(LXSimStudio::Lit);
    ASSERT_GE(app.m_wheelCount, 1);
    Connect("R9M", "TRIPLE3");
    ASSERT_NE(zpCurrentParams()->siCameraMono, 0) << "a monochrome back";

    // Table 1: three shots, the panels dark, each shot through its filter, the green's at 100 ms
    // (white at about half the range at the lens's widest aperture in the room's light), the
    // others by their factors or as long.
    NShotTable& table = app.m_nshotTables[0];
    const std::array<double, 3> factors = LXZpSimFilterFactors();
    const double base = 0.1 / factors[1];
    for (int s = 0; s < kNShotShots; ++s) {
        table.shotEnabled[s] = s < 3 ? 1 : 0;
        for (int p = 0; p < kNShotPanels; ++p) {
            table.shotLight[s].duration[p] = 0.0;
            table.shotLight[s].power[p] = 0.0;
        }
        for (int w = 0; w < kNShotWheels; ++w)
            table.wheelPosition[s][w] = static_cast<std::int16_t>(w == 0 && s < 3 ? s + 1 : 0);
        table.fStop[s] = 0;
    }
    for (int s = 0; s < 3; ++s)
        table.speed[s] = GetParam().byFilterFactors ? base * factors[static_cast<std::size_t>(s)] : 0.1;
    table.tripleShot = 1;
    table.nextTable = 0;
    app.m_useNShotTable = 1;
    m_dialogs.Clear();
    app.PlanNShotSequence(LXSession().runState);
    ASSERT_EQ(runState.tripleShot, 1) << "accepted on a monochrome back";
    EXPECT_TRUE(m_dialogs.Requests().empty());

    // A camera new to the studio: neither a dark frame nor a gain file made yet. Nothing is shown
    // of it, neither a box nor a logged error or warning (which the program's log shows in one).
    const int before = app.PictureCount();
    LXLogRecorder log;
    StartTableCapture();
    ASSERT_FALSE(HasFatalFailure());
    const bool ended = LXPumpEventsUntil(
        [&] {
            return runState.nshotActive == 0 && runState.capturing == 0 && m_frame->CaptureState() == 0 &&
                   LXSession().run.step.stepCount == 0 && app.PictureCount() == before + 1;
        },
        300000);
    app.m_useNShotTable = 0;
    ASSERT_TRUE(ended) << "pictures " << app.PictureCount() - before << ", step " << LXSession().run.step.stepCount;
    for (const LXDialogRequest& r : m_dialogs.Requests())
        ADD_FAILURE() << r.caption << ": " << r.text;
    EXPECT_EQ(log.BoxTexts(), std::vector<std::string>{});

    // Three frames, each through its filter at its own exposure, in the room's light.
    const std::vector<LXZpSimFrameShape> frames = DeliveredFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("shot " + std::to_string(s + 1));
        const LXZpSimFrameShape& shape = frames[static_cast<std::size_t>(s)];
        EXPECT_EQ(shape.model, "R9M");
        EXPECT_NEAR(shape.exposureMs, table.speed[s] * 1000.0, 1.0);
        LXSimSpectrum light = LXSimRoomLightOf(kLXSimRoomLight).spectrum;
        for (std::size_t i = 0; i < light.size(); ++i)
            light[i] *= LXSimFilterTransmission(s + 1)[i];
        const auto got = LXSimSeenValues(shape.seen), wanted = LXSimSeenValues(LXSimSeenUnder(light, shape.light));
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], wanted[k], 1e-3 * (1 + std::fabs(wanted[k]))) << "seen " << k;
    }

    const LXpicture& picture = *app.GetPicture(before);
    const wxString dng = LXLoadNarrow(picture.m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    const std::string kept = std::string("triple_shot_") + GetParam().name;
    LXKeepTestFile(dng, kept + ".dng");
    const PMTRS_STX& rec = *LXField(picture.m_header.m_params);
    EXPECT_TRUE(rec.shotCount == 3 && rec.shotTotal == 3 && rec.tripleShot != 0) << "a three-shot picture";

    // Its planes hold no black: every raw reader takes them alike.
    if (LXHaveTool("exiftool")) {
        const LXToolResult black = LXRunTool({"exiftool", "-s3", "-BlackLevel", Utf8(dng)});
        EXPECT_EQ(black.output, "0\n");
    }

    // LibRaw, trusting the file: its white balance, matrix and black level.
    const wxString outside = TempPath("triple-outside.tif");
    ASSERT_TRUE(RenderOutside(dng, outside));
    ChartFindings outsideFindings;
    JudgeChart(outside, "dcraw_emu of the Triple-Shot", &outsideFindings, false, 2.0);

    // The program's own develop of it, with the picture's default settings.
    const wxString developed = DevelopOwn(dng, m_root, outside);
    ASSERT_FALSE(developed.empty());
    LXKeepTestFile(developed, kept + "_developed.tif");
    ChartFindings tiffFindings;
    JudgeChart(developed, "the program's develop of the Triple-Shot", &tiffFindings, true, 2.0);

    // The main window shows the combined picture: photographed for a person to look at.
    m_frame->SetSize(1024, 768);
    m_frame->Show();
    m_frame->SetViewMode(10021);  // the overview beside the thumbnails
    m_frame->RefreshPanes();
    EXPECT_TRUE(LXPhotographWindow(*m_frame, TempPath("triple-view.png"), kept + "_view.png"));
    m_frame->Hide();

    // The balance sample on the chart's mid grey, right after the run: it reads this picture's
    // planes above their black level, which stand in the ratio of the record's white point (the
    // shots were exposed by the filter factors that make them so). Planes that still held the
    // black level would pull every ratio towards 1; another picture's samples anything.
    const double white[3] = {rec.afdWhtPtResetRGB[0], rec.afdWhtPtResetRGB[1], rec.afdWhtPtResetRGB[2]};
    ASSERT_GT(white[1], 0.0);
    ASSERT_GT(picture.m_reducedWidth, 0);
    const int px = picture.m_reducedWidth / 2, py = picture.m_reducedHeight * 49 / 64;
    app.m_balancePoint[0] = px;
    app.m_balancePoint[1] = py;
    app.m_balancePoint[2] = px * picture.m_header.m_width / picture.m_reducedWidth;
    app.m_balancePoint[3] = py * picture.m_header.m_height / picture.m_reducedHeight;
    app.m_balancePanelMode = 0;
    app.m_sampleSize = 5;
    app.m_balancePick = 1;
    app.m_developParams.afdWhtPtResetRGB[1] = 0;
    m_dialogs.Clear();
    wxCommandEvent sample(wxEVT_MENU, 10200);
    m_frame->OnBalanceSample(sample);
    for (const LXDialogRequest& r : m_dialogs.Requests())
        ADD_FAILURE() << r.caption << ": " << r.text;
    // (A copy: the packed record's doubles may lie where no reference to a double may point.)
    double sampled[3];
    std::memcpy(sampled, app.m_developParams.afdWhtPtResetRGB, sizeof sampled);
    ASSERT_GT(sampled[1], 0.0) << "the sample balanced nothing";
    EXPECT_NEAR(sampled[0] / sampled[1], white[0] / white[1], 0.04 * white[0] / white[1])
        << "R/G of the sample " << sampled[0] << ", " << sampled[1] << ", " << sampled[2];
    EXPECT_NEAR(sampled[2] / sampled[1], white[2] / white[1], 0.04 * white[2] / white[1])
        << "B/G of the sample " << sampled[0] << ", " << sampled[1] << ", " << sampled[2];
}
