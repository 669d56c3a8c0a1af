// Pictures of other programs as the view shows them. DNG files of a colour-filter mosaic or of
// three linear samples a pixel, written here as the DNG format lays them out, from a chart of known
// colours, are judged against LibRaw's rendering of the same file; a TIFF carrying a colour
// profile against ImageMagick's profile-aware conversion to sRGB. The colours are compared
// patch by patch in CIEDE2000, in the fitted view and at 100 %. A file the view cannot show
// true is refused with words that name what it does not take.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "ContactRunSupport.h"
#include "ViewFixtures.h"
#include "common/LXColourDifference.h"
#include "common/LXLogRecorder.h"
#include "common/LXOutsideFiles.h"
#include "formats/files/LXFile.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

std::string OutsideNarrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

// CIELab of an sRGB colour given 0..1.
std::array<double, 3> OutsideLab(const std::array<double, 3>& srgb)
{
    return LabOf(srgb);
}

// Everything the toolkit's log was told, one message a line.
std::string LoggedTexts(const LXLogRecorder& log)
{
    std::string text;
    for (const LXLogRecorder::Entry& e : log.Entries())
        text += e.text.utf8_string() + "\n";
    return text;
}

// A picture an outside tool wrote, its red, green and blue samples as 0..1.
struct OutsideRgb {
    int width = 0, height = 0;
    std::vector<float> rgb;
    std::array<double, 3> Mean(int x0, int y0, int x1, int y1) const
    {
        double sum[3] = {0, 0, 0};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
        const double n = static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1);
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
};

// Reads a PPM of 8- or 16-bit samples an outside tool wrote (16-bit ones keep the tool's
// rendering from being rounded down to 8 bits first).
bool ReadOutsidePpm(const wxString& path, OutsideRgb& picture)
{
    int channels = 0;
    std::vector<std::uint16_t> samples;
    if (!LXReadPnm16(path, picture.width, picture.height, channels, samples) || channels != 3)
        return false;
    const std::uint16_t top = *std::max_element(samples.begin(), samples.end());
    const float scale = top > 255 ? 65535.0f : 255.0f;
    picture.rgb.resize(samples.size());
    std::transform(samples.begin(), samples.end(), picture.rgb.begin(),
                   [scale](std::uint16_t v) { return v / scale; });
    return true;
}

// A DNG of the writer's defaults with a change.
LXOutsideDng With(const std::function<void(LXOutsideDng&)>& change)
{
    LXOutsideDng dng;
    change(dng);
    return dng;
}

// How far what the view shows lies from a reference, patch by patch.
struct PatchDifference {
    double mean = 0;
    double max = 0;
    int patches = 0;
    std::string worst;
};

class ViewOutsideFilesTest : public LXViewTest {
protected:
    // Shows the file as the program shows the current picture: its view, then its samples for
    // the zoomed view with the tables of the record read from the file.
    int ShowOutside(const wxString& path)
    {
        LXpicture* picture = OpenPicture(path);
        if (picture == nullptr)
            return -100;
        return m_frame->ShowCurrentPicture(true);
    }

    // The fitted view's colour of every patch (its middle half), against the reference's.
    PatchDifference FittedAgainst(const LXPatchScene& scene, const OutsideRgb& reference)
    {
        const LXimage& view = wxGetApp().m_displayImage;
        PatchDifference d;
        if (view.m_colourPixels == nullptr || view.m_width <= 0 || view.m_height <= 0)
            return PatchDifference{1e9, 1e9, 0, "no view"};
        const std::size_t stride = static_cast<std::size_t>(view.m_colourBytes) / view.m_height;
        const double sx = static_cast<double>(view.m_width) / scene.Width();
        const double sy = static_cast<double>(view.m_height) / scene.Height();
        for (int p = 0; p < scene.columns * scene.rows; ++p) {
            const int x0 = p % scene.columns * scene.side + scene.side / 4, x1 = x0 + scene.side / 2 - 1;
            const int y0 = p / scene.columns * scene.side + scene.side / 4, y1 = y0 + scene.side / 2 - 1;
            const std::array<double, 3> ours = LXMeanColour(
                view.m_colourPixels, stride, static_cast<int>(x0 * sx), static_cast<int>(y0 * sy),
                static_cast<int>(x1 * sx), static_cast<int>(y1 * sy), true);
            Add(d, p, ours, reference.Mean(x0, y0, x1, y1));
        }
        return d;
    }

