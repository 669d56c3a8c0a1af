#include "formats/processing/LXCaptureCorrect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>

#include "ground/records/LXPictureBuffer.h"
#include "ground/records/LXPictureRecords.h"
#include "ground/records/LXWorkers.h"
#include "formats/processing/LXAdaptiveDark.h"
#include "formats/processing/LXRowClamp.h"
#include "formats/processing/LXlutBlock.h"

namespace {

constexpr int kDarkBlockSamples = 64;  // the 128-byte level block at the start of a dark frame

std::uint16_t* PixelSamples(std::uint8_t* pixels)
{
    return reinterpret_cast<std::uint16_t*>(pixels);
}

int Bin(std::uint8_t factor)
{
    return factor == 0 ? 1 : factor;
}

// True when the dark frame carries the level block ("ZEPH" at byte 68 of its first row).
bool DarkHasBlock(LXCalibSpan dark)
{
    if (!dark.data || dark.count < static_cast<std::size_t>(kDarkBlockSamples))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(dark.data);
    return std::memcmp(bytes + 68, "ZEPH", 4) == 0;
}

// The corrections pass over every sample of a frame of up to a few hundred megabytes while the
// capture waits to be saved: each pass runs on the program's workers, in contiguous runs of
// [0, count) (samples or rows), every item in one run. Results do not depend on the split.
template <class Work>
void CorrectionRuns(std::size_t count, std::size_t itemsPerRunAtLeast, const Work& work)
{
    const std::size_t most = static_cast<std::size_t>(4 * LXWorkerThreads(0));
    const std::size_t runs = std::clamp<std::size_t>(count / std::max<std::size_t>(itemsPerRunAtLeast, 1), 1, most);
    LXRunOnWorkers(static_cast<int>(runs), 0, [&](int i) {
        const std::size_t r = static_cast<std::size_t>(i);
        work(count * r / runs, count * (r + 1) / runs);
    });
}

// At least this many samples (or rows of samples) to a run: below it a run costs more to hand
// out than to do.
constexpr std::size_t kCorrectionRunSamples = std::size_t{1} << 16;

// sample = (sample AND 4095) - dark, floored at 0. The level block of a dark frame is not dark
// signal: its positions subtract the dark's black level (sample 0) instead.
void SubtractDark(std::uint16_t* s, std::size_t n, LXCalibSpan dark)
{
    std::size_t i = 0;
    if (DarkHasBlock(dark)) {
        const int black = dark.data[0];
        for (; i < n && i < static_cast<std::size_t>(kDarkBlockSamples); ++i) {
            const int v = (s[i] & 4095) - black;
            s[i] = static_cast<std::uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
        }
    }
    const std::int16_t* d = dark.data;
    const std::size_t start = i;
    CorrectionRuns(n - start, kCorrectionRunSamples, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = start + first; k < start + last; ++k) {
            const int v = (s[k] & 4095) - d[k];
            s[k] = static_cast<std::uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
        }
    });
}

void ApplyGain(const LXlutBlock& luts, std::uint16_t* s, const std::int16_t* gain,
               std::size_t first, std::size_t n)
{
    if (first >= n)
        return;
    CorrectionRuns(n - first, kCorrectionRunSamples, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = first + from; i < first + to; ++i)
            s[i] = static_cast<std::uint16_t>(LXApplyLogGain(luts, s[i] & 4095, gain[i]));
    });
}

// What a cut applies to each sample on its way into the new buffer, in the order the separate
// passes would: each tap's dark level (the first tap's below column split of the area, as
// SubtractMaskedTapLevels takes it off), then the gain map (every row but the first, as ApplyGain
// does). One pass over the frame instead of three: the samples are read once and written once.
struct CutCorrection {
    const int* tapLevels = nullptr;  // two levels, or null: none taken off
    std::size_t split = 0;           // the second tap's first column, in the area's columns
    const LXlutBlock* luts = nullptr;
    const std::int16_t* gain = nullptr;  // one value per sample of the area, or null: no gain
};

// One row of a cut: each sample loses its tap's level (Taps), floored at 0 with a clipped sample
// kept clipped, and then takes its gain (Gain).
template <bool Taps, bool Gain>
void CutRow(const std::uint16_t* __restrict in, std::uint16_t* __restrict out, std::size_t width, std::size_t split,
            int level0, int level1, const LXlutBlock* luts, const std::int16_t* __restrict gain)
{
    auto part = [&](std::size_t from, std::size_t to, int level) {
        for (std::size_t x = from; x < to; ++x) {
            int v = in[x];
            if constexpr (Taps) {
                v &= 4095;
                v = v >= 4095 ? 4095 : std::max(v - level, 0);
            }
            if constexpr (Gain)
                v = LXApplyLogGain(*luts, v & 4095, gain[x]);
            out[x] = static_cast<std::uint16_t>(v);
        }
    };
    part(0, split, level0);
    part(split, width, level1);
}

