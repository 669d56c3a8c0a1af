// A three-shot picture (three planes of a monochrome sensor, one per filter) whose planes still
// hold the sensor's black level: the view's full-size render, its reduced view and the develop
// take that level off the same way, so the picture looks the same in the darks wherever it is
// seen.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "engine/develop/LXDevelop.h"
#include "formats/files/LXTiffWriter.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXlutBlock.h"
#include "ui/viewer/lxViewWindow.h"

namespace {

constexpr int kThreeShotWidth = 960; // above 850: a smaller picture is taken as already corrected
constexpr int kThreeShotHeight = 384;
constexpr int kBlack = 110;  // the black level no dark frame took off
constexpr int kBands = 3;

// The planes' levels above black in three vertical bands: a near-black, a dark colour and a
// mid-tone.
constexpr std::array<std::array<int, 3>, kBands> kBandLevels = {{{18, 26, 12}, {90, 140, 60}, {700, 900, 500}}};

int BandAt(int x)
{
    return std::min(x * kBands / kThreeShotWidth, kBands - 1);
}

// An image of three 16-bit samples a pixel over the samples (which stay the caller's: the image
// must let go of them, m_pixels = nullptr, before it is destroyed).
void LendSamples(LXimage& image, std::vector<std::uint16_t>& samples)
{
    image.m_width = kThreeShotWidth;
    image.m_height = kThreeShotHeight;
    image.m_samplesPerPixel = 3;
    image.m_bits = 48;
    image.m_bytesPerSample = 2;
    image.m_pixels = reinterpret_cast<std::uint8_t*>(samples.data());
    image.m_pixelBytes = static_cast<std::int32_t>(samples.size() * 2);
}

// Writes the three-shot DNG and returns its samples (red, green, blue of each pixel).
std::vector<std::uint16_t> WriteThreeShot(const wxString& path)
{
    LXheader header;
    header.Init(kThreeShotWidth, kThreeShotHeight);
    header.m_compression = 1;  // as the program writes a three-shot picture: whole rows of samples
    PMTRS_STX rec = MakeViewRecord(kThreeShotWidth, kThreeShotHeight, 0, true);
    rec.shotCount = rec.shotTotal = 3;
    rec.tripleShot = 1;
    rec.darkDone = 0;
    rec.siLit4095LvlDark = kBlack;
    header.m_params = LXNewParams(&rec);
    header.m_kind = 2;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 48;
    header.m_bytesPerSample = 2;
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "View test");
    header.m_xResolution = header.m_yResolution = 10.0;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kThreeShotWidth) * kThreeShotHeight * 3);
    for (int y = 0; y < kThreeShotHeight; ++y)
        for (int x = 0; x < kThreeShotWidth; ++x)
            for (int c = 0; c < 3; ++c)
                samples[(static_cast<std::size_t>(y) * kThreeShotWidth + x) * 3 + c] =
                    static_cast<std::uint16_t>(kBlack + kBandLevels[static_cast<std::size_t>(BandAt(x))][c]);
    header.m_imageBytes = static_cast<std::int32_t>(samples.size() * 2);

    LXimage image(true);
    LendSamples(image, samples);
    LXtiffWriter writer(header, samples.data(), false);
    const bool written = writer.WriteHeader(path) == LXFE_OK && writer.WritePicture(path, &image, false) == LXFE_OK;
    image.m_pixels = nullptr;  // the vector's
    EXPECT_TRUE(written) << path;
    return samples;
}

// Red, green and blue of a pixel of a 24-bit buffer stored blue, green, red.
std::array<int, 3> RgbOf(const std::uint8_t* bgr)
{
    return {bgr[2], bgr[1], bgr[0]};
}

}  // namespace

class ViewThreeShotTest : public LXViewTest {};

