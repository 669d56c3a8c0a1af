/*
 * Turns sRGB values into linear light, then into XYZ relative to white, then into CIELab, and
 * measures how far two Lab colours lie apart. A test passes both colours through LabOf, or
 * LabOfLinear when they are linear already, and gives the results to DeltaE2000. The functions
 * keep no state.
 */
#pragma once
// Colour differences for tests that judge pictures against the scene: CIELab of an sRGB or
// linear sRGB colour (D65 white) and the CIEDE2000 difference.
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The linear value of an sRGB value given 0..1.
inline double LXSrgbToLinear(double v)
{
    // The straight piece near black meets the power curve at the threshold; 0.5 takes the curve
    // and gives about 0.214.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIELab (D65 white) of a linear sRGB colour (white 1).
inline std::array<double, 3> LabOfLinear(const std::array<double, 3>& rgb)
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    // X and Z are divided by those of the white, so that rgb (1, 1, 1) gives L 100 with a and b
    // almost 0.
    const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// CIELab (D65 white) of an sRGB colour given 0..1.
inline std::array<double, 3> LabOf(const std::array<double, 3>& srgb)
{
    return LabOfLinear({LXSrgbToLinear(srgb[0]), LXSrgbToLinear(srgb[1]), LXSrgbToLinear(srgb[2])});
}

// The CIEDE2000 colour difference.
inline double DeltaE2000(const std::array<double, 3>& lab1, const std::array<double, 3>& lab2)
{
    constexpr double kPi = 3.14159265358979323846;
    auto deg = [](double r) { return r * 180.0 / kPi; };
    auto rad = [](double d) { return d * kPi / 180.0; };
    const double C1 = std::hypot(lab1[1], lab1[2]), C2 = std::hypot(lab2[1], lab2[2]);
    const double Cm = (C1 + C2) / 2;
    // G stretches the a axis for weak colours: it is 0.5 at chroma 0 and falls towards 0 as the
    // chroma grows.
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + G) * lab1[1], a2 = (1 + G) * lab2[1];
    const double c1 = std::hypot(a1, lab1[2]), c2 = std::hypot(a2, lab2[2]);
    auto hue = [&](double a, double b) {
        if (a == 0 && b == 0)
            return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a1, lab1[2]), h2 = hue(a2, lab2[2]);
    const double dL = lab2[0] - lab1[0], dC = c2 - c1;
    double dh = 0;
    if (c1 * c2 != 0) {
        // The hue difference goes the short way round the circle: from 350 to 10 degrees is -340,
        // which becomes 20.
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
    const double Lm = (lab1[0] + lab2[0]) / 2, cm = (c1 + c2) / 2;
    // A grey has hue 0 here, so when either colour is grey the plain sum is the other one's hue.
    // Otherwise the mean lies on the short arc: 350 and 10 give 0, not 180.
    double hm = h1 + h2;
    if (c1 * c2 != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
    const double Sc = 1 + 0.045 * cm, Sh = 1 + 0.015 * cm * T;
    // The rotation term counts mainly for hues near 275 degrees, where dTheta peaks at 30.
    const double Rt = -std::sin(rad(2 * dTheta)) * Rc;
    return std::sqrt(std::pow(dL / Sl, 2) + std::pow(dC / Sc, 2) + std::pow(dH / Sh, 2) +
                     Rt * (dC / Sc) * (dH / Sh));
}

}  // namespace
