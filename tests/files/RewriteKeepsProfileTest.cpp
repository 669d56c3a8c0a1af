// A raw file written whole again from a header read back from it (the layout change of the
// folder and developer property changes) keeps the ICC profile it carried and its samples,
// judged by exiftool and LibRaw.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "IccProfileSupport.h"
#include "LXFileTestUtil.h"
#include "common/LXRawFixtures.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXFile_View.h"
#include "formats/files/LXPictureConvert.h"
#include "ground/platform/LXNarrowText.h"
#include "processing/DevelopFixtures.h"

namespace {

constexpr int kW = 96, kH = 64;

class RewriteKeepsProfileTest : public LXTempDirTest {
protected:
    void SetUp() override
    {
        LXTempDirTest::SetUp();
        m_icc = m_home + "/.local/share/icc";
        ASSERT_TRUE(wxFileName::Mkdir(m_icc, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        SaveProfile(m_icc, "camera.icc", false);
        SaveProfile(m_icc, "Gray Gamma 22.icc", true);
    }

    // A captured colour mosaic whose header names the camera's RGB profile, written by the
    // program's writer.
    void WriteCapture(const wxString& path)
    {
        LXRawFixture raw(kW, kH, LXRampSamples(kW, kH));
        const PMTRS_STX camera = MakeCameraRecord();
        PMTRS_STX& rec = *raw.header.m_params;
        const PMTRS_STX keep = rec;
        rec = camera;
        rec.siCameraHbin = rec.siCameraVbin = 1;
        rec.siCntPxlsX = keep.siCntPxlsX;
        rec.siCntPxlsY = keep.siCntPxlsY;
        std::memcpy(rec.a2ptypeUnitMosaic, keep.a2ptypeUnitMosaic, sizeof rec.a2ptypeUnitMosaic);
        LXpicture named;
        named.m_header.CopyFrom(raw.header);
        ASSERT_TRUE(LXNamePicture(named, path));
        SanitizeDevelopSettings(named);
        raw.header.CopyFrom(named.m_header);
        LXStoreNarrow(raw.header.m_iccProfileName, "camera.icc");
        ASSERT_EQ(raw.Write(path), LXFE_OK);
    }

    std::string Tool(const std::vector<std::string>& argv)
    {
        const LXToolResult r = LXRunTool(argv);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }

    wxString m_icc;
};

TEST_F(RewriteKeepsProfileTest, WholeRewriteKeepsTheFilesProfileAndSamples)
{
    LX_REQUIRE_TOOL("exiftool");
    LX_REQUIRE_TOOL("unprocessed_raw");
    struct Case {
        const char* name;
        const char* profileName;  // the header's profile name when the file is written again
        bool developMono;
    };
    const Case cases[] = {
        {"header as read back from the file", nullptr, false},
        {"monochrome develop: the grey profile named", "Gray Gamma 22.icc", true},
        {"the capture's own profile still named", "camera.icc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath("untitled_007.dng");
        WriteCapture(path);
        const std::string file(path.utf8_str());
        const std::string profileBefore = Tool({"exiftool", "-a", "-G1", "-icc_profile:all", file});
        ASSERT_NE(profileBefore.find("Profile Description"), std::string::npos) << profileBefore;
        const std::string bytesBefore = Tool({"exiftool", "-b", "-ICC_Profile", file});
        ASSERT_FALSE(bytesBefore.empty());
        Tool({"unprocessed_raw", file});
        const std::vector<std::uint8_t> samplesBefore = LXReadWholeFile(path + ".pgm");
        ASSERT_FALSE(samplesBefore.empty());

        // As the property change does: the picture's header and samples read from its file,
        // the change applied, the file written whole from them.
        LXpicture picture;
        ASSERT_TRUE(LXNamePicture(picture, path));
        LXimage image(true);
        const LXFileError read = ReadPictureFile(path, &image, &picture.m_header);
        ASSERT_TRUE(read == LXFE_OK || read == LXFE_FOREIGN_DNG) << read;
        if (c.profileName)
            LXStoreNarrow(picture.m_header.m_iccProfileName, c.profileName);
        picture.m_header.m_params->siDevelopMono = c.developMono ? 1 : 0;
        ASSERT_EQ(ConvertZepToDng(&picture, &image, m_root, m_root, 64, 64, 0), LXFE_OK);

        EXPECT_EQ(Tool({"exiftool", "-a", "-G1", "-icc_profile:all", file}), profileBefore);
        EXPECT_EQ(Tool({"exiftool", "-b", "-ICC_Profile", file}), bytesBefore);
        Tool({"unprocessed_raw", file});
        EXPECT_EQ(LXReadWholeFile(path + ".pgm"), samplesBefore);
        LXExpectOutsideReadersAccept(path);
        LXKeepTestFile(path, wxString::Format("rewritten_%d.dng", static_cast<int>(&c - cases)));
        wxRemoveFile(path);
        wxRemoveFile(path + ".pgm");
    }
}

// A file that never carried a profile gets none from the rewrite either.
TEST_F(RewriteKeepsProfileTest, FileWithoutProfileStaysWithout)
{
    LX_REQUIRE_TOOL("exiftool");
    ASSERT_TRUE(wxRemoveFile(m_icc + "/camera.icc"));  // the capture's profile cannot be found
    const wxString path = TempPath("plain.dng");
    WriteCapture(path);
    const std::string file(path.utf8_str());
    ASSERT_EQ(Tool({"exiftool", "-s3", "-ICC_Profile", file}), "");
    LXpicture picture;
    ASSERT_TRUE(LXNamePicture(picture, path));
    LXimage image(true);
    ASSERT_EQ(ReadPictureFile(path, &image, &picture.m_header), LXFE_OK);
    ASSERT_EQ(ConvertZepToDng(&picture, &image, m_root, m_root, 64, 64, 0), LXFE_OK);
    EXPECT_EQ(Tool({"exiftool", "-s3", "-ICC_Profile", file}), "");
}

}  // namespace
