#pragma once
// Lossless-JPEG tile codec (ITU-T T.81 process 14: SOF3, Huffman coding, predictors).
//
// Raw pictures store their 16-bit samples as tiles, each one complete lossless-JPEG stream. A
// tile of w x h one-sample pixels is coded as a frame of h lines of w / 2 samples with two
// components, so the two colours that alternate along a sensor row are predicted each from its
// own neighbour.
//
// The encoder writes one tile into a byte buffer with Huffman tables made optimal for that
// tile; the decoder reads a stream from a byte buffer (this system's or another writer's: SOF0,
// SOF1 and SOF3 frames, predictors 1 to 7, restart intervals) and hands its lines to a tile
// sink. Both work on one tile and share no state, so tiles can be coded on several threads.
//
// Decoder errors throw the LXFileError code 100 (LXFE_TILE_DATA); it is the only exception of
// the image-file layer and the TIFF reader turns it back into a result code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One Huffman table with what both directions derive from it.
struct LosslessJpegTable {
    std::uint8_t bits[17] = {};     // bits[k]: number of codes of length k (1..16)
    std::uint8_t huffval[256] = {}; // symbols in code order
    int count = 0;                  // number of symbols in huffval

    // Decoding: per length the smallest and largest code (-1: none; maxcode[17] = 0xFFFFF) and
    // the huffval index of the first code of that length; the 8-bit look-ahead (length 0: the
    // code is longer than 8 bits).
    std::int32_t mincode[17] = {};
    std::int32_t maxcode[18] = {};
    std::int32_t valptr[17] = {};
    std::uint8_t lookLength[256] = {};
    std::uint8_t lookSymbol[256] = {};

    // Encoding: code and length of each symbol (length 0: no code).
    std::uint16_t code[256] = {};
    std::uint8_t size[256] = {};

    // Builds the canonical codes and the tables above from bits and huffval. Returns false when
    // the counts are not a valid prefix code (more codes of a length than fit).
    bool Derive();
};

// Encodes one tile: lines x samplesPerLine pixels of `components` interleaved samples.
class LosslessJpegEncoder {
public:
    // samples[line * lineDistance + pixel * pixelDistance + component]
    LosslessJpegEncoder(const std::uint16_t* samples, int lines, int samplesPerLine, int components,
                        int precision, int lineDistance, int pixelDistance);

    // Appends SOI, frame header, tables, scan header, scan and EOI to out. Returns false when
    // the layout cannot be coded (no samples, more than four components, precision outside
    // 2..16); out is then unchanged.
    bool Encode(std::vector<std::uint8_t>& out);
    // Bytes a stream of this layout may take at most (every code at its longest, every byte
    // stuffed, the markers).
    std::size_t WorstCaseBytes() const;
    // Writes the whole stream into buffer, which holds at least WorstCaseBytes(); returns its
    // length, 0 when the layout cannot be coded.
    std::size_t EncodeInto(std::uint8_t* buffer);

    void CountFrequencies();
    // Annex K.2 with the length limit of Figure K.3: code lengths optimal for the counts of
    // symbols 0..255, no code of all ones, no code longer than 16 bits.
    static void MakeOptimalTable(const std::uint32_t freq[257], LosslessJpegTable& table);

    const std::uint32_t* Frequencies(int component) const { return m_freq[component]; }
    const LosslessJpegTable& Table(int component) const { return m_table[component]; }

private:
    // The single pass over the samples: the category and extra bits of every difference, into
    // buffers of the thread, and the frequencies.
    void Analyse();
    void WriteFrameHeader();
    void WriteTablesAndScanHeader();
    // The second pass, over what Analyse left.
    void EncodeScan();
    void PutByte(std::uint8_t b) { *m_out++ = b; }
    void Put16(int v)
    {
        PutByte(static_cast<std::uint8_t>(v >> 8));
        PutByte(static_cast<std::uint8_t>(v));
    }

    const std::uint16_t* m_samples;
    int m_lines;
    int m_samplesPerLine;
    int m_components;
    int m_precision;
    int m_lineDistance;
    int m_pixelDistance;

    std::uint8_t* m_out = nullptr;
    const std::uint16_t* m_extra = nullptr;
    const std::uint8_t* m_category = nullptr;

    LosslessJpegTable m_table[4];
    std::uint32_t m_freq[4][257] = {};
};

// Receives decoded lines and places them into a picture of one 16-bit sample per pixel, tile by
// tile: row of tiles by row of tiles, left to right, unless SetTile places the next tile.
class LXtileSink {
public:
    LXtileSink(std::uint16_t* picture, int pictureWidth, int pictureHeight, int tileWidth,
               int tileHeight);

