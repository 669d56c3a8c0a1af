#pragma once
// The MCP2210 library over the chip's HID reports (platform/LXMcp2210Packets.h), for real
// bridges through hidraw (Debian's hidapi), and for tests through a recording link.
//
// What it does not do: the chip's "other settings" byte of the GPIO configuration (remote
// wake-up, interrupt counting mode, SPI bus release) is kept as the chip holds it, because no
// public document at hand gives its bits; bridges of the lights come with their interrupt pin
// counting from the factory. Everything else the driver asks for is written.

#include <memory>
#include <string>

#include "ground/platform/LXMcp2210.h"
#include "ground/platform/LXMcp2210Packets.h"

// One opened HID device: an output report out, its input report back.
class LXHidLink {
public:
    virtual ~LXHidLink() = default;
    // False when the report could not be written or no answer came within a second.
    virtual bool Exchange(const LXMcpReport& out, LXMcpReport& in) = 0;
    virtual bool Manufacturer(std::u16string& text) = 0;
    virtual bool Product(std::u16string& text) = 0;
};

// The HID devices of the bridges' USB ids, in a stable order.
class LXHidProvider {
public:
    virtual ~LXHidProvider() = default;
    virtual int Count() = 0;
    // Null with a library error code when the device cannot be opened.
    virtual std::unique_ptr<LXHidLink> Open(int index, int& error) = 0;
};

std::shared_ptr<LXMcp2210Library> LXMakeMcp2210OverHid(std::shared_ptr<LXHidProvider> provider);