    // The view at 100 % about the picture's middle: the loupe's colour of every patch it shows
    // a good part of, against the reference's at the same picture pixels.
    PatchDifference ZoomedAgainst(const LXPatchScene& scene, const OutsideRgb& reference)
    {
        LXApp& app = wxGetApp();
        app.m_zoomLevel = 1;
        app.m_viewFit = 0;
        app.m_zephZoomX = scene.Width() / 2;
        app.m_zephZoomY = scene.Height() / 2;
        if (!Render().IsOk() || app.m_zephDupl != 1 || app.m_zephSkip != 1)
            return PatchDifference{1e9, 1e9, 0, "no zoomed view"};
        const LXimage& loupe = app.m_loupeImage;
        const std::size_t stride = static_cast<std::size_t>(loupe.m_colourBytes) / loupe.m_height;
        const int left = m_view->m_zephXoff, top = m_view->m_zephYoff;
        PatchDifference d;
        for (int p = 0; p < scene.columns * scene.rows; ++p) {
            int x0 = p % scene.columns * scene.side + 16, x1 = x0 + scene.side - 33;
            int y0 = p / scene.columns * scene.side + 16, y1 = y0 + scene.side - 33;
            x0 = std::max(x0, left);
            y0 = std::max(y0, top);
            x1 = std::min(x1, left + loupe.m_width - 1);
            y1 = std::min(y1, top + loupe.m_height - 1);
            if (x1 - x0 < 32 || y1 - y0 < 32)
                continue;
            const std::array<double, 3> ours =
                LXMeanColour(loupe.m_colourPixels, stride, x0 - left, y0 - top, x1 - left, y1 - top, true);
            Add(d, p, ours, reference.Mean(x0, y0, x1, y1));
        }
        return d;
    }

    // Shows the file as the program does and judges its fitted view and its view at 100 %
    // against the reference, patch by patch; the figures are printed.
    void ExpectShownAs(const wxString& path, const LXPatchScene& scene, const OutsideRgb& reference,
                       const char* name)
    {
        LXLogRecorder log;
        EXPECT_EQ(ShowOutside(path), 0) << LoggedTexts(log);
        const PatchDifference fitted = FittedAgainst(scene, reference);
        EXPECT_LT(fitted.max, 1.0) << "mean " << fitted.mean << ", " << fitted.worst;
        const PatchDifference zoomed = ZoomedAgainst(scene, reference);
        EXPECT_GE(zoomed.patches, 4);
        EXPECT_LT(zoomed.max, 1.0) << "mean " << zoomed.mean << ", " << zoomed.worst;
        std::printf("%s: fitted %.2f / %.2f, 100 %% %.2f / %.2f\n", name, fitted.mean, fitted.max,
                    zoomed.mean, zoomed.max);
    }

    static void Add(PatchDifference& d, int patch, const std::array<double, 3>& ours,
                    const std::array<double, 3>& reference)
    {
        const double e = DeltaE2000(OutsideLab(ours), OutsideLab(reference));
        d.mean = (d.mean * d.patches + e) / (d.patches + 1);
        ++d.patches;
        if (e > d.max) {
            d.max = e;
            d.worst = "patch " + std::to_string(patch) + ": ours " + std::to_string(ours[0] * 255) + " " +
                      std::to_string(ours[1] * 255) + " " + std::to_string(ours[2] * 255) + ", reference " +
                      std::to_string(reference[0] * 255) + " " + std::to_string(reference[1] * 255) + " " +
                      std::to_string(reference[2] * 255);
        }
    }
};

} // namespace

