/*
 * Writes a small 16-bit grey frame through LXTiffFrameIO and checks that it reads back unchanged,
 * that damaged copies are refused with an error naming the file, and that tiffdump sees the same
 * header. WrittenBytes makes the frame and returns the raw file; ValueOf then walks its TIFF
 * directory, so a case can change exactly the byte it means to. Each damaged copy starts from the
 * good bytes and goes to a second path through Store. A big-endian file is built by hand, byte for
 * byte.
 */
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "common/LXTestSupport.h"
#include "formats/processing/LXDarkFrameIO.h"

namespace {

class DarkFrameFiles : public LXTempDirTest {
protected:
    std::vector<std::uint8_t> WrittenBytes()
    {
        LXGreyFrame f;
        f.width = 3;
        f.height = 2;
        f.samples = {1, 2, 3, 400, 500, 65535};
        wxString error;
        EXPECT_TRUE(io.WriteFrame(TempPath("f.tif"), f, error)) << error;
        return Load(TempPath("f.tif"));
    }
    // A file that cannot be opened gives an empty vector, the same as an empty file; the writer
    // test relies on this to check that nothing was left behind.
    static std::vector<std::uint8_t> Load(const wxString& path)
    {
        std::vector<std::uint8_t> b;
        std::FILE* f = std::fopen(path.fn_str(), "rb");
        if (!f)
            return b;
        // Kept as int because fgetc returns EOF outside the byte range; in a narrower type a 0xFF
        // byte, as in sample 65535, could end the loop early.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        return b;
    }
    void Store(const wxString& path, const std::vector<std::uint8_t>& b)
    {
        std::FILE* f = std::fopen(path.fn_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    LXTiffFrameIO io;
};

// Where the value of a tag lies in the directory of a little-endian file, and its type.
struct TagValue {
    std::size_t at = 0;
    unsigned type = 0;
};

TagValue ValueOf(const std::vector<std::uint8_t>& b, unsigned tag)
{
    auto u16 = [&](std::size_t p) { return static_cast<unsigned>(b[p] | b[p + 1] << 8); };
    const std::size_t ifd = b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::size_t>(b[7]) << 24;
    for (unsigned i = 0; i < u16(ifd); ++i) {
        // The directory starts with a two-byte entry count, then 12-byte entries: tag, type,
        // four-byte count, value. With the directory at 8, entry 1 starts at 8 + 2 + 12 = 22 and
        // its value at 30.
        const std::size_t e = ifd + 2 + 12 * i;
        if (u16(e) == tag)
            return {e + 8, u16(e + 2)};
    }
    ADD_FAILURE() << "tag " << tag << " not written";
    return {};
}

}  // namespace

TEST_F(DarkFrameFiles, RoundTripAndHostileFiles)
{
    const std::vector<std::uint8_t> good = WrittenBytes();
    ASSERT_GT(good.size(), 12u);
    LXGreyFrame back;
    wxString error;
    ASSERT_TRUE(io.ReadFrame(TempPath("f.tif"), back, error)) << error;
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.samples, (std::vector<std::uint16_t>{1, 2, 3, 400, 500, 65535}));

    struct Case {
        const char* name;
        std::size_t at;       // byte changed (or the new size when cut)
        std::uint8_t value;
        bool cut;
    };
    const TagValue width = ValueOf(good, 256);
    // The top byte of the width lies where its stored type puts it: a SHORT 3 becomes 0x7F03 =
    // 32515, a LONG 3 becomes 0x7F000003.
    const Case cases[] = {
        {"one byte short", good.size() - 1, 0, true},
        {"header only", 8, 0, true},
        {"not a TIFF", 0, 'X', false},
        {"8-bit samples", ValueOf(good, 258).at, 8, false},
        {"compressed", ValueOf(good, 259).at, 5, false},
        {"huge width", width.at + (width.type == 3 ? 1 : 3), 0x7F, false},
        {"strip beyond the end", ValueOf(good, 273).at + 1, 0xF0, false},
        {"directory beyond the end", 6, 0xF0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        if (c.cut)
            b.resize(c.at);
        else
            b[c.at] = c.value;
        Store(TempPath("bad.tif"), b);
        LXGreyFrame f;
        wxString e;
        EXPECT_FALSE(io.ReadFrame(TempPath("bad.tif"), f, e)) << c.name;
        EXPECT_TRUE(e.Contains("bad.tif")) << c.name << ": " << e;
    }
    EXPECT_FALSE(io.ReadFrame(TempPath("missing.tif"), back, error));

    // A big-endian file of the same frame reads alike.
    std::vector<std::uint8_t> be = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 5};
    // A big-endian SHORT sits in the first two bytes of the four-byte value field, so its padding
    // follows it.
    auto entry = [&](int tag, int type, std::uint32_t v) {
        be.insert(be.end(), {std::uint8_t(tag >> 8), std::uint8_t(tag), 0, std::uint8_t(type), 0, 0, 0, 1});
        if (type == 3)
            be.insert(be.end(), {std::uint8_t(v >> 8), std::uint8_t(v), 0, 0});
        else
            be.insert(be.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    };
    entry(256, 3, 2);
    entry(257, 3, 1);
    entry(258, 3, 16);
    // The samples start after 8 header bytes, the 2-byte count, 5 entries of 12 and the 4-byte
    // link to a next directory: 74. Another entry would change this offset and the count above.
    entry(273, 4, 8 + 2 + 5 * 12 + 4);
    entry(279, 4, 4);
    be.insert(be.end(), {0, 0, 0, 0, 0x12, 0x34, 0xAB, 0xCD});
    Store(TempPath("be.tif"), be);
    ASSERT_TRUE(io.ReadFrame(TempPath("be.tif"), back, error)) << error;
    EXPECT_EQ(back.samples, (std::vector<std::uint16_t>{0x1234, 0xABCD}));
}

TEST_F(DarkFrameFiles, WriterRefusesFramesThatDoNotMatchTheirSize)
{
    LXGreyFrame f;
    f.width = 3;
    f.height = 2;
    f.samples = {1, 2, 3};
    wxString error;
    EXPECT_FALSE(io.WriteFrame(TempPath("x.tif"), f, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Load(TempPath("x.tif")).empty());
}

TEST_F(DarkFrameFiles, OutsideReaderAgrees)
{
    LX_REQUIRE_TOOL("tiffdump");
    WrittenBytes();
    const LXToolResult r = LXRunTool({"tiffdump", TempPath("f.tif").ToStdString()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ImageWidth (256) SHORT (3) 1<3>"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("BitsPerSample (258) SHORT (3) 1<16>"), std::string::npos) << r.output;
}