// Cuts width x height samples starting at (col, row) of a frame with rows rowLength apart into a
// new buffer, correcting them on the way as `correct` says. False (nothing changed) when the
// rectangle does not lie inside the frame.
bool CutArea(std::uint8_t** pixels, std::size_t& sampleCount, std::size_t rowLength,
             std::size_t col, std::size_t row, std::size_t width, std::size_t height,
             const CutCorrection& correct = {})
{
    if (width == 0 || height == 0 || rowLength == 0 || col + width > rowLength ||
        (row + height - 1) * rowLength + col + width > sampleCount) {
        wxLogWarning("Active area %zux%zu at %zu,%zu does not fit a frame of %zu samples with rows "
                     "of %zu: the area is not cut",
                     width, height, col, row, sampleCount, rowLength);
        return false;
    }
    // The picture goes to a buffer the last capture's frame left where there is one (already
    // mapped), and this frame's buffer is kept for the next picture in turn.
    auto* fresh = LXNewPictureBuffer(static_cast<std::int64_t>(width * height * 2));
    if (fresh == nullptr) {
        wxLogWarning("No memory for the active area %zux%zu: the area is not cut", width, height);
        return false;
    }
    const std::uint16_t* from = PixelSamples(*pixels);
    auto* to = reinterpret_cast<std::uint16_t*>(fresh);
    // Each thread writes (and so first touches) its own rows of the new buffer.
    const bool taps = correct.tapLevels != nullptr;
    const int level0 = taps ? correct.tapLevels[0] : 0, level1 = taps ? correct.tapLevels[1] : 0;
    const std::size_t split = std::min(correct.split, width);
    CorrectionRuns(height, kCorrectionRunSamples / width + 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t y = first; y < last; ++y) {
            const std::uint16_t* in = from + (row + y) * rowLength + col;
            std::uint16_t* out = to + y * width;
            const std::int16_t* gain = correct.gain != nullptr && y > 0 ? correct.gain + y * width : nullptr;
            if (taps && gain)
                CutRow<true, true>(in, out, width, split, level0, level1, correct.luts, gain);
            else if (taps)
                CutRow<true, false>(in, out, width, split, level0, level1, nullptr, nullptr);
            else if (gain)
                CutRow<false, true>(in, out, width, split, 0, 0, correct.luts, gain);
            else
                std::memcpy(out, in, width * 2);
        }
    });
    LXKeepPictureBuffer(*pixels);
    *pixels = fresh;
    sampleCount = width * height;
    return true;
}

// The dark level of the samples of columns [from, to) over rows [top, top + rows) of a frame:
// their median, which the odd hot pixel of a masked column does not move. -1 without columns.
int MaskedLevel(const std::uint16_t* s, std::size_t rowLength, std::size_t from, std::size_t to,
                std::size_t top, std::size_t rows)
{
    if (from >= to)
        return -1;
    std::vector<std::size_t> histogram(4096, 0);
    std::size_t n = 0;
    for (std::size_t y = top; y < top + rows; ++y)
        for (std::size_t x = from; x < to; ++x) {
            ++histogram[s[y * rowLength + x] & 4095];
            ++n;
        }
    std::size_t seen = 0;
    for (int level = 0; level < 4096; ++level) {
        seen += histogram[static_cast<std::size_t>(level)];
        if (2 * seen > n)
            return level;
    }
    return 4095;
}

// The two taps' dark levels that SubtractMaskedTapLevels takes off: false when the area does not
// lie inside the frame or a tap has no masked columns.
bool MaskedTapLevels(const std::uint16_t* s, std::size_t sampleCount, std::size_t rowLength, std::size_t col,
                     std::size_t row, std::size_t width, std::size_t height, int levels[2])
{
    if (width < 2 || height == 0 || rowLength == 0 || col + width > rowLength ||
        (row + height) * rowLength > sampleCount)
        return false;
    levels[0] = MaskedLevel(s, rowLength, 0, col, row, height);
    levels[1] = MaskedLevel(s, rowLength, col + width, rowLength, row, height);
    return levels[0] >= 0 && levels[1] >= 0;
}

// The dark of a two-tap readout (the left and the right half of the active area) that no dark
// frame corrects: each tap's own dark level, read from the masked columns beside it (left of the
// area for the first tap, right of it for the second), is taken off its samples over the area's
// rows, floored at 0; a clipped sample stays clipped. The taps' levels differ, so no single black
// level in the file could stand for both, and a gain map applied afterwards must find the signal
// alone. False (nothing changed) when the area does not lie inside the frame or a tap has no
// masked columns.
bool SubtractMaskedTapLevels(std::uint16_t* s, std::size_t sampleCount, std::size_t rowLength,
                             std::size_t col, std::size_t row, std::size_t width, std::size_t height)
{
    int levels[2];
    if (!MaskedTapLevels(s, sampleCount, rowLength, col, row, width, height, levels))
        return false;
    const std::size_t split = col + width / 2;  // first column of the second tap
    CorrectionRuns(height, kCorrectionRunSamples / width + 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t y = row + first; y < row + last; ++y) {
            std::uint16_t* line = s + y * rowLength;
            for (std::size_t x = col; x < col + width; ++x) {
                const int v = line[x] & 4095;
                line[x] = static_cast<std::uint16_t>(v >= 4095 ? 4095 : std::max(v - levels[x < split ? 0 : 1], 0));
            }
        }
    });
    return true;
}

