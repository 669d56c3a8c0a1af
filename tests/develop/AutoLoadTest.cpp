// Sample loaders of the automatic raw developer: uncompressed DNG samples of any depth, plain
// 14/16-bit TIFF samples, and lossless-JPEG streams (one per file or one per tile).
#include "AutoTestUtil.h"

using namespace autotest;

namespace {

// A frame of distinct-looking samples below 2^bits.
std::vector<std::uint16_t> Ramp(int w, int h, int bits, int seed = 0)
{
    std::vector<std::uint16_t> v(static_cast<std::size_t>(w) * h);
    // For 12 bits the mask is 4095, for 16 bits 65,535.
    const std::uint32_t mask = (1u << bits) - 1;
    // The product wraps at 32 bits, and the shift drops its low bits before the mask is applied.
    // With seed 0 the first sample is 0 and its right neighbour 50,827 at 16 bits, or 1,675 at 12,
    // so a sample loaded from a wrong position rarely matches by chance.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            v[static_cast<std::size_t>(r) * w + c] =
                static_cast<std::uint16_t>((static_cast<std::uint32_t>(r * 977 + c * 131 + seed * 7919) * 2654435761u >> 7) & mask);
    return v;
}

// How a file's tiles carry their streams.
struct Tiling {
    int tileWidth = 0, tileLength = 0;  // 0: one stream for the whole frame, at StripOffsets
    int comps = 2;                      // components of each stream
    bool doubleWide = false;            // streams twice the tile's width and half its length
};

// A lossless-JPEG DNG of the frame; streamFor may replace the stream of tile k.
std::vector<std::uint8_t> LosslessDng(int w, int h, const std::vector<std::uint16_t>& frame, const Tiling& t,
                                      const Lj92Options& o = {},
                                      const std::function<void(int, std::vector<std::uint8_t>&)>& streamFor = {})
{
    // Describes one RGGB plane: compression 7 is JPEG, photometric 32803 a colour filter array,
    // and the white level is the largest value of o.bits bits, such as 4,095 for 12.
    TiffBuilder b;
    const int ifd = b.AddIfd();
    b.Longs(ifd, 256, {static_cast<std::uint32_t>(w)});
    b.Longs(ifd, 257, {static_cast<std::uint32_t>(h)});
    b.Shorts(ifd, 258, {static_cast<std::uint32_t>(o.bits)});
    b.Shorts(ifd, 259, {7});
    b.Shorts(ifd, 262, {32803});
    b.Shorts(ifd, 277, {1});
    b.Shorts(ifd, 33421, {2, 2});
    b.Bytes(ifd, 33422, {0, 1, 1, 2});
    b.Bytes(ifd, 50706, {1, 4, 0, 0});
    b.Longs(ifd, 50717, {(1u << o.bits) - 1});
    // Reads the same raster in another shape without moving a sample. A 16 x 16 tile becomes 8 x
    // 16 with two components, 4 x 16 with four, or 32 x 8 with one when doubleWide. The width must
    // divide by comps, and for doubleWide the height must be even, or samples would be lost.
    auto encode = [&](const std::vector<std::uint16_t>& raster, int rw, int rh) {
        const int wide = t.doubleWide ? 2 * rw : rw / t.comps;
        const int high = t.doubleWide ? rh / 2 : rh;
        return EncodeLj92(raster, wide, high, t.doubleWide ? 1 : t.comps, o);
    };
    // An untiled frame is stream 0 for streamFor, and its offset goes into StripOffsets instead of
    // the tile tags.
    if (t.tileWidth == 0) {
        std::vector<std::uint8_t> s = encode(frame, w, h);
        if (streamFor)
            streamFor(0, s);
        b.BlobOffsets(ifd, 273, {b.AddBlob(s)});
        return b.Build();
    }
    std::vector<int> blobs;
    int k = 0;
    // Tiles run left to right, then down, and k counts them in that order, which is also the order
    // of TileOffsets. A 40 x 30 frame in 16 x 16 tiles gives three across and two down.
    for (int tr = 0; tr < h; tr += t.tileLength)
        for (int tc = 0; tc < w; tc += t.tileWidth, ++k) {
            // Tiles at the right and bottom edges keep their full size, with zeros beyond the
            // frame. With a frame 40 wide, the third tile holds columns 32 to 39 and eight columns
            // of padding.
            std::vector<std::uint16_t> tile(static_cast<std::size_t>(t.tileWidth) * t.tileLength, 0);
            for (int r = 0; r < t.tileLength; ++r)
                for (int c = 0; c < t.tileWidth; ++c)
                    if (tr + r < h && tc + c < w)
                        tile[static_cast<std::size_t>(r) * t.tileWidth + c] = frame[static_cast<std::size_t>(tr + r) * w + tc + c];
            std::vector<std::uint8_t> s = encode(tile, t.tileWidth, t.tileLength);
            // Runs on the encoded bytes before they are stored, so a test may change or shorten a
            // stream and the file's structure stays intact around it.
            if (streamFor)
                streamFor(k, s);
            blobs.push_back(b.AddBlob(s));
        }
    b.Longs(ifd, 322, {static_cast<std::uint32_t>(t.tileWidth)});
    b.Longs(ifd, 323, {static_cast<std::uint32_t>(t.tileLength)});
    b.BlobOffsets(ifd, 324, blobs);
    return b.Build();
}

class AutoLoad : public AutoTest {
protected:
    // Positions of the frame (inside margins top, left) whose loaded sample differs, or -1.
    long FirstMismatch(lxauto::State& s, const std::vector<std::uint16_t>& frame, int frameWidth, int top = 0,
                       int left = 0)
    {
        // Holds for full-size loads, where each pixel carries one sample: the slot of its own
        // colour must equal the frame's sample and the other three must be zero. The position
        // returned counts within the visible picture, not the frame.
        for (int r = 0; r < s.height; ++r)
            for (int c = 0; c < s.width; ++c) {
                const lxauto::Pixel& p = s.image_buffer[static_cast<std::size_t>(r) * s.iwidth + c];
                const std::uint16_t want = frame[static_cast<std::size_t>(r + top) * frameWidth + c + left];
                const int f = s.cfa_color(r, c);
                if (p[f] != want)
                    return static_cast<long>(r) * s.width + c;
                for (int k = 0; k < 4; ++k)
                    if (k != f && p[k] != 0)
                        return static_cast<long>(r) * s.width + c;
            }
        return -1;
    }
};

TEST_F(AutoLoad, UncompressedSamplesOfEveryDepthGoToTheirColourSlots)
{
    // The odd widths make rows end inside a byte: 23 samples of 12 bits are 276 bits, or 34 and a
    // half bytes, so the loader must find the start of the next row correctly. The 24 samples of
    // the 12-bit MM case fill 36 bytes exactly.
    struct Case {
        const char* name;
        int bits, width;
        bool big;
    };
    const Case cases[] = {
        {"16-bit II", 16, 32, false}, {"16-bit MM", 16, 32, true}, {"12-bit odd row", 12, 23, false},
        {"12-bit MM", 12, 24, true},  {"10-bit", 10, 30, false},   {"14-bit odd row", 14, 21, false},
    };
    for (const Case& c : cases) {
        MosaicShape recipe;
        recipe.bits = c.bits;
        recipe.width = c.width;
        recipe.big = c.big;
        recipe.white = (1 << c.bits) - 1;
        const std::vector<std::uint16_t> frame = Ramp(c.width, recipe.height, c.bits);
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("u.dng", MosaicDng(recipe, frame)))) << c.name;
        // Pins the loader too, so that right samples delivered by a different loader do not pass.
        EXPECT_EQ(s.raw_loader, lxauto::RawLoader::adobe_dng_load_raw_nc) << c.name;
        EXPECT_EQ(FirstMismatch(s, frame, c.width), -1) << c.name;
        EXPECT_EQ(s.data_error, 0) << c.name;
    }
}

