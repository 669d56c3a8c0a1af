#pragma once
// The screen's ICC profile read from the X display: the bytes of the root window's _ICC_PROFILE
// property, or nothing when there is no display, no X library or no such property. The program
// installs it as the engine's reader of the screen (LXSetDisplayProfileReader).

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> LXReadDisplayIccProfile();
