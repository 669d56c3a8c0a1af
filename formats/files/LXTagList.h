#pragma once
// The directory-entry list of the TIFF writers: entries kept in ascending tag order (an entry
// whose tag is already present goes after it), each with its value or its data block.
//
// A value of four bytes or less is held in the entry itself, as TIFF 6.0 requires; larger
// values get a data block at an even file offset assigned by Layout.

#include <cstdint>
#include <vector>

enum LXtiffType : std::uint16_t {
    kTiffByte = 1,
    kTiffAscii = 2,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffRational = 5,
    kTiffUndefined = 7,
    kTiffSRational = 10,
};

struct LXtagEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t value[4] = {};       // the value field: the value itself or the data offset
    std::vector<std::uint8_t> data;   // the data block (empty when held in the entry)
    bool hasBlock = false;
    std::uint32_t offset = 0;         // file offset of the block once laid out
};

class LXtagList {
public:
    // An entry whose value is a number held in the value field: a SHORT in its first two
    // bytes, a LONG in all four (little-endian file).
    void Add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value);
    // An entry with value bytes; held in the entry when size <= 4, else a data block padded
    // to an even size.
    void AddData(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const void* data,
                 std::size_t size);
    // As AddData, except that an entry of the tag already present takes the new type, count and
    // value in place.
    void SetData(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const void* data,
                 std::size_t size);
    // An entry with a data block of `size` bytes to be filled after Layout (the EXIF
    // directory, whose bytes depend on where it lies).
    void AddBlock(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t size);
    // An ASCII entry from a fixed text field: the text (at most `size` bytes, up to its zero)
    // and one terminating zero; the pad byte of an odd block is not counted, since a second
    // zero inside the count makes TIFF readers cut or warn. An empty field takes `fallback`;
    // with no fallback it adds nothing. Returns the bytes stored (empty when nothing was added).
    std::vector<std::uint8_t> AddText(std::uint16_t tag, const char* field, std::size_t size,
                                      const char* fallback = nullptr);
    // An X/YResolution RATIONAL in pixels per inch from pixels per millimetre (72/1 when the
    // value is not positive).
    void AddResolution(std::uint16_t tag, double pixelsPerMm);

    LXtagEntry* Find(std::uint16_t tag);
    const std::vector<LXtagEntry>& Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }

    // Size of the directory (count, entries, next-directory offset) and of all data blocks.
    std::uint32_t Size() const;
    // Assigns the data blocks their offsets, in tag order, after a directory at `position`.
    // Returns the offset just past the last block.
    std::uint32_t Layout(std::uint32_t position);
    // Appends the laid-out directory and its data blocks to out (little-endian).
    void Serialize(std::vector<std::uint8_t>& out) const;
    // File position of the value of `tag`: its block, or the value field of its entry.
    std::uint32_t ValuePosition(std::uint16_t tag) const;

private:
    LXtagEntry& Insert(std::uint16_t tag, std::uint16_t type, std::uint32_t count);
    std::vector<LXtagEntry> m_entries;
    std::uint32_t m_position = 0;
};

// Little-endian byte helpers for the writers.
void LXPut16(std::vector<std::uint8_t>& out, std::uint32_t v);
void LXPut32(std::vector<std::uint8_t>& out, std::uint32_t v);
void LXSet32(std::uint8_t* p, std::uint32_t v);

// Orientation code of a picture (0 upright, 1 a quarter turn counter-clockwise, 2 a quarter
// turn clockwise, 4 a half turn) and TIFF Orientation.
int RotationToOrientation(int code);   // 1 -> 8, 2 -> 6, 4 -> 3, other -> 1
int OrientationToRotation(int value);  // 8 -> 1, 6 -> 2, 3 -> 4, other -> 0
