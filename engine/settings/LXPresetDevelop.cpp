/*
 * Builds a develop preset by assigning single fields, passing texts through a bounded copy and
 * moving the automatic options as one block of bytes, whose size is checked at compile time.
 */
#include "engine/settings/LXPresetDevelop.h"

#include <cstddef>
#include <cstring>

namespace {

// The preset holds the automatic develop options byte for byte as the develop record does,
// from its brighten flag through the developer type.
constexpr std::size_t kOptionsBegin = offsetof(LXcapturePreset, noAutoBrighten);
// The size of developerType is added because the block includes that last field. The assertion
// below compares total sizes only, so the order of the fields has to be kept equal in both records
// by hand.
constexpr std::size_t kOptionsEnd = offsetof(LXcapturePreset, developerType) + sizeof(std::int16_t);
static_assert(kOptionsEnd - kOptionsBegin == sizeof(LXautoDevelopOptions));

// Copies a fixed text field, always leaving the target terminated.
template <std::size_t N, std::size_t M>
void CopyField(char (&to)[N], const char (&from)[M])
{
    // The bound M keeps a source field without a terminator from being read past its end.
    const std::size_t n = strnlen(from, M);
    // Text too long for the target is cut: with N = 32, a 40-character source gives k = 31, which
    // leaves one byte for the terminator.
    const std::size_t k = n < N - 1 ? n : N - 1;
    std::memcpy(to, from, k);
    std::memset(to + k, 0, N - k);
}

}  // namespace

LXdevelopPreset LXDevelopPresetFromCapture(const LXcapturePreset& preset)
{
    LXdevelopPreset out;
    out.mode = preset.mode;
    out.iso = preset.iso;
    out.hbin = preset.binningX;
    out.vbin = preset.binningY;
    const LXdeveloperSet& dev = preset.developer;
    CopyField(out.parName, dev.toneCurveName);
    CopyField(out.parColor, dev.colorCode);
    out.parDens = dev.density;
    out.parPush = dev.push;
    out.parGamma = dev.gamma;
    out.parFactory = dev.toneSource;
    CopyField(out.inputProfile, dev.inputRgb);
    std::memcpy(static_cast<void*>(&out.options), reinterpret_cast<const char*>(&preset) + kOptionsBegin,
                sizeof out.options);
    out.cropFlag = preset.useAssignedCrop;
    out.changeResFlag = preset.change;
    out.resolution = preset.resolution;
    out.resolutionUnit = preset.units;
    CopyField(out.sharpName, preset.sharpenName);
    out.sharpBlur = preset.sharpenBlur;
    out.sharpSharp = preset.sharpenAmount;
    out.sharpGain = preset.sharpenGain;
    out.sharpRadius = preset.sharpenKernel;
    CopyField(out.outputProfile, preset.outputRgb);
    out.intent = preset.render;
    // The length is bounded by the field, so a name that fills toneFile completely is still taken
    // whole.
    out.toneFile.assign(preset.toneFile, strnlen(preset.toneFile, sizeof preset.toneFile));
    return out;
}
