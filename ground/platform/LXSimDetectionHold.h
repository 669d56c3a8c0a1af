#pragma once
// A hold on the answer of the device detection, for tests of the whole program on simulated
// devices: what the program does before the detection has answered (a capture pressed at once)
// is made to happen before the answer, rather than left to the pace of the machine.
//
//   LORVEX_SIM_DETECTION_HOLD  a file's path, honoured only with LORVEX_DEVICES=sim: the device
//                              detection, its search done, delivers what it found only once
//                              that file exists (looked at every 20 ms of real time). The device
//                              clock runs on meanwhile.

#include <stop_token>

inline constexpr const char* kLXSimDetectionHoldVariable = "LORVEX_SIM_DETECTION_HOLD";

// Returns once the hold's file exists or stop is requested; at once when no hold is set.
void LXSimHoldDetectionAnswer(const std::stop_token& stop);