TEST_F(AutoLoad, LosslessJpegStreamsDecodeToTheSamplesCoded)
{
    struct Case {
        const char* name;
        int width, height;
        Tiling tiling;
        Lj92Options options;
    };
    // Builds the encoder's options in place, so that each row of the table shows its precision,
    // predictor and restart setting.
    auto opts = [](int bits, int psv, bool restart) {
        Lj92Options o;
        o.bits = bits;
        o.psv = psv;
        o.restartPerRow = restart;
        return o;
    };
    const Case cases[] = {
        {"one stream", 40, 24, {0, 0, 2, false}, opts(16, 1, false)},
        {"one stream, 12 bits", 40, 24, {0, 0, 2, false}, opts(12, 1, false)},
        {"restart every row", 40, 24, {0, 0, 2, false}, opts(16, 1, true)},
        {"predictor 2", 40, 24, {0, 0, 2, false}, opts(16, 2, false)},
        {"predictor 3", 40, 24, {0, 0, 2, false}, opts(16, 3, false)},
        {"predictor 4", 40, 24, {0, 0, 2, false}, opts(16, 4, false)},
        {"predictor 5", 40, 24, {0, 0, 2, false}, opts(16, 5, false)},
        {"predictor 6", 40, 24, {0, 0, 2, false}, opts(16, 6, false)},
        {"predictor 7 with restarts", 40, 24, {0, 0, 2, false}, opts(16, 7, true)},
        {"tiles", 40, 30, {16, 16, 2, false}, opts(16, 1, false)},
        {"tiles, four components", 40, 30, {16, 16, 4, false}, opts(12, 4, true)},
        {"streams twice the tile width", 40, 30, {16, 16, 1, true}, opts(16, 1, false)},
    };
    // The untiled cases cover predictors 1 to 7. The tiled ones use a 40 x 30 frame, which 16 x 16
    // tiles overrun on both sides, so the loader also has to drop the padding.
    for (const Case& c : cases) {
        const std::vector<std::uint16_t> frame = Ramp(c.width, c.height, c.options.bits, 3);
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("lj.dng", LosslessDng(c.width, c.height, frame, c.tiling, c.options)))) << c.name;
        EXPECT_EQ(s.raw_loader, lxauto::RawLoader::tiled_ljpeg_load_raw) << c.name;
        EXPECT_EQ(FirstMismatch(s, frame, c.width), -1) << c.name;
        EXPECT_EQ(s.data_error, 0) << c.name;
        EXPECT_EQ(s.zero_after_ff, 1) << c.name;
    }
}

