#pragma once
// The parts of a stored file (its header, directory, records, strips or tiles) as byte ranges,
// and the check that no two of them share a byte.

#include <cstdint>
#include <string>
#include <vector>

struct LXFileRange {
    std::uint64_t at;
    std::uint64_t bytes;
    std::string what;  // "strip", "directory", "value of tag 282", ...
};

// The first two ranges (in file order) that share a byte, as "the strip at 120 and the
// directory at 8"; empty when no two do. Empty ranges share no byte.
std::string LXFirstOverlap(std::vector<LXFileRange> ranges);
