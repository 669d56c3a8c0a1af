#pragma once
// Whether the simulated rig attaches: the serial lens on a pseudo-terminal, two filter wheels,
// three light panels (one with 128 levels) and two lasers. With LORVEX_DEVICES "sim" always;
// with "auto" only when no real serial adapter (nor a LORVEX_SERIAL_DIR) and no real USB-SPI
// bridge is present, so that a real capture never records simulated lights; never with "real"
// (nor in test programs, which attach what they need themselves).
bool LXSimulatedRigWanted();