TEST_F(AutoLoad, WriterDngsOfEveryMosaicOffsetLoadExactly)
{
    struct Case {
        int width, height, x, y;
    };
    // 32 x 24 is a single tile, whose offset list is the entry's own value.
    const Case cases[] = {{64, 48, 0, 0}, {64, 48, 1, 0}, {64, 48, 0, 1}, {64, 48, 1, 1}, {300, 270, 0, 0}, {32, 24, 1, 1}};
    for (const Case& c : cases) {
        WriterDng d;
        d.width = c.width;
        d.height = c.height;
        d.xOffset = c.x;
        d.yOffset = c.y;
        // Takes the same offsets as the DNG; otherwise the samples would sit in the colour slots
        // of another pattern.
        const std::vector<std::uint16_t> frame = SceneMosaic(c.width, c.height, 5, c.x, c.y);
        const wxString path = TempPath("w.dng");
        WriteWriterDng(path, d, frame);
        lxauto::State s;
        ASSERT_TRUE(Load(s, path)) << c.width << " " << c.x << c.y;
        EXPECT_EQ(FirstMismatch(s, frame, c.width), -1) << c.width << " " << c.x << c.y;
        // The mosaic the writer names: red where the offsets put it.
        EXPECT_EQ(s.cfa_color(c.y, c.x), 0) << c.x << c.y;
    }
}

