// A folder of TIFFs made by other programs as the program reads it: L*a*b* pictures (tifffile's
// and LittleCMS's tificc's) get thumbnails of the colours LittleCMS renders them in, as their view
// does; palette, WhiteIsZero and bilevel pictures leave the list with words in the status line
// that name what they hold, never drawn as grey levels of their indices or as a negative.

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <wx/filename.h>

#include "ContactRunSupport.h"
#include "common/LXColourDifference.h"
#include "common/LXLogRecorder.h"
#include "common/LXOutsideFiles.h"
#include "ground/platform/LXNarrowText.h"
#include "ui/viewer/lxSideThumb.h"

namespace {

// Makes flat-coloured TIFFs with outside programs, lets the application read them as a folder, and
// compares the colours it shows with what LittleCMS or ImageMagick renders from the same files. A
// test writes its files to m_folder first, then calls ReadFolder, waits for the contact run, and
// looks at the picture list in the global application object. Sources and profiles go to m_root,
// so they do not join the list. Colours are taken from the middle of a picture, turned into CIELab
// and held to a CIEDE2000 difference below 1.0.
std::string KindsNarrow(const wxString& s)
{
    // The string copies the bytes here because the buffer that utf8_str returns is gone once the
    // statement ends.
    return std::string(s.utf8_str());
}

class OutsideTiffKindsTest : public LXContactFolderTest {
protected:
    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    // The files must be in the folder before this call, and callers wait with WaitForContactRun
    // before they look at the picture list or the status field.
    void ReadFolder(const wxString& folder)
    {
        wxGetApp().m_workingFolder = folder;
        PostMenu(10083);
    }

    // The colour in the middle of a listed picture's thumbnail (0..1, red first).
    static bool KindsThumbnailMiddle(const wxString& name, std::array<double, 3>& rgb)
    {
        // Pictures are matched by bare file name, without the folder. One that has no thumbnail is
        // passed over like one with another name, so the search then ends in false.
        const LXApp& app = wxGetApp();
        for (const LXpicture& p : *app.m_pictures) {
            const std::uint8_t* thumbnail = p.m_thumbnail;  // a copy: the packed field may be misaligned
            if (LXLoadNarrow(p.m_fileName) != name || thumbnail == nullptr)
                continue;
            // The thumbnail's own edge: the current picture's is made again by its view, at the
            // side pane's size. A grey picture's thumbnail holds one byte a pixel, as the strip
            // paints it.
            const int side = static_cast<int>(std::lround(std::sqrt(p.m_thumbBytes / 3.0)));
            // The edge is worked back from the byte count: 6912 bytes / 3 = 2304, whose root is
            // 48. A count that is no square times three can round up, as 6900 bytes do to 48; 48 *
            // 48 * 3 = 6912 is then more than there is, and the picture is turned down. An edge
            // under 8 leaves too little room around the middle.
            if (side < 8 || side * side * 3 > p.m_thumbBytes)
                return false;
            // One byte a pixel makes the row stride the edge itself: at an edge of 48 the middle
            // is byte 24 * 48 + 24 = 1176. The same level goes to all three channels, so grey can
            // be compared like a colour.
            if (LXShownGrey(p)) {
                const double v = thumbnail[(side / 2) * side + side / 2] / 255.0;
                rgb = {v, v, v};
            } else {
                // Rows are packed, three bytes a pixel with no padding, so the stride is the edge
                // times 3. A small patch is averaged, from 22 to 26 both ways at an edge of 48,
                // rather than trusting a single pixel.
                rgb = LXMeanColour(thumbnail, static_cast<std::size_t>(side) * 3, side / 2 - 2, side / 2 - 2,
                                   side / 2 + 2, side / 2 + 2, true);
            }
            return true;
        }
        return false;
    }

