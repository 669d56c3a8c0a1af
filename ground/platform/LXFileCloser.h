#pragma once
// Closes a C file held by a std::unique_ptr: std::unique_ptr<std::FILE, LXFileCloser>.

#include <cstdio>

struct LXFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
