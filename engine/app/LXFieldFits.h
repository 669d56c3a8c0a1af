#pragma once
// Whether a text fits a fixed-size field of a stored record: its UTF-8 bytes and a terminating zero.

#include <cstddef>
#include <string>

#include <wx/string.h>

inline bool LXFitsField(const wxString& text, std::size_t fieldSize)
{
    return std::string(text.utf8_str()).size() < fieldSize;
}
