#pragma once
// Switching the monitors off and on around the exposures of an N-shot run: through the X
// server's display power management (DPMS) where the display offers it, else nothing.
// Tests replace the switch with a sink that records the calls.

#include <functional>

// Switches the monitors on (true) or off (false).
void MonitorPower(bool on);
// Replaces the switch (an empty function restores the display's own).
void LXSetMonitorPowerSink(std::function<void(bool on)> sink);
