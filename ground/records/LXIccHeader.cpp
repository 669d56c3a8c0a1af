/*
 * Checks ICC profile headers, either in memory or at the start of a file. LXParseIccHeader holds
 * the checks and fills the info record; both file readers fetch the first 128 bytes, hand them
 * over with the file's real length and take its verdict. ReadIccProfileHeader can then go on to
 * load the rest of the profile from the same open file.
 */
#include "ground/records/LXIccHeader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Bytes 00 00 02 30 give 0x230 = 560 on a machine of either byte order.
std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Size of an open file in bytes, or -1.
long FileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(f);
    // Back to the start, because the callers read the header right after asking for the size.
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

}  // namespace

int LXParseIccHeader(const std::uint8_t* bytes, std::size_t available, LXIccHeaderInfo& info)
{
    if (!bytes || available < kLXIccHeaderSize)
        return -1;
    if (std::memcmp(bytes + 36, "acsp", 4) != 0)
        return -1;
    const std::uint32_t size = BigEndian32(bytes);
    if (size < kLXIccHeaderSize || size > available || size > kLXIccMaxProfileSize)
        return -1;
    // Nothing is written to info before this point, so a refused header leaves it as it was.
    info.size = size;
    info.deviceClass = BigEndian32(bytes + 12);
    info.colourSpace = BigEndian32(bytes + 16);
    info.connection = BigEndian32(bytes + 20);
    std::memcpy(info.fields, bytes + 12, sizeof info.fields);
    return 0;
}

int ReadIccHeaderInfo(const wxString& path, LXIccHeaderInfo& info)
{
    FilePtr f(std::fopen(path.fn_str(), "rb"));
    if (!f)
        return -1;
    const long fileSize = FileSize(f.get());
    std::uint8_t head[kLXIccHeaderSize];
    if (fileSize < static_cast<long>(kLXIccHeaderSize) ||
        std::fread(head, 1, sizeof head, f.get()) != sizeof head)
        return -1;
    // The file's length is passed, not the 128 bytes read; otherwise any profile longer than its
    // header would be refused.
    return LXParseIccHeader(head, static_cast<std::size_t>(fileSize), info);
}

int ReadIccProfileHeader(const wxString& path, std::int32_t& size, std::uint8_t* header,
                         std::vector<std::uint8_t>* data, bool loadWhole)
{
    size = 0;
    FilePtr f(std::fopen(path.fn_str(), "rb"));
    if (!f)
        return -1;
    const long fileSize = FileSize(f.get());
    std::uint8_t head[kLXIccHeaderSize];
    LXIccHeaderInfo info;
    if (fileSize < static_cast<long>(kLXIccHeaderSize) ||
        std::fread(head, 1, sizeof head, f.get()) != sizeof head ||
        LXParseIccHeader(head, static_cast<std::size_t>(fileSize), info) != 0) {
        if (loadWhole && data)
            data->clear();
        return -1;
    }
    // Filled before the body is read: when the body turns out short, the result is -1 and size
    // stays 0, but header has already been written.
    if (header)
        std::memcpy(header, info.fields, sizeof info.fields);
    if (loadWhole && data) {
        data->assign(info.size, 0);
        std::memcpy(data->data(), head, kLXIccHeaderSize);
        // Cannot wrap below zero, since the parser refused sizes under 128.
        const std::size_t rest = info.size - kLXIccHeaderSize;
        if (rest && std::fread(data->data() + kLXIccHeaderSize, 1, rest, f.get()) != rest) {
            data->clear();
            return -1;
        }
    }
    size = static_cast<std::int32_t>(info.size);
    return 0;
}
