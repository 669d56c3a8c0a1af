#include "ground/platform/LXSimRigLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <mutex>

#include "ground/platform/LXLensSimulator.h"
#include "ground/platform/LXMcp2210Sim.h"
#include "ground/platform/LXWheelSim.h"

namespace {

struct RigState {
    std::mutex lock;
    std::function<double()> lens;
    std::function<LXSimLight(LXDeviceTimePoint)> light;
    std::function<int()> wheels[2];
    std::optional<LXSimStudio> studio;  // set by LXSimRigSetStudio
    // The rig as noted, oldest first (LXSimRigNoteChange).
    struct Note {
        LXDeviceTimePoint at;
        LXSimRigLight rig;
    };
    std::deque<Note> notes;
    // Changes the simulators announced for later moments (LXSimRigNoteChangeAt), soonest first.
    std::deque<LXDeviceTimePoint> due;
};

// The notes kept: far more than the changes of the longest exposure.
constexpr std::size_t kKeptNotes = 4096;

bool SameRig(const LXSimRigLight& a, const LXSimRigLight& b)
{
    return a.fNumber == b.fNumber && a.light == b.light && a.seen == b.seen;
}

RigState& Rig()
{
    static RigState state;
    return state;
}

}  // namespace

LXSimStudio LXSimRigStudio()
{
    {
        RigState& s = Rig();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.studio)
            return *s.studio;
    }
    const char* text = std::getenv(kLXSimStudioVariable);
    return text != nullptr && std::strcmp(text, "dark") == 0 ? LXSimStudio::Dark : LXSimStudio::Lit;
}

void LXSimRigSetStudio(LXSimStudio studio)
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.studio = studio;
}

void LXSimRigStudioFromEnvironment()
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.studio.reset();
}

void LXSimRigSetLensSource(std::function<double()> fNumber)
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lens = std::move(fNumber);
}

LXSimLight LXSimRoomLightOf(double strength)
{
    LXSimLight light;
    light.strength = strength;
    const LXSimSpectrum& room = LXSimRoomSpectrum();
    for (std::size_t i = 0; i < room.size(); ++i)
        light.spectrum[i] = strength * room[i];
    return light;
}

void LXSimRigSetLightSource(std::function<double()> light)
{
    if (!light) {
        LXSimRigSetLightSource(std::function<LXSimLight()>());
        return;
    }
    LXSimRigSetLightSource(std::function<LXSimLight()>([light] { return LXSimRoomLightOf(light()); }));
}

void LXSimRigSetLightSource(std::function<LXSimLight()> light)
{
    if (!light) {
        LXSimRigSetTimedLightSource(nullptr);
        return;
    }
    LXSimRigSetTimedLightSource([light = std::move(light)](LXDeviceTimePoint) { return light(); });
}

void LXSimRigSetTimedLightSource(std::function<LXSimLight(LXDeviceTimePoint)> light)
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.light = std::move(light);
}

void LXSimRigSetWheelSource(int wheel, std::function<int()> slot)
{
    if (wheel < 0 || wheel > 1)
        return;
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.wheels[wheel] = std::move(slot);
}

namespace {

// The rig at a moment of device time (now, or a moment just passed whose announced change is
// noted late): the lens and wheels as they stand, the light as its source says it is then.
LXSimRigLight SimRigAt(LXDeviceTimePoint at)
{
    // The sources are asked outside the lock: they lock their own simulators.
    std::function<double()> lens;
    std::function<LXSimLight(LXDeviceTimePoint)> light;
    std::function<int()> wheels[2];
    {
        RigState& s = Rig();
        std::lock_guard<std::mutex> guard(s.lock);
        lens = s.lens;
        light = s.light;
        wheels[0] = s.wheels[0];
        wheels[1] = s.wheels[1];
    }
    LXSimRigLight rig;
    if (lens)
        rig.fNumber = std::max(0.0, lens());
    LXSimLight on = light ? light(at) : LXSimRoomLightOf(1.0);
    rig.light = std::max(0.0, on.strength);
    bool filtered = false;
    for (const auto& wheel : wheels) {
        const int slot = wheel ? wheel() : 0;
        if (slot < 1 || slot > 3)
            continue;
        const LXSimSpectrum& pass = LXSimFilterTransmission(slot);
        for (std::size_t i = 0; i < pass.size(); ++i)
            on.spectrum[i] *= pass[i];
        filtered = true;
    }
    // The room's light through no filter is the reference itself, without the rounding of the
    // integrals; any other light is integrated over its spectrum.
    if (filtered || !on.roomOnly)
        rig.seen = LXSimSeenUnder(on.spectrum, rig.light);
    return rig;
}

// Keeps the rig as it stood at a moment (lock not held).
void KeepRigNote(LXDeviceTimePoint at, const LXSimRigLight& rig)
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.notes.empty() && SameRig(s.notes.back().rig, rig))
        return;
    s.notes.push_back({std::max(at, s.notes.empty() ? at : s.notes.back().at), rig});
    while (s.notes.size() > kKeptNotes)
        s.notes.pop_front();
}