// Where a picture of width x height lies in a "K0" full readout binned binX x binY: the readout's
// row length and rows, the picture's first column and row and the first column of the right
// readout half, in the readout's samples. The readout lies at the start of a buffer of
// sampleCount samples (a binned readout arrives in a buffer made for the whole sensor). False when
// the buffer cannot hold it or the picture does not fit it.
struct K0Readout {
    std::size_t rowLength = 0, rows = 0, col = 0, row = 0, split = 0, binX = 1;
};
bool PlaceK0Readout(std::size_t sampleCount, std::size_t binX, std::size_t binY, std::size_t width,
                    std::size_t height, K0Readout& k)
{
    RowClamp clamp;
    if (clamp.Setup("K0") != 0 || binX == 0 || binY == 0)
        return false;
    k.binX = binX;
    k.rowLength = clamp.FrameWidth() / binX;
    k.rows = clamp.FrameHeight() / binY;
    k.col = clamp.FirstColumn() / binX;
    k.row = clamp.FirstRow() / binY;
    k.split = clamp.SecondHalfColumn() / binX;
    return width > 0 && height > 0 && sampleCount >= k.rowLength * k.rows && k.col + width <= k.rowLength &&
           k.row + height <= k.rows && k.split > k.col && k.split < k.col + width;
}

// How many readout rows on either side of a row its level is averaged over: the dozen reference
// samples of one row would stripe the rows with their read noise, and the black level wanders
// over hundreds of rows.
constexpr std::size_t kK0LevelReach = 16;

// The dark of a "K0" full readout that no dark frame corrects (a back before its first dark
// signature). The sensor's black level wanders down the rows, differently in each readout half,
// so no single black level in the file could stand for it: each row of each half of the picture
// loses its own level, read in the half's masked reference columns (the mean of the row's samples
// there without its lowest and highest, which a hot masked pixel does not move), averaged over
// the rows within kK0LevelReach of it. Floored at 0; a clipped sample stays clipped.
void SubtractMaskedRowLevels(std::uint16_t* s, const K0Readout& k, std::size_t width, std::size_t height)
{
    std::vector<double> level(height), smoothed(height);
    for (int half = 0; half < 2; ++half) {
        // The half's reference columns in the binned readout, each once.
        std::vector<std::size_t> columns;
        for (const std::uint32_t c : kLXK0ReferenceColumns[half]) {
            const std::size_t x = c / k.binX;
            if (x < k.rowLength && (x < k.col || x >= k.col + width) &&
                std::find(columns.begin(), columns.end(), x) == columns.end())
                columns.push_back(x);
        }
        if (columns.empty())
            continue;
        std::vector<int> values(columns.size());
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint16_t* line = s + (k.row + y) * k.rowLength;
            for (std::size_t i = 0; i < columns.size(); ++i)
                values[i] = line[columns[i]] & 4095;
            std::sort(values.begin(), values.end());
            const std::size_t cut = values.size() >= 4 ? 1 : 0;
            double sum = 0;
            for (std::size_t i = cut; i < values.size() - cut; ++i)
                sum += values[i];
            level[y] = sum / static_cast<double>(values.size() - 2 * cut);
        }
        // A running sum gives each row the mean of the levels within reach (fewer at the ends).
        double window = 0;
        std::size_t from = 0, to = 0;  // the rows [from, to) in the window
        for (std::size_t y = 0; y < height; ++y) {
            for (; to < height && to <= y + kK0LevelReach; ++to)
                window += level[to];
            for (; from + kK0LevelReach < y; ++from)
                window -= level[from];
            smoothed[y] = window / static_cast<double>(to - from);
        }
        const std::size_t first = half == 0 ? k.col : k.split;
        const std::size_t last = half == 0 ? k.split : k.col + width;
        for (std::size_t y = 0; y < height; ++y) {
            const int dark = static_cast<int>(std::lround(smoothed[y]));
            std::uint16_t* line = s + (k.row + y) * k.rowLength;
            for (std::size_t x = first; x < last; ++x) {
                const int v = line[x] & 4095;
                line[x] = static_cast<std::uint16_t>(v >= 4095 ? 4095 : std::max(v - dark, 0));
            }
        }
    }
}

// A dark must be the frame's own size: a dark of another binning or readout (a full-resolution
// dark still selected when a binned capture arrives) would be subtracted out of place, its rows
// and hot columns landing on the wrong pixels.
bool DarkMatches(LXCalibSpan dark, std::size_t n)
{
    if (!dark.data)
        return false;
    if (dark.count != n) {
        wxLogWarning("Dark frame of %zu samples does not match a frame of %zu samples: not applied",
                     dark.count, n);
        return false;
    }
    return true;
}

// A gain map likewise holds one gain for each sample of the picture: a map of another binning
// or sensor would put its gains on the wrong pixels.
bool GainFits(LXCalibSpan gain, std::size_t n)
{
    if (!gain.data)
        return false;
    if (gain.count != n) {
        wxLogWarning("Gain map of %zu samples does not match a picture of %zu samples: not applied",
                     gain.count, n);
        return false;
    }
    return true;
}

std::size_t PictureSamples(const PMTRS_STX& rec)
{
    const int w = rec.siCntPxlsX, h = rec.siCntPxlsY;
    return w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
}