    // LittleCMS's rendering of an L*a*b* TIFF in sRGB (tificc), the colour of its middle (0..1).
    bool LittleCmsColour(const wxString& lab, std::array<double, 3>& rgb)
    {
        // Both files land beside the picture, inside the folder under test. This must therefore
        // run after the folder has been read, or the .srgb.tif would be one more TIFF for the
        // application to list.
        const wxString srgb = lab + ".srgb.tif", ppm = lab + ".ppm";
        const LXToolResult t = LXRunTool({"tificc", "-i*Lab", "-o*sRGB", KindsNarrow(lab), KindsNarrow(srgb)});
        // ImageMagick runs only if tificc succeeded, as it reads tificc's output. The depth of 16
        // goes with the division by 65535 below.
        if (t.exitCode != 0 || LXRunTool({"convert", KindsNarrow(srgb), "-depth", "16", KindsNarrow(ppm)}).exitCode != 0) {
            ADD_FAILURE() << t.output;
            return false;
        }
        int width = 0, height = 0, channels = 0;
        std::vector<std::uint16_t> samples;
        if (!LXReadPnm16(ppm, width, height, channels, samples) || channels != 3)
            return false;
        // Samples are interleaved, three to a pixel. In a 384x256 picture the middle is pixel 128
        // * 384 + 192 = 49344, so its red is sample 148032.
        const std::size_t middle = (static_cast<std::size_t>(height / 2) * width + width / 2) * 3;
        for (int c = 0; c < 3; ++c)
            rgb[c] = samples[middle + c] / 65535.0;
        return true;
    }
};

}  // namespace

