#pragma once
// Whole files as byte strings, and writes made to fail, for the capture tests.

#include <fstream>
#include <iterator>
#include <string>

#include <wx/string.h>

#include "common/LXFileSizeLimit.h"

inline std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str().data(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str().data(), std::ios::binary);
    out << bytes;
}