    // Makes (x, y) the position of the tile that the next lines fill.
    void SetTile(int x, int y);
    // Places decoded lines (byteCount bytes of 16-bit samples, the tile filled row by row)
    // into the picture, clipped to it; after a full tile the position moves on.
    void PutRows(const std::uint16_t* samples, std::size_t byteCount);
    // Where the next line of `lineSamples` samples lies in the picture when it is one whole
    // tile line wholly inside the picture, so that a decoder can write it there itself and
    // then call PlaceRow instead of PutRows; null when the line must go through PutRows.
    std::uint16_t* RowInPicture(std::size_t lineSamples) const;
    // Moves past a line written where RowInPicture said.
    void PlaceRow(std::size_t lineSamples) { Filled(lineSamples); }

    int TileX() const { return m_x; }
    int TileY() const { return m_y; }

private:
    void Filled(std::size_t samples);

    std::uint16_t* m_picture;
    int m_pictureWidth;
    int m_pictureHeight;
    int m_tileWidth;
    int m_tileHeight;
    int m_x = 0;
    int m_y = 0;
    std::size_t m_fill = 0;  // samples of the current tile placed so far
};

// Decodes one stream. Throws LXFileError 100 on any damage. A decoder may be used for one
// stream after another (Reset): its tables and buffers are then made only once.
class LosslessJpegDecoder {
public:
    LosslessJpegDecoder(const std::uint8_t* data, std::size_t size);

    // Starts over on another stream.
    void Reset(const std::uint8_t* data, std::size_t size);

    // Decodes the stream into the sink. X x Y x Ns x 2 must lie within [expectedBytes,
    // maxBytes]. Returns the number of stream bytes read (up to and including the last byte of
    // scan data taken into the bit buffer).
    std::size_t Decode(LXtileSink& sink, std::size_t expectedBytes, std::size_t maxBytes);

    int Predictor() const { return m_predictor; }
    int RestartInterval() const { return m_restartInterval; }

    // Codes are looked up this many bits at a time (see the .cpp).
    static constexpr int kLookupBits = 12;

    // The entropy-coded data as a bit stream: up to 64 bits ahead in `buffer`, left-aligned;
    // `count` of them are data, the bits behind them are zero. Reading stops in front of a
    // marker (or at the end), which stays unread.
    struct Bits {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::size_t pos = 0;
        std::uint64_t buffer = 0;
        int count = 0;
        bool atMarker = false;
    };

private:
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
        int table = 0;
    };

    int ReadByte();
    int Read16();
    int ReadMarkers();
    void ReadTables();
    void ReadFrameHeader();
    void ReadScanHeader();
    void Setup();
    void ClearBits();
    unsigned NextDifference(int component);
    template <int NS>
    void DecodeLine(std::uint16_t* line, const unsigned* start);
    void DecodeLineFromLeft(std::uint16_t* line, const unsigned* start);
    void DecodeFirstRow(std::uint16_t* line);
    void DecodeRow(std::uint16_t* line, const std::uint16_t* above);
    void DecodeRows(LXtileSink& sink);
    void ProcessRestart();

    Bits m_bits;

    LosslessJpegTable m_tables[4];
    bool m_defined[4] = {};
    // Per table id: what the next kLookupBits bits decode to (see the .cpp); 4 x 2^kLookupBits
    // entries, made when first needed.
    std::unique_ptr<std::uint32_t[]> m_lookup;
    // Per scan component: its table and look-up.
    const LosslessJpegTable* m_scanTable[4] = {};
    const std::uint32_t* m_scanLookup[4] = {};
    std::vector<Component> m_frame;
    int m_scan[4] = {};  // frame index of each scan component
    int m_ns = 0;
    int m_x = 0;
    int m_y = 0;
    int m_precision = 0;
    int m_predictor = 0;
    int m_pointTransform = 0;
    int m_restartInterval = 0;
    int m_restartLines = 0;
    int m_linesToGo = 0;
    int m_nextRestart = 0;

    std::vector<std::uint16_t> m_lines[2];
};

// Codes the tile whose top-left sample is (x, y) of a picture of one 16-bit sample per pixel
// (w x h samples; w even). Samples outside the picture are coded as 0. Appends the stream to
// out; false when the tile cannot be coded.
bool LXEncodeTile(const std::uint16_t* picture, int pictureWidth, int pictureHeight, int x, int y,
                  int w, int h, int precision, std::vector<std::uint8_t>& out);
// The same into a buffer of `capacity` bytes, at least LXTileStreamCapacity(w, h); returns the
// stream's length, 0 when the tile cannot be coded.
std::size_t LXEncodeTileInto(const std::uint16_t* picture, int pictureWidth, int pictureHeight, int x, int y, int w,
                             int h, int precision, std::uint8_t* buffer, std::size_t capacity);
// The largest stream a tile of w x h samples can give.
std::size_t LXTileStreamCapacity(int w, int h);

// Decodes one tile stream into the picture at the sink's current tile; the stream must fill a
// tile of tileWidth x tileHeight samples exactly. Throws LXFileError 100 on damage.
void LXDecodeTile(const std::uint8_t* data, std::size_t size, LXtileSink& sink, int tileWidth,
                  int tileHeight);
