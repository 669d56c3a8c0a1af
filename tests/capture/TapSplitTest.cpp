// The two readout taps of a two-tap sensor meet in the saved picture without a step: a flat
// field taken with a two-tap back and developed by an outside raw developer (LibRaw's dcraw_emu)
// is as bright just right of the tap split as just left of it. The "K0" back's taps are matched;
// the "K4" back's second tap has a dark level of its own and a gain its head gain file evens out,
// and it is captured with the standard dark a back has before its first dark signature as well
// as with the adaptive dark.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/filename.h>

#include "CaptureTestFiles.h"
#include "ReceptionTestSupport.h"
#include "platform/LXZpdevSim.h"

namespace {

struct TapSplitCase {
    const char* model;
    int dynamicDark;  // 0: the standard dark of a back before its first signature
    int splitColumn;  // first frame column of the second tap
};

}  // namespace

class TapSplitTest : public ReceptionTest, public ::testing::WithParamInterface<TapSplitCase> {};

TEST_P(TapSplitTest, AFlatFieldIsEvenAcrossTheTapSplit)
{
    LX_REQUIRE_TOOL("dcraw_emu");
    LX_REQUIRE_TOOL("convert");
    const TapSplitCase& row = GetParam();
    wxGetApp().dynamicDark = row.dynamicDark;
    Connect(row.model, "TAPS1");
    const LXZpSimModel* model = LXZpSimFindModel(row.model);
    ASSERT_NE(model, nullptr);
    if (std::string(row.model) == "K4") {
        // The active area's origin and the full readout's size, as the window's connection stores
        // them in the notes of a large sensor's record.
        const std::int32_t area[4] = {model->activeX, model->activeY, model->fullWidth, model->fullHeight};
        PMTRS_STX* params = zpCurrentParams();
        char* notes[4] = {params->achNoteA, params->achNoteB, params->achNoteC, params->achNoteD};
        for (int i = 0; i < 4; ++i)
            std::memcpy(notes[i], &area[i], 4);
    }
    LXZpSimSetScene(m_handle, LXZpScene::Diffuser);
    CaptureOne();
    const wxString dng = LXLoadNarrow(wxGetApp().GetPicture(0)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, fmt::format("{}_{}_taps.dng", row.model, row.dynamicDark));
    const wxString developed = TempPath("taps.tif");
    const LXToolResult raw = LXRunTool(
        {"sh", "-c", fmt::format("dcraw_emu -w -W -4 -T -Z - '{}' > '{}'", Utf8(dng), Utf8(developed))});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    int W = 0, H = 0;
    std::istringstream(LXRunTool({"identify", "-quiet", "-ping", "-format", "%w %h", Utf8(developed)}).output) >> W >> H;
    ASSERT_EQ(W, model->width) << "the picture is the sensor's frame";
    const int split = row.splitColumn;
    // Bands of 32 columns on each side, a few columns away from the split, over the middle half.
    const std::vector<std::array<double, 4>> bands =
        BoxFigures(Utf8(developed), {{split - 40, H / 4, 32, H / 2}, {split + 8, H / 4, 32, H / 2}});
    const std::array<double, 4>& left = bands[0];
    const std::array<double, 4>& right = bands[1];
    for (int c = 0; c < 3; ++c) {
        ASSERT_GT(left[c], 0.1) << "the field is lit";
        EXPECT_NEAR(right[c] / left[c], 1.0, 0.01) << "channel " << c << ": right " << right[c] << ", left " << left[c];
    }
    // No step of the save failed.
    for (const SavingReportSeen& report : m_reports)
        EXPECT_EQ(report.failedStep, 0) << Utf8(report.text);
}

// K0: the second tap starts at readout column 3682 of the full readout, frame column 3606.
// K4: its taps are the two halves of the frame.
INSTANTIATE_TEST_SUITE_P(Backs, TapSplitTest,
                         ::testing::Values(TapSplitCase{"K0", 1, 3682 - 76}, TapSplitCase{"K4", 0, 8176 / 2},
                                           TapSplitCase{"K4", 1, 8176 / 2}),
                         [](const ::testing::TestParamInfo<TapSplitCase>& info) {
                             return std::string(info.param.model) + (info.param.dynamicDark ? "Adaptive" : "Standard");
                         });
