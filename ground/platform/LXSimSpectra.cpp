#include "ground/platform/LXSimSpectra.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ground/platform/LXZpdevSim.h"

namespace {

double Nm(std::size_t i)
{
    return kLXSimSpectrumFirstNm + static_cast<double>(i);
}

template <typename F>
LXSimSpectrum Sampled(F f)
{
    LXSimSpectrum s{};
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = f(Nm(i));
    return s;
}

// A Gaussian lobe with its own width on each side of its peak.
double Lobe(double nm, double peak, double below, double above)
{
    const double t = (nm - peak) / (nm < peak ? below : above);
    return std::exp(-0.5 * t * t);
}

double Gauss(double nm, double peak, double sigma)
{
    return Lobe(nm, peak, sigma, sigma);
}

}  // namespace

std::vector<double> LXSimSolve(std::vector<double> a, std::vector<double> b)
{
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r < n; ++r)
            if (std::fabs(a[r * n + k]) > std::fabs(a[pivot * n + k]))
                pivot = r;
        if (pivot != k) {
            for (std::size_t c = 0; c < n; ++c)
                std::swap(a[k * n + c], a[pivot * n + c]);
            std::swap(b[k], b[pivot]);
        }
        for (std::size_t r = k + 1; r < n; ++r) {
            const double f = a[r * n + k] / a[k * n + k];
            if (f == 0.0)
                continue;
            for (std::size_t c = k; c < n; ++c)
                a[r * n + c] -= f * a[k * n + c];
            b[r] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = n; k-- > 0;) {
        double sum = b[k];
        for (std::size_t c = k + 1; c < n; ++c)
            sum -= a[k * n + c] * x[c];
        x[k] = sum / a[k * n + k];
    }
    return x;
}

namespace {

// The smoothest reflectance (least squared slope, on a 5 nm lattice drawn through linearly) that
// meets the linear conditions rows . reflectance = targets, held near the level `near`, with the
// lattice's nodes listed in `floored` held at the floor.
constexpr double kReflectanceFloor = 0.01;
LXSimSpectrum SmoothestReflectance(const std::vector<LXSimSpectrum>& rows, const std::vector<double>& targets,
                                   double near, const std::vector<std::size_t>& floored)
{
    constexpr std::size_t kStep = 5;
    constexpr std::size_t kNodes = (kLXSimSpectrumSamples - 1) / kStep + 1;
    // The grid's samples as a mix of the lattice's nodes.
    auto weight = [](std::size_t sample, std::size_t node) {
        const double t = static_cast<double>(sample) / kStep - static_cast<double>(node);
        return std::max(0.0, 1.0 - std::fabs(t));
    };
    const std::size_t m = rows.size() + floored.size(), n = kNodes + m;
    // Conditions on the nodes.
    std::vector<double> c(m * kNodes, 0.0);
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t i = 0; i < kLXSimSpectrumSamples; ++i) {
            const std::size_t node = i / kStep;
            c[j * kNodes + node] += rows[j][i] * weight(i, node);
            if (node + 1 < kNodes)
                c[j * kNodes + node + 1] += rows[j][i] * weight(i, node + 1);
        }
    // Least sum of squared differences between neighbours plus a small pull towards `near`, with
    // the conditions through Lagrange multipliers.
    constexpr double kPull = 1e-3;
    std::vector<double> a(n * n, 0.0), b(n, 0.0);
    for (std::size_t k = 0; k < kNodes; ++k) {
        a[k * n + k] += kPull;
        b[k] += kPull * near;
        if (k + 1 < kNodes) {
            a[k * n + k] += 1.0;
            a[(k + 1) * n + k + 1] += 1.0;
            a[k * n + k + 1] -= 1.0;
            a[(k + 1) * n + k] -= 1.0;
        }
    }
    for (std::size_t f = 0; f < floored.size(); ++f)
        c[(rows.size() + f) * kNodes + floored[f]] = 1.0;
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t k = 0; k < kNodes; ++k) {
            a[(kNodes + j) * n + k] = c[j * kNodes + k];
            a[k * n + kNodes + j] = c[j * kNodes + k];
        }
        b[kNodes + j] = j < rows.size() ? targets[j] : kReflectanceFloor;
    }
    const std::vector<double> nodes = LXSimSolve(std::move(a), std::move(b));
    LXSimSpectrum r{};
    for (std::size_t i = 0; i < r.size(); ++i) {
        const std::size_t node = i / kStep;
        r[i] = nodes[node] * weight(i, node) + (node + 1 < kNodes ? nodes[node + 1] * weight(i, node + 1) : 0.0);
    }
    return r;
}

