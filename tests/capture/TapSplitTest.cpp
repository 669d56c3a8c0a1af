// The two readout taps of a two-tap sensor meet in the saved picture without a step: a flat
// field taken with a two-tap back and developed by an outside raw developer (LibRaw's dcraw_emu)
// is as bright just right of the tap split as just left of it, in every band of rows down the
// picture. The "K0" back's taps are matched in gain, but its black level wanders down the rows,
// differently in each half: it is captured after "No" to the start's dark-signature question
// (the captures then go without a signature) and after a signature series. The "K4" back's
// second tap has a dark level of its own and a gain its head gain file evens out, and it is
// captured with the standard dark a back has before its first dark signature as well as with
// the adaptive dark. After a signature series the "K0" capture's raw samples are judged too: its
// signature's correction used to leave one tap some tenths of a level above the other.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "MainWindowFixture.h"
#include "CaptureTestFiles.h"
#include "common/LXRawFixtures.h"
#include "ReceptionTestSupport.h"
#include "engine/capture/LXDarkSeries.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

struct TapSplitCase {
    const char* name;
    const char* model;
    int dynamicDark;  // 0: the standard dark of a back before its first signature
    bool connect;     // connected as the window connects a back, which asks for a signature
    bool signature;   // a dark signature series was captured before the connection
    int splitColumn;  // first frame column of the second tap
    // The largest rms, over the picture's bands of 135 rows, of the saved raw samples' right half
    // less their left half (levels); 0: judged on the developed picture only.
    double rawSplitRms;
};

}  // namespace

class TapSplitTest : public OnMainWindow<ReceptionTest>, public ::testing::WithParamInterface<TapSplitCase> {};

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
    if (row.signature) {
        LXZpSimSetDarkExposureWait(0);
        ASSERT_EQ(zpDarkSignature(row.model, false), 0);
    }
    if (row.connect) {
        // The connection as the window makes it: without a signature it asks for one, answered
        // "No"; the first capture it queues is given up for the one below.
        m_dialogs.Clear();
        if (!row.signature)
            m_dialogs.QueueButton(wxNO);
        m_frame->OnZephConnect();
        ASSERT_TRUE(LXPumpPendingEvents());
        EXPECT_EQ(Boxes("Dynamic Dark").size(), row.signature ? 0u : 2u)
            << "the question and its answer's consequence";
        m_frame->DropQueuedCaptures();
        EXPECT_EQ(zpCurrentParams()->darkDynamic, row.signature ? 1 : 0);
    }
    LXZpSimSetScene(m_handle, LXZpScene::Diffuser);
    CaptureOne();
    const wxString dng = LXLoadNarrow(wxGetApp().GetPicture(wxGetApp().PictureCount() - 1)->m_path);
    ASSERT_TRUE(wxFileName::FileExists(dng)) << dng;
    LXKeepTestFile(dng, fmt::format("{}_taps.dng", row.name));
    const wxString developed = TempPath("taps.tif");
    const LXToolResult raw = LXRunTool(
        {"sh", "-c", fmt::format("dcraw_emu -w -W -4 -T -Z - '{}' > '{}'", Utf8(dng), Utf8(developed))});
    ASSERT_EQ(raw.exitCode, 0) << raw.output;
    int W = 0, H = 0;
    std::istringstream(LXRunTool({"identify", "-quiet", "-ping", "-format", "%w %h", Utf8(developed)}).output) >> W >> H;
    ASSERT_EQ(W, model->width) << "the picture is the sensor's frame";
    const int split = row.splitColumn;
    // Bands of 256 columns beside the split on each side (a few columns away from it), 64 rows
    // high, in each eighth of the picture: a black level that wanders down the rows differently
    // in each tap steps up in some bands and down in others. (Their noise moves the bands'
    // ratios by less than 0.1 %.)
    const std::vector<TapSplitBand> bands = TapSplitBands(Utf8(developed), H, split, 8, 64, 256, 8);
    ASSERT_EQ(bands.size(), 8u);
    for (const TapSplitBand& band : bands) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_GT(band.left[c], 0.1) << "the field is lit";
            EXPECT_NEAR(band.right[c] / band.left[c], 1.0, 0.005)
                << "rows from " << band.y << ", channel " << c << ": right " << band.right[c] << ", left "
                << band.left[c];
        }
    }
    if (row.rawSplitRms > 0) {
        // The saved raw samples as LibRaw decodes them, against the flat field the simulated back
        // saw, whose two halves are alike: in each band of 135 rows, the mean of the right tap's
        // half less the mean of the left tap's half (the halves' means hold their noise to a few
        // hundredths of a level).
        LX_REQUIRE_TOOL("unprocessed_raw");
        const wxString copy = TempPath("taps-raw.dng");
        ASSERT_TRUE(wxCopyFile(dng, copy));
        int rw = 0, rh = 0;
        const std::vector<std::uint16_t> raw = LXLibRawSamples(copy, rw, rh);
        ASSERT_EQ(rw, model->width);
        ASSERT_EQ(rh, model->height);
        constexpr int kBandRows = 135;
        double squares = 0, worst = 0;
        int bandsSeen = 0;
        for (int y0 = 0; y0 + kBandRows <= rh; y0 += kBandRows) {
            double sum[2] = {0, 0};
            for (int y = y0; y < y0 + kBandRows; ++y)
                for (int x = 0; x < rw; ++x)
                    sum[x < split ? 0 : 1] += raw[static_cast<std::size_t>(y) * rw + x];
            const double step = sum[1] / (static_cast<double>(kBandRows) * (rw - split)) -
                                sum[0] / (static_cast<double>(kBandRows) * split);
            squares += step * step;
            worst = std::fabs(step) > std::fabs(worst) ? step : worst;
            ++bandsSeen;
        }
        ASSERT_EQ(bandsSeen, rh / kBandRows);
        const double rms = std::sqrt(squares / bandsSeen);
        EXPECT_LE(rms, row.rawSplitRms) << "right tap less left tap in the raw samples, over bands of 135 rows; the "
                                           "largest step "
                                        << worst << " levels";
        std::printf("%s: raw right less left rms %.3f, largest %.3f levels\n", row.name, rms, worst);
    }
    // No step of the save failed.
    for (const SavingReportSeen& report : m_reports)
        EXPECT_EQ(report.failedStep, 0) << Utf8(report.text);
}

// K0: the second tap starts at readout column 3682 of the full readout, frame column 3606.
// K4: its taps are the two halves of the frame.
INSTANTIATE_TEST_SUITE_P(Backs, TapSplitTest,
                         ::testing::Values(TapSplitCase{"K0AfterNo", "K0", 1, true, false, 3682 - 76, 0},
                                           TapSplitCase{"K0Signature", "K0", 1, true, true, 3682 - 76, 0.15},
                                           TapSplitCase{"K4Standard", "K4", 0, false, false, 8176 / 2, 0},
                                           TapSplitCase{"K4Adaptive", "K4", 1, false, false, 8176 / 2, 0}),
                         [](const ::testing::TestParamInfo<TapSplitCase>& info) {
                             return std::string(info.param.name);
                         });