TEST_F(AutoLoad, PositionsInsideTheMarginsAreDropped)
{
    const int w = 40, h = 30;
    const std::vector<std::uint16_t> frame = Ramp(w, h, 16, 9);
    // Top 2, left 4, bottom 28, right 38: a picture of 34 x 26. Both margins are even, so the 2 x
    // 2 pattern has the same phase whether counted from the frame's corner or the picture's.
    auto area = [](TiffBuilder& b, int ifd) { b.Longs(ifd, 50829, {2, 4, 28, 38}); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    MosaicShape recipe;
    recipe.width = w;
    recipe.height = h;
    MosaicShape plain = recipe;
    plain.dng = false;
    plain.white = 65535;
    const Case cases[] = {
        {"uncompressed", MosaicDng(recipe, frame, area)},
        {"plain 16-bit TIFF", MosaicDng(plain, frame, [&](TiffBuilder& b, int ifd) {
             // The plain TIFF gets its pattern here, since without one it would not be identified
             // as raw.
             area(b, ifd);
             b.Bytes(ifd, 33422, {0, 1, 1, 2});
         })},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("m.tif", c.bytes))) << c.name;
        EXPECT_EQ(s.top_margin, 2) << c.name;
        EXPECT_EQ(s.left_margin, 4) << c.name;
        EXPECT_EQ(s.width, 34) << c.name;
        EXPECT_EQ(s.height, 26) << c.name;
        // The margins shift the lookup: the picture's first pixel is the frame's sample 2 * 40 + 4
        // = 84.
        EXPECT_EQ(FirstMismatch(s, frame, w, 2, 4), -1) << c.name;
    }
}

TEST_F(AutoLoad, HalfSizeLoadPutsEachBlockInOnePixel)
{
    const int w = 32, h = 24;
    const std::vector<std::uint16_t> frame = Ramp(w, h, 12, 4);
    for (bool lossless : {false, true}) {
        Lj92Options o;
        o.bits = 12;
        // The uncompressed file uses MosaicShape's defaults, so w, h and the depth above have to
        // agree with them.
        const std::vector<std::uint8_t> bytes =
            lossless ? LosslessDng(w, h, frame, {16, 8, 2, false}, o) : MosaicDng({}, frame);
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("h.dng", bytes), true));
        EXPECT_EQ(s.iheight, h / 2);
        EXPECT_EQ(s.iwidth, w / 2);
        // The four sites of a 2 x 2 block meet in one pixel: row 5, column 7 lands in row 2,
        // column 3. One slot cannot hold two different greens, so the check needs them in separate
        // slots.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                ASSERT_EQ(s.image_buffer[static_cast<std::size_t>(r / 2) * s.iwidth + c / 2][s.cfa_color(r, c)],
                          frame[static_cast<std::size_t>(r) * w + c])
                    << lossless << " " << r << " " << c;
    }
}

