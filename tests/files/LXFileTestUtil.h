#pragma once
// Helpers shared by the image-file tests.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/LXAddressLimit.h"
#include "common/LXFileSizeLimit.h"

// While alive, every operator new of the test program is watched: the largest single request
// is recorded, and requests above `limit` fail (std::bad_alloc, or null for nothrow). Under the
// sanitizers, whose allocator stays in place, no request is refused; AddressSanitizer's hook
// still records the largest (of malloc too), ThreadSanitizer's build watches nothing (Largest()
// stays 0).
class LXAllocationWatch {
public:
    // False under the sanitizers: no request is refused there.
    static bool Active();
    explicit LXAllocationWatch(std::size_t limit = SIZE_MAX);
    ~LXAllocationWatch();
    LXAllocationWatch(const LXAllocationWatch&) = delete;
    LXAllocationWatch& operator=(const LXAllocationWatch&) = delete;
    std::size_t Largest() const;
};

// The address space the damaged-file tests run in, and the largest single allocation any read
// of their small files may ask for.
constexpr std::size_t kLXtestAddressLimit = std::size_t{1} << 30;
constexpr std::size_t kLXtestLargestAllocation = std::size_t{64} << 20;

std::vector<std::uint8_t> LXReadWholeFile(const wxString& path);
void LXWriteWholeFile(const wxString& path, const std::vector<std::uint8_t>& bytes);

// A little-endian or big-endian TIFF directory as read from file bytes, for checking what the
// writers produced.
struct LXTestTag {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t valueField = 0;   // the raw value field
    std::size_t valuePosition = 0;  // where the value bytes are: the entry or the offset
};

struct LXTestTiff {
    bool bigEndian = false;
    std::vector<LXTestTag> tags;    // in file order
    std::vector<std::uint8_t> bytes;

    bool Parse(const std::vector<std::uint8_t>& file, std::size_t ifdOffset = 0);
    const LXTestTag* Find(std::uint16_t tag) const;
    std::uint32_t U16(std::size_t p) const;
    std::uint32_t U32(std::size_t p) const;
    // The i-th value of a SHORT/LONG/BYTE tag.
    std::uint32_t Value(std::uint16_t tag, std::size_t i = 0) const;
    // Numerator / denominator of the i-th (S)RATIONAL.
    double Rational(std::uint16_t tag, std::size_t i = 0) const;
    std::string Text(std::uint16_t tag) const;
};


// A TIFF file laid out as: header, the directory at 8, the entries' data blocks (each followed
// by its optional tail), the pixel data, then a trailer. Numbers are written in the chosen byte
// order; raw blocks as given.
class TiffBuilder {
public:
    explicit TiffBuilder(bool big = false) : m_big(big) {}