struct FlawRect {
    int x0, y0, x1, y1;
};

FlawRect BinnedFlaw(const PMTRS_STX& rec, int i, bool raiseFirstRow)
{
    const int hb = Bin(rec.siCameraHbin), vb = Bin(rec.siCameraVbin);
    FlawRect r{rec.asiFlawXBeg[i] / hb, rec.asiFlawYBeg[i] / vb, rec.asiFlawXEnd[i] / hb,
               rec.asiFlawYEnd[i] / vb};
    if (raiseFirstRow && r.y0 == 0)
        r.y0 = 1;
    return r;
}

int FlawCount(const PMTRS_STX& rec)
{
    const int n = rec.siCntFlaws;
    if (n < 0 || n > kPmtrsMaxFlaws) {
        wxLogWarning("Flaw count %d is outside 0..%d: the flaw table is limited", n, kPmtrsMaxFlaws);
        return n < 0 ? 0 : kPmtrsMaxFlaws;
    }
    return n;
}

// One entry corrected as CorrectFlawTable corrects a table entry: 0, or 2 (type 1) / 3 (other).
int CorrectOneFlaw(const PMTRS_STX& rec, std::uint16_t* samples, int type, int xb, int yb, int xe,
                   int ye)
{
    const int hb = Bin(rec.siCameraHbin), vb = Bin(rec.siCameraVbin);
    int y0 = yb / vb;
    if (y0 == 0)
        y0 = 1;
    const bool alongRows = type == 1;
    if (InterpolateFlawRun(rec.siCntPxlsX, rec.siCntPxlsY, xb / hb, y0, xe / hb, ye / vb, samples,
                           alongRows) != 0) {
        wxLogWarning("Flaw %d,%d..%d,%d (type %d) lies outside the picture or its neighbours: not "
                     "corrected",
                     xb, yb, xe, ye, type);
        return alongRows ? 2 : 3;
    }
    return 0;
}

// Interpolates n samples at start, start + step, ... between the samples at left and right.
void FillRun(std::uint16_t* s, std::ptrdiff_t left, std::ptrdiff_t start, std::ptrdiff_t right,
             std::ptrdiff_t step, int n)
{
    const int L = s[left] & 4095, R = s[right] & 4095;
    for (int i = 1; i <= n; ++i)
        s[start + (i - 1) * step] = static_cast<std::uint16_t>(L + (R - L) * i / (n + 1));
}

bool IsNumberWord(const std::string& word, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str())
        return false;
    value = static_cast<int>(std::clamp(v, -2147483647L, 2147483647L));
    return true;
}

}  // namespace

bool LXK4ActiveArea(const PMTRS_STX& rec, std::size_t binX, std::size_t frameSamples, std::size_t width,
                    std::size_t height, std::size_t& rowLength, std::size_t& col, std::size_t& row)
{
    const std::size_t b = std::max<std::size_t>(binX, 1);
    auto places = [&](std::size_t length, std::size_t x, std::size_t y) {
        rowLength = length;
        col = x;
        row = y;
        return width > 0 && height > 0 && length > 0 && x + width <= length &&
               (y + height - 1) * length + x + width <= frameSamples;
    };
    if (places(LXNoteInteger(rec.achNoteC) / b, LXNoteInteger(rec.achNoteA) / b, LXNoteInteger(rec.achNoteB) / b))
        return true;
    const std::size_t notes[3] = {rowLength, col, row};
    AdaptiveDarkSignature sensor;
    int code = 0;
    sensor.Init("K4", code);
    std::int32_t table[75];
    const bool known = code == 0 && sensor.GetRegions(table) == 0 && table[0] > 0 && table[6] >= 0 && table[8] >= 0;
    sensor.Free();
    if (known && places(static_cast<std::size_t>(table[0]) / b, static_cast<std::size_t>(table[6]) / b,
                        static_cast<std::size_t>(table[8]) / b))
        return true;
    // Neither: the notes' figures, which the cut refuses in words.
    rowLength = notes[0];
    col = notes[1];
    row = notes[2];
    return false;
}

