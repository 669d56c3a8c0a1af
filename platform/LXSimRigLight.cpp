#include "platform/LXSimRigLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <mutex>

#include "platform/LXLensSimulator.h"
#include "platform/LXMcp2210Sim.h"
#include "platform/LXWheelSim.h"

namespace {

struct RigState {
    std::mutex lock;
    std::function<double()> lens;
    std::function<double()> light;
    std::function<int()> wheels[2];
    std::optional<LXSimStudio> studio;  // set by LXSimRigSetStudio
    // The rig as noted, oldest first (LXSimRigNoteChange).
    struct Note {
        LXDeviceTimePoint at;
        LXSimRigLight rig;
    };
    std::deque<Note> notes;
};

// The notes kept: far more than the changes of the longest exposure.
constexpr std::size_t kKeptNotes = 4096;

bool SameRig(const LXSimRigLight& a, const LXSimRigLight& b)
{
    return a.fNumber == b.fNumber && a.light == b.light && a.band == b.band;
}

RigState& State()
{
    static RigState state;
    return state;
}

}  // namespace

LXSimStudio LXSimRigStudio()
{
    {
        RigState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.studio)
            return *s.studio;
    }
    const char* text = std::getenv(kLXSimStudioVariable);
    return text != nullptr && std::strcmp(text, "dark") == 0 ? LXSimStudio::Dark : LXSimStudio::Lit;
}

void LXSimRigSetStudio(LXSimStudio studio)
{
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.studio = studio;
}

void LXSimRigStudioFromEnvironment()
{
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.studio.reset();
}

void LXSimRigSetLensSource(std::function<double()> fNumber)
{
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lens = std::move(fNumber);
}

void LXSimRigSetLightSource(std::function<double()> light)
{
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.light = std::move(light);
}

void LXSimRigSetWheelSource(int wheel, std::function<int()> slot)
{
    if (wheel < 0 || wheel > 1)
        return;
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.wheels[wheel] = std::move(slot);
}

std::array<double, 3> LXSimWheelBand(int slot)
{
    switch (slot) {
    case 1: return {0.90, 0.08, 0.02};
    case 2: return {0.06, 0.90, 0.08};
    case 3: return {0.02, 0.10, 0.90};
    default: return {1.0, 1.0, 1.0};
    }
}

LXSimRigLight LXSimRigLightNow()
{
    // The sources are asked outside the lock: they lock their own simulators.
    std::function<double()> lens, light;
    std::function<int()> wheels[2];
    {
        RigState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        lens = s.lens;
        light = s.light;
        wheels[0] = s.wheels[0];
        wheels[1] = s.wheels[1];
    }
    LXSimRigLight rig;
    if (lens)
        rig.fNumber = std::max(0.0, lens());
    if (light)
        rig.light = std::max(0.0, light());
    for (const auto& wheel : wheels)
        if (wheel) {
            const std::array<double, 3> band = LXSimWheelBand(wheel());
            for (std::size_t c = 0; c < 3; ++c)
                rig.band[c] *= band[c];
        }
    return rig;
}

void LXSimRigReset()
{
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lens = nullptr;
    s.light = nullptr;
    s.wheels[0] = s.wheels[1] = nullptr;
    s.notes.clear();
}

void LXSimRigNoteChange()
{
    LXSimRigNoteChange(LXDeviceNow());
}

void LXSimRigNoteChange(LXDeviceTimePoint now)
{
    // The sources are asked outside the lock, as by LXSimRigLightNow.
    const LXSimRigLight rig = LXSimRigLightNow();
    RigState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.notes.empty() && SameRig(s.notes.back().rig, rig))
        return;
    s.notes.push_back({std::max(now, s.notes.empty() ? now : s.notes.back().at), rig});
    while (s.notes.size() > kKeptNotes)
        s.notes.pop_front();
}

LXSimRigLight LXSimRigLightOver(LXDeviceTimePoint from, LXDeviceTimePoint to)
{
    std::deque<RigState::Note> notes;
    {
        RigState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        notes = s.notes;
    }
    if (notes.empty())
        return LXSimRigLightNow();
    // The rig at a moment: the last note at or before it (before the first note, the first).
    auto at = [&notes](LXDeviceTimePoint t) {
        const RigState::Note* found = &notes.front();
        for (const RigState::Note& n : notes) {
            if (n.at > t)
                break;
            found = &n;
        }
        return found->rig;
    };
    const LXSimRigLight start = at(from);
    if (to <= from)
        return at(to);
    // Light and light-weighted bands summed over the pieces of [from, to] between notes.
    double light = 0, band[3] = {0, 0, 0};
    LXSimRigLight piece = start;
    LXDeviceTimePoint pieceStart = from;
    auto add = [&](LXDeviceTimePoint end) {
        const double seconds = std::chrono::duration<double>(end - pieceStart).count();
        light += piece.light * seconds;
        for (std::size_t c = 0; c < 3; ++c)
            band[c] += piece.light * piece.band[c] * seconds;
    };
    bool changed = false;
    for (const RigState::Note& n : notes) {
        if (n.at <= from)
            continue;
        if (n.at >= to)
            break;
        add(n.at);
        piece = n.rig;
        pieceStart = n.at;
        changed = true;
    }
    // A rig that stood still is as it stood, without the rounding of the sums.
    if (!changed)
        return start;
    add(to);
    const double seconds = std::chrono::duration<double>(to - from).count();
    LXSimRigLight over;
    over.fNumber = start.fNumber;
    over.light = light / seconds;
    for (std::size_t c = 0; c < 3; ++c)
        over.band[c] = light > 0 ? band[c] / light : at(to).band[c];
    return over;
}

void LXSimRigWire(const LXLensSimulator* lens, double widestFNumber,
                  const std::vector<std::shared_ptr<LXSimWheel>>& wheels, const LXMcp2210Sim* lights)
{
    if (lens != nullptr)
        LXSimRigSetLensSource([lens, widestFNumber] {
            return widestFNumber * std::pow(2.0, std::max(0, lens->State().aperture) / 20.0);
        });
    for (std::size_t k = 0; k < wheels.size() && k < 2; ++k)
        LXSimRigSetWheelSource(static_cast<int>(k), [wheel = wheels[k]] { return wheel->Position(); });
    if (lights != nullptr)
        LXSimRigSetLightSource([lights] {
            const bool dark = LXSimRigStudio() == LXSimStudio::Dark && lights->HasLights();
            const double room = dark ? kLXSimStrayLight : kLXSimRoomLight;
            return room + kLXSimChannelLight * lights->LitLevels();
        });
    LXSimRigNoteChange();
}