// The layouts and colour tags of raw DNGs written by other programs, each judged by LibRaw's
// rendering with the file's own white balance, no brightening and the sRGB curve.
TEST_F(ViewOutsideFilesTest, OutsideDngsAreShownAsLibRawRendersThem)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    MakeView(800, 600);
    const LXPatchScene scene = LXChartScene();
    struct Case {
        const char* name;
        LXOutsideDng dng;
        // How far LibRaw's rendering may lie from the chart: samples of 256 steps hold the chart
        // only so closely.
        double judgeToChart = 1.0;
    };
    const Case cases[] = {
        {"mosaic RGGB, 16 bits", {}},
        {"mosaic BGGR, 14 bits above a black of each site", With([](LXOutsideDng& d) {
             d.pattern = "BGGR";
             d.white = 16383;
             d.black = {512, 520, 508, 516};
             d.blackPerSite = true;
         })},
        {"mosaic GRBG, 12 bits, big-endian", With([](LXOutsideDng& d) {
             d.pattern = "GRBG";
             d.white = 4095;
             d.black = {256, 0, 0, 0};
             d.bigEndian = true;
         })},
        {"mosaic GBRG, 8 bits through a linearization table", With([](LXOutsideDng& d) {
             d.pattern = "GBRG";
             d.bits = 8;
             d.linearization = true;
             d.white = 16383;
             d.black = {64, 0, 0, 0};
         }),
         2.0},
        {"mosaic GRBG in lossless-JPEG tiles of 14 bits", With([](LXOutsideDng& d) {
             d.pattern = "GRBG";
             d.tile = 256;
             d.bits = 14;
             d.white = 16383;
             d.black = {400, 0, 0, 0};
         })},
        {"mosaic RGGB through a linearization table", With([](LXOutsideDng& d) {
             d.linearization = true;
             d.black = {1024, 0, 0, 0};
         })},
        {"linear raw, three samples", With([](LXOutsideDng& d) { d.linearRaw = true; })},
        {"linear raw, 14 bits above black", With([](LXOutsideDng& d) {
             d.linearRaw = true;
             d.white = 16383;
             d.black = {800, 0, 0, 0};
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path =
            TempPath(wxString::Format("outside_%zu.dng", static_cast<std::size_t>(&c - cases)));
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, c.dng));
        LXKeepTestFile(path);
        const wxString ppm = path + ".ppm";
        const LXToolResult made = LXRunTool({"dcraw_emu", "-w", "-W", "-c", "0", "-o", "1", "-g", "2.4",
                                             "12.92", "-6", "-Z", OutsideNarrow(ppm), OutsideNarrow(path)});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        OutsideRgb reference;
        ASSERT_TRUE(ReadOutsidePpm(ppm, reference));
        ASSERT_EQ(reference.width, scene.Width());
        ASSERT_EQ(reference.height, scene.Height());
        // The judge renders the chart the file was made of.
        for (int p = 0; p < scene.columns * scene.rows; ++p) {
            const auto& c8 = scene.colours[static_cast<std::size_t>(p)];
            const int x0 = p % scene.columns * scene.side + scene.side / 4;
            const int y0 = p / scene.columns * scene.side + scene.side / 4;
            const std::array<double, 3> truth = {c8[0] / 255.0, c8[1] / 255.0, c8[2] / 255.0};
            const std::array<double, 3> judged =
                reference.Mean(x0, y0, x0 + scene.side / 2 - 1, y0 + scene.side / 2 - 1);
            ASSERT_LT(DeltaE2000(OutsideLab(truth), OutsideLab(judged)), c.judgeToChart)
                << "LibRaw's patch " << p;
        }

        ExpectShownAs(path, scene, reference, c.name);
    }
}

// A DNG whose tags ask for what the view does not take is refused, and the words say what it is.
TEST_F(ViewOutsideFilesTest, OutsideDngsThatCannotBeShownTrueAreRefusedInWords)
{
    MakeView(800, 600);
    LXPatchScene scene = LXChartScene(64);
    struct Case {
        const char* name;
        LXOutsideDng dng;
        const char* words;
    };
    const auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                          std::vector<std::uint8_t> bytes) {
        return LXTiffExtraEntry{tag, type, count, std::move(bytes)};
    };
    const Case cases[] = {
        {"deflate", With([&](LXOutsideDng& d) { d.extra = {entry(259, 3, 1, LXLittleShorts({8}))}; }),
         "its samples are compressed with Deflate"},
        {"floating point", With([&](LXOutsideDng& d) { d.extra = {entry(339, 3, 1, LXLittleShorts({3}))}; }),
         "its samples are floating-point numbers"},
        {"preview first", With([&](LXOutsideDng& d) { d.extra = {entry(254, 4, 1, LXLittleLongs({1}))}; }),
         "its first picture is a reduced-resolution preview"},
        {"not a Bayer pattern", With([](LXOutsideDng& d) { d.pattern = "RGBG"; }),
         "its colour-filter pattern is not a two-by-two red, green and blue pattern"},
        {"staggered", With([&](LXOutsideDng& d) { d.extra = {entry(50711, 3, 1, LXLittleShorts({2}))}; }),
         "its colour filters are laid out in staggered rows"},
        {"pixels not square", With([&](LXOutsideDng& d) {
             d.extra = {entry(50718, 5, 2, LXLittleRationals({{2, 1}, {1, 1}}))};
         }),
         "its pixels are not square"},
        {"no colour matrix", With([](LXOutsideDng& d) { d.omit = {50721}; }), "it carries no colour matrix"},
        {"planes apart", With([&](LXOutsideDng& d) {
             d.linearRaw = true;
             d.extra = {entry(284, 3, 1, LXLittleShorts({2}))};
         }),
         "its three samples are stored as separate planes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path =
            TempPath(wxString::Format("refused_%zu.dng", static_cast<std::size_t>(&c - cases)));
        ASSERT_TRUE(LXWriteOutsideDng(path, scene, c.dng));
        LXKeepTestFile(path);
        LXLogRecorder log;
        EXPECT_NE(ShowOutside(path), 0);
        // An error, which the program's log shows in a box.
        const auto told =
            std::find_if(log.Entries().begin(), log.Entries().end(), [&](const LXLogRecorder::Entry& e) {
                return e.level == wxLOG_Error && e.text.Contains(std::string("cannot be shown: ") + c.words);
            });
        EXPECT_NE(told, log.Entries().end()) << LoggedTexts(log);
    }
}

