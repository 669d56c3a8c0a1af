#pragma once
// Whole files as byte strings, writes made to fail, and outside tools run beside the test, for
// the capture tests.

#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/LXFileSizeLimit.h"
#include "common/LXTestSupport.h"

inline std::string ReadBytes(const wxString& path)
{
    return LXReadFileBytes(path.fn_str().data());
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str().data(), std::ios::binary);
    out << bytes;
}

// Starts an outside tool on a thread of its own, so that the test goes on (or starts the next
// judge) while the tool reads its file; get() gives what LXRunTool gives.
inline std::future<LXToolResult> RunToolAside(std::vector<std::string> argv)
{
    return std::async(std::launch::async, [argv = std::move(argv)] { return LXRunTool(argv); });
}