    void Short(std::uint16_t tag, std::uint32_t v) { Shorts(tag, {v}); }
    void Long(std::uint16_t tag, std::uint32_t v) { Longs(tag, {v}); }
    void Shorts(std::uint16_t tag, const std::vector<std::uint32_t>& v)
    {
        std::vector<std::uint8_t> d;
        for (std::uint32_t x : v)
            Put(d, x, 2);
        Raw(tag, 3, static_cast<std::uint32_t>(v.size()), d);
    }
    void Longs(std::uint16_t tag, const std::vector<std::uint32_t>& v)
    {
        std::vector<std::uint8_t> d;
        for (std::uint32_t x : v)
            Put(d, x, 4);
        Raw(tag, 4, static_cast<std::uint32_t>(v.size()), d);
    }
    void Rational(std::uint16_t tag, std::uint32_t n, std::uint32_t d)
    {
        std::vector<std::uint8_t> b;
        Put(b, n, 4);
        Put(b, d, 4);
        Raw(tag, 5, 1, b);
    }
    void Ascii(std::uint16_t tag, const std::string& text)
    {
        std::vector<std::uint8_t> d(text.begin(), text.end());
        d.push_back(0);
        Raw(tag, 2, static_cast<std::uint32_t>(d.size()), d);
    }
    void Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::vector<std::uint8_t> data,
             std::vector<std::uint8_t> tail = {})
    {
        Remove(tag);
        m_entries.push_back({tag, type, count, std::move(data), std::move(tail), false, {}});
    }
    // StripOffsets as offsets from the start of the pixel data (LONG).
    void StripOffsets(const std::vector<std::uint32_t>& relative)
    {
        Remove(273);
        m_entries.push_back({273, 4, static_cast<std::uint32_t>(relative.size()), {}, {}, true, relative});
    }
    void Remove(std::uint16_t tag)
    {
        m_entries.erase(
            std::remove_if(m_entries.begin(), m_entries.end(), [&](const E& e) { return e.tag == tag; }),
            m_entries.end());
    }
    // Pixel data is written as given (the test puts it in the file's byte order).
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> trailer;
    std::uint32_t pixelStart = 0;

    // Entries in ascending tag order, as TIFF asks; false keeps the order they were added in.
    bool sorted = true;

    std::vector<std::uint8_t> Build()
    {
        if (sorted)
            std::sort(m_entries.begin(), m_entries.end(), [](const E& a, const E& b) { return a.tag < b.tag; });
        const std::uint32_t n = static_cast<std::uint32_t>(m_entries.size());
        std::uint32_t pos = 8 + 2 + 12 * n + 4;
        std::vector<std::uint32_t> at(n, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            E& e = m_entries[i];
            if (e.strips)
                e.data.assign(4 * e.relative.size(), 0);
            if (e.data.size() > 4 || !e.tail.empty()) {
                at[i] = pos;
                pos += static_cast<std::uint32_t>(e.data.size() + e.tail.size());
                pos += pos & 1;
            }
        }
        pixelStart = pos;
        std::vector<std::uint8_t> b;
        b.push_back(m_big ? 'M' : 'I');
        b.push_back(m_big ? 'M' : 'I');
        Put(b, 42, 2);
        Put(b, 8, 4);
        Put(b, n, 2);
        for (std::uint32_t i = 0; i < n; ++i) {
            E& e = m_entries[i];
            if (e.strips) {
                e.data.clear();
                for (std::uint32_t r : e.relative)
                    Put(e.data, pixelStart + r, 4);
            }
            Put(b, e.tag, 2);
            Put(b, e.type, 2);
            Put(b, e.count, 4);
            if (at[i] == 0) {
                std::vector<std::uint8_t> v = e.data;
                v.resize(4, 0);
                b.insert(b.end(), v.begin(), v.end());
            } else {
                Put(b, at[i], 4);
            }
        }
        Put(b, 0, 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (at[i] == 0)
                continue;
            b.resize(at[i], 0);
            b.insert(b.end(), m_entries[i].data.begin(), m_entries[i].data.end());
            b.insert(b.end(), m_entries[i].tail.begin(), m_entries[i].tail.end());
        }
        b.resize(pixelStart, 0);
        b.insert(b.end(), pixels.begin(), pixels.end());
        b.insert(b.end(), trailer.begin(), trailer.end());
        return b;
    }

    void Put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) const
    {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * (m_big ? bytes - 1 - i : i))));
    }

private:
    struct E {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> tail;
        bool strips;
        std::vector<std::uint32_t> relative;
    };
    bool m_big;
    std::vector<E> m_entries;
};

// The baseline entries of a w x h picture of spp samples of `bits` bits in one strip.
inline void Baseline(TiffBuilder& t, int w, int h, int spp, int bits)
{
    t.Short(256, static_cast<std::uint32_t>(w));
    t.Short(257, static_cast<std::uint32_t>(h));
    if (spp == 1)
        t.Short(258, static_cast<std::uint32_t>(bits));
    else
        t.Shorts(258,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(spp), static_cast<std::uint32_t>(bits)));
    t.Short(259, 1);
    t.Short(262, spp == 1 ? 1 : 2);
    t.StripOffsets({0});
    t.Short(277, static_cast<std::uint32_t>(spp));
    t.Short(278, static_cast<std::uint32_t>(h));
    t.Long(279, static_cast<std::uint32_t>(w * h * spp * (bits / 8)));
    t.pixels.resize(static_cast<std::size_t>(w * h * spp * (bits / 8)));
    for (std::size_t i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
}
