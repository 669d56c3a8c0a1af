#pragma once
// The per-pixel loops of the multispectral colour developer: from 3 to 20 band planes of 16-bit
// samples to CIE X, Y, Z and on to one of five colour spaces in 8 or 16 bits per sample, turned
// by the orientation.
//
// Per pixel: X, Y, Z are the sums of sample x coefficient over the bands; each below 0 becomes 0;
// when Y is above 1, X and Z are divided by Y and Y becomes 1 (brighter than white keeps its
// chromaticity). CIELAB (D50 white 0.96421, 1, 0.82519) gives L* x 2.55 and a*, b* as signed
// bytes, or L* x 655.35 and a*, b* x 256 as signed 16-bit values; the RGB spaces multiply by the
// space's matrix, clamp to 0..1, apply the transfer curve and scale to 255 or 65535. Every
// rounding adds 0.5 before cutting (away from zero for a* and b*).
//
// Orientation: 0 as the planes lie, 1 a quarter turn counter-clockwise, 2 half a turn, 3 a
// quarter turn clockwise; odd orientations swap width and height.

#include <cstdint>
#include <memory>

#include "engine/develop/DeveloperError.h"

// Colour-space codes of the developer.
enum MultispectralSpace : int {
    kSpaceCielab = 0,
    kSpaceSrgb = 1,
    kSpaceAdobeRgb = 2,
    kSpaceWideGamut = 3,
    kSpaceProPhoto = 4,
};

// A colour space's transfer curve, tabulated: values[i] = curve(i / indexScale). A lookup reads
// the entry nearest to the input; inputs at or below exactBelow (the 563/256 gamma's steep start)
// and, for CIELAB, above inputRange are computed with the curve itself.
class TransferTable {
public:
    std::uint32_t entryCount = 0;
    double exactBelow = 0;
    double inputRange = 0;
    double indexScale = 0;
    std::unique_ptr<double[]> values;
    double (*curve)(double) = nullptr;

    // Fills the table for colour space 0..4: code 0; 1 for another code; 5 "Memory allocation
    // failure" when the values cannot be had (the table then keeps what it held).
    DeveloperError build(unsigned colorSpace);
};

// The exact curves (0 for a negative input).
double LabCurve(double v);       // CIE 1976 f(v) - 4/29: 116 x LabCurve(Y) is L*
double SrgbCurve(double v);      // 12.92 v up to 0.00304, else 1.055 v^(1/2.4) - 0.055
double GammaCurve(double v);     // v^(256/563): Adobe RGB and Wide Gamut RGB
double ProPhotoCurve(double v);  // 16 v below 1/512, v^(1/1.8) below 1, then 1

// What one develop run needs.
struct KernelInput {
    const std::uint16_t* const* planes = nullptr;  // bandCount planes of width x height samples
    unsigned bandCount = 0;
    unsigned width = 0;
    unsigned height = 0;
    int orientation = 0;
    int colorSpace = 0;
    bool d50Calibration = false;  // sRGB and Adobe RGB: the Bradford matrix from D50
    const double* xCoef = nullptr;
    const double* yCoef = nullptr;
    const double* zCoef = nullptr;
    const TransferTable* table = nullptr;
};

// Writes width x height pixels of three samples into out (outWidth x outHeight by the
// orientation). Rows may be spread over the cores; the result is the same.
void RunKernel8(const KernelInput& in, std::uint8_t* out);
void RunKernel16(const KernelInput& in, std::uint16_t* out);

// Gives an unbinned band picture of a colour back the samples its back gives binned 2 x 2: each
// sample becomes the mean of the 2 x 2 cell of the colour mosaic that starts at it (the last
// column and row take the cell before them), which holds each place of the mosaic's unit once,
// so every sample sees the light as a binned cell does; the picture keeps its size. In place.
void MeanOfMosaicCells(std::uint16_t* plane, unsigned width, unsigned height);
