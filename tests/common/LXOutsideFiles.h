#pragma once
// Pictures as other programs write them, for the tests that open them: DNG files written here
// entry by entry as the TIFF 6 and DNG 1.4 specifications lay them out (a colour-filter mosaic
// or three linear samples per pixel, from a scene of known sRGB colours), and colour profiles
// made by LittleCMS. Nothing here is taken from another program.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// A scene of flat patches: columns x rows of them, each side x side pixels, in sRGB colours.
struct LXPatchScene {
    int columns = 6;
    int rows = 4;
    int side = 256;
    std::vector<std::array<std::uint8_t, 3>> colours; // row by row

    int Width() const { return columns * side; }
    int Height() const { return rows * side; }
    // The patch a pixel lies in.
    int PatchAt(int x, int y) const { return y / side * columns + x / side; }
};

// Twenty-four colours of a colour chart's kind (skin, sky, foliage, primaries, a grey row),
// all well inside sRGB and below white.
LXPatchScene LXChartScene(int side = 256);

// One extra or replacing entry of the DNG's first directory: its tag, TIFF type, count and
// value bytes (in the file's byte order, as the test gives them).
struct LXTiffExtraEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> bytes;
};

// How the DNG is laid out and what its colour tags say.
struct LXOutsideDng {
    bool linearRaw = false;       // three samples per pixel (LinearRaw), else a mosaic (CFA)
    std::string pattern = "RGGB"; // the mosaic's 2 x 2 repeat, row by row
    int bits = 16;                // bits a sample: 8 or 16 uncompressed, up to 16 in tiles
    int tile = 0;                 // the side of lossless-JPEG tiles of a mosaic; 0: strips
    int white = 65535;            // WhiteLevel
    std::array<int, 4> black{};   // BlackLevel: per site of the 2 x 2 repeat, or per sample
    bool blackPerSite = false;    // BlackLevelRepeatDim 2 x 2 (a mosaic) or one per sample
    bool bigEndian = false;       // "MM"
    int orientation = 1;          // TIFF Orientation
    double exposure = 1.0;        // the largest camera value of sRGB white, of the range
    // Samples stored through a square-root curve (4,096 steps, 256 for 8-bit samples), with the
    // LinearizationTable that squares them back to levels of up to the white level.
    bool linearization = false;
    // ColorMatrix1: XYZ to the camera's values, for D65 (CalibrationIlluminant1 21).
    double matrix[3][3] = {{0.6722, -0.0635, -0.0963}, {-0.4287, 1.2460, 0.2028}, {-0.0908, 0.2162, 0.5668}};
    std::vector<LXTiffExtraEntry> extra; // entries added (or put in place of the writer's)
    std::vector<std::uint16_t> omit;     // tags of the writer's left out
};

// The bytes of SHORT, LONG and RATIONAL values in little-endian order, for extra entries.
std::vector<std::uint8_t> LXLittleShorts(const std::vector<std::uint32_t>& values);
std::vector<std::uint8_t> LXLittleLongs(const std::vector<std::uint32_t>& values);
std::vector<std::uint8_t>
LXLittleRationals(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values);

// The camera's values (linear, the white of D65 giving the as-shot neutral) of an sRGB colour.
std::array<double, 3> LXCameraValues(const LXOutsideDng& dng, const std::array<std::uint8_t, 3>& srgb);
// The as-shot neutral the writer stores: the camera's values of D65 white over their largest.
std::array<double, 3> LXAsShotNeutral(const LXOutsideDng& dng);

// Writes the scene as a DNG whose first directory holds the raw picture: uncompressed, one strip
// a row, or in tiles of lossless JPEG (coded by this system's coder at the samples' precision). False when a
// camera value of the scene is negative (the matrix cannot photograph it) or the file cannot be written.
bool LXWriteOutsideDng(const wxString& path, const LXPatchScene& scene, const LXOutsideDng& dng);

// ICC profiles that LittleCMS builds and saves: Adobe RGB (1998) (D65 white, its primaries, gamma
// 563/256), sRGB, and a grey profile of gamma 1.0. False when LittleCMS cannot write the file.
bool LXSaveAdobeRgbProfile(const wxString& path);
bool LXSaveSrgbProfile(const wxString& path);
bool LXSaveLinearGreyProfile(const wxString& path);

// The mean sRGB colour (0..1) of pixels x0..x1, y0..y1 (inclusive) of 8-bit pixels laid out
// with the given stride and channel order (bgr: blue first).
std::array<double, 3> LXMeanColour(const std::uint8_t* pixels, std::size_t stride, int x0, int y0, int x1,
                                   int y1, bool bgr);
