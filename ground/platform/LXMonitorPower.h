#pragma once
// Switching the monitors off and on around the exposures of an N-shot run: through the X
// server's display power management (DPMS) where the display offers it, else nothing.

// Switches the monitors on (true) or off (false).
void MonitorPower(bool on);
