#pragma once
// Simulated MCP2210 bridges with a light panel, a laser or a trigger box behind each.
//
// A simulated device decodes every two-byte SPI transfer as the lights' command set does:
//   F0+c / F8+c / 90+c / 98+c  level of channel c / 8+c / 16+c / 24+c
//   E0 / D0 / 80 / 70          enable mask of group 0 / 1 / 2 / 3
//   B0 / C0                    duration in ticks (1/210.748... s), high / low byte
//   A8                         on until switched off;  AC  on for the loaded duration
//   A0                         off
// A timed switch-on lights for its duration on the device clock (platform/LXDeviceClock.h), then
// goes dark by itself and raises one interrupt event; A0 switches a light off whatever its mode.
// Every transfer is recorded with its device time; GPIO writes set the GPIO value.
//
// Fault switches (set by tests before the calls): a failing device count, a failing open of
// one bridge, a failing n-th transfer of a bridge, unreadable descriptors, a device that never
// signals the end of its exposure. Any number of bridges may be added (21 for the limit).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXMcp2210.h"

// The environment variable naming a file to which every simulated bridge appends its transfers,
// one line each: "<bridge index> <command> <data>" (upper-case hexadecimal), so that a test can
// follow the lights of a program it started.
inline constexpr const char* kLXSimBridgeTranscriptVariable = "LORVEX_SIM_BRIDGE_TRANSCRIPT";

struct LXSimSpiTransfer {
    double ms;           // device time (LXDeviceMilliseconds)
    std::uint8_t command;
    std::uint8_t data;
};

class LXSimBridge {
public:
    LXSimBridge(std::u16string product, std::u16string maker);

    std::u16string product;
    std::u16string maker;

    // Fault switches.
    bool productUnreadable = false;
    bool makerUnreadable = false;
    bool neverSignals = false;   // a timed switch-on raises no interrupt event
    int failTransferAt = 0;      // the n-th transfer (counted from 1) fails ...
    int failTransferCode = 0;    // ... with this library code

    // Device state (read by tests; the library locks around changes).
    std::uint8_t levels[32] = {};
    std::uint8_t masks[4] = {};
    std::uint16_t ticks = 0;
    enum class On { Off, Manual, Timed } on = On::Off;
    LXDeviceTimePoint timedEnd{};
    bool endCounted = true;
    std::uint32_t events = 0;      // counted, not yet read
    std::uint32_t gpioValues = 0;
    std::uint32_t gpioDirection = 0xFFFF;
    int gpioConfigs = 0;           // GPIO configurations written
    int spiConfigs = 0;            // SPI configurations written
    std::uint8_t designations[9] = {};
    std::uint32_t bitRate = 0;
    std::uint32_t idleChipSelect = 0, activeChipSelect = 0, bytesPerTransfer = 0;
    std::uint8_t interruptMode = 0;
    int transfers = 0;             // transfers tried (failed ones too)
    int interruptReads = 0;        // event counts read
    std::vector<LXSimSpiTransfer> transcript;

    // Channels lit now (or at a moment of device time, as the bridge stands now): on (a timed
    // switch-on until its duration has passed), enabled in their group's mask, with a non-zero
    // level.
    std::vector<int> LitChannels() const;
    std::vector<int> LitChannels(LXDeviceTimePoint at) const;
    bool Lit() const { return !LitChannels().empty(); }
    // The transcript as "F0 20, E0 01, ..." (upper-case hexadecimal).
    std::string TranscriptText() const;
};

// A lit channel of a bridge: its channel number, its level (0..1) and whether the bridge is a
// laser (a panel's channels are LEDs).
struct LXSimLitChannel {
    int channel;
    double level;
    bool laser;
};

class LXMcp2210Sim : public LXMcp2210Library {
public:
    // Adds a bridge in USB order; returns it.
    std::shared_ptr<LXSimBridge> AddBridge(const std::u16string& product, const std::u16string& maker);
    std::shared_ptr<LXSimBridge> Bridge(int index) const;
    int BridgeCount() const;
    // Handles open now.
    int OpenHandles() const;
    // Every bridge's transcript cleared.
    void ClearTranscripts();
    // Every lit channel of every bridge, in bridge order: now, or at a moment of device time as
    // the bridges stand now.
    std::vector<LXSimLitChannel> LitChannelLevels() const;
    std::vector<LXSimLitChannel> LitChannelLevels(LXDeviceTimePoint at) const;
    // Whether a light (a panel or a laser, by its product string) is among the bridges.
    bool HasLights() const;

    // Fault switches.
    int countError = 0;      // DeviceCount answers this (negative) code
    int failOpenIndex = -1;  // opening this bridge fails ...
    int failOpenCode = 0;    // ... with this code

    int DeviceCount(std::uint16_t vendor, std::uint16_t product) override;
    LXMcp2210Handle OpenByIndex(std::uint16_t vendor, std::uint16_t product, std::uint32_t index, char16_t* path,
                                std::uint32_t* pathSize) override;
    int LastError() override;
    int Close(LXMcp2210Handle handle) override;
    int SetGpioConfig(LXMcp2210Handle handle, std::uint8_t which, const std::uint8_t* designations,
                      std::uint32_t defaultOutput, std::uint32_t defaultDirection, std::uint8_t remoteWake,
                      std::uint8_t interruptMode, std::uint8_t busRelease) override;
    int SetSpiConfig(LXMcp2210Handle handle, std::uint8_t which, std::uint32_t* bitRate, std::uint32_t* idleChipSelect,
                     std::uint32_t* activeChipSelect, std::uint32_t* chipSelectToData, std::uint32_t* dataToChipSelect,
                     std::uint32_t* betweenBytes, std::uint32_t* bytesPerTransfer, std::uint8_t* spiMode) override;
    int TransferSpi(LXMcp2210Handle handle, const std::uint8_t* transmit, std::uint8_t* receive, std::uint32_t* wordA,
                    std::uint32_t* wordB, std::uint32_t last) override;
    int InterruptCount(LXMcp2210Handle handle, std::uint32_t* count, std::uint8_t keep) override;
    int SetGpioDirection(LXMcp2210Handle handle, std::uint32_t direction) override;
    int SetGpioValues(LXMcp2210Handle handle, std::uint32_t values, std::uint32_t* readBack) override;
    int Manufacturer(LXMcp2210Handle handle, char16_t* buffer) override;
    int Product(LXMcp2210Handle handle, char16_t* buffer) override;

private:
    struct OpenBridge {
        std::shared_ptr<LXSimBridge> bridge;
        bool open = true;
    };
    // The bridge of an open handle, or null.
    LXSimBridge* Find(LXMcp2210Handle handle) const;
    // Appends "<bridge index> <command> <data>" (hexadecimal) as a line to the file that
    // kLXSimBridgeTranscriptVariable names, when it is set.
    void AppendToTranscriptFile(const LXSimBridge& bridge, std::uint8_t command, std::uint8_t data) const;

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<LXSimBridge>> m_bridges;
    std::vector<std::unique_ptr<OpenBridge>> m_opened;
    int m_lastError = 0;
};

// The simulated rig's bridges: three panels (one with a "4CV" maker) and two lasers.
std::shared_ptr<LXMcp2210Sim> LXMakeSimulatedLightRig();
