#pragma once
// Capture corrections of the camera backs: dark subtraction, cutting the active area out of a
// full sensor frame, the gain (flat-field) map in the logarithmic domain and the sensor's known
// flaws; plus the division of a picture by a flat-field picture.
//
// All operations work on 12-bit samples in 16-bit words, return once done (the passes over whole
// frames share their samples out to the program's workers), keep no state of their own and
// record what they did in the done flags of the capture's PMTRS_STX.
// Every size that comes from a record or a calibration buffer is checked before use: a dark
// frame or gain map of another size, a cut rectangle outside the frame or a flaw entry whose
// neighbours lie outside the picture is skipped and logged (wxLogWarning), never read out of
// bounds.
//
// Sample buffers are byte arrays allocated with new[] as LXimage holds them; the operations that
// cut the active area allocate the new buffer the same way, free the old one and store the new
// pointer (and its sample count) in the caller's variables.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ground/records/PMTRS_STX.h"

struct LXlutBlock;
struct LXimage;

// A calibration buffer handed to the corrections: int16 samples and their number. An absent
// buffer has a null pointer.
struct LXCalibSpan {
    const std::int16_t* data = nullptr;
    std::size_t count = 0;
};

// The signature flaw list of an adaptive dark signature: a count and five tables of 2048.
constexpr int kLXSignatureFlawMax = 2048;
struct LXSignatureFlaws {
    std::int16_t count;
    std::int16_t kind[kLXSignatureFlawMax];
    std::int16_t xBeg[kLXSignatureFlawMax];
    std::int16_t yBeg[kLXSignatureFlawMax];
    std::int16_t xEnd[kLXSignatureFlawMax];
    std::int16_t yEnd[kLXSignatureFlawMax];
};
static_assert(sizeof(LXSignatureFlaws) == 20482, "the signature flaw list is 20,482 bytes");

// A column directive read from the notes: "<666>" low% high% column...
struct LXColumnDirective {
    int status = 0;    // 0 none, 1 read, 2 malformed, 3 notes unreadable
    int low = 0;       // 0..4095
    int high = 0;      // 0..4095
    std::vector<int> columns;
};

// The full correction of a capture saved with a standard dark frame. pixels/sampleCount: the
// capture's buffer and its number of 16-bit samples (replaced when the area is cut). model: "K0",
// "K4", "K746" or another code. 0; 1 no sample buffer (or one smaller than the picture); 3 a flaw
// entry could not be corrected.
int CorrectCapture(PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan dark, LXCalibSpan gain,
                   std::uint8_t** pixels, std::size_t& sampleCount, const char* model,
                   bool darkClamping);

// Gain and flaws alone, after an adaptive dark signature removed the dark. flaws may be null.
// 0; 1 no sample buffer; 3 a flaw entry could not be corrected.
int ApplyGainAndFlaws(PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan gain,
                      std::uint8_t** pixels, std::size_t sampleCount, const LXSignatureFlaws* flaws);

// Whether ApplyGainAndFlaws would apply the gain map to a picture of sampleCount samples: the
// record says it is not applied yet and the map has one sample for each of the picture's.
bool LXGainDue(const PMTRS_STX& rec, LXCalibSpan gain, std::size_t sampleCount);
// Applies the gain map to the picture's samples [from, to), on the calling thread, as
// ApplyGainAndFlaws applies it (which leaves the first row as it is); the caller marks the
// record (gainDone) once every sample is done, so that ApplyGainAndFlaws does the flaws alone.
void LXApplyGainSpan(const PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan gain, std::uint16_t* samples,
                     std::size_t from, std::size_t to);

// The correction of one shot of a three-shot capture. 0; 1 no record, tables or sample buffer.
int QuickCorrectTriple(PMTRS_STX* rec, const LXlutBlock* luts, LXCalibSpan dark, LXCalibSpan gain,
                       LXimage* image, const char* model);

// out = picture x (c / flat), c the fixed level x 4095 or the flat's mean. overflow is set when a
// result was clamped. 0; 1 a buffer missing, a size outside 1..65535, or (with fixedLevel on) a
// level outside (0, 1].
int FlatFieldDivide(int& overflow, std::uint16_t* out, const std::uint16_t* picture,
                    const std::uint16_t* flat, int width, int height, bool output12,
                    bool fixedLevel, double level);

// The record's flaw table on samples of siCntPxlsX x siCntPxlsY. 0; 1 no samples; 2 a type-1
// entry failed; 3 another entry failed.
int CorrectFlawTable(const PMTRS_STX& rec, std::uint16_t* samples);

// Repairs the rectangle from its neighbours of the same colour phase, two samples apart, along
// rows (alongRows) or along columns. 0; 10 the run, its neighbours or the samples are invalid.
int InterpolateFlawRun(int width, int height, int x0, int y0, int x1, int y1,
                       std::uint16_t* samples, bool alongRows);

// Reads the column directive from the four notes of the record (null: status 3).
LXColumnDirective ParseColumnDirective(const PMTRS_STX* rec);

// Applies the gain map over siCntPxlsX x siCntPxlsY, fading it in the directive's columns.
void ApplyFadedGain(const PMTRS_STX& rec, const LXlutBlock& luts, const std::int16_t* gain,
                    std::uint16_t* samples, const LXColumnDirective& directive);

// The 32-bit little-endian integer in the first four bytes of a note.
std::uint32_t LXNoteInteger(const char note[32]);

// Where the active area of a "K4" readout lies: its first column and row and the readout's row
// length, each already divided by the horizontal binning `binX`. They come from the record's notes
// (the connection stores them there) when those place a width x height area inside a frame of
// frameSamples samples; else from the sensor's own geometry, as the connection reads it, for notes
// that hold text (a parameter file loaded after the connection). False when neither places it.
bool LXK4ActiveArea(const PMTRS_STX& rec, std::size_t binX, std::size_t frameSamples, std::size_t width,
                    std::size_t height, std::size_t& rowLength, std::size_t& col, std::size_t& row);
