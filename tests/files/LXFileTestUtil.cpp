/*
 * Moves whole files between disk and memory for the tests, and decodes one TIFF directory from
 * such bytes. Parse must come first: it keeps a copy of the file, sets the byte order and fills
 * the tag list. The lookups then go through Find and read the values from that copy with U16 and
 * U32, which give 0 past its end.
 */
#include "LXFileTestUtil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

// An unopenable file and an empty one both come back as an empty vector.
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

namespace {
std::size_t TypeBytes(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
    }
}
}  // namespace

std::uint32_t LXTestTiff::U16(std::size_t p) const
{
    if (p + 2 > bytes.size())
        return 0;
    return bigEndian ? (bytes[p] << 8) | bytes[p + 1] : bytes[p] | (bytes[p + 1] << 8);
}

std::uint32_t LXTestTiff::U32(std::size_t p) const
{
    if (p + 4 > bytes.size())
        return 0;
    // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up
    // 24 bits would not fit in an int.
    return bigEndian ? (std::uint32_t(bytes[p]) << 24) | (bytes[p + 1] << 16) | (bytes[p + 2] << 8) | bytes[p + 3]
                     : bytes[p] | (bytes[p + 1] << 8) | (bytes[p + 2] << 16) | (std::uint32_t(bytes[p + 3]) << 24);
}

bool LXTestTiff::Parse(const std::vector<std::uint8_t>& file, std::size_t ifdOffset)
{
    bytes = file;
    tags.clear();
    if (bytes.size() < 8)
        return false;
    // Must be set before U32(4) below, which already depends on the byte order.
    bigEndian = bytes[0] == 'M';
    std::size_t ifd = ifdOffset ? ifdOffset : U32(4);
    if (ifd + 2 > bytes.size())
        return false;
    const std::uint32_t n = U16(ifd);
    if (ifd + 2 + 12 * n > bytes.size())
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        LXTestTag t;
        t.tag = static_cast<std::uint16_t>(U16(e));
        t.type = static_cast<std::uint16_t>(U16(e + 2));
        t.count = U32(e + 4);
        t.valueField = U32(e + 8);
        // Values of up to 4 bytes sit in the entry itself: two SHORTs (4 bytes) are at e + 8,
        // three (6 bytes) at the offset the field holds.
        t.valuePosition = TypeBytes(t.type) * t.count <= 4 ? e + 8 : t.valueField;
        tags.push_back(t);
    }
    return true;
}

const LXTestTag* LXTestTiff::Find(std::uint16_t tag) const
{
    for (const LXTestTag& t : tags)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

// Reads at valuePosition, not from valueField: a big-endian SHORT 1 is stored as 00 01 00 00, so
// valueField is 65536 while U16 gives 1. A missing tag gives 0xFFFFFFFF; i is not checked against
// the count.
std::uint32_t LXTestTiff::Value(std::uint16_t tag, std::size_t i) const
{
    const LXTestTag* t = Find(tag);
    if (!t)
        return 0xFFFFFFFFu;
    const std::size_t p = t->valuePosition + i * TypeBytes(t->type);
    switch (t->type) {
    case 1: case 7: return p < bytes.size() ? bytes[p] : 0;
    case 3: return U16(p);
    default: return U32(p);
    }
}

double LXTestTiff::Rational(std::uint16_t tag, std::size_t i) const
{
    const LXTestTag* t = Find(tag);
    if (!t)
        return -1e300;
    const std::size_t p = t->valuePosition + 8 * i;
    if (t->type == 10)
        return static_cast<double>(static_cast<std::int32_t>(U32(p))) / static_cast<std::int32_t>(U32(p + 4));
    return static_cast<double>(U32(p)) / U32(p + 4);
}

std::string LXTestTiff::Text(std::uint16_t tag) const
{
    const LXTestTag* t = Find(tag);
    if (!t || t->valuePosition + t->count > bytes.size())
        return std::string();
    std::string s(bytes.begin() + static_cast<std::ptrdiff_t>(t->valuePosition),
                  bytes.begin() + static_cast<std::ptrdiff_t>(t->valuePosition + t->count));
    // Going through c_str() cuts the text at its first NUL, so the terminator included in the
    // count is dropped.
    return std::string(s.c_str());
}