struct Curves {
    std::array<LXSimSpectrum, 3> matching;
    LXSimSpectrum room;
    std::array<LXSimSpectrum, kLXSimSensorChannels> sensor;
    std::array<LXSimSpectrum, kLXSimPatches> patch;
    std::array<LXSimSpectrum, 4> filter;
    std::array<std::array<LXSimSpectrum, 32>, 2> channel;  // LEDs, lasers
    LXSimChartSeen reference;
};

const Curves& TheCurves();

Curves MakeCurves()
{
    Curves k;
    k.matching[0] = Sampled([](double nm) {
        return 1.056 * Lobe(nm, 599.8, 37.9, 31.0) + 0.362 * Lobe(nm, 442.0, 16.0, 26.7) -
               0.065 * Lobe(nm, 501.1, 20.4, 26.2);
    });
    k.matching[1] = Sampled([](double nm) { return 0.821 * Lobe(nm, 568.8, 46.9, 40.5) + 0.286 * Lobe(nm, 530.9, 16.3, 31.1); });
    k.matching[2] = Sampled([](double nm) { return 1.217 * Lobe(nm, 437.0, 11.8, 36.0) + 0.681 * Lobe(nm, 459.0, 26.0, 13.8); });
    // The fit's x dips a little below 0 far out in the blue; the observer does not.
    for (double& v : k.matching[0])
        v = std::max(0.0, v);

    const LXSimSpectrum shape = [&k] {
        // RoomShape integrates with the matching functions just made.
        const double c2 = 1.4388e7;
        const LXSimSpectrum body = Sampled([c2](double nm) {
            return std::pow(560.0 / nm, 5.0) * (std::exp(c2 / (560.0 * 6504.0)) - 1.0) /
                   (std::exp(c2 / (nm * 6504.0)) - 1.0);
        });
        const LXSimSpectrum tilt = Sampled([](double nm) { return (nm - 560.0) / 200.0; });
        const LXSimSpectrum bump = Sampled([](double nm) { return Gauss(nm, 530.0, 40.0); });
        double x[3][3];
        for (int j = 0; j < 3; ++j) {
            x[0][j] = LXSimIntegral(body, k.matching[j]);
            x[1][j] = LXSimIntegral(body, tilt, k.matching[j]);
            x[2][j] = LXSimIntegral(body, bump, k.matching[j]);
        }
        const double xw = 0.31271, yw = 0.32902;
        auto row = [&](int term, int j, double w) { return x[term][j] - w * (x[term][0] + x[term][1] + x[term][2]); };
        const std::vector<double> ab = LXSimSolve({row(1, 0, xw), row(2, 0, xw), row(1, 1, yw), row(2, 1, yw)},
                                             {-row(0, 0, xw), -row(0, 1, yw)});
        LXSimSpectrum room{};
        for (std::size_t i = 0; i < room.size(); ++i)
            room[i] = body[i] * (1.0 + ab[0] * tilt[i] + ab[1] * bump[i]);
        return room;
    }();
    const double luminance = LXSimIntegral(shape, k.matching[1]);
    for (std::size_t i = 0; i < shape.size(); ++i)
        k.room[i] = shape[i] / luminance;

    // The reference channels: the colour matching functions of linear sRGB (IEC 61966-2-1's
    // matrix, inverted); the monochrome channel: a bare silicon sensor behind the infrared-cut
    // glass monochrome backs carry, a broad response peaking at 560 nm, falling slower toward
    // the red than toward the blue, and cut off from about 690 nm.
    double toLinear[9];
    for (std::size_t c = 0; c < 3; ++c) {
        // Column c of the inverse of the matrix from linear sRGB to X, Y, Z.
        std::array<double, 3> e{};
        e[c] = 1.0;
        const std::array<double, 3> r0 = LXSimLinearSrgbToXyz({1, 0, 0}), r1 = LXSimLinearSrgbToXyz({0, 1, 0}),
                                    r2 = LXSimLinearSrgbToXyz({0, 0, 1});
        const std::vector<double> col =
            LXSimSolve({r0[0], r1[0], r2[0], r0[1], r1[1], r2[1], r0[2], r1[2], r2[2]}, {e[0], e[1], e[2]});
        for (std::size_t r = 0; r < 3; ++r)
            toLinear[r * 3 + c] = col[r];
    }
    for (std::size_t i = 0; i < kLXSimSpectrumSamples; ++i) {
        const double x = k.matching[0][i], y = k.matching[1][i], z = k.matching[2][i];
        for (std::size_t r = 0; r < 3; ++r)
            k.sensor[r][i] = toLinear[r * 3] * x + toLinear[r * 3 + 1] * y + toLinear[r * 3 + 2] * z;
        k.sensor[3][i] = Lobe(Nm(i), 560.0, 90.0, 80.0) / (1.0 + std::exp((Nm(i) - 690.0) / 10.0));
    }
    for (LXSimSpectrum& s : k.sensor) {
        const double white = LXSimIntegral(k.room, s);
        for (double& v : s)
            v /= white;
    }

    // Each patch: X, Y, Z of its sRGB colour and its linear sRGB in the reference channels, under
    // the room light.
    for (std::size_t p = 0; p < kLXSimPatches; ++p) {
        const std::array<double, 3> linear = LXSimSrgbToLinear(LXZpSimPatchSrgb(static_cast<int>(p)));
        const std::array<double, 3> xyz = LXSimLinearSrgbToXyz(linear);
        std::vector<LXSimSpectrum> rows;
        std::vector<double> targets;
        for (int j = 0; j < 3; ++j) {
            LXSimSpectrum row{};
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = k.room[i] * k.matching[static_cast<std::size_t>(j)][i];
            rows.push_back(row);
            targets.push_back(xyz[static_cast<std::size_t>(j)]);
        }
        // A reflectance is never below the floor: nodes that fall below it are held there and the
        // curve is drawn again.
        std::vector<std::size_t> floored;
        for (int round = 0; round < 20; ++round) {
            k.patch[p] = SmoothestReflectance(rows, targets, xyz[1], floored);
            bool more = false;
            for (std::size_t node = 0; node * 5 < kLXSimSpectrumSamples; ++node)
                if (k.patch[p][node * 5] < kReflectanceFloor - 1e-9 &&
                    std::find(floored.begin(), floored.end(), node) == floored.end()) {
                    floored.push_back(node);
                    more = true;
                }
            if (!more)
                break;
        }
    }

    k.filter[0] = Sampled([](double) { return 1.0; });
    k.filter[1] = Sampled([](double nm) { return 0.02 + 0.88 / (1.0 + std::exp(-(nm - 595.0) / 9.0)); });
    k.filter[2] = Sampled([](double nm) { return 0.01 + 0.74 * Lobe(nm, 535.0, 28.0, 30.0); });
    k.filter[3] = Sampled([](double nm) { return 0.01 + 0.80 * Lobe(nm, 450.0, 30.0, 26.0); });

    for (int laser = 0; laser < 2; ++laser)
        for (int c = 0; c < 32; ++c) {
            const int nm = LXSimChannelWavelength(c);
            LXSimSpectrum& s = k.channel[static_cast<std::size_t>(laser)][static_cast<std::size_t>(c)];
            if (nm == 0) {
                s = k.room;
                continue;
            }
            const double sigma = (laser != 0 ? 2.0 : 20.0) / 2.3548;  // full width at half maximum
            s = Sampled([nm, sigma](double at) { return Gauss(at, nm, sigma); });
            double strongest = 0;
            for (std::size_t r = 0; r < 3; ++r)
                strongest = std::max(strongest, LXSimIntegral(s, k.sensor[r]));
            // The room light's radiant power over the grid, for a band no reference channel sees.
            double roomPower = 0, power = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                roomPower += k.room[i];
                power += s[i];
            }
            const double scale = strongest > 1e-3 * power / roomPower ? 1.0 / strongest : roomPower / power;
            for (double& v : s)
                v *= scale;
        }

    for (std::size_t c = 0; c < kLXSimSensorChannels; ++c) {
        k.reference.white[c] = 1.0;
        for (std::size_t p = 0; p < kLXSimPatches; ++p)
            k.reference.patch[p][c] = LXSimIntegral(k.room, k.patch[p], k.sensor[c]);
    }
    // The reference channels of the patches are their linear sRGB by construction; take the
    // colours themselves, without the rounding of the sums.
    for (std::size_t p = 0; p < kLXSimPatches; ++p) {
        const std::array<double, 3> linear = LXSimSrgbToLinear(LXZpSimPatchSrgb(static_cast<int>(p)));
        for (std::size_t c = 0; c < 3; ++c)
            k.reference.patch[p][c] = linear[c];
    }
    return k;
}

