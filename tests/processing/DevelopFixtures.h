#pragma once
// Records shared by the develop tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXImageViews.h"
#include "formats/processing/LXlutBlock.h"

// A colour record: black 0, gamma 2.2, white (1, 1, 1), identity camera matrix, the sRGB
// luminance row, identity tone curve and 36 neutral sectors.
inline PMTRS_STX MakeDevelopRecord()
{
    PMTRS_STX rec{};
    rec.siLit4095LvlDark = 0;
    rec.fdGammaMntr = 2.2;
    rec.parGamma = 2.2;
    for (int k = 0; k < 3; ++k) {
        rec.afdWhtPtResetRGB[k] = 1.0;
        rec.a2fdMatRGBmFromRGBf_Basic[k][k] = 1.0;
    }
    const double xyz[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rec.a2fdMatXYZcieFromRGBm[i][j] = xyz[i][j];
    for (int k = 0; k < kPmtrsToneLutSize; ++k)
        rec.asiToneLut[k] = static_cast<std::uint16_t>(k);
    SetNeutralHueSectors(rec);
    std::memcpy(rec.parColor, "Ln", 3);
    return rec;
}

// A camera-like record: a non-trivial matrix and an unbalanced white point.
inline PMTRS_STX MakeCameraRecord()
{
    PMTRS_STX rec = MakeDevelopRecord();
    const double m[3][3] = {{1.62, -0.45, -0.17}, {-0.21, 1.48, -0.27}, {0.03, -0.52, 1.49}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rec.a2fdMatRGBmFromRGBf_Basic[i][j] = m[i][j];
    rec.afdWhtPtResetRGB[0] = 1900.0;
    rec.afdWhtPtResetRGB[1] = 3600.0;
    rec.afdWhtPtResetRGB[2] = 2500.0;
    rec.siLit4095LvlDark = 256;
    return rec;
}

inline std::unique_ptr<LXlutBlock> NewBlock()
{
    return std::make_unique<LXlutBlock>();
}

// Every table of two blocks, byte for byte (expCentre by its place in its own table), and the
// count of hue sectors; a failure names the first tables that differ.
inline ::testing::AssertionResult SameDevelopTables(const LXlutBlock& a, const LXlutBlock& b)
{
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    const char* differs = nullptr;
    if (!same(a.logTable, b.logTable))
        differs = "logTable";
    else if (!same(a.expTable, b.expTable))
        differs = "expTable";
    else if ((a.expCentre == nullptr) != (b.expCentre == nullptr) ||
             (a.expCentre != nullptr && (a.expCentre - a.expTable) != (b.expCentre - b.expTable)))
        differs = "expCentre";
    else if (!same(a.gamma8, b.gamma8) || !same(a.gamma16, b.gamma16))
        differs = "gamma";
    else if (!same(a.toneGamma8, b.toneGamma8) || !same(a.toneGamma16, b.toneGamma16))
        differs = "toneGamma";
    else if (!same(a.toneRatio, b.toneRatio))
        differs = "toneRatio";
    else if (!same(a.chromaAxes, b.chromaAxes))
        differs = "chromaAxes";
    else if (!same(a.hueSectorMap, b.hueSectorMap))
        differs = "hueSectorMap";
    else if (!same(a.sectorMatrices, b.sectorMatrices))
        differs = "sectorMatrices";
    else if (!same(a.whiteLevels, b.whiteLevels))
        differs = "whiteLevels";
    else if (a.sectorCount != b.sectorCount)
        differs = "sectorCount";
    if (differs)
        return ::testing::AssertionFailure() << differs << " differ";
    return ::testing::AssertionSuccess();
}

// Display buffers of w x h pixels with a few bytes of 0xEE behind each (and in every pixel
// until written), and the view of them.
struct PreviewDisplay {
    std::vector<std::uint8_t> colour, grey;
    LXdisplayView view;
    PreviewDisplay(int w, int h, int colourBytesPerPixel = 3)
        : colour(std::size_t(w) * h * colourBytesPerPixel + 16, 0xEE), grey(std::size_t(w) * h + 16, 0xEE)
    {
        view.colour = colour.data();
        view.colourBytes = std::size_t(w) * h * colourBytesPerPixel;
        view.colourPixelBytes = colourBytesPerPixel;
        view.grey = grey.data();
        view.greyBytes = std::size_t(w) * h;
        view.width = w;
        view.height = h;
    }
    std::uint8_t Grey(int x, int y) const { return grey[std::size_t(y) * view.width + x]; }
    const std::uint8_t* Colour(int x, int y) const
    {
        return &colour[(std::size_t(y) * view.width + x) * view.colourPixelBytes];
    }
};
