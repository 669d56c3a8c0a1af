// TIFFs of other programs whose pixels are not grey levels, RGB or L*a*b* colours, or are stored
// in a way the readers of developed pictures do not take: each is refused, never read as grey
// or colour it is not, and the words that say why name what the file holds in the terms its
// user knows and what the view takes. The files are made by ImageMagick and tifffile.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "LXFileTestUtil.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"

namespace {

const char* const kRefusalPython = "/usr/bin/python3";

// True when Debian's python3 with tifffile and numpy can write the fixtures.
bool HaveTifffile()
{
    return wxFileName::FileExists(kRefusalPython) &&
           LXRunTool({kRefusalPython, "-c", "import numpy, tifffile"}).exitCode == 0;
}

std::string RefusalNarrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

class OutsideTiffRefusalTest : public LXTempDirTest {
protected:
    // A chart of 64 x 48 pixels: hues across, lightness down.
    wxString Chart()
    {
        const wxString ppm = TempPath("chart.ppm");
        if (!wxFileName::FileExists(ppm)) {
            const LXToolResult r = LXRunTool({"convert", "-size", "48x64", "gradient:white-black", "-rotate", "90",
                                              "(", "-size", "64x48", "gradient:red-blue", ")", "-compose",
                                              "multiply", "-composite", RefusalNarrow(ppm)});
            EXPECT_EQ(r.exitCode, 0) << r.output;
        }
        return ppm;
    }

    // What the developed-picture read answers for the file, and the words the user is given.
    static LXFileError ReadAsDeveloped(const wxString& path, LXimage& image)
    {
        LXpicture picture;
        LXNamePicture(picture, path);
        return LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadDeveloped(&picture, &image, false);
    }
};

}  // namespace