TEST_F(ViewThreeShotTest, TheZoomedViewTheOverviewAndTheDevelopAgreeInTheDarks)
{
    MakeView(800, 600);
    LXApp& app = wxGetApp();
    app.m_applPane = 640;
    app.m_colorManagementOn = 0;
    m_view->SyncColorManagement();
    const wxString path = TempPath("three-shot.dng");
    std::vector<std::uint16_t> samples = WriteThreeShot(path);
    ASSERT_FALSE(HasFailure());
    LXpicture* picture = OpenPicture(path);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(ShowPicture(*picture), 0);
    ASSERT_NE(LXField(picture->m_header.m_params), nullptr);
    PMTRS_STX record = *picture->m_header.m_params;
    ASSERT_TRUE(record.tripleShot != 0 && record.shotCount == 3 && record.shotTotal == 3)
        << "read back as a three-shot picture";
    ASSERT_EQ(LXBlackLeftIn(record), kBlack) << "darkDone " << int(record.darkDone) << ", diagBytes "
                                             << int(record.diagBytes);

    // The develop of the same samples, with the tables of the picture's record.
    auto luts = std::make_unique<LXlutBlock>();
    ASSERT_EQ(BuildDevelopLuts(&record, luts.get()), 0);
    LXimage raw(true);
    LendSamples(raw, samples);
    LXimage developed(true);
    const int rc = LXDevelop::DevelopThreeShot8(raw, record, *luts, 0, developed);
    raw.m_pixels = nullptr;
    ASSERT_EQ(rc, 0);
    // The develop leaves out a narrow border of sites (whose neighbours lie outside).
    ASSERT_GT(developed.m_width, kThreeShotWidth - 8);
    ASSERT_GT(developed.m_height, kThreeShotHeight - 8);
    ASSERT_EQ(developed.m_samplesPerPixel, 3);
    ASSERT_NE(LXField(developed.m_colourPixels), nullptr);
    const std::size_t developedRow = static_cast<std::size_t>(developed.m_colourBytes) / developed.m_height;

    // The overview: the reduced view, as wide as the picture at most.
    const LXimage& overview = app.m_displayImage;
    ASSERT_NE(LXField(overview.m_colourPixels), nullptr);
    ASSERT_GT(overview.m_width, 0);
    ASSERT_GT(overview.m_height, 0);
    const std::size_t overviewRow = static_cast<std::size_t>(overview.m_colourBytes) / overview.m_height;

    // The zoomed view at its first rung past the fit, centred on each band in turn.
    app.m_viewFit = 0;
    app.m_zoomLevel = 1;
    const LXimage& loupe = app.m_loupeImage;

    for (int band = 0; band < kBands; ++band) {
        SCOPED_TRACE(testing::Message() << "band " << band << ", levels above black " << kBandLevels[band][0] << ", "
                                        << kBandLevels[band][1] << ", " << kBandLevels[band][2]);
        const int x = (2 * band + 1) * kThreeShotWidth / (2 * kBands), y = kThreeShotHeight / 2;
        const int ox = x * overview.m_width / kThreeShotWidth, oy = y * overview.m_height / kThreeShotHeight;
        const int dx = x * developed.m_width / kThreeShotWidth,
                  dy = y * developed.m_height / kThreeShotHeight;
        const std::uint8_t* d = developed.m_colourPixels + dy * developedRow + dx * 3;  // red, green, blue
        const std::array<int, 3> inDevelop = {d[0], d[1], d[2]};
        const std::array<int, 3> inOverview = RgbOf(overview.m_colourPixels + oy * overviewRow + ox * 3);
        app.m_zephZoomX = x;
        app.m_zephZoomY = y;
        m_view->ComputeGeometry();
        ASSERT_TRUE(Render().IsOk());
        ASSERT_NE(LXField(loupe.m_colourPixels), nullptr);
        const int skip = std::max<int>(app.m_zephSkip, 1), dupl = std::max<int>(app.m_zephDupl, 1);
        const int lx = (x - m_view->m_zephXoff) / skip * dupl, ly = (y - m_view->m_zephYoff) / skip * dupl;
        ASSERT_TRUE(lx >= 0 && lx < loupe.m_width && ly >= 0 && ly < loupe.m_height) << lx << ", " << ly;
        const std::size_t loupeRow = static_cast<std::size_t>(loupe.m_colourBytes) / loupe.m_height;
        const std::array<int, 3> inLoupe = RgbOf(loupe.m_colourPixels + ly * loupeRow + lx * 3);
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "channel " << c);
            EXPECT_NEAR(inOverview[c], inDevelop[c], 1) << "overview against develop";
            EXPECT_NEAR(inLoupe[c], inDevelop[c], 1) << "zoomed view against develop";
        }
    }
}
