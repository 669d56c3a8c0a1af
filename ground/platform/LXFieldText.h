#pragma once
// The bytes of a fixed-size text field up to its terminating zero (the whole field without one).

#include <cstddef>
#include <cstring>
#include <string>

inline std::string LXFieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}