const Curves& TheCurves()
{
    static const Curves curves = MakeCurves();
    return curves;
}

}  // namespace

double LXSimIntegral(const LXSimSpectrum& a, const LXSimSpectrum& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

double LXSimIntegral(const LXSimSpectrum& a, const LXSimSpectrum& b, const LXSimSpectrum& c)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i] * c[i];
    return sum;
}

const LXSimSpectrum& LXSimRoomSpectrum()
{
    return TheCurves().room;
}

const LXSimSpectrum& LXSimSensorSensitivity(std::size_t channel)
{
    return TheCurves().sensor[std::min(channel, kLXSimSensorChannels - 1)];
}

const LXSimSpectrum& LXSimPatchReflectance(std::size_t patch)
{
    return TheCurves().patch[std::min(patch, kLXSimPatches - 1)];
}

const LXSimSpectrum& LXSimFilterTransmission(int slot)
{
    return TheCurves().filter[static_cast<std::size_t>(slot >= 1 && slot <= 3 ? slot : 0)];
}

int LXSimChannelWavelength(int channel)
{
    static const int kNm[] = {477, 470, 505, 530, 590, 627, 655, 365, 850};
    return channel >= 0 && channel < 9 ? kNm[channel] : 0;
}

const LXSimSpectrum& LXSimChannelSpectrum(int channel, bool laser)
{
    return TheCurves().channel[laser ? 1 : 0][static_cast<std::size_t>(std::clamp(channel, 0, 31))];
}

