/*
 * Builds the bridge's command reports and turns the status of its answers into library error
 * codes. The builders start from a zeroed report with the command code in byte 0 and keep no
 * state; sending is left to the caller. Changing the chip settings takes two steps, since that
 * report needs the answer to GetChipSettings.
 */
#include "ground/platform/LXMcp2210Packets.h"

#include <algorithm>

namespace LXMcpPacket {

namespace {

LXMcpReport Command(std::uint8_t code)
{
    LXMcpReport r{};
    r[0] = code;
    return r;
}

// Low byte first: 0x0102 at 8 puts 0x02 in byte 8 and 0x01 in byte 9.
void Put16(LXMcpReport& r, std::size_t at, std::uint16_t v)
{
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

LXMcpReport GetChipSettings()
{
    return Command(kGetChipSettings);
}

LXMcpReport SetChipSettings(const LXMcpReport& current, const std::uint8_t* designations, std::uint16_t defaultOutput,
                            std::uint16_t defaultDirection)
{
    LXMcpReport r = Command(kSetChipSettings);
    std::copy_n(designations, 9, r.begin() + 4);
    Put16(r, 13, defaultOutput);
    Put16(r, 15, defaultDirection);
    // Bytes 17 and 18 go back as read, since zeros there would change settings the caller never
    // specified.
    r[17] = current[17];
    r[18] = current[18];
    return r;
}

LXMcpReport SetSpiSettings(std::uint32_t bitRate, std::uint16_t idleChipSelect, std::uint16_t activeChipSelect,
                           std::uint16_t chipSelectToData, std::uint16_t dataToChipSelect, std::uint16_t betweenBytes,
                           std::uint16_t bytesPerTransfer, std::uint8_t spiMode)
{
    LXMcpReport r = Command(kSetSpiSettings);
    // Least significant byte first: 3000000 is 0x002DC6C0 and goes out as C0 C6 2D 00.
    for (int i = 0; i < 4; ++i)
        r[4 + i] = static_cast<std::uint8_t>(bitRate >> (8 * i));
    Put16(r, 8, idleChipSelect);
    Put16(r, 10, activeChipSelect);
    Put16(r, 12, chipSelectToData);
    Put16(r, 14, dataToChipSelect);
    Put16(r, 16, betweenBytes);
    Put16(r, 18, bytesPerTransfer);
    r[20] = spiMode;
    return r;
}

LXMcpReport TransferSpi(const std::uint8_t* data, std::uint8_t count)
{
    LXMcpReport r = Command(kTransferSpi);
    // Keeps the copy inside the report, whose data starts at byte 4.
    count = std::min<std::uint8_t>(count, 60);
    r[1] = count;
    // With a count of 0, data may be null, as in the reports that only collect an answer.
    if (count > 0)
        std::copy_n(data, count, r.begin() + 4);
    return r;
}

LXMcpReport InterruptEvents(bool reset)
{
    LXMcpReport r = Command(kInterruptEvents);
    r[1] = reset ? 0x00 : 0x01;
    return r;
}

LXMcpReport SetGpioValue(std::uint16_t value)
{
    LXMcpReport r = Command(kSetGpioValue);
    Put16(r, 4, value);
    return r;
}

LXMcpReport SetGpioDirection(std::uint16_t direction)
{
    LXMcpReport r = Command(kSetGpioDirection);
    Put16(r, 4, direction);
    return r;
}

int AnswerError(std::uint8_t command, const LXMcpReport& answer)
{
    // The chip repeats the command code in byte 0; a mismatch means this answer belongs to
    // something else, and it counts as a failed read.
    if (answer[0] != command)
        return -107;
    switch (answer[1]) {
    case kDone:
        return 0;
    case kTransferInProgress:
        return -207;
    case kBusNotAvailable:
        return -203;
    default:
        return -9999;
    }
}

}  // namespace LXMcpPacket
