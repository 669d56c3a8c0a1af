/*
 * Converts between wxString and the bytes of fixed-size fields. Reading stops at the first zero or
 * the field's end, takes the bytes as UTF-8 when the check passes, and otherwise maps them one by
 * one as Windows-1252, so undecodable input still gives text. Writing encodes to UTF-8, cuts at a
 * character boundary and zero-fills the field. The functions share only a constant table.
 */
#include "ground/platform/LXNarrowText.h"

#include <cstring>

namespace {

// Windows-1252 code points of bytes 0x80..0x9F; 0 marks the five undefined bytes, which are
// kept as the C1 control of the same number (as Windows' own conversion does).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool LXIsValidUtf8(const char* bytes, std::size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < length) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        unsigned cp;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they end in the rejection
        // below, as do stray continuation bytes and 0xF5 upwards.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= length || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 80 gathers 0, below 0x800 and so overlong; ED A0 80 gathers 0xD800, a surrogate.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

wxString LXDecodeNarrow(const char* bytes, std::size_t length)
{
    if (length == 0)
        return wxString();
    if (LXIsValidUtf8(bytes, length))
        return wxString::FromUTF8(bytes, length);
    wxString out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
            out += wxUniChar(static_cast<unsigned int>(kCp1252High[c - 0x80]));
        else
            out += wxUniChar(static_cast<unsigned int>(c));
    }
    return out;
}

std::string LXToUtf8Cut(const wxString& text, std::size_t maxBytes)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::size_t len = utf8.length();
    if (len <= maxBytes)
        return std::string(utf8.data(), len);
    // data()[len] is the first byte dropped. With the three bytes E2 82 AC and maxBytes 2, len
    // steps from 2 to 0 and the result is empty.
    len = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (len > 0 && (static_cast<unsigned char>(utf8.data()[len]) & 0xC0) == 0x80)
        --len;
    return std::string(utf8.data(), len);
}

bool LXStoreNarrow(char* field, std::size_t size, const wxString& text)
{
    // Without this return, size - 1 below would wrap to a huge limit.
    if (size == 0)
        return text.empty();
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::string cut = LXToUtf8Cut(text, size - 1);
    std::memset(field, 0, size);
    std::memcpy(field, cut.data(), cut.size());
    // The lengths are equal only when nothing was cut.
    return cut.size() == utf8.length();
}

wxString LXLoadNarrow(const char* field, std::size_t size)
{
    const void* zero = std::memchr(field, 0, size);
    const std::size_t len = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size;
    return LXDecodeNarrow(field, len);
}
