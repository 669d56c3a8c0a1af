/*
 * Builds a TIFF directory in memory and turns it into little-endian bytes. Values go in through
 * the adding methods, which keep the entries sorted by tag. Layout then fixes where each data
 * block lies and writes that offset into its entry, and Serialize emits the blocks in the same
 * order. Layout must come before Serialize and ValuePosition, and again after an entry is added or
 * a block changes size, because the offsets depend on both.
 */
#include "formats/files/LXTagList.h"

#include <algorithm>
#include <cstring>

#include "formats/files/LXFile_Tiff.h"

void LXPut16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lowest byte first, whatever the machine's own order: 0x132 becomes 32 01 00 00.
void LXPut32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void LXSet32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int RotationToOrientation(int code)
{
    switch (code) {
    case 1: return 8;
    case 2: return 6;
    case 4: return 3;
    default: return 1;
    }
}

// Undoes RotationToOrientation for codes 0, 1, 2 and 4. The mirrored TIFF orientations 2, 4, 5 and
// 7 have no code and come back as 0.
int OrientationToRotation(int value)
{
    switch (value) {
    case 8: return 1;
    case 6: return 2;
    case 3: return 4;
    default: return 0;
    }
}

LXtagEntry& LXtagList::Insert(std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    // upper_bound finds the first larger tag, so 257 lands between 256 and 258. The returned
    // reference holds only until the next insertion, which may move the entries.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), tag,
                               [](std::uint16_t t, const LXtagEntry& e) { return t < e.tag; });
    LXtagEntry& e = *m_entries.insert(at, LXtagEntry());
    e.tag = tag;
    e.type = type;
    e.count = count;
    return e;
}

void LXtagList::Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    LXtagEntry& e = Insert(tag, type, count);
    LXSet32(e.value, value);
}

namespace {

// The value bytes into the entry: in its value field when they fit, else as a data block padded
// to an even size.
void PutValue(LXtagEntry& e, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Old contents are cleared first because SetData reuses entries, and a block may give way to a
    // value held in the entry. The data passed in must therefore not point into this entry.
    std::memset(e.value, 0, sizeof e.value);
    e.data.clear();
    e.hasBlock = size > 4;
    if (!e.hasBlock) {
        if (size)
            std::memcpy(e.value, bytes, size);
        return;
    }
    e.data.assign(bytes, bytes + size);
    // Five bytes are stored as six, while the entry's count stays as the caller gave it.
    if (e.data.size() & 1)
        e.data.push_back(0);
}

}  // namespace

void LXtagList::AddData(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const void* data,
                        std::size_t size)
{
    PutValue(Insert(tag, type, count), data, size);
}

void LXtagList::SetData(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const void* data,
                        std::size_t size)
{
    // Only the first entry of a repeated tag is replaced. The tag itself does not change, so the
    // sorting holds.
    LXtagEntry* e = Find(tag);
    if (e == nullptr) {
        AddData(tag, type, count, data, size);
        return;
    }
    e->type = type;
    e->count = count;
    PutValue(*e, data, size);
}

void LXtagList::AddBlock(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t size)
{
    LXtagEntry& e = Insert(tag, type, count);
    e.hasBlock = true;
    e.data.assign(size + (size & 1), 0);
}

// The pointer is good only until another entry is inserted.
LXtagEntry* LXtagList::Find(std::uint16_t tag)
{
    for (LXtagEntry& e : m_entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

std::uint32_t LXtagList::Size() const
{
    // Two bytes of entry count, twelve per entry and four for the next-directory offset: three
    // entries and one 8-byte block make 50.
    std::uint32_t size = 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
    for (const LXtagEntry& e : m_entries)
        if (e.hasBlock)
            size += static_cast<std::uint32_t>(e.data.size());
    return size;
}

std::uint32_t LXtagList::Layout(std::uint32_t position)
{
    m_position = position;
    // Blocks start right behind the directory: at position 8 with three entries, the first lies at
    // 8 + 42 = 50. An even position keeps all offsets even, since the directory size and the
    // padded blocks are even.
    std::uint32_t offset = position + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
    for (LXtagEntry& e : m_entries)
        if (e.hasBlock) {
            e.offset = offset;
            LXSet32(e.value, offset);
            offset += static_cast<std::uint32_t>(e.data.size());
        }
    return offset;
}

void LXtagList::Serialize(std::vector<std::uint8_t>& out) const
{
    LXPut16(out, static_cast<std::uint32_t>(m_entries.size()));
    for (const LXtagEntry& e : m_entries) {
        LXPut16(out, e.tag);
        LXPut16(out, e.type);
        LXPut32(out, e.count);
        out.insert(out.end(), e.value, e.value + 4);
    }
    // A next-directory offset of zero ends the chain.
    LXPut32(out, 0);
    for (const LXtagEntry& e : m_entries)
        if (e.hasBlock)
            out.insert(out.end(), e.data.begin(), e.data.end());
}

std::uint32_t LXtagList::ValuePosition(std::uint16_t tag) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].tag == tag)
            return m_entries[i].hasBlock ? m_entries[i].offset
                                         : m_position + 2 + 12 * static_cast<std::uint32_t>(i) + 8;
    return 0;
}

std::vector<std::uint8_t> LXtagList::AddText(std::uint16_t tag, const char* field, std::size_t size,
                                             const char* fallback)
{
    // strnlen stops at size, so a field filled to its end needs no terminating zero. The fallback
    // must have one.
    std::size_t n = strnlen(field, size);
    const char* text = field;
    if (n == 0) {
        if (!fallback || !*fallback)
            return {};
        text = fallback;
        n = std::strlen(fallback);
    }
    std::vector<std::uint8_t> block(text, text + n);
    block.push_back(0);
    // The count includes the terminating zero: "ABC" takes 4 bytes and fits in the entry, while
    // "ABCD" takes 5 and gets a block.
    AddData(tag, kTiffAscii, static_cast<std::uint32_t>(block.size()), block.data(), block.size());
    return block;
}

void LXtagList::AddResolution(std::uint16_t tag, double pixelsPerMm)
{
    LXrational r{72, 1};
    // An inch is 25.4 mm, so 10 pixels per millimetre become 254 per inch.
    LXtiffFile::SetRational(pixelsPerMm * 25.4, r);
    std::vector<std::uint8_t> b;
    LXPut32(b, r.numerator);
    LXPut32(b, r.denominator);
    AddData(tag, kTiffRational, 1, b.data(), b.size());
}
