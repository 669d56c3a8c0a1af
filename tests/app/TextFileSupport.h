#pragma once

// Small files of text for the file-moving tests: written with their folders made, and read back
// whole (empty when missing).

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <wx/string.h>

#include "ground/records/LXPaths.h"

inline void Write(const wxString& path, const std::string& content)
{
    ASSERT_TRUE(MakeDirectories(FolderPart(path)));
    std::ofstream(path.fn_str(), std::ios::binary) << content;
}

inline std::string Read(const wxString& path)
{
    std::ifstream f(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
