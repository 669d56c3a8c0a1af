#pragma once
// The COM table: which device stands behind COM number n.
//
// The program names serial ports by COM number ("COM3", or the device name "\\.\COM3"), as
// its users and stored settings do. This table is the one place that maps a number to a
// device path:
//  - When a serial folder is in force (the simulated rig's private folder set with
//    LXSetSerialFolderOverride, else the environment's LORVEX_SERIAL_DIR), COM n is whatever the
//    link (or file) "COMn" in that folder points to, and only those entries exist.
//  - Otherwise COM 1, 2, ... are the USB serial adapters: /dev/ttyUSB* and then /dev/ttyACM*,
//    each group in the order of its number (ttyUSB2 before ttyUSB10).
// Device detection lists the ports with LXListComPorts; the port classes open "\\.\COMn" through
// LXSerialDevicePath.
//
// Promises: the table is read afresh at every call (adapters come and go); a COM number without
// a device gives an empty path; nothing here opens a device. Any thread may call.

#include <string>
#include <vector>

struct LXComPort {
    int number = 0;
    std::string name;  // "COMn"
    std::string path;  // the device path the port opens
};

// The COM ports in number order.
std::vector<LXComPort> LXListComPorts();

// The device names a detection run walks, in order, as the system's device listing gives them:
// with a serial folder, every entry of that folder (the "COM<digits>" entries in COM-number
// order, then any other entry by name: "COM0", "COM" or "LPT1" are listed as they stand);
// otherwise "COM1", "COM2", ... for the USB serial adapters. False, with errno's value in error,
// when the folder cannot be read.
bool LXListDeviceNames(std::vector<std::string>& names, int& error);

// The device path of COM n, or an empty text when there is none.
std::string LXComPortPath(int number);

// The device name of COM n as the port classes take it: "\\.\COMn".
std::string LXComDeviceName(int number);

// The COM number in a device name "\\.\COMn" or "COMn" (n >= 1), or -1.
int LXComNumberOfName(const std::string& deviceName);

// The path a device name opens: the COM table's path for "\\.\COMn" or "COMn" (empty when the
// number has no device), any other text unchanged (a device path given directly).
std::string LXSerialDevicePath(const std::string& deviceName);

// The USB serial adapters present under devFolder (ttyUSB* then ttyACM*, in number order).
std::vector<std::string> LXUsbSerialAdapters(const std::string& devFolder = "/dev");

// The serial folder in force: the override, else LORVEX_SERIAL_DIR, else empty.
std::string LXSerialFolder();

// Replaces the serial folder for the running program (the simulated rig's private folder);
// an empty text removes the override.
void LXSetSerialFolderOverride(const std::string& folder);