std::uint32_t LXNoteInteger(const char note[32])
{
    const auto* b = reinterpret_cast<const unsigned char*>(note);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

int InterpolateFlawRun(int width, int height, int x0, int y0, int x1, int y1,
                       std::uint16_t* samples, bool alongRows)
{
    if (!samples || x0 < 0 || y0 < 0 || x1 < x0 || x1 >= width || y1 < y0 || y1 >= height)
        return 10;
    if (alongRows) {
        const int n = (x1 - x0 + 2) / 2, m = (x1 - x0 + 1) / 2;
        // Neighbours: two columns before the run and at x0 + 2n; one before and x0 + 2m + 1.
        if (x0 - 2 < 0 || x0 + 2 * n >= width || (m > 0 && x0 + 2 * m + 1 >= width))
            return 10;
        for (int y = y0; y <= y1; ++y) {
            std::uint16_t* row = samples + static_cast<std::size_t>(y) * width;
            FillRun(row, x0 - 2, x0, x0 + 2 * n, 2, n);
            if (m > 0)
                FillRun(row, x0 - 1, x0 + 1, x0 + 2 * m + 1, 2, m);
        }
    } else {
        const int rows = y1 - y0 + 1, n = (rows + 1) / 2, m = rows / 2;
        if (y0 - 2 < 0 || y0 + 2 * n >= height || (m > 0 && y0 + 2 * m + 1 >= height))
            return 10;
        const std::ptrdiff_t w = width;
        for (int x = x0; x <= x1; ++x) {
            std::uint16_t* col = samples + x;
            FillRun(col, (y0 - 2) * w, y0 * w, (y0 + 2 * n) * w, 2 * w, n);
            if (m > 0)
                FillRun(col, (y0 - 1) * w, (y0 + 1) * w, (y0 + 2 * m + 1) * w, 2 * w, m);
        }
    }
    return 0;
}

int CorrectFlawTable(const PMTRS_STX& rec, std::uint16_t* samples)
{
    if (!samples)
        return 1;
    const int count = FlawCount(rec);
    for (int i = 0; i < count; ++i) {
        const int r = CorrectOneFlaw(rec, samples, rec.asiFlawType[i], rec.asiFlawXBeg[i],
                                     rec.asiFlawYBeg[i], rec.asiFlawXEnd[i], rec.asiFlawYEnd[i]);
        if (r != 0)
            return r;
    }
    return 0;
}

int CorrectCapture(PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan dark, LXCalibSpan gain,
                   std::uint8_t** pixels, std::size_t& sampleCount, const char* model,
                   bool darkClamping)
{
    if (rec.siCameraHbin == 0)
        rec.siCameraHbin = 1;
    if (rec.siCameraVbin == 0)
        rec.siCameraVbin = 1;
    if (!pixels || !*pixels)
        return 1;

    const std::string code = model ? model : "";
    const std::size_t width = rec.siCntPxlsX > 0 ? static_cast<std::size_t>(rec.siCntPxlsX) : 0;
    const std::size_t height = rec.siCntPxlsY > 0 ? static_cast<std::size_t>(rec.siCntPxlsY) : 0;
    const std::size_t picture = width * height;

    // The frame to correct: the full sensor frame of a clamped K0 or K746 capture, else the
    // picture itself.
    bool fullFrame = false;
    std::size_t rowLength = width, rows = height, firstCol = 0, firstRow = 0;
    if (darkClamping && (code == "K0" || code == "K746")) {
        if (code == "K0") {
            RowClamp clamp;
            clamp.Setup(code.c_str());
            firstCol = clamp.FirstColumn();
            firstRow = clamp.FirstRow();
            rowLength = clamp.FrameWidth();
            rows = clamp.FrameHeight();
        } else {
            rowLength = 4096;
            rows = 2703;
            firstCol = 44;
            firstRow = 15;
        }
        fullFrame = true;
        if (sampleCount < rowLength * rows) {
            wxLogWarning("Capture of %zu samples is not a full %zux%zu frame: corrected as it arrived",
                         sampleCount, rowLength, rows);
            fullFrame = false;
            rowLength = width;
            rows = height;
        }
    }

    if (code == "K4" && sampleCount != picture) {
        // The full readout: the active area is cut out by the notes. A frame that already is the
        // picture has nothing to cut.
        std::size_t rowLength = 0, col = 0, row = 0;
        LXK4ActiveArea(rec, rec.siCameraHbin, sampleCount, width, height, rowLength, col, row);
        // Without a dark frame of the picture's size (a back before its first dark, or before its
        // first signature), each tap's dark comes from its masked columns, while they are still
        // there; the record then names no dark file.
        const bool darkFrame = dark.data && dark.count == picture;
        int levels[2];
        const bool taps = rec.darkDone == 0 && !darkFrame &&
                          MaskedTapLevels(PixelSamples(*pixels), sampleCount, rowLength, col, row, width, height, levels);
        // The taps' levels and the gain map are applied as the area is cut (one pass over the
        // frame); the gain only when no dark frame is left to come off between them.
        const bool darkLeft = !taps && rec.darkDone == 0 && DarkMatches(dark, picture);
        const bool gainNow = !darkLeft && rec.gainDone == 0 && GainFits(gain, picture);
        CutCorrection correct;
        if (taps) {
            correct.tapLevels = levels;
            correct.split = width / 2;
        }
        if (gainNow) {
            correct.luts = &luts;
            correct.gain = gain.data;
        }
        if (!CutArea(pixels, sampleCount, rowLength, col, row, width, height, correct)) {
            // The frame stays the readout: it still loses its taps' dark, in place.
            if (taps && SubtractMaskedTapLevels(PixelSamples(*pixels), sampleCount, rowLength, col, row, width, height)) {
                rec.darkDone = 1;
                std::memset(rec.achFileCorDark, 0, sizeof rec.achFileCorDark);
                rec.darkTime = 0;
            }
            return 1;
        }
        if (taps) {
            rec.darkDone = 1;
            std::memset(rec.achFileCorDark, 0, sizeof rec.achFileCorDark);
            rec.darkTime = 0;
        }
        if (gainNow)
            rec.gainDone = 1;
    }

    if (code == "K0" && !fullFrame && sampleCount != picture) {
        // A full readout that no clamping uses (the adaptive dark's readout of a back whose
        // captures go without a signature): the picture is cut out of it here. Without a dark
        // frame of the picture's size, each row of each readout half loses its own dark first,
        // from the masked columns that are still there; the record then names no dark file.
        K0Readout k;
        if (!PlaceK0Readout(sampleCount, rec.siCameraHbin, rec.siCameraVbin, width, height, k)) {
            wxLogWarning(
                "Capture of %zu samples is neither its %zux%zu picture nor the sensor's full readout: "
                "not corrected",
                sampleCount, width, height);
            return 1;
        }
        const bool darkFrame = dark.data && dark.count == picture;
        if (rec.darkDone == 0 && !darkFrame) {
            SubtractMaskedRowLevels(PixelSamples(*pixels), k, width, height);
            rec.darkDone = 1;
            std::memset(rec.achFileCorDark, 0, sizeof rec.achFileCorDark);
            rec.darkTime = 0;
        }
        if (!CutArea(pixels, sampleCount, k.rowLength, k.col, k.row, width, height))
            return 1;
    }

    const std::size_t frame = fullFrame ? rowLength * rows : picture;
    if (frame == 0 || sampleCount < frame) {
        wxLogWarning("Capture of %zu samples is smaller than its %zux%zu picture: not corrected",
                     sampleCount, width, height);
        return 1;
    }

    if (rec.darkDone == 0 && DarkMatches(dark, frame)) {
        SubtractDark(PixelSamples(*pixels), frame, dark);
        rec.darkDone = 1;
    }

    if (fullFrame && !CutArea(pixels, sampleCount, rowLength, firstCol, firstRow, width, height))
        return 1;

    if (rec.gainDone == 0 && GainFits(gain, picture)) {
        ApplyGain(luts, PixelSamples(*pixels), gain.data, width, picture);
        rec.gainDone = 1;
    }

    if (rec.flawDone == 1 || rec.diagBytes != 0)
        return 0;
    if (CorrectFlawTable(rec, PixelSamples(*pixels)) != 0)
        return 3;
    rec.flawDone = 1;
    return 0;
}

int ApplyGainAndFlaws(PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan gain,
                      std::uint8_t** pixels, std::size_t sampleCount, const LXSignatureFlaws* flaws)
{
    if (!pixels || !*pixels)
        return 1;
    const std::size_t picture = PictureSamples(rec);
    if (picture == 0 || sampleCount < picture) {
        wxLogWarning("Capture of %zu samples is smaller than its %dx%d picture: not corrected",
                     sampleCount, rec.siCntPxlsX, rec.siCntPxlsY);
        return 1;
    }
    std::uint16_t* s = PixelSamples(*pixels);
    if (rec.gainDone == 0 && GainFits(gain, picture)) {
        ApplyGain(luts, s, gain.data, static_cast<std::size_t>(rec.siCntPxlsX), picture);
        rec.gainDone = 1;
    }
    if (rec.flawDone != 0 || rec.diagBytes != 0)
        return 0;
    if (CorrectFlawTable(rec, s) != 0)
        return 3;
    if (flaws) {
        int n = flaws->count;
        if (n < 0 || n > kLXSignatureFlawMax) {
            wxLogWarning("Signature flaw count %d is outside 0..%d: the list is limited", n,
                         kLXSignatureFlawMax);
            n = n < 0 ? 0 : kLXSignatureFlawMax;
        }
        for (int i = 0; i < n; ++i)
            if (CorrectOneFlaw(rec, s, flaws->kind[i], flaws->xBeg[i], flaws->yBeg[i],
                               flaws->xEnd[i], flaws->yEnd[i]) != 0)
                return 3;
    }
    rec.flawDone = 1;
    return 0;
}

bool LXGainDue(const PMTRS_STX& rec, LXCalibSpan gain, std::size_t sampleCount)
{
    const std::size_t picture = PictureSamples(rec);
    return rec.gainDone == 0 && picture > 0 && sampleCount >= picture && gain.data != nullptr && gain.count == picture;
}

void LXApplyGainSpan(const PMTRS_STX& rec, const LXlutBlock& luts, LXCalibSpan gain, std::uint16_t* samples,
                     std::size_t from, std::size_t to)
{
    const std::size_t first = std::max(from, static_cast<std::size_t>(std::max<int>(rec.siCntPxlsX, 0)));
    const std::size_t end = std::min(to, PictureSamples(rec));
    for (std::size_t i = first; i < end; ++i)
        samples[i] = static_cast<std::uint16_t>(LXApplyLogGain(luts, samples[i] & 4095, gain.data[i]));
}

LXColumnDirective ParseColumnDirective(const PMTRS_STX* rec)
{
    LXColumnDirective d;
    if (!rec) {
        d.status = 3;
        return d;
    }
    // Words of the four notes, each note read up to its terminating zero (or its 32 bytes);
    // blanks and other control bytes separate words.
    std::vector<std::string> words;
    for (const char* note : {rec->achNoteA, rec->achNoteB, rec->achNoteC, rec->achNoteD}) {
        std::string word;
        for (int i = 0; i < 32 && note[i] != 0; ++i) {
            const auto c = static_cast<unsigned char>(note[i]);
            if (c <= ' ') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += static_cast<char>(c);
            }
        }
        if (!word.empty())
            words.push_back(word);
    }
    std::size_t k = 0;
    while (k < words.size() && words[k].rfind("<666>", 0) != 0)
        ++k;
    if (k == words.size())
        return d;  // no directive
    d.status = 2;
    int p1 = 0, p2 = 0;
    if (k + 1 >= words.size() || !IsNumberWord(words[k + 1], p1) || p1 < 0 || p1 > 100)
        return d;
    if (k + 2 >= words.size() || !IsNumberWord(words[k + 2], p2) || p2 < p1 || p2 > 100)
        return d;
    d.low = static_cast<int>(p1 / 100.0 * 4095 + 0.5);
    d.high = static_cast<int>(p2 / 100.0 * 4095 + 0.5);
    for (std::size_t i = k + 3; i < words.size(); ++i) {
        int column = 0;
        if (!IsNumberWord(words[i], column) || column < 0 || column >= rec->siCntPxlsX)
            break;
        if (std::find(d.columns.begin(), d.columns.end(), column) == d.columns.end())
            d.columns.push_back(column);
    }
    if (!d.columns.empty())
        d.status = 1;
    return d;
}

