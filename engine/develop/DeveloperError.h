#pragma once
// The result of every operation of the multispectral colour developer and of its file readers: a
// code and its message text.
//
// Codes: 0 success; 1 an argument missing or out of range; 3 a file that cannot be opened, does
// not follow its format, holds a bad value or does not suit the developer's settings; 4 no colour
// calibration taken; 5 a failure passed up from a step that reported 1 (PropagateError), a white
// level below 1, or no memory for a table.

#include <cstdint>
#include <string>
#include <utility>

struct DeveloperError {
    std::int32_t code = 0;
    std::string message;
};

// An error of the given code and message.
inline DeveloperError MakeDeveloperError(std::int32_t code, std::string message = std::string())
{
    return DeveloperError{code, std::move(message)};
}

// A step's result as its caller returns it: code 1 becomes 5, other codes and the message pass
// unchanged.
inline DeveloperError PropagateError(const DeveloperError& step)
{
    DeveloperError result = step;
    if (result.code == 1)
        result.code = 5;
    return result;
}
