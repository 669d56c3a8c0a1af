#pragma once
// The CP210x GPIO calls a filter wheel makes on its open COM port (devices/FilterWheel.h).
//
// A wheel hangs on three GPIO pins of a CP2103/CP2104 USB-to-UART bridge; the calls below take
// the descriptor of the open serial port (wxSerialPort::Handle) and find the bridge behind it:
//  - a simulated wheel attached to the port's device path (LXAttachSimulatedWheel) answers for
//    it, on the shared device clock;
//  - otherwise, when real devices are allowed, the USB device behind the tty is asked through
//    the bridge's vendor requests (platform/LXCp210xUsb.h), the serial driver left attached;
//  - a port with neither answers status 3 ("not a CP210x bridge").
//
// Every call returns a status: 0 success, else a code that CP210xErrorText (devices/) explains:
// 1 invalid handle, 2 invalid parameter, 3 device I/O failed (also: no bridge on this port),
// 4 function not supported, 8 command failed, 9 invalid access type (the user may not open the
// bridge), 255 device not found. Calls may come from any thread, one port at a time.

#include <cstdint>
#include <memory>
#include <string>

// Latch bits of the wheel pins.
constexpr std::uint16_t kLXGpio1 = 0x0002;  // advance
constexpr std::uint16_t kLXGpio2 = 0x0004;  // busy (1) / ready (0)
constexpr std::uint16_t kLXGpio3 = 0x0008;  // home

// A CP210x bridge as the wheel calls see it.
class LXCp210xDevice {
public:
    virtual ~LXCp210xDevice() = default;
    virtual int ReadLatch(std::uint16_t& latch) = 0;
    // Each pin in mask takes the level of its bit in value.
    virtual int WriteLatch(std::uint16_t mask, std::uint16_t value) = 0;
    virtual int PartNumber(std::uint8_t& part) = 0;
    virtual int ProductString(std::string& text) = 0;
    virtual int SerialString(std::string& text) = 0;
};

// The library calls (handle: the open port's descriptor).
int LXCp210xReadLatch(int handle, std::uint16_t* latch);
int LXCp210xWriteLatch(int handle, std::uint16_t mask, std::uint16_t value);
int LXCp210xGetPartNumber(int handle, std::uint8_t* part);
// Fill a 128-byte buffer with an ASCII text ending in a zero byte; length gets its length.
int LXCp210xGetProductString(int handle, char* buffer, std::uint8_t* length, bool ascii);
int LXCp210xGetSerialNumber(int handle, char* buffer, std::uint8_t* length, bool ascii);

// Puts a simulated bridge on a device path (a pseudo-terminal's slave, "/dev/pts/N"); null
// removes it. Ports opened on that path (through any link) reach it.
void LXAttachSimulatedWheel(const std::string& devicePath, std::shared_ptr<LXCp210xDevice> device);
void LXDetachAllSimulatedWheels();

// The device path of an open descriptor ("/dev/pts/3"), or an empty text.
std::string LXDescriptorPath(int fd);

// The real bridge behind a tty path, or null when it is no CP210x (see LXCp210xUsb.h).
std::unique_ptr<LXCp210xDevice> LXOpenRealCp210x(const std::string& ttyPath, int& status);