// Notes the announced changes whose moment has passed by `now`, each as the rig stood then.
void SettleRigNotes(LXDeviceTimePoint now)
{
    RigState& s = Rig();
    for (;;) {
        LXDeviceTimePoint at;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.due.empty() || s.due.front() > now)
                return;
            at = s.due.front();
            s.due.pop_front();
        }
        KeepRigNote(at, SimRigAt(at));
    }
}

}  // namespace

LXSimRigLight LXSimRigLightNow()
{
    return SimRigAt(LXDeviceNow());
}

void LXSimRigReset()
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lens = nullptr;
    s.light = nullptr;
    s.wheels[0] = s.wheels[1] = nullptr;
    s.notes.clear();
    s.due.clear();
}

void LXSimRigNoteChange()
{
    LXSimRigNoteChange(LXDeviceNow());
}

void LXSimRigNoteChange(LXDeviceTimePoint now)
{
    SettleRigNotes(now);
    // The sources are asked outside the lock, as by LXSimRigLightNow.
    KeepRigNote(now, LXSimRigLightNow());
}

void LXSimRigNoteChangeAt(LXDeviceTimePoint at)
{
    RigState& s = Rig();
    std::lock_guard<std::mutex> guard(s.lock);
    s.due.insert(std::upper_bound(s.due.begin(), s.due.end(), at), at);
}

void LXSimRigSettle()
{
    SettleRigNotes(LXDeviceNow());
}

LXSimRigLight LXSimRigLightOver(LXDeviceTimePoint from, LXDeviceTimePoint to)
{
    SettleRigNotes(LXDeviceNow());
    std::deque<RigState::Note> notes;
    {
        RigState& s = Rig();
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
    // Light and the light-weighted chart as seen summed over the pieces of [from, to] between
    // notes.
    double light = 0;
    std::array<double, kLXSimSeenValues> seen{};
    LXSimRigLight piece = start;
    LXDeviceTimePoint pieceStart = from;
    auto add = [&](LXDeviceTimePoint end) {
        const double seconds = std::chrono::duration<double>(end - pieceStart).count();
        light += piece.light * seconds;
        const std::array<double, kLXSimSeenValues> values = LXSimSeenValues(piece.seen);
        for (std::size_t c = 0; c < values.size(); ++c)
            seen[c] += piece.light * values[c] * seconds;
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
    if (light > 0) {
        for (double& v : seen)
            v /= light;
        over.seen = LXSimSeenFromValues(seen);
    } else {
        over.seen = at(to).seen;
    }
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
        LXSimRigSetTimedLightSource([lights](LXDeviceTimePoint at) {
            const bool dark = LXSimRigStudio() == LXSimStudio::Dark && lights->HasLights();
            LXSimLight light = LXSimRoomLightOf(dark ? kLXSimStrayLight : kLXSimRoomLight);
            for (const LXSimLitChannel& lit : lights->LitChannelLevels(at)) {
                const double strength = kLXSimChannelLight * lit.level;
                const LXSimSpectrum& band = LXSimChannelSpectrum(lit.channel, lit.laser);
                for (std::size_t i = 0; i < band.size(); ++i)
                    light.spectrum[i] += strength * band[i];
                light.strength += strength;
                light.roomOnly = false;
            }
            return light;
        });
    LXSimRigNoteChange();
}
