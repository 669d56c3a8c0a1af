/*
 * Builds the default shutter program and converts between its block form and its 256 bytes. The
 * address check serves both the conversion here and the reading of a user's file, so both accept
 * the same addresses.
 */
#include "engine/devices/LXShutterBlocks.h"

#include <cstdio>

LXShutterBlocks LXDefaultShutterBlocks()
{
    static const char* const kTexts[16] = {
        "Copal-0", "AutoStop",      "390525",           "0000001600060000", "00ABf45", "0D11f2.8",
        "HyperSpectral", "UV-IR_APOCHROMAT", "390525", "120", "", "", "", "", "", "ZPAS"};
    LXShutterBlocks blocks;
    for (int b = 0; b < 16; ++b) {
        char address[8];
        // The block number is the fifth character: block 10 becomes "0406A0".
        std::snprintf(address, sizeof address, "0406%X0", b);
        blocks[static_cast<std::size_t>(b)] = {address, kTexts[b]};
    }
    return blocks;
}

bool LXIsShutterBlockAddress(const std::string& command, int* block)
{
    if (command.size() != 6 || command.compare(0, 4, "0406") != 0 || command[5] != '0')
        return false;
    const char x = command[4];
    if (!((x >= '0' && x <= '9') || (x >= 'A' && x <= 'F')))
        return false;
    if (block)
        *block = x <= '9' ? x - '0' : x - 'A' + 10;
    return true;
}

LXShutterProgramBytes LXShutterProgramOf(const LXShutterBlocks& blocks)
{
    // Starts from 0xFF, so a block that no entry names reads as empty. Of two entries with one
    // address the later wins, as it rewrites all 16 bytes.
    LXShutterProgramBytes bytes;
    bytes.fill(0xFF);
    for (const LXShutterBlock& b : blocks) {
        int block = 0;
        if (!LXIsShutterBlockAddress(b.address, &block))
            continue;
        for (std::size_t i = 0; i < 16; ++i)
            bytes[static_cast<std::size_t>(block) * 16 + i] =
                i < b.text.size() ? static_cast<std::uint8_t>(b.text[i]) : 0xFF;
    }
    return bytes;
}

LXShutterProgramBytes LXDefaultShutterProgramBytes()
{
    return LXShutterProgramOf(LXDefaultShutterBlocks());
}
