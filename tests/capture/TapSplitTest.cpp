// The two readout taps of a two-tap sensor meet in the saved picture without a step: a flat
// field taken with a "K0" back and developed by an outside raw developer (LibRaw's dcraw_emu) is
// as bright just right of the tap split as just left of it.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "platform/LXZpdevSim.h"

class TapSplitTest : public ReceptionTest {};

TEST_F(TapSplitTest, AK0CaptureIsEvenAcrossItsTapSplit)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("convert");
    // As a fresh start takes it: the adaptive dark reads out the whole sensor, its masked columns
    // give each tap's own dark level.
    wxGetApp().dynamicDark = 1;
    Connect("K0", "TAPS1");
    LXZpSimSetScene(m_handle, LXZpScene::Diffuser);
    CaptureOne();
    const wxString dng = LXLoadNarrow(wxGetApp().GetPicture(0)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, "k0_taps.dng");
    const wxString developed = TempPath("taps.tif");
    const LXToolResult raw = LXRunTool(
        {"sh", "-c", fmt::format("dcraw_emu -w -W -4 -T -Z - '{}' > '{}'", Utf8(dng), Utf8(developed))});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    int W = 0, H = 0;
    std::istringstream(LXRunTool({"identify", "-ping", "-format", "%w %h", Utf8(developed)}).output) >> W >> H;
    const LXZpSimModel* k0 = LXZpSimFindModel("K0");
    ASSERT_NE(k0, nullptr);
    ASSERT_EQ(W, k0->width) << "the picture is the sensor's frame";
    // The second tap starts at readout column 3682 of the full readout: frame column 3606.
    const int split = 3682 - k0->activeX;
    // Bands of 32 columns on each side, a few columns away from the split, over the middle half.
    const std::vector<std::array<double, 4>> bands =
        BoxFigures(Utf8(developed), {{split - 40, H / 4, 32, H / 2}, {split + 8, H / 4, 32, H / 2}});
    const std::array<double, 4>& left = bands[0];
    const std::array<double, 4>& right = bands[1];
    for (int c = 0; c < 3; ++c) {
        ASSERT_GT(left[c], 0.1) << "the field is lit";
        EXPECT_NEAR(right[c] / left[c], 1.0, 0.01) << "channel " << c << ": right " << right[c] << ", left " << left[c];
    }
}