void ApplyFadedGain(const PMTRS_STX& rec, const LXlutBlock& luts, const std::int16_t* gain,
                    std::uint16_t* samples, const LXColumnDirective& directive)
{
    if (!gain || !samples || rec.siCntPxlsX <= 0 || rec.siCntPxlsY <= 0)
        return;
    const int width = rec.siCntPxlsX, height = rec.siCntPxlsY;
    std::vector<std::uint8_t> listed(static_cast<std::size_t>(width), 0);
    for (int c : directive.columns)
        if (c >= 0 && c < width)
            listed[static_cast<std::size_t>(c)] = 1;
    const int low = directive.low, high = directive.high;
    for (int y = 0; y < height; ++y) {
        std::uint16_t* row = samples + static_cast<std::size_t>(y) * width;
        const std::int16_t* g = gain + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int v = row[x];
            if (v >= 4095)
                continue;
            int gv = g[x];
            if (listed[static_cast<std::size_t>(x)]) {
                if (v < low) {
                    gv = 0;
                } else if (v < high) {
                    const double f = static_cast<double>(gv) * (v - low) / (high - low);
                    const double r = f < 0 ? -std::floor(-f + 0.5) : std::floor(f + 0.5);
                    gv = static_cast<int>(std::clamp(r, -32768.0, 32767.0));
                }
            }
            row[x] = static_cast<std::uint16_t>(LXApplyLogGain(luts, v, gv));
        }
    }
}

