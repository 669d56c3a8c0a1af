#pragma once
// The MCP2210's HID reports, as its data sheet gives them: every command is one 64-byte output
// report (command code in byte 0), answered by one 64-byte input report that echoes the code in
// byte 0 and carries a status in byte 1 (0x00 done, 0xF7 SPI bus not available, 0xF8 busy).
// Multi-byte values are little-endian.
//
// The hidraw backend (LXMcp2210Hid) builds its reports here; tests check them against tables
// worked out by hand from the data sheet.

#include <array>
#include <cstdint>

using LXMcpReport = std::array<std::uint8_t, 64>;

namespace LXMcpPacket {

constexpr std::uint8_t kGetChipSettings = 0x20;
constexpr std::uint8_t kSetChipSettings = 0x21;
constexpr std::uint8_t kSetGpioValue = 0x30;
constexpr std::uint8_t kSetGpioDirection = 0x32;
constexpr std::uint8_t kSetSpiSettings = 0x40;
constexpr std::uint8_t kTransferSpi = 0x42;
constexpr std::uint8_t kInterruptEvents = 0x12;

constexpr std::uint8_t kDone = 0x00;
constexpr std::uint8_t kBusNotAvailable = 0xF7;
constexpr std::uint8_t kTransferInProgress = 0xF8;

// SPI engine states in byte 3 of a transfer's answer.
constexpr std::uint8_t kEngineFinished = 0x10;
constexpr std::uint8_t kEngineStarted = 0x20;
constexpr std::uint8_t kEngineDataReady = 0x30;

LXMcpReport GetChipSettings();
// Chip settings: the nine pin designations and the two default words (bytes 4 to 16); bytes 17
// and 18 (the chip's other switches and its access control) are copied from `current`, the
// chip's answer to GetChipSettings.
LXMcpReport SetChipSettings(const LXMcpReport& current, const std::uint8_t* designations, std::uint16_t defaultOutput,
                            std::uint16_t defaultDirection);
LXMcpReport SetSpiSettings(std::uint32_t bitRate, std::uint16_t idleChipSelect, std::uint16_t activeChipSelect,
                           std::uint16_t chipSelectToData, std::uint16_t dataToChipSelect, std::uint16_t betweenBytes,
                           std::uint16_t bytesPerTransfer, std::uint8_t spiMode);
// Up to 60 data bytes.
LXMcpReport TransferSpi(const std::uint8_t* data, std::uint8_t count);
// Reads the event counter of the interrupt pin; with reset the chip starts counting afresh.
LXMcpReport InterruptEvents(bool reset);
LXMcpReport SetGpioValue(std::uint16_t value);
LXMcpReport SetGpioDirection(std::uint16_t direction);

// The library error code of an answer to `command`: 0, -207 busy, or a negative code for a bus
// not available (-203), a wrong echo (-107) or another status (-9999).
int AnswerError(std::uint8_t command, const LXMcpReport& answer);

}  // namespace LXMcpPacket
