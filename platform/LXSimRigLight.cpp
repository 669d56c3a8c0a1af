#include "platform/LXSimRigLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
};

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
}
