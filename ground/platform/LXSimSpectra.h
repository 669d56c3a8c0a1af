#pragma once
// The spectra of the simulated studio, defined once for every simulated light, filter, chart and
// camera back: a frame is the integral over wavelength of the light on the chart, the filters'
// transmission, the chart's reflectance and the sensor's sensitivity.
//
// Every curve is sampled on one grid, 330 to 880 nm in steps of 1 nm, and an integral is the sum
// over the grid. The curves and where they come from:
//  - colour matching: the CIE 1931 2-degree observer, by the multi-lobe Gaussian fit of Wyman,
//    Sloan and Shirley ("Simple Analytic Approximations to the CIE XYZ Color Matching Functions",
//    Journal of Computer Graphics Techniques 2(2), 2013);
//  - the room light: a D65 simulator, as light booths have: Planck's radiation of a black body at
//    6504 K, tilted and lifted in the green by the two factors that put its white exactly on D65's
//    chromaticity (x 0.31271, y 0.32902, IEC 61966-2-1);
//  - the panels' LEDs: Gaussian bands of 20 nm full width at half maximum at the wavelength the
//    channel's name gives (ZL477RB 477 nm, ...); the lasers: 2 nm wide at the same wavelengths;
//    a channel without a named wavelength is a white LED (the room light's spectrum);
//  - the wheels' filters (R25, G61, B47): smooth long-pass and band-pass curves shaped after
//    gelatine filters of those names: red passing from 595 nm, green around 535 nm, blue around
//    450 nm;
//  - the backs' sensors: three reference channels (red, green and blue Gaussians as colour
//    sensors have, peaks 600, 535 and 455 nm) and a monochrome channel (a broad silicon response,
//    peak 560 nm, behind infrared-cut glass); each colour back's channels are its own mix of the reference channels, the
//    inverse of its colour matrix (so a developer that applies the matrix sees the reference
//    channels); each channel is scaled so that the room light on the chart's white gives 1;
//  - the chart: neutral parts reflect evenly; each colour patch has the smoothest reflectance
//    curve whose colour under the room light (D65) is the patch's defined sRGB colour and whose
//    reference channels' response under the room light is the same linear sRGB, so that every
//    back renders the chart under the room light as its matrix says.
// All functions may be called from any thread.

#include <array>
#include <cstddef>
#include <vector>

constexpr int kLXSimSpectrumFirstNm = 330;
constexpr int kLXSimSpectrumLastNm = 880;
constexpr std::size_t kLXSimSpectrumSamples = kLXSimSpectrumLastNm - kLXSimSpectrumFirstNm + 1;
// A curve on the grid: sample i at kLXSimSpectrumFirstNm + i nanometres.
using LXSimSpectrum = std::array<double, kLXSimSpectrumSamples>;

// The sensor channels the backs are made of: the reference red, green and blue and the
// monochrome channel.
constexpr std::size_t kLXSimSensorChannels = 4;
constexpr std::size_t kLXSimMonoChannel = 3;
constexpr std::size_t kLXSimPatches = 6;

// The integral of the product of two or three curves.
double LXSimIntegral(const LXSimSpectrum& a, const LXSimSpectrum& b);
double LXSimIntegral(const LXSimSpectrum& a, const LXSimSpectrum& b, const LXSimSpectrum& c);

// The room light at unit strength: its light on the chart's white gives Y = 1.
const LXSimSpectrum& LXSimRoomSpectrum();
// A sensor channel's sensitivity (0..2 the reference red, green, blue; 3 the monochrome channel).
const LXSimSpectrum& LXSimSensorSensitivity(std::size_t channel);
// A colour patch's reflectance (0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow).
const LXSimSpectrum& LXSimPatchReflectance(std::size_t patch);
// The transmission of a wheel's slot: 0 clear; 1, 2 and 3 the red, green and blue filters.
const LXSimSpectrum& LXSimFilterTransmission(int slot);

// The wavelength a light channel's name gives (channels 0..8: ZL477RB, ZL470LB, ZL505CN,
// ZL530GN, ZL590AM, ZL627RD, ZL655DR, ZL365UV, ZL850IR); 0 for a channel without one.
int LXSimChannelWavelength(int channel);
// The spectrum of a light channel at unit strength: a narrow band at its wavelength (narrower for
// a laser) or, without a wavelength, the room light's. A band is scaled so that the strongest
// reference channel's response to the chart's white under it is 1, as under the room light (a
// band that no reference channel sees has the room light's radiant power).
const LXSimSpectrum& LXSimChannelSpectrum(int channel, bool laser);

// The chart as the sensor channels see it under a light, per unit of the light's strength: the
// white surface and each colour patch in each sensor channel. Under the room light the white is
// 1 in every channel and each patch is its linear sRGB colour in the reference channels.
struct LXSimChartSeen {
    std::array<double, kLXSimSensorChannels> white;
    std::array<std::array<double, kLXSimSensorChannels>, kLXSimPatches> patch;
    bool operator==(const LXSimChartSeen&) const = default;
};
// The chart under the room light.
const LXSimChartSeen& LXSimReferenceSeen();
// The chart under a light (its spectrum on the chart, filters included) of that strength; the
// reference for a light of no strength.
LXSimChartSeen LXSimSeenUnder(const LXSimSpectrum& light, double strength);
// The values of a chart seen one after another (white, then the patches), and back.
constexpr std::size_t kLXSimSeenValues = kLXSimSensorChannels * (1 + kLXSimPatches);
std::array<double, kLXSimSeenValues> LXSimSeenValues(const LXSimChartSeen& seen);
LXSimChartSeen LXSimSeenFromValues(const std::array<double, kLXSimSeenValues>& values);

// Solves a x = b (a square, row after row) by Gaussian elimination with partial pivoting: the
// curves' fits are made with it.
std::vector<double> LXSimSolve(std::vector<double> a, std::vector<double> b);

// A colour calibration target of smooth reflectances, as colour targets have them: Gaussian
// bumps of three widths (25, 50 and 90 nm) every 20 nm from 380 to 720 nm, then rising and
// falling edges of two widths (10 and 25 nm) every 25 nm from 430 to 680 nm; each from 0.05 to
// 0.9.
std::vector<LXSimSpectrum> LXSimCalibrationTarget();

// The wheel's red, green and blue filters (R25, G61, B47) in front of the monochrome channel,
// as a three-shot colour capture takes its planes:
//  - the planes of the chart's white under the room light (the unfiltered white being 1);
//  - the planes of a reflectance under the room light, each relative to its white's;
//  - the filter set's colour matrix (row by row): linear sRGB from the three planes, each
//    relative to its white. Three filters are not the eye's colour matching functions, so no
//    matrix renders every colour exactly: each row is the least-squares fit of a calibration
//    target of smooth reflectances (bumps and edges across the visible range, not the chart's
//    patches), each colour weighed by the inverse of its level, with white held exact (the rows
//    sum to 1).
std::array<double, 3> LXSimFilterSetWhite();
std::array<double, 3> LXSimFilterSetPlanes(const LXSimSpectrum& reflectance);
std::array<double, 9> LXSimFilterSetMatrix();

// CIE XYZ (Y of white 1) of a reflectance under the room light.
std::array<double, 3> LXSimXyzUnderRoom(const LXSimSpectrum& reflectance);
// The linear sRGB colour (white 1) of an 8-bit sRGB value, and its CIE XYZ (D65, Y of white 1).
std::array<double, 3> LXSimSrgbToLinear(const std::array<double, 3>& srgb8);
std::array<double, 3> LXSimLinearSrgbToXyz(const std::array<double, 3>& linear);