namespace {

// The flaw pass of a three-shot capture: saturated single pixels in the good area, then each
// table entry from its adjacent neighbours.
void TripleFlawPass(const PMTRS_STX& rec, std::uint16_t* s)
{
    const int width = rec.siCntPxlsX, height = rec.siCntPxlsY;
    const int count = FlawCount(rec);
    std::vector<FlawRect> rects;
    for (int i = 0; i < count; ++i) {
        const FlawRect r = BinnedFlaw(rec, i, false);
        if (r.x0 < 0 || r.y0 < 0 || r.x1 < r.x0 || r.y1 < r.y0 || r.x1 >= width || r.y1 >= height) {
            wxLogWarning("Flaw %d (%d,%d..%d,%d) lies outside the %dx%d picture: skipped", i, r.x0,
                         r.y0, r.x1, r.y1, width, height);
            rects.push_back({-1, -1, -2, -2});
            continue;
        }
        rects.push_back(r);
    }
    auto mark = [&](bool set) {
        for (const FlawRect& r : rects)
            for (int y = r.y0; y <= r.y1 && r.x0 >= 0; ++y)
                for (int x = r.x0; x <= r.x1; ++x) {
                    std::uint16_t& v = s[static_cast<std::size_t>(y) * width + x];
                    v = static_cast<std::uint16_t>(set ? (v | 0x8000) : (v & 0x7FFF));
                }
    };
    mark(true);

    // The good area, kept inside the picture.
    const int gx0 = std::max<int>(rec.siXBegGood, 0), gy0 = std::max<int>(rec.siYBegGood, 0);
    const int gx1 = std::min<int>(rec.siXEndGood, width - 1);
    const int gy1 = std::min<int>(rec.siYEndGood, height - 1);
    auto at = [&](int x, int y) -> std::uint16_t& { return s[static_cast<std::size_t>(y) * width + x]; };
    for (int y = gy0; y <= gy1; ++y)
        for (int x = gx0; x <= gx1; ++x) {
            const std::uint16_t v = at(x, y);
            if ((v & 0x8000) || (v & 0x7FFF) < 4095)
                continue;
            const int nx[4] = {x, x, x - 1, x + 1};
            const int ny[4] = {y - 1, y + 1, y, y};
            std::uint16_t sum = 0;
            int counted = 0;
            bool saturatedNeighbour = false;
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < gx0 || nx[k] > gx1 || ny[k] < gy0 || ny[k] > gy1)
                    continue;
                const std::uint16_t n = at(nx[k], ny[k]);
                if (n & 0x8000)
                    continue;
                if ((n & 0x7FFF) >= 4095) {
                    saturatedNeighbour = true;
                    break;
                }
                sum = static_cast<std::uint16_t>(sum + n);
                ++counted;
            }
            if (!saturatedNeighbour && counted > 0)
                at(x, y) = static_cast<std::uint16_t>(sum / counted);
        }
    mark(false);

    for (int i = 0; i < count; ++i) {
        const FlawRect& r = rects[static_cast<std::size_t>(i)];
        if (r.x0 < 0)
            continue;
        const int type = rec.asiFlawType[i];
        if (type == 1) {
            if (r.x0 - 1 < 0 || r.x1 + 1 >= width)
                continue;
            for (int y = r.y0; y <= r.y1; ++y) {
                const int L = at(r.x0 - 1, y), R = at(r.x1 + 1, y);
                for (int c = r.x0; c <= r.x1; ++c)
                    at(c, y) = static_cast<std::uint16_t>(L + (R - L) * (c - r.x0 + 1) / (r.x1 - r.x0 + 2));
            }
        } else if (type == 2) {
            if (r.y0 - 1 < 0 || r.y1 + 1 >= height)
                continue;
            for (int x = r.x0; x <= r.x1; ++x) {
                const int T = at(x, r.y0 - 1), B = at(x, r.y1 + 1);
                for (int c = r.y0; c <= r.y1; ++c)
                    at(x, c) = static_cast<std::uint16_t>(T + (B - T) * (c - r.y0 + 1) / (r.y1 - r.y0 + 2));
            }
        }
    }
}

}  // namespace