TEST_F(AutoLoad, PlainSixteenBitTiffsLoadThroughTheirPattern)
{
    MosaicShape plain;
    plain.dng = false;
    plain.white = 4095;
    std::vector<std::uint16_t> frame = Ramp(32, 24, 12, 2);
    frame[5 * 32 + 7] = 5000;  // above the 12 bits the white level allows
    // Green, blue over red, green, which differs from the RGGB used in most of the tests here.
    auto pattern = [](TiffBuilder& b, int ifd) {
        b.Shorts(ifd, 33421, {2, 2});
        b.Bytes(ifd, 33422, {1, 2, 0, 1});
    };
    lxauto::State s;
    const wxString path = Fixture("p.tif", MosaicDng(plain, frame, pattern));
    ASSERT_TRUE(Load(s, path));
    EXPECT_EQ(s.raw_loader, lxauto::RawLoader::unpacked_load_raw);
    // In dcraw's layout 0x4B reads, from its low bits up, 3, 2, 0, 1: green and blue in the first
    // row, red and green in the second. One byte covers two rows, so four equal bytes fill the
    // eight-row period.
    EXPECT_EQ(s.filters, 0x4B4B4B4Bu);
    // The sample of 5000 is part of this comparison: it is reported as corrupt but still stored
    // unchanged.
    EXPECT_EQ(FirstMismatch(s, frame, 32), -1);
    EXPECT_EQ(s.data_error, 1);
    EXPECT_NE(TakeLog().find(std::string(path.utf8_str()) + ": Corrupt data near 0x"), std::string::npos);

    // Without a pattern every site would be the same colour: such a file is not decodable.
    lxauto::State none;
    Identify(none, Fixture("none.tif", MosaicDng(plain, frame)));
    EXPECT_EQ(none.filters, 0xFFFFFFFFu);
    EXPECT_EQ(none.is_raw, 0u);
}

TEST_F(AutoLoad, MalformedStreamsEndTheLoaderAndLeaveZeroTiles)
{
    const int w = 48, h = 24;
    const std::vector<std::uint16_t> frame = Ramp(w, h, 16, 6);
    struct Case {
        const char* name;
        // Edits an encoded stream in place. The precision is byte 6, behind the two-byte start of
        // image, the frame marker and its two-byte length. A cut to 20 bytes ends right after the
        // table marker.
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Positions of the frame's precision byte and of the last table symbol in our streams.
    const Case cases[] = {
        {"precision 1", [](std::vector<std::uint8_t>& s) { s[6] = 1; }},
        {"precision 17", [](std::vector<std::uint8_t>& s) { s[6] = 17; }},
        {"no start of image", [](std::vector<std::uint8_t>& s) { s[1] = 0xD9; }},
        {"symbol 17", [](std::vector<std::uint8_t>& s) {
             // The first table's last symbol: SOI 2, SOF 2 + 14, DHT marker, length, id, counts.
             const std::size_t at = 2 + 16 + 4 + 1 + 16 + 16;
             // The offset comes to 55. The table lists the lengths 0 to 16, so 17 is one more than
             // a 16-bit difference can have.
             s[at] = 17;
         }},
        {"cut inside the header", [](std::vector<std::uint8_t>& s) { s.resize(20); }},
    };
    for (const Case& c : cases) {
        // Tile 1 (of three across, two down) is spoiled: tile 0 loads, the others keep zeros.
        const std::vector<std::uint8_t> bytes =
            LosslessDng(w, h, frame, {16, 16, 2, false}, {}, [&](int k, std::vector<std::uint8_t>& s) {
                if (k == 1)
                    c.spoil(s);
            });
        lxauto::State s;
        // Load still succeeds: a stream that cannot be started ends the loading early but does not
        // reject the file.
        ASSERT_TRUE(Load(s, Fixture("bad.dng", bytes))) << c.name;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col) {
                const std::uint16_t v = s.image_buffer[static_cast<std::size_t>(r) * w + col][s.cfa_color(r, col)];
                // Tiles 2 to 5 have intact streams and must be zero all the same, which shows that
                // the loader stops at tile 1 and does not skip past it.
                ASSERT_EQ(v, col < 16 && r < 16 ? frame[static_cast<std::size_t>(r) * w + col] : 0)
                    << c.name << " " << r << " " << col;
            }
    }
}

