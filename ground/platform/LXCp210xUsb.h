#pragma once
// A real CP210x bridge behind a tty, driven by the bridge's vendor-specific USB requests (those of
// Silicon Labs' published USB interface document for the CP210x), while the kernel's serial driver stays
// attached to the port:
//   read latch   IN  request 0xFF, value 0x00C2, one byte: bit n is the level of GPIOn
//   write latch  OUT request 0xFF, value 0x37E1, index = levels << 8 | mask
//   part number  IN  request 0xFF, value 0x370B, one byte
// The requests go to the device (not to the interface, which the serial driver holds). The
// product and serial-number strings come from the USB device's sysfs entry.
//
// Status codes: 0; 3 when the tty is no CP210x or a request fails; 9 when the user may not open
// the USB device (see the README's udev rule); 255 when the device has gone.

#include <cstdint>
#include <memory>
#include <string>

#include "ground/platform/LXCp210x.h"

// The control requests of one USB device (libusb in the program, a recording link in tests).
class LXUsbControlLink {
public:
    virtual ~LXUsbControlLink() = default;
    // Bytes transferred, or a status code (3, 9, 255) as a negative number.
    virtual int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        std::uint8_t* data, std::uint16_t length) = 0;
};

class LXCp210xUsb : public LXCp210xDevice {
public:
    LXCp210xUsb(std::unique_ptr<LXUsbControlLink> link, std::string product, std::string serial);
    int ReadLatch(std::uint16_t& latch) override;
    int WriteLatch(std::uint16_t mask, std::uint16_t value) override;
    int PartNumber(std::uint8_t& part) override;
    int ProductString(std::string& text) override;
    int SerialString(std::string& text) override;

private:
    std::unique_ptr<LXUsbControlLink> m_link;
    std::string m_product;
    std::string m_serial;
};

// The sysfs folder of the USB device behind a tty ("/sys/bus/usb/devices/1-2"), or empty.
std::string LXUsbDeviceOfTty(const std::string& ttyPath, const std::string& sysRoot = "/sys");
