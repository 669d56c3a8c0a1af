// The check of a flat-field capture (see processing/LXFlatCheck.h).
#include "formats/processing/LXFlatCheck.h"

#include <algorithm>

namespace {

// Being twelve one bits, this value serves both as the mask that drops the upper bits of a word
// and as the level that counts as saturated.
constexpr int kTop = 4095;
// The division by it is a whole-number one: a 1600 x 1200 frame may hold 192 saturated samples, a
// frame of under 10,000 samples none.
constexpr std::size_t kSaturatedShare = 10000;  // one sample in this many may be saturated

}  // namespace

LXFlatCheck LXCheckFlatField(const std::uint16_t* samples, std::size_t width, std::size_t height, int black)
{
    LXFlatCheck check;
    // Keeping black below the top leaves a range of at least 1, which the percentage in the
    // message below divides by.
    black = std::clamp(black, 0, kTop - 1);
    // The limit includes black, as the measured level does: black 0 gives 2730, black 255 gives
    // 255 + 3840 x 2/3 = 2815.
    const double leastLevel = black + (kTop - black) * 2.0 / 3.0;
    check.samples = samples != nullptr ? width * height : 0;
    if (check.samples == 0) {
        check.reason = "The capture holds no picture.";
        return check;
    }
    std::uint64_t sum[4] = {};
    std::uint64_t count[4] = {};
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint16_t* row = samples + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const int v = row[x] & kTop;
            // Row parity counts 2 and column parity 1, so the sample at x = 2, y = 3 belongs to
            // phase 2.
            const std::size_t phase = 2 * (y & 1) + (x & 1);
            sum[phase] += static_cast<std::uint64_t>(v);
            ++count[phase];
            check.saturated += v == kTop ? 1 : 0;
        }
    }
    // A frame one row high or one column wide leaves phases without samples, which must not be
    // divided by.
    for (int p = 0; p < 4; ++p)
        if (count[p] > 0)
            check.level = std::max(check.level, static_cast<double>(sum[p]) / static_cast<double>(count[p]));
    if (check.saturated > check.samples / kSaturatedShare) {
        check.reason = wxString::Format("The capture is saturated in %.2f%% of the image (%zu samples at %d).\n"
                                        "The flat field must not be saturated anywhere in the image: shorten the "
                                        "exposure or dim the light.",
                                        100.0 * static_cast<double>(check.saturated) / static_cast<double>(check.samples),
                                        check.saturated, kTop);
    } else if (check.level < leastLevel) {
        check.reason = wxString::Format("The capture is too dark: its level is %.0f of %d (%.0f%% of the range above "
                                        "black).\n"
                                        "The flat field must lie in the upper third of the tonal range (a level of "
                                        "at least %.0f): lengthen the exposure or brighten the light.",
                                        check.level, kTop, 100.0 * (check.level - black) / (kTop - black), leastLevel);
    } else {
        check.fit = true;
    }
    return check;
}