TEST_F(AutoLoad, DataErrorsAreReportedOnceAndDecodingGoesOn)
{
    const int w = 64, h = 32;
    const std::vector<std::uint16_t> frame = Ramp(w, h, 12, 8);
    Lj92Options twelve;
    twelve.bits = 12;
    std::vector<std::uint16_t> tooLarge = frame;
    // Both values exceed the 4,095 of 12 bits. They lie in different tiles, rows 3 and 20 with
    // tiles 16 rows high, so the single message must hold across tiles.
    tooLarge[3 * w + 5] = 5000;
    tooLarge[20 * w + 9] = 6000;
    std::vector<std::uint8_t> lossless = LosslessDng(w, h, frame, {32, 16, 2, false}, twelve);
    std::vector<std::uint8_t> uncompressed = MosaicDng({64, 32}, frame);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"lossless cut short", std::vector<std::uint8_t>(lossless.begin(), lossless.end() - 300), "Unexpected end of file"},
        {"uncompressed cut short", std::vector<std::uint8_t>(uncompressed.begin(), uncompressed.end() - 700),
         "Unexpected end of file"},
        {"samples beyond the precision", LosslessDng(w, h, tooLarge, {32, 16, 2, false}, twelve), "Corrupt data near 0x"},
    };
    for (const Case& c : cases) {
        const wxString path = Fixture("e.dng", c.bytes);
        // Discards what was logged earlier, so that the searches below see this development's
        // messages.
        TakeLog();
        const Result r = Develop(path);
        // Damaged samples do not fail the development; the error shows in the log alone.
        EXPECT_EQ(r.rc, 0) << c.name;
        const std::string log = TakeLog();
        const std::string line = std::string(path.utf8_str()) + ": " + c.message;
        const std::size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << c.name << "\n" << log.substr(0, 400);
        // Searching from the end of the first message's line finds a second message of either
        // kind, so a truncated file must not go on to report corrupt data either.
        const std::size_t end = log.find('\n', first);
        EXPECT_EQ(log.find(": Unexpected end of file", end), std::string::npos) << c.name;
        EXPECT_EQ(log.find(": Corrupt data near", end), std::string::npos) << c.name;
        EXPECT_NE(log.find("\ndata_error:        1\n"), std::string::npos) << c.name;
    }
}

TEST_F(AutoLoad, HuffmanTablesOfMoreThanTheNodePoolFailTheDevelopment)
{
    // Four tables of 255 codes of 16 bits each: their trees together need more than the pool's
    // 2,048 nodes.
    std::vector<std::uint8_t> s = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 16, 0, 16, 0, 8, 1, 1, 0x11, 0};
    s.insert(s.end(), {0xFF, 0xC4});
    // The segment length counts its own two bytes but not the marker: 2 + 4 * 272 = 1,090, stored
    // high byte first as 4 and 66.
    const int length = 2 + 4 * (1 + 16 + 255);
    s.push_back(static_cast<std::uint8_t>(length >> 8));
    s.push_back(static_cast<std::uint8_t>(length));
    for (int table = 0; table < 4; ++table) {
        s.push_back(static_cast<std::uint8_t>(table));
        // Fifteen zero counts and then 255 give each code 16 bits. With one node for each prefix,
        // such a tree takes 518 nodes, so three tables fit with 1,554 and the fourth brings the
        // sum to 2,072.
        for (int i = 0; i < 15; ++i)
            s.push_back(0);
        s.push_back(255);
        // Symbols stay within 0 to 16, the valid difference lengths, so that the pool's limit is
        // reached and not the check on symbols.
        for (int i = 0; i < 255; ++i)
            s.push_back(static_cast<std::uint8_t>(i % 17));
    }
    s.insert(s.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 0, 0});
    // Filler for the scan, free of 0xFF bytes that could be taken for markers.
    s.insert(s.end(), 64, 0x55);
    s.insert(s.end(), {0xFF, 0xD9});
    TiffBuilder b;
    const int ifd = b.AddIfd();
    b.Longs(ifd, 256, {8});
    b.Longs(ifd, 257, {32});
    b.Shorts(ifd, 258, {16});
    b.Shorts(ifd, 259, {7});
    b.Shorts(ifd, 277, {1});
    b.BlobOffsets(ifd, 273, {b.AddBlob(s)});
    b.Bytes(ifd, 33422, {0, 1, 1, 2});
    b.Bytes(ifd, 50706, {1, 4, 0, 0});
    b.Longs(ifd, 50717, {4095});
    const wxString path = Fixture("overflow.dng", b.Build());
    TakeLog();
    // Unlike damaged samples, which still give 0, a table overflow makes the whole development
    // fail.
    EXPECT_EQ(Develop(path).rc, 1);
    EXPECT_NE(TakeLog().find(std::string(path.utf8_str()) + ": decoder table overflow"), std::string::npos);
}