const LXSimChartSeen& LXSimReferenceSeen()
{
    return TheCurves().reference;
}

LXSimChartSeen LXSimSeenUnder(const LXSimSpectrum& light, double strength)
{
    if (!(strength > 0))
        return LXSimReferenceSeen();
    const Curves& k = TheCurves();
    LXSimChartSeen seen{};
    for (std::size_t c = 0; c < kLXSimSensorChannels; ++c) {
        seen.white[c] = LXSimIntegral(light, k.sensor[c]) / strength;
        for (std::size_t p = 0; p < kLXSimPatches; ++p)
            seen.patch[p][c] = LXSimIntegral(light, k.patch[p], k.sensor[c]) / strength;
    }
    return seen;
}

std::array<double, kLXSimSeenValues> LXSimSeenValues(const LXSimChartSeen& seen)
{
    std::array<double, kLXSimSeenValues> v{};
    for (std::size_t c = 0; c < kLXSimSensorChannels; ++c) {
        v[c] = seen.white[c];
        for (std::size_t p = 0; p < kLXSimPatches; ++p)
            v[(p + 1) * kLXSimSensorChannels + c] = seen.patch[p][c];
    }
    return v;
}

LXSimChartSeen LXSimSeenFromValues(const std::array<double, kLXSimSeenValues>& v)
{
    LXSimChartSeen seen{};
    for (std::size_t c = 0; c < kLXSimSensorChannels; ++c) {
        seen.white[c] = v[c];
        for (std::size_t p = 0; p < kLXSimPatches; ++p)
            seen.patch[p][c] = v[(p + 1) * kLXSimSensorChannels + c];
    }
    return seen;
}

std::vector<LXSimSpectrum> LXSimCalibrationTarget()
{
    std::vector<LXSimSpectrum> target;
    auto add = [&target](auto f) { target.push_back(Sampled(f)); };
    for (double at = 380; at <= 720; at += 20)
        for (double width : {25.0, 50.0, 90.0})
            add([=](double nm) { return 0.05 + 0.85 * std::exp(-0.5 * std::pow((nm - at) / width, 2)); });
    for (double at = 430; at <= 680; at += 25)
        for (double width : {10.0, 25.0}) {
            add([=](double nm) { return 0.05 + 0.85 / (1 + std::exp(-(nm - at) / width)); });
            add([=](double nm) { return 0.05 + 0.85 / (1 + std::exp((nm - at) / width)); });
        }
    return target;
}

