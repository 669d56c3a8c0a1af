#pragma once
// The USB-to-SPI bridge library: the calls the bridge driver (devices/MCP2210v1.h) makes on the
// MCP2210 bridges that carry the light panels, lasers and the trigger box.
//
// One interface, three backends:
//  - LXMcp2210Sim (platform/LXMcp2210Sim.h): simulated bridges, each with a panel, a laser or
//    a trigger box behind it, which decode the two-byte SPI commands into lights;
//  - the hidraw backend (LXMcp2210Hid, through hidapi), which speaks the chip's HID commands;
//  - an absent library with no bridge (test programs, and "real" without hidapi).
// LXMcp2210Active() is the backend the program uses; it is chosen once: the simulated rig's
// bridges when the rig is wanted (platform/LXSimulatedRig.h), else the hidraw backend where real
// devices are allowed, else none; a test may install its own.
//
// Promises (every backend):
//  - Every call returns 0 for success or a negative library error code; the codes used are the
//    kLXMcp* constants below. A null or closed handle gives kLXMcpInvalidHandle.
//  - DeviceCount counts the bridges with the given USB ids present now; OpenByIndex opens the
//    index-th of them (in a stable order) and reports its outcome only through LastError.
//  - TransferSpi sends the transmit bytes in order, as many as the bridge's SPI configuration
//    says per transfer (two for the lights), and fills as many receive bytes.
//  - InterruptCount gives the events counted on the bridge's interrupt pin since the previous
//    read and starts counting afresh.
//  - The descriptor calls fill a zero-terminated UTF-16 text of at most 63 characters.
//  - Calls come from one thread at a time (the GUI thread); backends still lock their state.

#include <cstdint>
#include <memory>

using LXMcp2210Handle = void*;

constexpr std::uint16_t kLXMcpVendorId = 0x04D8;
constexpr std::uint16_t kLXMcpProductId = 0x00DE;

// Library error codes the backends give (negative, as the program's error map expects).
constexpr int kLXMcpInvalidParameter = -2;      // a value the call does not accept
constexpr int kLXMcpInvalidHandle = -3;         // null, closed or foreign handle
constexpr int kLXMcpDeviceNotFound = -101;      // no bridge at that index
constexpr int kLXMcpDeviceOpenFailed = -103;    // the bridge is there but cannot be opened
constexpr int kLXMcpWriteFailed = -106;         // the USB write did not go out
constexpr int kLXMcpReadFailed = -107;          // no USB answer
constexpr int kLXMcpTransferInProgress = -207;  // the chip's SPI engine is busy
constexpr int kLXMcpUnknownError = -9999;       // an answer the backend cannot place

class LXMcp2210Library {
public:
    virtual ~LXMcp2210Library() = default;

    // How many bridges with these USB ids are present, or a negative error code.
    virtual int DeviceCount(std::uint16_t vendor, std::uint16_t product) = 0;
    // Opens bridge `index`; path and pathSize (may be null) are for the library's own use.
    // Success or failure is told by LastError only.
    virtual LXMcp2210Handle OpenByIndex(std::uint16_t vendor, std::uint16_t product, std::uint32_t index,
                                        char16_t* path, std::uint32_t* pathSize) = 0;
    // The outcome of the last OpenByIndex: 0, or its error code.
    virtual int LastError() = 0;
    virtual int Close(LXMcp2210Handle handle) = 0;

    // GPIO configuration: `which` 0 the chip's current settings; nine pin designations (GP0 to
    // GP8: 0 GPIO, 1 chip select, 2 dedicated function); default output and direction words;
    // remote wake-up, interrupt mode and SPI bus release switches.
    virtual int SetGpioConfig(LXMcp2210Handle handle, std::uint8_t which, const std::uint8_t* designations,
                              std::uint32_t defaultOutput, std::uint32_t defaultDirection,
                              std::uint8_t remoteWake, std::uint8_t interruptMode, std::uint8_t busRelease) = 0;
    // SPI configuration: `which` 0 the current settings; bit rate, idle and active chip-select
    // words, the three delays (100 us units), bytes per transfer and SPI mode.
    virtual int SetSpiConfig(LXMcp2210Handle handle, std::uint8_t which, std::uint32_t* bitRate,
                             std::uint32_t* idleChipSelect, std::uint32_t* activeChipSelect,
                             std::uint32_t* chipSelectToData, std::uint32_t* dataToChipSelect,
                             std::uint32_t* betweenBytes, std::uint32_t* bytesPerTransfer,
                             std::uint8_t* spiMode) = 0;
    // One SPI transfer under the stored configuration. wordA and wordB are the library's own
    // (the driver passes 0 and 0x10000), as is `last` (0).
    virtual int TransferSpi(LXMcp2210Handle handle, const std::uint8_t* transmit, std::uint8_t* receive,
                            std::uint32_t* wordA, std::uint32_t* wordB, std::uint32_t last) = 0;
    virtual int InterruptCount(LXMcp2210Handle handle, std::uint32_t* count, std::uint8_t keep) = 0;
    // Direction word (0: every pin an output).
    virtual int SetGpioDirection(LXMcp2210Handle handle, std::uint32_t direction) = 0;
    virtual int SetGpioValues(LXMcp2210Handle handle, std::uint32_t values, std::uint32_t* readBack) = 0;
    // USB manufacturer and product strings into a buffer of 64 UTF-16 characters.
    virtual int Manufacturer(LXMcp2210Handle handle, char16_t* buffer) = 0;
    virtual int Product(LXMcp2210Handle handle, char16_t* buffer) = 0;
};

// The backend in use. Chosen at the first call: an installed library (LXInstallMcp2210), else
// the simulated rig's, else the hidraw backend when real devices are allowed, else none.
LXMcp2210Library& LXMcp2210Active();

// Installs a backend for the program (the simulated rig) or a test; null returns to the choice
// by the switches at the next LXMcp2210Active call. Returns the backend installed before.
std::shared_ptr<LXMcp2210Library> LXInstallMcp2210(std::shared_ptr<LXMcp2210Library> library);

// A library with no bridge: DeviceCount 0, every handle call kLXMcpInvalidHandle.
std::shared_ptr<LXMcp2210Library> LXMakeAbsentMcp2210();

// The hidraw backend through hidapi; null when the program was built without hidapi.
std::shared_ptr<LXMcp2210Library> LXMakeHidMcp2210();

// Number of real MCP2210 bridges present (0 when hidapi is missing); opens none.
int LXRealMcp2210Count();
