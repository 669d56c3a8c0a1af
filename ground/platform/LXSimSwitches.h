#pragma once
// Which devices attach: real hardware, simulators, or both kinds by fall-back. Read in this one
// place from the environment:
//
//   LORVEX_DEVICES     "auto" (default): for each kind of device (camera back, serial lens and
//                      shutter, wheels, USB-SPI bridges), a simulated device attaches only when no
//                      real device of that kind is found; real and simulated never mix within a kind.
//                      "sim": simulated devices only. "real": real devices only.
//   LORVEX_CAMERA_SIM  the model of the simulated camera back ("R746" by default), or "none".
//   LORVEX_QHY_SIM     the id of a simulated QHYCCD camera ("QHY600M-sim01"); unset or empty: none.
//   LORVEX_SIM_CLOCK   the pace of the device clock (1 by default, up to 1000), honoured only with
//                      LORVEX_DEVICES=sim: a whole-program test on simulators may let the simulated
//                      world's exposures and time-outs pass faster. Real devices always run at 1.
//
// Test programs start with no device of either kind (LXDeviceMode::None, no camera model); a test
// that wants a simulator sets it with LXSetSimSwitches.

#include <string>
#include <vector>

enum class LXDeviceMode {
    Auto,  // real where found, else simulated
    Sim,   // simulated only
    Real,  // real only
    None,  // neither (test programs)
};

struct LXSimSwitchValues {
    LXDeviceMode devices = LXDeviceMode::Auto;
    std::string cameraSimModel = "R746";  // empty: no simulated camera back
    std::string qhySimId;                 // empty: no simulated QHYCCD camera
    double clockSpeed = 1.0;              // the device clock's pace (simulated devices only)
};

// The switches in force (the environment's, or what LXSetSimSwitches set).
LXSimSwitchValues LXSimSwitches();

// The camera back models the switches name, in their order (LORVEX_CAMERA_SIM may list several,
// separated by commas; an empty name is none).
std::vector<std::string> LXSimCameraModels(const LXSimSwitchValues& values);

// Replaces the switches (tests).
void LXSetSimSwitches(const LXSimSwitchValues& values);

// Parses the environment's texts (exposed for tests). An unknown LORVEX_DEVICES value is "auto";
// a clock pace that is not a number from 1 to 1000, or is given without "sim", is 1.
LXSimSwitchValues LXParseSimSwitches(const char* devices, const char* cameraSim, const char* qhySim,
                                     const char* clock = nullptr);

// Sets the device clock to the switches' pace (the program's start calls it once).
void LXApplySimClock();

// Shorthands for device code: may a simulated or a real device of a kind attach?
// `realFound` says whether a real device of that kind was found.
bool LXUseSimulated(bool realFound);
bool LXUseReal();
