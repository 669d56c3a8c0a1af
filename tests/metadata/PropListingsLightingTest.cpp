// The "Spectral Lighting" line of the File Properties listing for a picture read back from the
// file our writer made: an unknown lighting is written as a two-blank text, and must still read
// as unknown rather than as an empty value.

#include <gtest/gtest.h>

#include "common/LXRawFixtures.h"
#include "common/LXTestSupport.h"
#include "engine/metadata/LXPropListings.h"
#include "ground/platform/LXNarrowText.h"

namespace {

class PropListingsLightingTest : public LXTempDirTest {};

TEST_F(PropListingsLightingTest, SpectralLightingReadBackFromAWrittenPicture)
{
    LX_REQUIRE_TOOL("exiftool");
    struct Case {
        const char* name;
        const char* lighting;  // what the capture recorded
        const char* stored;    // what exiftool reads from the file, as stored
        const char* listed;    // the listing's value
    };
    const Case cases[] = {
        {"unknown.dng", "", "  ", "Unknown"},
        {"led.dng", "LED 6500K (panel 2)", "LED 6500K (panel 2)", "LED 6500K (panel 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = TempPath(c.name);
        LXRawFixture fixture(8, 4, std::vector<std::uint16_t>(32, 700));
        LXStoreNarrow(fixture.header.m_exif.m_exifSpectralLighting, c.lighting);
        ASSERT_EQ(fixture.Write(path), LXFE_OK);
        const LXToolResult exif = LXRunTool({"exiftool", "-b", "-SpectralSensitivity", path.utf8_string()});
        ASSERT_EQ(exif.exitCode, 0) << exif.output;
        EXPECT_EQ(exif.output, c.stored);

        LXpicture picture;
        ASSERT_FALSE(LXReadSamples(path, &picture.m_header).empty());
        const wxArrayString lines = LXExifListing(&picture);
        wxString line;
        for (const wxString& l : lines)
            if (l.Contains("Spectral Lighting"))
                line = l;
        EXPECT_EQ(line.utf8_string(), wxString::Format("%20s  %s", "Spectral Lighting", c.listed).utf8_string());
    }
}

}  // namespace
