#pragma once
// DNG files of other programs: the raw picture (that of the first directory, or of the largest
// full-resolution directory of the chain behind a first preview) as its own tags describe
// it (linearization, black and white levels, colour-filter pattern, as-shot white and colour
// matrix), taken so that the view shows it as a raw converter renders it into sRGB. The
// samples are brought into this system's 12-bit range above black, and the picture gets develop
// settings that carry its white and its camera-to-sRGB matrix through the colour path with the
// sRGB curve and no tone curve. What such a file holds that this cannot take is named in words
// rather than shown wrong.

#include <cstdint>
#include <string>
#include <vector>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/files/LXFile_Tiff.h"

// How the raw picture of a DNG of other origin lies in its file when the strip and tile readers
// do not take it as it stands: samples packed in fields of other than 8 or 16 bits, one
// lossless-JPEG stream a strip, or masked borders around its active area. LXReadForeignRaw reads
// it part by part and hands out the active area alone.
struct LXForeignRaw {
    bool own = false;        // the picture is read by LXReadForeignRaw
    int width = 0;           // the picture as stored
    int height = 0;
    int top = 0;             // the active area within it
    int left = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    bool lossless = false;   // lossless-JPEG streams, else uncompressed samples
    bool tiled = false;      // the parts are tiles, else strips
    int partWidth = 0;       // a part's width and height (a strip: the picture's width, its rows)
    int partHeight = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
};

struct LXForeignDngColour {
    int samples = 1;    // samples a pixel as the file stores them: 1 (a mosaic or grey) or 3
    int bits = 16;      // bits a sample: 1 to 16, uncompressed or in lossless-JPEG strips or tiles
    bool bytes = false; // the samples come one a byte (8-bit strips), not as 16-bit words
    bool grey = false;  // one sample a pixel and no colour filter
    int mosaicX = 0;    // the record's mosaic offsets of the colour-filter pattern
    int mosaicY = 0;
    std::vector<std::uint16_t> linearization; // LinearizationTable; empty: none
    int blackRows = 1;                        // BlackLevelRepeatDim
    int blackColumns = 1;
    std::vector<double> black;       // blackRows x blackColumns x samples
    std::vector<double> blackColumn; // BlackLevelDeltaH, one a column (empty: none)
    std::vector<double> blackRow;    // BlackLevelDeltaV, one a row (empty: none)
    std::vector<double> white;       // WhiteLevel, one a sample
    double neutral[3] = {1, 1, 1};   // the as-shot white in camera values, the largest 1
    // White-balanced camera values (each over its share of the neutral) to linear sRGB.
    double cameraToSrgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    LXForeignRaw raw;
};

// The raw picture of a DNG of other origin whose first directory holds a reduced-resolution
// preview: the largest full-resolution raw directory (a colour-filter mosaic or linear raw) of
// the directory chain. True when there is one: its entries then go into picture, with those of
// the first directory that describe the camera and its colour (make, model, orientation, the
// colour matrices and the as-shot white) where the raw directory has none. False when the chain
// holds no such picture, with the words that say so in refusal.
bool LXTakeForeignRawDirectory(LXtiffFile& file, std::int64_t fileSize, const std::vector<LXtiffEntry>& first,
                               std::vector<LXtiffEntry>& picture, std::string& refusal);

// Reads the picture described by colour.raw (own set) from the open file of fileSize bytes into
// samples, one 16-bit word a sample in host order, the active area alone (areaWidth x areaHeight
// x samples). Lossless-JPEG parts are decoded on this many threads (LXRunOnWorkers). 0; 41 a
// part that cannot be read; 100 a part whose data is damaged.
LXFileError LXReadForeignRaw(LXtiffFile& file, std::int64_t fileSize, const LXForeignDngColour& colour,
                             std::uint16_t* samples, int threads);

// Reads the colour tags of a DNG's first directory (its entries and photometric interpretation;
// the file open, the header's sample layout, size and compression filled by the directory walk). An empty
// text when the picture can be shown so; otherwise the words that name what the file holds that is not taken
// ("its samples are compressed with Deflate (...)"). A picture the strip and tile readers do not
// take as it stands (LXForeignRaw) is described in colour.raw, its parts checked against the file's size.
std::string LXReadForeignDngColour(LXtiffFile& file, const std::vector<LXtiffEntry>& entries,
                                   const LXheader& header, std::uint32_t photometric,
                                   LXForeignDngColour& colour);

// Develop settings that show the picture as its tags say, into a record the reader gave it: the
// mosaic (or grey, or three linear samples as the colour planes of a three-shot picture), samples
// above black in 12 bits, the as-shot white as the white point (each channel clipping where it
// reaches white), the camera-to-sRGB matrix, the sRGB curve (display gamma 2.2) with the
// identity tone table and neutral hue sectors, and the whole picture as its crop.
void LXForeignDevelopSettings(const LXForeignDngColour& colour, const LXheader& header, PMTRS_STX& record);

// Brings a picture read from the file (samples in host order; 8-bit samples packed one a byte
// at the start of the buffer) into 16-bit words of this system's 12-bit range: linearized,
// black taken off (floored at 0) and white at 4095. Rows are shared among the program's
// workers (threads as LXRunOnWorkers takes them).
void LXForeignSamplesTo12Bits(const LXForeignDngColour& colour, std::uint16_t* samples, int width, int height,
                              int threads);
