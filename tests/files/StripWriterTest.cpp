// The tag list of the TIFF writers and the appending writers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <wx/filefn.h>

#include "LXFileTestUtil.h"
#include "common/LXTestSupport.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffStripWriter.h"

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t p)
{
    return b[p] | (b[p + 1] << 8) | (b[p + 2] << 16) | (std::uint32_t(b[p + 3]) << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t p)
{
    return static_cast<std::uint16_t>(b[p] | (b[p + 1] << 8));
}

TEST(TagList, SortsEntriesAndKeepsSmallValuesInTheEntry)
{
    LXtagList list;
    list.Add(274, kTiffShort, 1, 8);
    list.AddData(272, kTiffAscii, 2, " ", 2);            // 2 bytes: in the entry
    list.AddData(271, kTiffAscii, 8, "Zephra\0", 8);     // 8 bytes: a block
    list.AddData(324, kTiffLong, 1, "\x10\x20\x30\x40", 4);  // one tile offset: in the entry
    list.AddData(50708, kTiffAscii, 5, "abcd", 5);        // odd block padded to 6
    list.Add(254, kTiffLong, 1, 0);
    ASSERT_EQ(list.Count(), 6);
    std::vector<std::uint16_t> tags;
    for (const auto& e : list.Entries())
        tags.push_back(e.tag);
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{254, 271, 272, 274, 324, 50708}));

    const std::uint32_t end = list.Layout(8);
    EXPECT_EQ(end, 8 + 2 + 12 * 6 + 4 + 8 + 6u);
    EXPECT_EQ(list.Size(), end - 8);
    std::vector<std::uint8_t> out(8, 0);
    list.Serialize(out);
    ASSERT_EQ(out.size(), end);
    EXPECT_EQ(Le16(out, 8), 6);
    // Make (second entry) points at the first block, right after the directory.
    EXPECT_EQ(Le32(out, 10 + 12 + 8), 86u);
    EXPECT_EQ(std::memcmp(&out[86], "Zephra\0\0", 8), 0);
    // Model " " and the tile offset sit in their entries.
    EXPECT_EQ(std::memcmp(&out[10 + 24 + 8], " \0\0\0", 4), 0);
    EXPECT_EQ(Le32(out, 10 + 48 + 8), 0x40302010u);
    EXPECT_EQ(list.ValuePosition(324), 10u + 48 + 8);
    EXPECT_EQ(list.ValuePosition(271), 86u);
    EXPECT_EQ(list.ValuePosition(50708) % 2, 0u);
    EXPECT_EQ(Le16(out, 10 + 36 + 8), 8);  // Orientation SHORT in the first two bytes
}

