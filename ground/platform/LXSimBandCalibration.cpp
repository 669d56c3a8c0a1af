#include "ground/platform/LXSimBandCalibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ground/platform/LXSimRigLight.h"
#include "ground/platform/LXSimSpectra.h"
#include "ground/platform/LXZpdevSim.h"

namespace {

// The band set's shots: 1 s at f/2.8 and ISO 100.
constexpr double kBandExposureMs = 1000.0;
constexpr double kBandFNumber = 2.8;

// The light on the chart in shot k: the darkened studio's stray light and channel k of every
// panel at full level.
LXSimSpectrum BandLight(int band)
{
    LXSimSpectrum light = LXSimRoomLightOf(kLXSimStrayLight).spectrum;
    const LXSimSpectrum& channel = LXSimChannelSpectrum(band, false);
    const double strength = kLXSimChannelLight * kLXSimRigPanelsFullLevel / 255.0;
    for (std::size_t i = 0; i < light.size(); ++i)
        light[i] += strength * channel[i];
    return light;
}

// The level (above black) a surface of reflectance r gives a back's band picture under a light:
// a monochrome back's one channel, or the mean of a colour back's binned cell (red, two greens,
// blue), each channel giving no charge below none.
double BandLevel(const LXZpSimModel& model, const LXSimSpectrum& light, const LXSimSpectrum& r)
{
    const double aperture = kLXSimReferenceFNumber / kBandFNumber;
    const double scale = kBandExposureMs / 100.0 * aperture * aperture;
    if (model.monochrome)
        return scale * std::max(0.0, LXSimIntegral(light, r, LXZpSimChannelSensitivity(model, 0)));
    double sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += (c == 1 ? 2.0 : 1.0) * std::max(0.0, LXSimIntegral(light, r, LXZpSimChannelSensitivity(model, c)));
    return scale * sum / 4.0;
}

}  // namespace

std::string LXSimRigCalibrationName(const std::string& model)
{
    return LXZpSimFindModel(model) != nullptr ? "Simulated rig " + model + ".txt" : std::string();
}

std::string LXSimRigCalibrationText(const std::string& model)
{
    const LXZpSimModel* back = LXZpSimFindModel(model);
    if (back == nullptr)
        return {};
    std::array<LXSimSpectrum, kLXSimRigBands> lights;
    for (int k = 0; k < kLXSimRigBands; ++k)
        lights[static_cast<std::size_t>(k)] = BandLight(k);
    LXSimSpectrum white{};
    white.fill(1.0);
    std::array<double, kLXSimRigBands> whiteLevels{};
    for (std::size_t k = 0; k < lights.size(); ++k)
        whiteLevels[k] = BandLevel(*back, lights[k], white);

    // The target: smooth reflectances across the visible range, an even grey and white, each
    // known by its colour under the room light and by what each band sees of it relative to
    // white. Each of X, Y and Z is the weighted least-squares fit of the target's from the bands.
    std::vector<LXSimSpectrum> target = LXSimCalibrationTarget();
    LXSimSpectrum grey{};
    grey.fill(0.2);
    target.push_back(grey);
    target.push_back(white);
    constexpr std::size_t n = kLXSimRigBands;
    std::array<std::vector<double>, 3> a, b;
    for (std::size_t c = 0; c < 3; ++c) {
        a[c].assign(n * n, 0.0);
        b[c].assign(n, 0.0);
    }
    for (std::size_t t = 0; t < target.size(); ++t) {
        std::array<double, n> seen{};
        for (std::size_t k = 0; k < n; ++k)
            seen[k] = BandLevel(*back, lights[k], target[t]) / whiteLevels[k];
        const std::array<double, 3> xyz = LXSimXyzUnderRoom(target[t]);
        for (std::size_t c = 0; c < 3; ++c) {
            // Each colour's error is weighed by the inverse square root of its level, so that the
            // dark colours count nearly as much as the light ones (as they do to the eye); white
            // is held exact.
            const double weight = t + 1 == target.size() ? 1e5 : 1.0 / std::sqrt(std::fabs(xyz[c]) + 0.02);
            for (std::size_t i = 0; i < n; ++i) {
                b[c][i] += weight * seen[i] * xyz[c];
                for (std::size_t j = 0; j < n; ++j)
                    a[c][i * n + j] += weight * seen[i] * seen[j];
            }
        }
    }

    std::array<std::vector<double>, 3> levels;
    for (std::size_t c = 0; c < 3; ++c)
        levels[c] = LXSimSolve(a[c], b[c]);
    // The colours under the room light (D65) as seen under D50 (Bradford's adaptation), so that
    // the calibration serves every output colour space of the developer: the D50 spaces as it
    // stands, sRGB and Adobe RGB through their D50-adapted matrices, which undo the adaptation.
    constexpr double kD65ToD50[9] = {1.0478112, 0.0228866, -0.0501270, 0.0295424, 0.9904844,
                                     -0.0170491, -0.0092345, 0.0150436, 0.7521316};
    std::array<std::vector<double>, 3> adapted;
    for (std::size_t r = 0; r < 3; ++r) {
        adapted[r].assign(n, 0.0);
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                adapted[r][k] += kD65ToD50[r * 3 + c] * levels[c][k];
    }

    std::string text = "COLOR-CALIBRATION DATA\n";
    text += "note, line 1: simulated rig, " + model + (back->monochrome ? "" : " binned") +
            ": bands 477, 470, 505, 530, 590 and 627 nm, every panel at full level, 1 s at f/2.8, ISO 100\n";
    text += "note, line 2: made from the simulator's spectra with a target of smooth reflectances under D65, "
            "adapted to D50\n";
    text += "illuminant: D50\n";
    text += "band count: " + std::to_string(n) + "\n";
    // The back and binning it serves, which the develop checks against the bands' records.
    text += "back: " + model + "\n";
    text += std::string("binning: ") + (back->monochrome ? "1" : "2") + "\n";
    char number[32];
    const char* const rows[3] = {"X", "Y", "Z"};
    for (std::size_t c = 0; c < 3; ++c) {
        text += std::string("norm. levels to ") + rows[c] + ":";
        for (const double v : adapted[c]) {
            std::snprintf(number, sizeof number, " %.9f", v);
            text += number;
        }
        text += "\n";
    }
    text += "white levels:";
    for (const double w : whiteLevels) {
        std::snprintf(number, sizeof number, " %.3f", w);
        text += number;
    }
    text += "\n";
    return text;
}

bool LXSimRigCalibrationIsTheRigs(const std::string& model, const std::string& text)
{
    const std::string own = LXSimRigCalibrationText(model);
    const std::size_t first = own.find('\n');
    const std::size_t second = first == std::string::npos ? std::string::npos : own.find('\n', first + 1);
    return second != std::string::npos && text.compare(0, second + 1, own, 0, second + 1) == 0;
}
