#pragma once
// MultispectralDeveloper: turns 3 to 20 band pictures of one scene (16-bit planes of equal size,
// each taken under one narrow-band light) into one colour picture through colour-calibration data.
//
// The calibration gives, per band, the band's contribution to CIE X, Y and Z when the band is at
// its white level; white levels come from the calibration file or from a white-set file. A
// sample's contribution is (sample / white level) x normalisation level, folded into xCoef,
// yCoef and zCoef once per calibration, so a perfect white gives X, Y, Z equal to the sums of the
// level lists. The kernels (MultispectralKernels.h) carry X, Y, Z on into the colour space.
//
// The multispectral develop command makes one developer per colour picture on the GUI thread and
// calls init, setColorCalibration, setWhiteLevels (when it has a white-set file), getStatus and
// develop8bpp or develop16bpp in that order. Every operation returns a DeveloperError and shows
// nothing; a failing operation leaves the developer as it was.

#include <cstdint>
#include <memory>

#include "engine/develop/DeveloperError.h"
#include "engine/develop/MultispectralKernels.h"

class MultispectralDeveloper {
public:
    MultispectralDeveloper();
    ~MultispectralDeveloper();
    MultispectralDeveloper(const MultispectralDeveloper&) = delete;
    MultispectralDeveloper& operator=(const MultispectralDeveloper&) = delete;

    // Back to the empty state; the transfer table is kept.
    void reset();
    // Band count 3..20 and colour space 0..4 (CIELAB D50, sRGB, Adobe RGB, Wide Gamut RGB,
    // ProPhoto RGB); builds the colour space's transfer table. The calibration stays.
    DeveloperError init(unsigned bandCount, unsigned colorSpace);
    // Takes a "COLOR-CALIBRATION DATA" file: its band count must be the developer's; a "D65" file
    // suits only sRGB and Adobe RGB, which then use their D65 matrices (a "D50" file gives them the
    // Bradford-adapted ones). The file's white levels become the developer's.
    DeveloperError setColorCalibration(const char* path);
    // Takes the white levels of a "WHITE-SET DATA" file.
    DeveloperError setWhiteLevels(const char* path);
    // calibPath (769 bytes) and whiteLevels (20) are required, whitePath (769 bytes) may be null.
    DeveloperError getStatus(unsigned& bandCount, int& colorSpace, std::uint8_t& haveColorMatrix,
                             std::uint8_t& haveDefaultWhite, std::uint8_t& haveCustomWhite,
                             double& lightScaleFactor, char* calibPath, char* whitePath,
                             double* whiteLevels) const;
    // Develops the planes (bandCount pointers to width x height samples) into out, which holds
    // width x height x 3 samples; outWidth and outHeight receive the size after the orientation
    // (0 none, 1 a quarter turn counter-clockwise, 2 half a turn, 3 a quarter turn clockwise).
    DeveloperError develop8bpp(std::uint8_t* out, unsigned& outWidth, unsigned& outHeight,
                               const std::uint16_t* const* planes, unsigned bandCount, unsigned width,
                               unsigned height, int orientation) const;
    DeveloperError develop16bpp(std::uint16_t* out, unsigned& outWidth, unsigned& outHeight,
                                const std::uint16_t* const* planes, unsigned bandCount, unsigned width,
                                unsigned height, int orientation) const;
    // "CIELAB D50", "sRGB (D65)", "Adobe RGB (D65)", "Wide Gamut RGB (D50)", "ProPhoto RGB (D50)";
    // empty for another code.
    static const char* colorSpaceName(unsigned colorSpace);

    // Steps of the operations above.
    DeveloperError updateCoefficients();
    DeveloperError setCustomWhiteLevels(unsigned count, const double* levels);

    unsigned bandCount = 0;
    int colorSpace = 0;
    std::uint8_t haveColorMatrix = 0;
    std::uint8_t haveDefaultWhite = 0;
    std::uint8_t haveCustomWhite = 0;
    std::uint8_t d50Calibration = 0;
    double lightScaleFactor = 1.0;
    char calibFile[769] = {};
    double normLevelsX[20] = {};
    double normLevelsY[20] = {};
    double normLevelsZ[20] = {};
    char whiteFile[769] = {};
    double whiteLevels[20] = {};
    double xCoef[20] = {};
    double yCoef[20] = {};
    double zCoef[20] = {};
    std::unique_ptr<TransferTable> transferTable;

private:
    // The tests of both develop operations; fills the kernel's input on success.
    DeveloperError PrepareDevelop(bool haveOut, unsigned& outWidth, unsigned& outHeight,
                                  const std::uint16_t* const* planes, unsigned bandCount, unsigned width,
                                  unsigned height, int orientation, KernelInput& in) const;
};