TEST(TagList, OrientationMaps)
{
    const int codes[] = {0, 1, 2, 3, 4, 5};
    const int tiff[] = {1, 8, 6, 1, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(RotationToOrientation(codes[i]), tiff[i]) << codes[i];
    const int back[][2] = {{1, 0}, {8, 1}, {6, 2}, {3, 4}, {2, 0}, {5, 0}, {7, 0}, {0, 0}};
    for (const auto& b : back)
        EXPECT_EQ(OrientationToRotation(b[0]), b[1]) << b[0];
}

class AppendWriterTest : public LXTempDirTest {};

TEST_F(AppendWriterTest, WriteTiffBufferLeavesTheCallersBufferAlone)
{
    struct Case {
        const char* name;
        int bytesPerSample;
        bool dropFourth, shiftUp;
        std::size_t length, written;
    };
    const Case cases[] = {
        {"16-bit, fourth sample dropped", 2, true, false, 800, 600},
        {"8-bit, fourth sample dropped", 1, true, false, 800, 600},
        {"12-bit shifted up", 2, false, true, 800, 800},
        {"as they are", 2, false, false, 800, 800},
        // Flushed behind the writing in pieces of 8 MiB: two whole pieces and a part of one.
        {"as they are, in three pieces", 2, false, false, (std::size_t{16} << 20) + 1234, (std::size_t{16} << 20) + 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> buffer(c.length);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<std::uint8_t>(i * 7 + 1);
        buffer[0] = 0xBC;
        buffer[1] = 0x0A;
        const std::vector<std::uint8_t> original = buffer;
        const wxString a = TempPath("a.tif"), b = TempPath("b.tif");
        for (const wxString& path : {a, b}) {
            LXWriteWholeFile(path, {'I', 'I', 42, 0});
            LXtiffFile f;
            EXPECT_EQ(WriteTiffBuffer(f, path, buffer.data(), static_cast<std::int64_t>(buffer.size()),
                                      c.bytesPerSample, c.dropFourth, c.shiftUp),
                      LXFE_OK);
            EXPECT_EQ(buffer, original);
        }
        const auto fa = LXReadWholeFile(a);
        EXPECT_EQ(fa, LXReadWholeFile(b));  // the same buffer written twice gives equal files
        ASSERT_EQ(fa.size(), 4 + c.written);
        if (c.shiftUp) {
            EXPECT_EQ(Le16(fa, 4), 0xABC0);
        } else if (c.dropFourth) {
            const std::size_t px = 4 * c.bytesPerSample, keep = 3 * c.bytesPerSample;
            EXPECT_EQ(std::memcmp(&fa[4 + keep], &original[px], keep), 0);  // second pixel
        } else {
            EXPECT_EQ(std::memcmp(&fa[4], original.data(), original.size()), 0);  // every byte, in order
        }
    }
}

TEST_F(AppendWriterTest, FailedWritesAreReported)
{
    const wxString path = TempPath("pic.tif");
    std::vector<std::uint8_t> data(200000, 3);
    LXtiffFile f;
    EXPECT_EQ(WriteTiffBuffer(f, TempPath("none/x.tif"), data.data(), 10, 2, false, false), LXFE_FILE_OPEN);

    LXWriteWholeFile(path, std::vector<std::uint8_t>(1000, 1));
    {
        LXFileSizeLimit limit(50000);
        EXPECT_EQ(WriteTiffBuffer(f, path, data.data(), static_cast<std::int64_t>(data.size()), 2, false, false),
                  LXFE_PICTURE_WRITE);
    }
    EXPECT_FALSE(wxFileExists(path));  // the partial picture file is gone
    // Likewise when the disk fills in a later piece of a large picture.
    const std::vector<std::uint8_t> large((std::size_t{20} << 20), 5);
    LXWriteWholeFile(path, std::vector<std::uint8_t>(1000, 1));
    {
        LXFileSizeLimit limit(std::size_t{12} << 20);
        EXPECT_EQ(WriteTiffBuffer(f, path, large.data(), static_cast<std::int64_t>(large.size()), 2, false, false),
                  LXFE_PICTURE_WRITE);
    }
    EXPECT_FALSE(wxFileExists(path));

    // A failed append leaves the finished file as it was.
    const std::vector<std::uint8_t> raw(1000, 9);
    LXWriteWholeFile(path, raw);
    {
        LXFileSizeLimit limit(50000);
        EXPECT_EQ(AppendData(f, path, data.data(), 1000, static_cast<std::int64_t>(data.size())),
                  LXFE_PICTURE_WRITE);
    }
    EXPECT_EQ(LXReadWholeFile(path), raw);
    EXPECT_EQ(AppendData(f, path, nullptr, 1000, 10), LXFE_FILE_BUFFER);
    EXPECT_EQ(AppendData(f, path, data.data(), 1000, 100), LXFE_OK);
    EXPECT_EQ(LXReadWholeFile(path).size(), 1100u);
}

TEST_F(AppendWriterTest, DataStreamPiecesMakeTheFileOfOneWrite)
{
    // Headers of several lengths (inside a block, one whole block, past it) followed by pieces
    // that fill and cross the direct-write chunk: the file holds exactly the header and the
    // pieces, written past the page cache or through it.
    constexpr std::size_t kChunk = LXTiffDataStream::kDirectChunk;
    struct Case {
        const char* name;
        std::size_t header;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {"small picture", 354, {1000, 7, 33333}},
        {"pieces ending on the chunk", 354, {kChunk - 354, kChunk, 10}},
        {"a header of one block", 4096, {kChunk - 1, 2, kChunk + 5}},
        {"one piece larger than two chunks", 5001, {2 * kChunk + 4097}},
        {"header only", 200, {}},
    };
    const wxString path = TempPath("stream.tif");
    for (bool direct : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (direct ? ", direct" : ", cached"));
            std::vector<std::uint8_t> expected(c.header);
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<std::uint8_t>(i * 13 + 5);
            LXWriteWholeFile(path, expected);
            LXTiffDataStream stream;
            ASSERT_EQ(stream.Open(path, direct), LXFE_OK);
            EXPECT_EQ(stream.Direct(), direct) << "the test folder takes direct writes";
            for (std::size_t n : c.pieces) {
                std::vector<std::uint8_t> piece(n);
                for (std::size_t i = 0; i < n; ++i)
                    piece[i] = static_cast<std::uint8_t>(expected.size() + i * 31 + (i >> 9));
                ASSERT_TRUE(stream.Append(piece.data(), piece.size()));
                expected.insert(expected.end(), piece.begin(), piece.end());
            }
            ASSERT_EQ(stream.Close(), LXFE_OK);
            EXPECT_TRUE(LXReadWholeFile(path) == expected);
        }
    }
}

TEST_F(AppendWriterTest, ADataStreamThatCannotWriteSaysSo)
{
    const wxString path = TempPath("stream.tif");
    LXTiffDataStream stream;
    EXPECT_EQ(stream.Open(TempPath("none/x.tif")), LXFE_FILE_OPEN);
    EXPECT_FALSE(stream.Append("abc", 3));
    EXPECT_EQ(stream.Close(), LXFE_PICTURE_WRITE);

    // The file may not grow past 6 MB: the piece that crosses it fails, a stream that failed
    // refuses every later piece, and the close reports it.
    const std::vector<std::uint8_t> piece(LXTiffDataStream::kDirectChunk, 7);
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "cached");
        LXWriteWholeFile(path, std::vector<std::uint8_t>(354, 1));
        LXFileSizeLimit limit(6 << 20);
        ASSERT_EQ(stream.Open(path, direct), LXFE_OK);
        EXPECT_TRUE(stream.Append(piece.data(), piece.size()));
        EXPECT_FALSE(stream.Append(piece.data(), piece.size()));
        EXPECT_FALSE(stream.Append(piece.data(), 10));
        EXPECT_EQ(stream.Close(), LXFE_PICTURE_WRITE);
    }
}

}  // namespace