TEST_F(OutsideTiffKindsTest, LabThumbnailsShowTheColoursLittleCmsRendersAndOtherKindsAreRefusedInWords)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("tificc");
    const std::string source = KindsNarrow(m_root + "/flat.tif");
    // The type is asked for outright, since ImageMagick may otherwise choose one by the content,
    // and a single flat colour could be stored as something other than RGB.
    ASSERT_EQ(LXRunTool({"convert", "-size", "384x256", "xc:rgb(193,90,99)", "-depth", "8", "-type", "TrueColor",
                         "-compress", "none", source})
                  .exitCode,
              0);
    // LittleCMS's own L*a*b* TIFF of the colour.
    ASSERT_EQ(LXRunTool({"tificc", "-o*Lab", source, KindsNarrow(m_folder + "a_tificc_lab.tif")}).exitCode, 0);
    // tifffile's: L* 55, a* 40, b* 20, a colour Adobe RGB and sRGB give different numbers.
    const bool tifffile = wxFileName::FileExists("/usr/bin/python3") &&
                          LXRunTool({"/usr/bin/python3", "-c",
                                     "import numpy, tifffile\nlab = numpy.zeros((256, 384, 3), 'uint8')\n"
                                     "lab[:, :, 0] = 140\nlab[:, :, 1] = 40\nlab[:, :, 2] = 20\n"
                                     "tifffile.imwrite('" +
                                         KindsNarrow(m_folder + "b_tifffile_lab.tif") +
                                         "', lab, photometric='cielab')\n"})
                                  .exitCode == 0;
    // Kinds the view does not take.
    const std::vector<std::pair<const char*, std::vector<std::string>>> refused = {
        {"c_palette.tif", {"-colors", "16", "-type", "Palette"}},
        {"d_white_is_zero.tif",
         {"-colorspace", "Gray", "-type", "Grayscale", "-define", "quantum:polarity=min-is-white"}},
        {"e_bilevel.tif", {"-type", "Bilevel", "-depth", "1"}},
    };
    // The kinds start from a gradient, not a flat colour, so that there is a range of colours to
    // reduce to a palette, to grey levels or to two levels.
    for (const auto& [name, make] : refused) {
        std::vector<std::string> argv = {"convert", "-size", "96x64", "gradient:rgb(193,90,99)-rgb(20,60,160)",
                                         "-depth", "8"};
        // The kind's own options go after the source image and before the output name, because
        // ImageMagick applies its arguments in order.
        argv.insert(argv.end(), make.begin(), make.end());
        argv.insert(argv.end(), {"-compress", "none", KindsNarrow(m_folder + name)});
        ASSERT_EQ(LXRunTool(argv).exitCode, 0) << name;
    }

    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    std::vector<wxString> listed;
    for (const LXpicture& p : *wxGetApp().m_pictures)
        listed.push_back(LXLoadNarrow(p.m_fileName));
    // Order counts in this comparison too; the a_ and b_ prefixes fix it. The second file is
    // expected only if Python and tifffile could write it.
    std::vector<wxString> expected = {"a_tificc_lab.tif"};
    if (tifffile)
        expected.push_back("b_tifffile_lab.tif");
    EXPECT_EQ(listed, expected);
    // Field 8 carries the count of refused files and then their names with reasons. The count is 3
    // whether or not the tifffile picture was made, since that one belongs to the list.
    const wxString status = Status(8);
    EXPECT_TRUE(status.StartsWith("3 files not read as pictures: ")) << status;
    // Only the start of each reason is looked for, up to the words that tell the kinds apart, so
    // the order of the files in the message and the rest of the wording are free.
    for (const char* words : {"c_palette.tif (its pixels are indices into a colour palette",
                              "d_white_is_zero.tif (its grey levels are stored inverted, white as zero",
                              "e_bilevel.tif (it is bilevel"})
        EXPECT_TRUE(status.Contains(words)) << status;

    for (const wxString& name : expected) {
        SCOPED_TRACE(name);
        std::array<double, 3> thumbnail{}, reference{};
        ASSERT_TRUE(KindsThumbnailMiddle(name, thumbnail));
        ASSERT_TRUE(LittleCmsColour(m_folder + name, reference));
        // A CIEDE2000 difference of 1 is about the smallest an eye notices, which leaves room for
        // 8-bit rounding but not for a wrong profile or channel order.
        const double e = DeltaE2000(LabOf(thumbnail), LabOf(reference));
        EXPECT_LT(e, 1.0) << "thumbnail " << thumbnail[0] * 255 << " " << thumbnail[1] * 255 << " "
                          << thumbnail[2] * 255 << ", LittleCMS " << reference[0] * 255 << " " << reference[1] * 255
                          << " " << reference[2] * 255;
        std::printf("%s: thumbnail against LittleCMS, CIEDE2000 %.2f\n", KindsNarrow(name).c_str(), e);
    }
}

