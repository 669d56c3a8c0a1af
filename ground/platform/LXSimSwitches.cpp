/*
 * Turns four environment texts into one record of switches, which is kept behind a lock. The
 * device questions each take a fresh copy of that record, so a replacement counts from the next
 * question on. The clock pace does not follow by itself: it reaches the device clock only when it
 * is applied.
 */
#include "ground/platform/LXSimSwitches.h"

#include <cstdlib>
#include <cstring>

#include "ground/platform/LXDeviceClock.h"
#include <mutex>
#include <optional>

namespace {

std::mutex g_switchLock;
// Empty until the first read or set. A set that comes first means the environment is not read at
// all.
std::optional<LXSimSwitchValues> g_values;

}  // namespace

LXSimSwitchValues LXParseSimSwitches(const char* devices, const char* cameraSim, const char* qhySim, const char* clock)
{
    LXSimSwitchValues v;
    const std::string d = devices ? devices : "";
    if (d == "sim")
        v.devices = LXDeviceMode::Sim;
    else if (d == "real")
        v.devices = LXDeviceMode::Real;
    else
        v.devices = LXDeviceMode::Auto;
    // Unset or empty keeps the default model; only "none" clears it.
    if (cameraSim && *cameraSim)
        v.cameraSimModel = std::string(cameraSim) == "none" ? std::string() : std::string(cameraSim);
    if (qhySim)
        v.qhySimId = qhySim;
    if (clock && *clock && v.devices == LXDeviceMode::Sim) {
        char* end = nullptr;
        const double pace = std::strtod(clock, &end);
        // The whole text must be a number: "10x" stops at the x and the pace stays 1. NaN fails
        // the range test too.
        if (end != clock && *end == 0 && pace >= 1.0 && pace <= 1000.0)
            v.clockSpeed = pace;
    }
    return v;
}

void LXApplySimClock()
{
    const double pace = LXSimSwitches().clockSpeed;
    if (pace != 1.0)
        LXSetDeviceClockSpeed(pace);
}

LXSimSwitchValues LXSimSwitches()
{
    std::lock_guard<std::mutex> guard(g_switchLock);
    if (!g_values)
        g_values = LXParseSimSwitches(std::getenv("LORVEX_DEVICES"), std::getenv("LORVEX_CAMERA_SIM"),
                                      std::getenv("LORVEX_QHY_SIM"), std::getenv("LORVEX_SIM_CLOCK"));
    return *g_values;
}

void LXSetSimSwitches(const LXSimSwitchValues& values)
{
    std::lock_guard<std::mutex> guard(g_switchLock);
    g_values = values;
}

bool LXUseSimulated(bool realFound)
{
    switch (LXSimSwitches().devices) {
    case LXDeviceMode::Sim:
        return true;
    case LXDeviceMode::Auto:
        return !realFound;
    default:
        return false;
    }
}

bool LXUseReal()
{
    const LXDeviceMode m = LXSimSwitches().devices;
    return m == LXDeviceMode::Auto || m == LXDeviceMode::Real;
}

std::vector<std::string> LXSimCameraModels(const LXSimSwitchValues& values)
{
    std::vector<std::string> models;
    const std::string& list = values.cameraSimModel;
    // With "A,,B" the commas at 1 and 2 give "A" and an empty name, which is skipped; the end, 4,
    // then gives "B", and start 5 ends the loop.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > start)
            models.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return models;
}