namespace {

struct FilterSet {
    std::array<double, 3> white;
    std::array<double, 9> matrix;
};

// The three planes of a reflectance under the room light through the wheel's red, green and
// blue filters on the monochrome channel, each relative to the white's.
std::array<double, 3> FilterPlanes(const LXSimSpectrum& reflectance, const std::array<double, 3>& white)
{
    const Curves& k = TheCurves();
    std::array<double, 3> planes{};
    for (std::size_t f = 0; f < 3; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < kLXSimSpectrumSamples; ++i)
            sum += k.room[i] * reflectance[i] * k.filter[f + 1][i] * k.sensor[kLXSimMonoChannel][i];
        planes[f] = sum / white[f];
    }
    return planes;
}

FilterSet MakeFilterSet()
{
    FilterSet set{};
    LXSimSpectrum white{};
    white.fill(1.0);
    const std::array<double, 3> unit{1.0, 1.0, 1.0};
    set.white = FilterPlanes(white, unit);
    // The calibration target, each colour known by its colour under the room light; the chart's
    // own patches are not among them.
    const std::vector<LXSimSpectrum> target = LXSimCalibrationTarget();
    // Linear sRGB from X, Y, Z: the inverse of the matrix from linear sRGB to X, Y, Z.
    std::vector<double> toXyz(9);
    for (std::size_t c = 0; c < 3; ++c) {
        std::array<double, 3> e{};
        e[c] = 1.0;
        const std::array<double, 3> xyz = LXSimLinearSrgbToXyz(e);
        for (std::size_t r = 0; r < 3; ++r)
            toXyz[r * 3 + c] = xyz[r];
    }
    // Each row of the matrix is the least-squares fit of one linear sRGB channel of the target
    // from its three planes, each colour's error weighed by the inverse of its level (so that
    // dark colours count as much as light ones, as they do to the eye), with white held exact (a
    // weight far above the rest): the planes of white give (1, 1, 1).
    for (std::size_t r = 0; r < 3; ++r) {
        std::vector<double> a(9, 0.0), b(3, 0.0);
        auto take = [&](const std::array<double, 3>& x, double want, double weight) {
            for (std::size_t i = 0; i < 3; ++i) {
                b[i] += weight * x[i] * want;
                for (std::size_t j = 0; j < 3; ++j)
                    a[i * 3 + j] += weight * x[i] * x[j];
            }
        };
        for (const LXSimSpectrum& t : target) {
            const std::array<double, 3> xyz = LXSimXyzUnderRoom(t);
            const std::vector<double> linear = LXSimSolve(toXyz, {xyz[0], xyz[1], xyz[2]});
            take(FilterPlanes(t, set.white), linear[r], 1.0 / (std::fabs(linear[r]) + 0.02));
        }
        take(unit, 1.0, 1e5);
        const std::vector<double> row = LXSimSolve(a, b);
        for (std::size_t j = 0; j < 3; ++j)
            set.matrix[r * 3 + j] = row[j];
    }
    return set;
}

const FilterSet& TheFilterSet()
{
    static const FilterSet set = MakeFilterSet();
    return set;
}

}  // namespace

std::array<double, 3> LXSimFilterSetWhite()
{
    return TheFilterSet().white;
}

std::array<double, 9> LXSimFilterSetMatrix()
{
    return TheFilterSet().matrix;
}

std::array<double, 3> LXSimFilterSetPlanes(const LXSimSpectrum& reflectance)
{
    return FilterPlanes(reflectance, TheFilterSet().white);
}

std::array<double, 3> LXSimXyzUnderRoom(const LXSimSpectrum& reflectance)
{
    const Curves& k = TheCurves();
    return {LXSimIntegral(k.room, reflectance, k.matching[0]), LXSimIntegral(k.room, reflectance, k.matching[1]),
            LXSimIntegral(k.room, reflectance, k.matching[2])};
}

std::array<double, 3> LXSimSrgbToLinear(const std::array<double, 3>& srgb8)
{
    std::array<double, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        const double v = srgb8[c] / 255.0;
        out[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return out;
}

std::array<double, 3> LXSimLinearSrgbToXyz(const std::array<double, 3>& l)
{
    return {0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2],
            0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2],
            0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2]};
}
