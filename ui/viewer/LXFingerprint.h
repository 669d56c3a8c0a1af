#pragma once
// A 64-bit fingerprint of what a window drew something from (FNV-1a), to tell whether what it
// drew last still shows the same: values, texts and runs of bytes such as pixels and tables.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <wx/string.h>

// FNV-1a over 64-bit words where it can, bytes for the rest. A long run of bytes (samples,
// tables) goes through four lanes of 64-bit words side by side, whose values are then mixed in:
// a lane's multiplications do not wait for the others'.
class LXFingerprint {
public:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        if (size >= 64) {
            std::uint64_t lanes[4] = {m_value, m_value ^ 1, m_value ^ 2, m_value ^ 3};
            for (; size >= 32; size -= 32, p += 32)
                for (int k = 0; k < 4; ++k) {
                    std::uint64_t word;
                    std::memcpy(&word, p + 8 * k, 8);
                    lanes[k] = (lanes[k] ^ word) * 1099511628211ull;
                }
            for (std::uint64_t lane : lanes)
                Mix(lane);
        }
        for (; size >= 8; size -= 8, p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        for (; size > 0; --size, ++p)
            Mix(*p);
    }
    // A field of a packed record (the preferences, a picture's header) is handed over as a copy,
    // Add(std::int32_t{record.field}): bound to this reference it could be misaligned.
    template <class T>
    void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);
    }
    void Add(const wxString& text) { Bytes(text.wx_str(), text.length() * sizeof(wxChar)); Add(text.length()); }
    std::uint64_t Value() const { return m_value; }

private:
    void Mix(std::uint64_t v)
    {
        m_value ^= v;
        m_value *= 1099511628211ull;
    }
    std::uint64_t m_value = 14695981039346656037ull;
};