// Each kind of TIFF the view does not take is refused, and the words name it: palette and
// WhiteIsZero pictures were read as grey levels of their indices and as a negative, bilevel ones
// were "File size invalid", the compressions were numbers ("-32763" for PackBits), planar and
// alpha pictures counts of samples.
TEST_F(OutsideTiffRefusalTest, PicturesTheViewDoesNotTakeAreRefusedInWordsThatNameThem)
{
    LX_REQUIRE_TOOL("convert");
    const std::string chart = RefusalNarrow(Chart());
    struct Case {
        const char* name;
        std::vector<std::string> magick;  // ImageMagick's operations between the chart and the file
        std::string python;               // else tifffile's: a statement writing `path` from `rgb`
        const char* words;                // what the refusal must say
    };
    const Case cases[] = {
        {"palette", {"-colors", "256", "-type", "Palette", "-compress", "none"}, "", "indices into a colour palette"},
        {"palette of few colours", {"-colors", "12", "-type", "Palette", "-compress", "none"}, "", "colour palette"},
        {"white is zero",
         {"-colorspace", "Gray", "-type", "Grayscale", "-define", "quantum:polarity=min-is-white", "-compress", "none"},
         "",
         "white as zero"},
        {"bilevel", {"-type", "Bilevel", "-depth", "1", "-compress", "none"}, "", "bilevel"},
        {"CMYK", {"-colorspace", "CMYK", "-compress", "none"}, "", "CMYK"},
        {"alpha", {"-alpha", "set", "-type", "TrueColorAlpha", "-compress", "none"}, "", "alpha channel"},
        {"planar", {"-interlace", "plane", "-compress", "none"}, "", "planar"},
        {"16-bit colour", {"-depth", "16", "-type", "TrueColor", "-compress", "none"}, "", "16-bit"},
        {"LZW", {"-type", "TrueColor", "-compress", "LZW"}, "", "compressed with LZW"},
        {"Deflate", {"-type", "TrueColor", "-compress", "Zip"}, "", "compressed with Deflate"},
        {"PackBits", {"-type", "TrueColor", "-compress", "RLE"}, "", "compressed with PackBits"},
        {"JPEG", {"-type", "TrueColor", "-compress", "JPEG"}, "", "JPEG"},
        {"tiles", {"-type", "TrueColor", "-define", "tiff:tile-geometry=16x16", "-compress", "none"}, "", "tiles"},
        {"tifffile YCbCr", {}, "tifffile.imwrite(path, rgb, photometric='ycbcr', subsampling=(1, 1))", "YCbCr"},
        {"tifffile white is zero", {}, "tifffile.imwrite(path, rgb[:, :, 0], photometric='miniswhite')",
         "white as zero"},
        {"tifffile palette", {},
         "cm = numpy.zeros((3, 256), 'uint16'); cm[0] = numpy.arange(256) * 257; "
         "tifffile.imwrite(path, rgb[:, :, 0], photometric='palette', colormap=cm)",
         "colour palette"},
        {"tifffile separated", {}, "tifffile.imwrite(path, numpy.dstack([rgb, rgb[:, :, :1]]), photometric='separated')",
         "CMYK"},
        {"tifffile planar", {},
         "tifffile.imwrite(path, rgb.transpose(2, 0, 1).copy(), photometric='rgb', planarconfig='separate')",
         "planar"},
        {"tifffile tiles", {}, "tifffile.imwrite(path, rgb, photometric='rgb', tile=(16, 16))", "tiles"},
        {"tifffile Deflate", {}, "tifffile.imwrite(path, rgb, photometric='rgb', compression='zlib')",
         "compressed with Deflate"},
        {"tifffile half floats", {}, "tifffile.imwrite(path, rgb[:, :, 0].astype('float16'), photometric='minisblack')",
         "floating-point"},
    };
    const bool tifffile = HaveTifffile();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(wxString::Format("kind_%d.tif", n++));
        if (c.python.empty()) {
            std::vector<std::string> argv = {"convert", chart, "-depth", "8"};
            argv.insert(argv.end(), c.magick.begin(), c.magick.end());
            argv.push_back(RefusalNarrow(path));
            const LXToolResult made = LXRunTool(argv);
            ASSERT_EQ(made.exitCode, 0) << made.output;
        } else {
            if (!tifffile) {
                std::printf("%s: skipped, Debian's python3-tifffile is not installed\n", c.name);
                continue;
            }
            const std::string script = "import numpy, tifffile\npath = '" + RefusalNarrow(path) +
                                       "'\nrgb = (numpy.arange(48 * 64 * 3) % 251).astype('uint8').reshape(48, 64, 3)\n" +
                                       c.python + "\n";
            const LXToolResult made = LXRunTool({kRefusalPython, "-c", script});
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
        LXKeepTestFile(path, wxString::Format("refused %s.tif", c.name));

        LXimage image;
        const LXFileError read = ReadAsDeveloped(path, image);
        EXPECT_NE(read, LXFE_OK) << "read as a picture it is not";
        const std::string words = RefusalNarrow(LXWhyNotShown(path, read));
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
        // The words name what is taken as well, and never a scheme by its number.
        EXPECT_NE(words.find("(the view shows"), std::string::npos) << words;
        EXPECT_EQ(words.find("method"), std::string::npos) << words;
        std::printf("%s: %s\n", c.name, words.c_str());
    }
}

// What the view takes stays taken: grey stored black as zero and RGB, uncompressed in strips.
TEST_F(OutsideTiffRefusalTest, GreyAndRgbInStripsAreStillRead)
{
    LX_REQUIRE_TOOL("convert");
    const std::string chart = RefusalNarrow(Chart());
    const std::vector<std::vector<std::string>> kinds = {
        {"-type", "TrueColor", "-depth", "8", "-compress", "none"},
        {"-colorspace", "Gray", "-type", "Grayscale", "-depth", "8", "-compress", "none"},
        {"-colorspace", "Gray", "-type", "Grayscale", "-depth", "16", "-compress", "none"},
    };
    for (const std::vector<std::string>& kind : kinds) {
        const wxString path = TempPath("taken.tif");
        std::vector<std::string> argv = {"convert", chart};
        argv.insert(argv.end(), kind.begin(), kind.end());
        argv.push_back(RefusalNarrow(path));
        ASSERT_EQ(LXRunTool(argv).exitCode, 0);
        LXimage image;
        EXPECT_EQ(ReadAsDeveloped(path, image), LXFE_OK) << kind[1];
        EXPECT_EQ(LXtiffFile().DevelopedLayoutRefusal(path), "");
    }
}
