// A folder of TIFFs made by other programs as the program reads it: L*a*b* pictures (tifffile's
// and LittleCMS's tificc's) get thumbnails of the colours LittleCMS renders them in, as their view
// does; palette, WhiteIsZero and bilevel pictures leave the list with words in the status line
// that name what they hold, never drawn as grey levels of their indices or as a negative.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "ContactRunSupport.h"
#include "common/LXColourDifference.h"
#include "common/LXOutsideFiles.h"
#include "ground/platform/LXNarrowText.h"

namespace {

std::string KindsNarrow(const wxString& s)
{
    return std::string(s.utf8_str());
}

class OutsideTiffKindsTest : public LXContactFolderTest {
protected:
    wxString Status(int field) const { return m_frame->GetStatusBar()->GetStatusText(field); }

    void ReadFolder(const wxString& folder)
    {
        wxGetApp().m_workingFolder = folder;
        PostMenu(10083);
    }

    // The colour in the middle of a listed picture's thumbnail (0..1, red first).
    static bool KindsThumbnailMiddle(const wxString& name, std::array<double, 3>& rgb)
    {
        const LXApp& app = wxGetApp();
        for (const LXpicture& p : *app.m_pictures) {
            const std::uint8_t* thumbnail = p.m_thumbnail;  // a copy: the packed field may be misaligned
            if (LXLoadNarrow(p.m_fileName) != name || thumbnail == nullptr)
                continue;
            // The thumbnail's own edge: the current picture's is made again by its view, at the
            // side pane's size.
            const int side = static_cast<int>(std::lround(std::sqrt(p.m_thumbBytes / 3.0)));
            if (side < 8 || side * side * 3 != p.m_thumbBytes)
                return false;
            rgb = LXMeanColour(thumbnail, static_cast<std::size_t>(side) * 3, side / 2 - 2, side / 2 - 2, side / 2 + 2,
                               side / 2 + 2, true);
            return true;
        }
        return false;
    }

    // LittleCMS's rendering of an L*a*b* TIFF in sRGB (tificc), the colour of its middle (0..1).
    bool LittleCmsColour(const wxString& lab, std::array<double, 3>& rgb)
    {
        const wxString srgb = lab + ".srgb.tif", ppm = lab + ".ppm";
        const LXToolResult t = LXRunTool({"tificc", "-i*Lab", "-o*sRGB", KindsNarrow(lab), KindsNarrow(srgb)});
        if (t.exitCode != 0 || LXRunTool({"convert", KindsNarrow(srgb), "-depth", "16", KindsNarrow(ppm)}).exitCode != 0) {
            ADD_FAILURE() << t.output;
            return false;
        }
        int width = 0, height = 0, channels = 0;
        std::vector<std::uint16_t> samples;
        if (!LXReadPnm16(ppm, width, height, channels, samples) || channels != 3)
            return false;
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
    for (const auto& [name, make] : refused) {
        std::vector<std::string> argv = {"convert", "-size", "96x64", "gradient:rgb(193,90,99)-rgb(20,60,160)",
                                         "-depth", "8"};
        argv.insert(argv.end(), make.begin(), make.end());
        argv.insert(argv.end(), {"-compress", "none", KindsNarrow(m_folder + name)});
        ASSERT_EQ(LXRunTool(argv).exitCode, 0) << name;
    }

    ReadFolder(m_folder);
    ASSERT_TRUE(WaitForContactRun());
    std::vector<wxString> listed;
    for (const LXpicture& p : *wxGetApp().m_pictures)
        listed.push_back(LXLoadNarrow(p.m_fileName));
    std::vector<wxString> expected = {"a_tificc_lab.tif"};
    if (tifffile)
        expected.push_back("b_tifffile_lab.tif");
    EXPECT_EQ(listed, expected);
    const wxString status = Status(8);
    EXPECT_TRUE(status.StartsWith("3 files not read as pictures: ")) << status;
    for (const char* words : {"c_palette.tif (its pixels are indices into a colour palette",
                              "d_white_is_zero.tif (its grey levels are stored inverted, white as zero",
                              "e_bilevel.tif (it is bilevel"})
        EXPECT_TRUE(status.Contains(words)) << status;

    for (const wxString& name : expected) {
        SCOPED_TRACE(name);
        std::array<double, 3> thumbnail{}, reference{};
        ASSERT_TRUE(KindsThumbnailMiddle(name, thumbnail));
        ASSERT_TRUE(LittleCmsColour(m_folder + name, reference));
        const double e = DeltaE2000(LabOf(thumbnail), LabOf(reference));
        EXPECT_LT(e, 1.0) << "thumbnail " << thumbnail[0] * 255 << " " << thumbnail[1] * 255 << " "
                          << thumbnail[2] * 255 << ", LittleCMS " << reference[0] * 255 << " " << reference[1] * 255
                          << " " << reference[2] * 255;
        std::printf("%s: thumbnail against LittleCMS, CIEDE2000 %.2f\n", KindsNarrow(name).c_str(), e);
    }
}