namespace {

// Writes the scene's colours as an 8-bit PPM (the pixel values of the chart, in whatever space
// a profile assigned later says).
bool WriteScenePpm(const wxString& path, const LXPatchScene& scene)
{
    std::string bytes =
        "P6\n" + std::to_string(scene.Width()) + " " + std::to_string(scene.Height()) + "\n255\n";
    for (int y = 0; y < scene.Height(); ++y)
        for (int x = 0; x < scene.Width(); ++x)
            for (std::uint8_t c : scene.colours[static_cast<std::size_t>(scene.PatchAt(x, y))])
                bytes += static_cast<char>(c);
    FILE* f = std::fopen(OutsideNarrow(path).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

} // namespace

TEST_F(ViewOutsideFilesTest, TiffsWithAColourProfileAreShownAsAProfileAwareReaderShowsThem)
{
    LX_REQUIRE_TOOL("convert");
    MakeView(800, 600);
    const LXPatchScene scene = LXChartScene();
    const wxString adobe = TempPath("adobe.icc"), srgb = TempPath("srgb.icc"),
                   grey = TempPath("grey-linear.icc");
    ASSERT_TRUE(LXSaveAdobeRgbProfile(adobe));
    ASSERT_TRUE(LXSaveSrgbProfile(srgb));
    ASSERT_TRUE(LXSaveLinearGreyProfile(grey));
    const wxString ppm = TempPath("scene.ppm");
    ASSERT_TRUE(WriteScenePpm(ppm, scene));
    struct Case {
        const char* name;
        std::vector<std::string> make; // ImageMagick's operations between the scene and the file
    };
    const Case cases[] = {
        {"Adobe RGB", {"-profile", OutsideNarrow(adobe)}},
        {"sRGB", {"-profile", OutsideNarrow(srgb)}},
        {"no profile", {}},
        {"linear grey", {"-colorspace", "Gray", "-type", "Grayscale", "-profile", OutsideNarrow(grey)}},
        {"no profile, grey", {"-colorspace", "Gray", "-type", "Grayscale"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString tiff =
            TempPath(wxString::Format("profiled_%zu.tif", static_cast<std::size_t>(&c - cases)));
        std::vector<std::string> argv = {"convert", OutsideNarrow(ppm)};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.insert(argv.end(), {"-depth", "8", "-compress", "none", OutsideNarrow(tiff)});
        const LXToolResult made = LXRunTool(argv);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        LXKeepTestFile(tiff);
        // ImageMagick's conversion into sRGB through the file's profile (a file without one is
        // sRGB already).
        const wxString reference = tiff + ".ppm";
        ASSERT_EQ(LXRunTool({"convert", OutsideNarrow(tiff), "-profile", OutsideNarrow(srgb), "-type",
                             "TrueColor", "-depth", "16", OutsideNarrow(reference)})
                      .exitCode,
                  0);
        OutsideRgb expected;
        ASSERT_TRUE(ReadOutsidePpm(reference, expected));

        ExpectShownAs(tiff, scene, expected, c.name);
    }
}

namespace {

// A folder read as the program reads one: its pictures listed, their thumbnails made by the
// contact run.
class OutsideFolderTest : public LXContactFolderTest {
protected:
    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    void ReadFolder(const wxString& folder)
    {
        wxGetApp().m_workingFolder = folder;
        PostMenu(10083);
    }

    // The colour in the middle of a listed picture's thumbnail (0..1), or nothing.
    static bool ThumbnailMiddle(const wxString& name, std::array<double, 3>& rgb)
    {
        LXApp& app = wxGetApp();
        for (const LXpicture& p : *app.m_pictures) {
            const std::uint8_t* thumbnail = p.m_thumbnail; // a copy: the packed field may be misaligned
            if (LXLoadNarrow(p.m_fileName) != name || thumbnail == nullptr)
                continue;
            const int side = app.m_thumbMaxSize;
            rgb = LXMeanColour(thumbnail, static_cast<std::size_t>(side) * 3, side / 2 - 2, side / 2 - 2,
                               side / 2 + 2, side / 2 + 2, true);
            return true;
        }
        return false;
    }
};

} // namespace

// The folder's thumbnails show the outside files as their own colour tags and profiles say; a
// file that cannot be shown true leaves the list, and the status line says what it holds.
TEST_F(OutsideFolderTest, ThumbnailsShowOutsideFilesTrueAndTheStatusLineNamesWhatIsNotTaken)
{
    LX_REQUIRE_TOOL("convert");
    // One colour filling each picture, so that the thumbnail's middle is that colour.
    LXPatchScene flat;
    flat.columns = 3;
    flat.rows = 2;
    flat.side = 128;
    flat.colours.assign(6, {193, 90, 99});
    ASSERT_TRUE(LXWriteOutsideDng(m_folder + "a_mosaic.dng", flat, LXOutsideDng{}));
    LXOutsideDng deflate;
    deflate.extra = {LXTiffExtraEntry{259, 3, 1, LXLittleShorts({8})}};
    ASSERT_TRUE(LXWriteOutsideDng(m_folder + "c_deflate.dng", flat, deflate));
    const wxString adobe = m_root + "/adobe.icc", srgb = m_root + "/srgb.icc";
    ASSERT_TRUE(LXSaveAdobeRgbProfile(adobe));
    ASSERT_TRUE(LXSaveSrgbProfile(srgb));
    const std::string tiff = OutsideNarrow(m_folder + "b_adobe.tif");
    ASSERT_EQ(LXRunTool({"convert", "-size", "384x256", "xc:rgb(193,90,99)", "-profile", OutsideNarrow(adobe),
                         "-depth", "8", "-type", "TrueColor", "-compress", "none", tiff})
                  .exitCode,
              0);
    // ImageMagick's colour of the TIFF in sRGB.
    const wxString ppm = m_root + "/adobe-in-srgb.ppm";
    ASSERT_EQ(
        LXRunTool({"convert", tiff, "-profile", OutsideNarrow(srgb), "-depth", "16", OutsideNarrow(ppm)})
            .exitCode,
        0);
    OutsideRgb reference;
    ASSERT_TRUE(ReadOutsidePpm(ppm, reference));
    const std::array<double, 3> tiffInSrgb = reference.Mean(10, 10, 20, 20);
    // A TIFF of a layout the view does not take.
    ASSERT_EQ(LXRunTool({"convert", "-size", "96x64", "xc:rgb(193,90,99)", "-depth", "16", "-type",
                         "TrueColor", "-compress", "none", OutsideNarrow(m_folder + "d_rgb16.tif")})
                  .exitCode,
              0);

    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    std::vector<wxString> listed;
    for (const LXpicture& p : *wxGetApp().m_pictures)
        listed.push_back(LXLoadNarrow(p.m_fileName));
    EXPECT_EQ(listed, (std::vector<wxString>{"a_mosaic.dng", "b_adobe.tif"}));
    EXPECT_EQ(Status(8),
              "2 files not read as pictures: c_deflate.dng (its samples are compressed with Deflate (the view "
              "shows uncompressed samples and lossless JPEG)), d_rgb16.tif (its colour is 16-bit (the view shows "
              "8-bit colour))");

    std::array<double, 3> mosaic{}, profiled{};
    ASSERT_TRUE(ThumbnailMiddle("a_mosaic.dng", mosaic));
    EXPECT_LT(DeltaE2000(OutsideLab(mosaic), OutsideLab({193 / 255.0, 90 / 255.0, 99 / 255.0})), 1.0)
        << mosaic[0] * 255 << " " << mosaic[1] * 255 << " " << mosaic[2] * 255;
    ASSERT_TRUE(ThumbnailMiddle("b_adobe.tif", profiled));
    EXPECT_LT(DeltaE2000(OutsideLab(profiled), OutsideLab(tiffInSrgb)), 1.0)
        << profiled[0] * 255 << " " << profiled[1] * 255 << " " << profiled[2] * 255;
}