int QuickCorrectTriple(PMTRS_STX* rec, const LXlutBlock* luts, LXCalibSpan dark, LXCalibSpan gain,
                       LXimage* image, const char* model)
{
    if (!rec || !luts || !image || !image->m_pixels)
        return 1;
    const std::string code = model ? model : "";
    std::size_t count = image->m_width > 0 && image->m_height > 0
                            ? static_cast<std::size_t>(image->m_width) * image->m_height
                            : 0;
    if (image->m_pixelBytes >= 0)
        count = std::min(count, static_cast<std::size_t>(image->m_pixelBytes) / 2);

    const std::size_t width = rec->siCntPxlsX > 0 ? static_cast<std::size_t>(rec->siCntPxlsX) : 0;
    const std::size_t height = rec->siCntPxlsY > 0 ? static_cast<std::size_t>(rec->siCntPxlsY) : 0;
    // The image record is packed: its buffer pointer is copied out, cut, and stored back rather
    // than reached through a pointer to the misaligned member.
    std::uint8_t* pixels = image->m_pixels;
    const bool cut = code == "K4" &&
                     CutArea(&pixels, count, LXNoteInteger(rec->achNoteC), LXNoteInteger(rec->achNoteA),
                             LXNoteInteger(rec->achNoteB), width, height);
    image->m_pixels = pixels;
    if (cut) {
        image->m_width = static_cast<std::int16_t>(width);
        image->m_height = static_cast<std::int16_t>(height);
        image->m_pixelBytes = static_cast<std::int32_t>(2 * width * height);
    }

    std::uint16_t* s = PixelSamples(image->m_pixels);
    if (DarkMatches(dark, count)) {
        SubtractDark(s, count, dark);
        rec->darkDone = 1;
    }

    const LXColumnDirective directive = ParseColumnDirective(rec);
    if (directive.status == 3)
        return 0;

    const std::size_t picture = width * height;
    if (picture == 0 || count < picture) {
        wxLogWarning("Capture of %zu samples is smaller than its %zux%zu picture: gain and flaws "
                     "skipped",
                     count, width, height);
        return 0;
    }
    if (GainFits(gain, picture)) {
        if (directive.status == 1)
            ApplyFadedGain(*rec, *luts, gain.data, s, directive);
        else
            ApplyGain(*luts, s, gain.data, 0, picture);
        rec->gainDone = 1;
    }
    TripleFlawPass(*rec, s);
    return 0;
}

int FlatFieldDivide(int& overflow, std::uint16_t* out, const std::uint16_t* picture,
                    const std::uint16_t* flat, int width, int height, bool output12,
                    bool fixedLevel, double level)
{
    if (!out || !picture || !flat || width < 1 || width > 65535 || height < 1 || height > 65535)
        return 1;
    if (fixedLevel && !(level > 0.0 && level <= 1.0))
        return 1;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    double c = 0.0;
    if (fixedLevel) {
        c = level * 4095.0;
    } else {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += flat[i];
        c = sum / static_cast<double>(n);
    }
    overflow = 0;
    const double top = output12 ? 4095.0 : 65535.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (flat[i] == 0) {
            out[i] = 0;
            continue;
        }
        double f = c / flat[i] * picture[i];
        if (f > top) {
            f = top;
            overflow = 1;
        }
        const auto v = static_cast<std::uint32_t>(f + 0.5);
        out[i] = static_cast<std::uint16_t>(output12 ? (v << 4) : v);
    }
    return 0;
}
