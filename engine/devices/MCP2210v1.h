#pragma once
// The USB-to-SPI bridge driver: every light panel, laser and trigger box hangs on its own
// MCP2210 bridge, and every device command is one SPI transfer of two bytes, a command byte
// then a data byte (the command set is in platform/LXMcp2210Sim.h).
//
// The driver owns a handle to every bridge present when Open ran, and knows bridges only by
// their index in that list. It keeps no device table: the application object's light methods
// (devices/LXAppDevices.h) decide which bridges get which levels, masks and durations.
//
// Promises:
//  - Every operation but WriteLog returns 0 or a program result code (11 no bridge, 12 more than
//    20 bridges, 101 no such bridge, 201 a bad argument, or MapMcp2210Error of the library's
//    code). A failure ends the operation where it happened: bridges commanded before keep their
//    state, and nothing is retried. Switch-offs are the exception: PanelsOff, LightsOff,
//    DevicesOff and TriggerOff go on to the remaining bridges and return the first failure, so
//    that one faulty bridge never leaves the others lit.
//  - LightsBeg and PanelsBeg skip zero levels; ComboOn sends every level. Group-2 commands go
//    only to devices with more than two groups, group-3 commands only to four-group devices.
//  - The waits (PanelsOff, TriggerOff up to duration + 200 ms; DevicesOff always duration + 200
//    ms; SetGpio 60 ms per bridge) run on the device clock and block the caller.
//  - Log lines are written only while m_logEnabled is set; otherwise no file is opened.
//  - GUI thread only; no locks.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ground/platform/LXMcp2210.h"

// Owns one open bridge handle; closing it when destroyed. Move-only.
class Mcp2210Handle {
public:
    Mcp2210Handle() = default;
    Mcp2210Handle(LXMcp2210Library* library, LXMcp2210Handle handle) : m_library(library), m_handle(handle) {}
    ~Mcp2210Handle() { Reset(); }
    Mcp2210Handle(Mcp2210Handle&& other) noexcept : m_library(other.m_library), m_handle(other.m_handle)
    {
        other.m_handle = nullptr;
    }
    Mcp2210Handle& operator=(Mcp2210Handle&& other) noexcept;
    Mcp2210Handle(const Mcp2210Handle&) = delete;
    Mcp2210Handle& operator=(const Mcp2210Handle&) = delete;

    LXMcp2210Handle Get() const { return m_handle; }
    void Reset();

private:
    LXMcp2210Library* m_library = nullptr;
    LXMcp2210Handle m_handle = nullptr;
};

namespace Zephra::MCP2210 {

// A failed library call: "MCP2210 error <action>: <code>".
class Exception : public std::runtime_error {
public:
    Exception(const std::string& action, int code);
    int Code() const { return m_code; }

private:
    int m_code;
};

}  // namespace Zephra::MCP2210

// The program result code of a library error code.
int MapMcp2210Error(int libraryCode);

class MCP2210v1 {
public:
    // A refusal of the driver itself; its code is already a program result code.
    struct Exception {
        std::int32_t code;
    };

    explicit MCP2210v1(LXMcp2210Library& library = LXMcp2210Active());
    MCP2210v1(const MCP2210v1&) = delete;
    MCP2210v1& operator=(const MCP2210v1&) = delete;

    // Counts and opens every bridge (at most 20).
    int Open(int bitRate);
    // Writes the GPIO and SPI configuration of one bridge; returns its handle. Throws
    // MCP2210v1::Exception (11, 101) or Zephra::MCP2210::Exception.
    LXMcp2210Handle Configure(int index);

    // levels holds 32 levels per addressed bridge.
    int LightsBeg(int count, const std::uint8_t* indices, const std::uint8_t* groups, const std::uint8_t* mask0,
                  const std::uint8_t* mask1, const std::uint8_t* mask2, const std::uint8_t* mask3,
                  const std::uint8_t (*levels)[32]);
    int PanelsBeg(int count, const std::uint8_t* indices, const std::uint8_t* groups, const std::uint8_t* mask0,
                  const std::uint8_t* mask1, const std::uint8_t* mask2, const std::uint8_t* mask3,
                  const std::uint8_t* durationHigh, const std::uint8_t* durationLow,
                  const std::uint8_t (*levels)[32]);
    // Mode 0 timed (AC), 1 manual (A8); any other mode gives 201 with nothing sent.
    int PanelsOn(int count, const std::uint8_t* indices, int mode);
    int PanelsOff(int count, const std::uint8_t* indices, int durationMs);
    int LightsOff(int count, const std::uint8_t* indices);
    // Switches every listed bridge's device off (panels, lasers, trigger), whatever its state;
    // goes on past a failing bridge and returns the first failure.
    int AllOff();
    int ComboOn(int index, int groups, std::uint8_t mask0, std::uint8_t mask1, std::uint8_t mask2,
                std::uint8_t mask3, const std::uint8_t* levels);
    int TriggerOn(int index, int ticks);
    int TriggerOff(int index, int durationMs);
    int DevicesOff(int count, const std::uint8_t* indices, int triggerIndex, int durationMs);
    int SetGpio(int count, const std::uint8_t* indices, const std::uint8_t* values);
    void WriteLog(const wxString& text);

    int BridgeCount() const { return static_cast<int>(m_handles.size()); }

    std::int32_t m_bitRate = 100000;
    wxString m_logPath;
    bool m_logEnabled = false;
    std::uint32_t m_triggerOnTick = 0;
    std::uint32_t m_triggerOffTick = 0;
    std::uint32_t m_panelsOnTick = 0;
    std::uint32_t m_panelsOffTick = 0;
    std::vector<Mcp2210Handle> m_handles;

private:
    // The handle of a listed bridge, without configuring it (101 when not listed).
    LXMcp2210Handle Stored(int index) const;
    // One two-byte transfer; with a label, the transfer's log line follows it.
    void Transfer(LXMcp2210Handle handle, std::uint8_t command, std::uint8_t data, const char* label = nullptr);
    // Level commands of the present groups; zero levels only when sendZeros.
    void SendLevels(LXMcp2210Handle handle, int groups, const std::uint8_t* levels, bool sendZeros, bool log);
    void SendMasks(LXMcp2210Handle handle, int groups, std::uint8_t m0, std::uint8_t m1, std::uint8_t m2,
                   std::uint8_t m3, bool log);
    std::uint32_t ReadEvents(LXMcp2210Handle handle);

    LXMcp2210Library& m_library;
};

// The program result code of an exception thrown inside an operation.
int TranslateMcp2210Exception(std::exception_ptr error);

// Milliseconds of the device clock as the tick stamps keep them.
std::uint32_t LXTickCount();
