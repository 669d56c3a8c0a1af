#include "formats/files/LXFileRanges.h"

#include <algorithm>

#include <fmt/format.h>

std::string LXFirstOverlap(std::vector<LXFileRange> ranges)
{
    std::erase_if(ranges, [](const LXFileRange& r) { return r.bytes == 0; });
    std::sort(ranges.begin(), ranges.end(),
              [](const LXFileRange& a, const LXFileRange& b) { return a.at < b.at; });
    // In file order a range that starts before the furthest end so far shares bytes with the
    // range that reaches there.
    std::size_t furthest = 0;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        const LXFileRange& before = ranges[furthest];
        if (ranges[i].at < before.at + before.bytes)
            return fmt::format("the {} at {} and the {} at {}", before.what, before.at, ranges[i].what, ranges[i].at);
        if (ranges[i].at + ranges[i].bytes > before.at + before.bytes)
            furthest = i;
    }
    return std::string();
}