namespace {

// CIELab (D65 white) of an Adobe RGB (1998) colour given 0..1, by its published primaries and
// gamma 563/256.
std::array<double, 3> KindsLabOfAdobe(const std::array<double, 3>& adobe)
{
    // Negative input is cut to 0, since pow of a negative number with a fractional exponent is not
    // a number.
    const auto lin = [](double v) { return std::pow(std::max(v, 0.0), 563.0 / 256.0); };
    const double r = lin(adobe[0]), g = lin(adobe[1]), b = lin(adobe[2]);
    // X and Z are divided by those of the D65 white; Y needs no division because its white is 1.
    // Adobe RGB (1, 1, 1) gives 0.9505 / 0.95047, 1.0 and 1.0888 / 1.08883, all about 1, hence L*
    // 100 with a* and b* near 0.
    const double X = (0.5767 * r + 0.1856 * g + 0.1882 * b) / 0.95047;
    const double Y = 0.2973 * r + 0.6274 * g + 0.0753 * b;
    const double Z = (0.0270 * r + 0.0707 * g + 0.9911 * b) / 1.08883;
    // The cube root gives way to a straight line near black. They meet at t = 216/24389, where
    // both give 24/116, about 0.207; at t = 0 the line gives 16/116, which makes L* exactly 0.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// The middle of an outside tool's rendering (a PPM or PGM it wrote), 0..1.
bool KindsPnmMiddle(const wxString& path, std::array<double, 3>& rgb)
{
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint16_t> samples;
    // Grey files may come back with one channel or three, so both are accepted.
    if (!LXReadPnm16(path, width, height, channels, samples) || (channels != 3 && channels != 1))
        return false;
    // The range is told from the largest sample: grey 90 is stored as 90 in 8 bits and as 23130 in
    // 16, and both come out as 0.353. A 16-bit picture must hold some sample above 255 for this to
    // work.
    const std::uint16_t top = *std::max_element(samples.begin(), samples.end());
    const double scale = top > 255 ? 65535.0 : 255.0;
    const std::size_t middle = (static_cast<std::size_t>(height / 2) * width + width / 2) * channels;
    // With one channel the same sample is read three times, giving r = g = b.
    for (int c = 0; c < 3; ++c)
        rgb[c] = samples[middle + (channels == 3 ? c : 0)] / scale;
    return true;
}

}  // namespace

// Every kind of TIFF the view takes, as ImageMagick and tifffile write it, shows the colour a
// profile-aware reader renders, in the fitted view and in the thumbnail: LittleCMS for RGB with
// or without a profile and for CIELab, ImageMagick for grey. The figures are printed as a table.
TEST_F(OutsideTiffKindsTest, TiffsTheViewTakesShowTrueInTheirViewAndThumbnail)
{
    LX_REQUIRE_TOOL("convert");
    LX_REQUIRE_TOOL("tificc");
    // Only the import is tried here; without it the Python cases are left out and the others still
    // run.
    const bool tifffile = wxFileName::FileExists("/usr/bin/python3") &&
                          LXRunTool({"/usr/bin/python3", "-c", "import numpy, tifffile"}).exitCode == 0;
    // The profile serves twice: it is embedded in one of the RGB files, and tificc renders the
    // CIELab references into it.
    const wxString adobe = m_root + "/adobe.icc";
    ASSERT_TRUE(LXSaveAdobeRgbProfile(adobe));
    const std::string flat = "xc:rgb(193,90,99)";
    // The two flags pick the reference. With neither set a picture is RGB, and tificc is given no
    // input profile by name; lab also asks for a second reference in Adobe RGB.
    struct Case {
        const char* name;
        std::vector<std::string> argv;  // the tool's command, the file's path appended
        bool lab = false;               // CIELab: LittleCMS renders it from L*a*b*
        bool grey = false;              // ImageMagick renders grey
    };
    // The array is rows by columns, so (256, 384) is the same 384x256 as ImageMagick's files. With
    // -c, sys.argv[1] is the first argument after the script, which is the path appended below.
    const std::string numpyFlat =
        "import numpy, sys, tifffile\nrgb = numpy.zeros((256, 384, 3), 'uint8')\nrgb[:, :] = (193, 90, 99)\n";
    // The 16-bit grey multiplies by 257 to fill the range: 255 becomes 65535, and the green level
    // 90 becomes 23130, the same share of full scale. In the 8-bit CIELab arrays L* is stored over
    // 0 to 255, so 140 stands for about 54.9, while a* and b* are the signed values themselves.
    const std::vector<Case> cases = {
        {"ImageMagick RGB", {"convert", "-size", "384x256", flat, "-depth", "8", "-type", "TrueColor", "-compress", "none"}},
        {"ImageMagick RGB, Adobe RGB profile",
         {"convert", "-size", "384x256", flat, "-profile", KindsNarrow(adobe), "-depth", "8", "-type", "TrueColor",
          "-compress", "none"}},
        {"ImageMagick grey 8",
         {"convert", "-size", "384x256", flat, "-colorspace", "Gray", "-depth", "8", "-type", "Grayscale", "-compress",
          "none"},
         false,
         true},
        {"ImageMagick grey 16",
         {"convert", "-size", "384x256", flat, "-colorspace", "Gray", "-depth", "16", "-type", "Grayscale", "-compress",
          "none"},
         false,
         true},
        {"tifffile RGB", {"/usr/bin/python3", "-c", numpyFlat + "tifffile.imwrite(sys.argv[1], rgb, photometric='rgb')"}},
        {"tifffile grey 16",
         {"/usr/bin/python3", "-c",
          numpyFlat + "tifffile.imwrite(sys.argv[1], (rgb[:, :, 1].astype('uint16') * 257), photometric='minisblack')"},
         false,
         true},
        {"tifffile CIELab",
         {"/usr/bin/python3", "-c",
          "import numpy, sys, tifffile\nlab = numpy.zeros((256, 384, 3), 'uint8')\nlab[:, :] = (140, 40, 20)\n"
          "tifffile.imwrite(sys.argv[1], lab, photometric='cielab')"},
         true},
        // As this system's own L*a*b* pictures are written: with a D50 L*a*b* profile embedded.
        {"tifffile CIELab, L*a*b* profile",
         {"/usr/bin/python3", "-c",
          "import numpy, sys, tifffile\nlab = numpy.zeros((256, 384, 3), 'uint8')\nlab[:, :] = (140, 40, 20)\n"
          "icc = open('" + KindsNarrow(m_root + "/lab.icc") + "', 'rb').read()\n"
          "tifffile.imwrite(sys.argv[1], lab, photometric='cielab', extratags=[(34675, 7, len(icc), icc, True)])"},
         true},
    };
    {
        // LittleCMS's D50 L*a*b* profile.
        cmsHPROFILE profile = cmsCreateLab4Profile(nullptr);
        ASSERT_NE(profile, nullptr);
        // This has to be on disk before the loop below, where the last case's script opens it to
        // embed it.
        const bool saved = cmsSaveProfileToFile(profile, KindsNarrow(m_root + "/lab.icc").c_str());
        // Closed before the assertion, which leaves the test at once if saving failed.
        cmsCloseProfile(profile);
        ASSERT_TRUE(saved);
    }
    // The position here must equal the picture's position in the application's list, as the
    // comparison loop pairs them by index. The Case pointers stay valid because the vector of
    // cases is not changed, and the entries added later are static.
    std::vector<std::pair<wxString, const Case*>> files;
    for (const Case& c : cases) {
        if (c.argv[0] == "/usr/bin/python3" && !tifffile)
            continue;
        // Numbering by files already made leaves no gap when a case is skipped, and the two digits
        // keep name order equal to number order: without tifffile, k03.tif is followed by k04.tif.
        const wxString path = m_folder + wxString::Format("k%02zu.tif", files.size());
        std::vector<std::string> argv = c.argv;
        argv.push_back(KindsNarrow(path));
        const LXToolResult made = LXRunTool(argv);
        ASSERT_EQ(made.exitCode, 0) << c.name << ": " << made.output;
        files.emplace_back(path, &c);
    }
    // GIMP's, darktable's and RawTherapee's uncompressed 8-bit RGB exports (each with its profile), where
    // Debian's packages are installed.
    const std::string png = KindsNarrow(m_root + "/flat.png"), plain = KindsNarrow(m_root + "/flat-plain.tif");
    // The PNG24 prefix forces plain RGB for the flat colour. GIMP and darktable load this file,
    // RawTherapee the TIFF made from it.
    ASSERT_EQ(LXRunTool({"convert", "-size", "384x256", flat, "-depth", "8", "PNG24:" + png}).exitCode, 0);
    ASSERT_EQ(LXRunTool({"convert", png, "-compress", "none", plain}).exitCode, 0);
    // Passed through env, so the programs look for their settings under m_home and not in the home
    // of whoever runs the test.
    const std::string home = "HOME=" + KindsNarrow(m_home);
    // The command is built by a function because the output path is not known until its turn comes
    // and does not stand last in it, as it does for a Case.
    struct Exporter {
        const char* name;
        const char* program;
        std::function<std::vector<std::string>(const std::string&)> argv;
    };
    // Only the name and the unset flags are used, which means an RGB reference. Entry k belongs to
    // exporter k, so the two arrays must keep the same order.
    static const Case exported[] = {{"GIMP RGB", {}}, {"darktable RGB", {}}, {"RawTherapee RGB", {}}};
    const Exporter exporters[] = {
        {"GIMP RGB", "gimp",
         [&](const std::string& out) {
             // The paths are pasted into Scheme string literals, so they must hold no quote or
             // backslash. The second batch command ends GIMP, which would otherwise stay running
             // after the export.
             return std::vector<std::string>{
                 "env", home, "gimp", "-i", "-d", "-f", "-b",
                 "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" + png + "\" \"" + png +
                     "\")))) (file-tiff-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-layer image)) \"" +
                     out + "\" \"" + out + "\" 0) (gimp-image-delete image))",
                 "-b", "(gimp-quit 0)"};
         }},
        {"darktable RGB", "darktable-cli",
         [&](const std::string& out) {
             // What follows --core goes to darktable's core: 8 bits, no compression, and a library
             // in memory, so no database file is opened or locked.
             return std::vector<std::string>{"env", home, "darktable-cli", png, out, "--core", "--conf",
                                             "plugins/imageio/format/tiff/bpp=8", "--conf",
                                             "plugins/imageio/format/tiff/compress=0", "--library", ":memory:"};
         }},
        {"RawTherapee RGB", "rawtherapee-cli",
         [&](const std::string& out) {
             // The -c option has to be last, since RawTherapee takes what follows it as input
             // files.
             return std::vector<std::string>{"env", home, "rawtherapee-cli", "-o", out, "-t", "-b8", "-Y", "-a", "-c",
                                             plain};
         }},
    };
    for (std::size_t k = 0; k < std::size(exporters); ++k) {
        if (!LXHaveTool(exporters[k].program)) {
            std::printf("%s: skipped, %s is not installed\n", exporters[k].name, exporters[k].program);
            continue;
        }
        const wxString path = m_folder + wxString::Format("k%02zu.tif", files.size());
        const LXToolResult made = LXRunTool(exporters[k].argv(KindsNarrow(path)));
        // Success is judged by the file being there; the exit code is not looked at, and the
        // program's output is shown if the file is missing.
        ASSERT_TRUE(wxFileName::FileExists(path)) << exporters[k].name << ": " << made.output;
        files.emplace_back(path, &exported[k]);
    }
    {
        // LittleCMS's own CIELab TIFF.
        const wxString source = m_root + "/flat.tif", path = m_folder + wxString::Format("k%02zu.tif", files.size());
        ASSERT_EQ(LXRunTool({"convert", "-size", "384x256", flat, "-depth", "8", "-type", "TrueColor", "-compress",
                             "none", KindsNarrow(source)})
                      .exitCode,
                  0);
        ASSERT_EQ(LXRunTool({"tificc", "-o*Lab", KindsNarrow(source), KindsNarrow(path)}).exitCode, 0);
        // Static, because its address is kept in files beyond the end of this block.
        static const Case tificc{"tificc CIELab", {}, true};
        files.emplace_back(path, &tificc);
    }

    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    LXApp& app = wxGetApp();
    // One refused file would shift the pictures after it against files, so the test stops here and
    // shows the status field that names what was refused.
    ASSERT_EQ(app.PictureCount(), static_cast<int>(files.size())) << Status(8);
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        const auto& [path, c] = files[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c->name);
        // The reference: LittleCMS's rendering in sRGB (and in Adobe RGB for a CIELab picture,
        // whose view holds Adobe RGB), ImageMagick's of grey.
        const wxString srgbTiff = m_root + wxString::Format("/ref%d.tif", i), ppm = m_root + wxString::Format("/ref%d.ppm", i);
        std::array<double, 3> reference{}, referenceAdobe{};
        if (c->grey) {
            // Grey needs no profile conversion: ImageMagick just writes the levels out as 16-bit
            // samples.
            ASSERT_EQ(LXRunTool({"convert", KindsNarrow(path), "-depth", "16", KindsNarrow(ppm)}).exitCode, 0);
        } else {
            std::vector<std::string> argv = {"tificc"};
            // An L*a*b* file need not carry a profile, so its input space is named. For RGB none
            // is named, and an embedded profile can take effect.
            if (c->lab)
                argv.push_back("-i*Lab");
            argv.insert(argv.end(), {"-o*sRGB", KindsNarrow(path), KindsNarrow(srgbTiff)});
            ASSERT_EQ(LXRunTool(argv).exitCode, 0);
            ASSERT_EQ(LXRunTool({"convert", KindsNarrow(srgbTiff), "-depth", "16", KindsNarrow(ppm)}).exitCode, 0);
        }
        ASSERT_TRUE(KindsPnmMiddle(ppm, reference));
        if (c->lab) {
            const wxString adobeTiff = srgbTiff + ".adobe.tif", adobePpm = ppm + ".adobe.ppm";
            ASSERT_EQ(LXRunTool({"tificc", "-i*Lab", "-o" + KindsNarrow(adobe), KindsNarrow(path), KindsNarrow(adobeTiff)})
                          .exitCode,
                      0);
            ASSERT_EQ(LXRunTool({"convert", KindsNarrow(adobeTiff), "-depth", "16", KindsNarrow(adobePpm)}).exitCode, 0);
            ASSERT_TRUE(KindsPnmMiddle(adobePpm, referenceAdobe));
        }

        app.SetCurrentPicture(i);
        // Set up before the picture is shown, and anew for each picture, so a message box belongs
        // to the picture being shown.
        LXLogRecorder log;
        ASSERT_EQ(m_frame->ShowCurrentPicture(true), 0);
        // Nothing is said about a profile the picture's colours are shown by.
        EXPECT_TRUE(log.BoxTexts().empty()) << log.BoxTexts().front();
        const LXimage& view = app.m_displayImage;
        // Besides the pointer, this makes sure of room for the patch around the middle and of a
        // height that can be divided by.
        ASSERT_TRUE(view.m_colourPixels != nullptr && view.m_width > 8 && view.m_height > 8);
        // Taken from the buffer's size, so any padding at the end of the rows is counted in.
        const std::size_t stride = static_cast<std::size_t>(view.m_colourBytes) / view.m_height;
        const std::array<double, 3> fitted = LXMeanColour(view.m_colourPixels, stride, view.m_width / 2 - 2,
                                                          view.m_height / 2 - 2, view.m_width / 2 + 2,
                                                          view.m_height / 2 + 2, true);
        // A CIELab picture's view and its reference are both Adobe RGB numbers, so both go through
        // the Adobe conversion; reading them as sRGB would measure the wrong colours.
        const double fit = c->lab ? DeltaE2000(KindsLabOfAdobe(fitted), KindsLabOfAdobe(referenceAdobe))
                                  : DeltaE2000(LabOf(fitted), LabOf(reference));
        std::array<double, 3> thumbnail{};
        ASSERT_TRUE(KindsThumbnailMiddle(wxFileName(path).GetFullName(), thumbnail));
        // The thumbnail is held to the sRGB reference for CIELab pictures as well, unlike the
        // view.
        const double thumb = DeltaE2000(LabOf(thumbnail), LabOf(reference));
        // These do not stop the test, so one bad picture still leaves figures for the rest of the
        // table.
        EXPECT_LT(fit, 1.0);
        EXPECT_LT(thumb, 1.0) << thumbnail[0] * 255 << " " << thumbnail[1] * 255 << " " << thumbnail[2] * 255;
        std::printf("| %s | fit %.2f | thumbnail %.2f |\n", c->name, fit, thumb);
    }
}
