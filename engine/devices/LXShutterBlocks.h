#pragma once
// The blocks of the serial shutter's stored program: 256 bytes in 16 blocks of 16, each written
// by its address command "0406X0" followed by sixteen byte lines. A text ends at its first 0xFF
// byte; unused bytes are 0xFF. Pure functions without the toolkit (the lens simulator program
// uses them too); any thread may call.

#include <array>
#include <cstdint>
#include <string>

using LXShutterProgramBytes = std::array<std::uint8_t, 256>;

// One block of a program as the user's file and the programming step see it: the block's
// address command ("040600" ... "0406F0") and its text (at most 16 characters; the block's
// remaining bytes are 0xFF).
struct LXShutterBlock {
    std::string address;
    std::string text;
};
using LXShutterBlocks = std::array<LXShutterBlock, 16>;

// The default program: "Copal-0", "AutoStop", "390525", "0000001600060000", "00ABf45",
// "0D11f2.8", "HyperSpectral", "UV-IR_APOCHROMAT", "390525", "120", five empty blocks, "ZPAS".
LXShutterBlocks LXDefaultShutterBlocks();

// The 256 bytes a set of blocks stores, each block at the place its address names (a block
// whose address is not "0406X0" stores nothing).
LXShutterProgramBytes LXShutterProgramOf(const LXShutterBlocks& blocks);
LXShutterProgramBytes LXDefaultShutterProgramBytes();

// True for a block address command "0406X0" (X an upper-case hexadecimal digit); block gets X.
bool LXIsShutterBlockAddress(const std::string& command, int* block = nullptr);
