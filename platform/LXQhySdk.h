#pragma once
// Stand-in for the QHYCCD SDK: the cameras it can open. Without hardware the list holds the
// simulated cameras that were added (tests add their own); a camera that reports an SDK failure
// for one of its queries is described by failCode/failCall.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LXQhyDevice {
    std::string id;                 // "<model>-<serial>"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 16;
    std::uint32_t channels = 1;
    std::vector<int> binningModes;  // factors 1 to 4
    bool hasTemperature = true;     // the sensor reports its temperature
    double temperature = -10.0;     // sensor temperature in degrees Celsius
    int failCode = 0;               // SDK code returned by failCall (0: no failure)
    std::string failCall;           // "open", "format" or "binning"
};

// Adds a simulated camera, or removes every one (LXQhyClearDevices).
void LXQhyAddDevice(const LXQhyDevice& device);
void LXQhyClearDevices();
// The camera of that id, or null when none is attached.
std::shared_ptr<LXQhyDevice> LXQhyFindDevice(const std::string& id);
// Ids of the attached cameras.
std::vector<std::string> LXQhyListDevices();