TEST_F(AutoLoad, DifferencesOfSixteenBitsCarryTheirBitsOnlyBeforeVersionOnePointOne)
{
    // Samples 0 and 32,768 apart: differences of -32,768, coded with length 16.
    const int w = 32, h = 24;
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>((i % 3) == 0 ? 0 : 32768);
    // Sets the version and the coding independently, so that a file can also contradict its own
    // version.
    auto file = [&](std::uint8_t minor, bool bitsFollow) {
        Lj92Options o;
        o.sixteenBitsFollow = bitsFollow;
        std::vector<std::uint8_t> bytes = LosslessDng(w, h, frame, {}, o);
        // The DNGVersion entry's four bytes sit in the entry: find 1, 4, 0, 0 after tag 50706.
        for (std::size_t i = 0; i + 12 <= bytes.size(); ++i)
            if (bytes[i] == 0x12 && bytes[i + 1] == 0xC6 && bytes[i + 8] == 1) {
                // In a little-endian entry tag 50706 is the bytes 12 C6, followed by type and
                // count; the value starts at byte 8 with the major version, so the minor one is
                // byte 9.
                bytes[i + 9] = minor;
                break;
            }
        return bytes;
    };
    struct Case {
        const char* name;
        std::uint8_t minor;
        bool bitsFollow, exact;
    };
    const Case cases[] = {
        {"1.4 without the bits", 4, false, true},
        {"1.0 with the bits", 0, true, true},
        {"1.0 without them", 0, false, false},
    };
    for (const Case& c : cases) {
        lxauto::State s;
        ASSERT_TRUE(Load(s, Fixture("v.dng", file(c.minor, c.bitsFollow)))) << c.name;
        // The four version bytes are packed with the major one highest: 1.4 gives 0x01040000 and
        // 1.0 gives 0x01000000.
        EXPECT_EQ(s.dng_version, 0x01000000u | static_cast<std::uint32_t>(c.minor) << 16) << c.name;
        // The last case must not match: for version 1.0 the decoder takes 16 more bits after
        // length 16, and where the encoder wrote none it consumes the codes that follow.
        EXPECT_EQ(FirstMismatch(s, frame, w) == -1, c.exact) << c.name;
    }
}

TEST_F(AutoLoad, TileDecodingGivesTheSameSamplesOnAnyNumberOfThreads)
{
    // Tiles of 32 x 16 cut this frame into seven across and eight down, 56 in all, with padding at
    // the right and bottom edges.
    const int w = 200, h = 120;
    const std::vector<std::uint16_t> frame = Ramp(w, h, 16, 12);
    const wxString path = Fixture("t.dng", LosslessDng(w, h, frame, {32, 16, 2, false}));
    lxauto::State one, many;
    one.threads = 1;
    many.threads = 7;
    many.thread_grain = 1;
    ASSERT_TRUE(Load(one, path));
    ASSERT_TRUE(Load(many, path));
    // Both loads are compared with the frame and not with each other, so an error common to both
    // would show as well.
    EXPECT_EQ(FirstMismatch(one, frame, w), -1);
    EXPECT_EQ(FirstMismatch(many, frame, w), -1);
}

}  // namespace
