#include "LXFileTestUtil.h"

#include <cstdio>
#include <stdexcept>

std::vector<std::uint8_t> LXReadWholeFile(const wxString& path)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f)
        return bytes;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

void LXWriteWholeFile(const wxString& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.fn_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create test file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fclose(f);
        throw std::runtime_error("cannot write test file");
    }
    std::fclose(f);
}
