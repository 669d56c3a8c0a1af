#pragma once
// Allocation that answers "no memory" with an empty pointer instead of an exception, for the
// large arrays of the colour developer and the samplers, whose operations report an allocation
// failure as a result code.
//
// Tests make chosen allocations fail (LXSetAllocationRefusal) to reach those paths.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>

// Decides, from the number of bytes asked for, whether an allocation is refused; an empty
// function (the default) refuses none.
using LXAllocationRefusal = std::function<bool(std::size_t bytes)>;
void LXSetAllocationRefusal(LXAllocationRefusal refuse);
bool LXAllocationRefused(std::size_t bytes);

// An array of count default-initialised values, or null when it cannot be had (a count whose
// size in bytes overflows included).
template <class T>
std::unique_ptr<T[]> LXTryAllocate(std::size_t count)
{
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T) || LXAllocationRefused(count * sizeof(T)))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}
