#pragma once
// Adaptive dark signatures of the two large camera-back sensors ("K0" and "K4").
//
// A signature keeps two full-frame planes built from two accumulated dark series: an offset
// plane (the dark pattern at the minimum exposure) and a dark-current plane (what the pattern
// gains up to the reference exposure), both in eighths of a count. For a capture it measures in
// the capture's own masked columns and rows how much dark current the capture carries and where
// its baseline lies, predicts the full dark frame and subtracts it, keeping only the active area.
// A prediction is reused while the measured dark level stays within a tolerance.
//
// Signatures are stored in ".ads" files (header "ZP Adapt Dark"). The object has no global
// state, returns once its work is done (Build's planes and Correct's prediction and subtraction
// are shared out to the program's workers) and reports failures as small integer codes with fixed
// texts (ErrorText). A Load that fails after it started reading the planes leaves the object not
// loaded, so that a half-read signature is never applied.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#pragma pack(push, 1)
// The 84-byte header of an ".ads" file, little-endian.
struct LXadsHeader {
    char magic[13];            // "ZP Adapt Dark", no terminator
    std::uint8_t version[3];   // 111, 1, 0
    char sensor[16];           // "K0" or "K4", NUL-padded
    std::uint32_t created;     // seconds since 1970-01-01 UTC, low 32 bits
    char description[32];      // at most 31 characters, NUL-padded
    double offsetMean;         // mean of the offset plane over the active area (eighths)
    double currentMean;        // mean of the dark-current plane over the active area (eighths)
};
#pragma pack(pop)
static_assert(sizeof(LXadsHeader) == 84, "the signature header is 84 bytes");
static_assert(offsetof(LXadsHeader, sensor) == 16 && offsetof(LXadsHeader, created) == 32 &&
                  offsetof(LXadsHeader, description) == 36 &&
                  offsetof(LXadsHeader, offsetMean) == 68 && offsetof(LXadsHeader, currentMean) == 76,
              "signature header layout");

// Hands over corrected rows of the active area as Correct finishes them: `count` rows from row
// `first`, which begin at `rows` (ActiveWidth() samples each). Called on the threads that
// correct, at once for different rows; every row is handed over once, and no row changes after.
using LXDarkRowsDone = std::function<void(std::uint16_t* rows, std::size_t first, std::size_t count)>;

constexpr int kAdsMaxDefects = 2048;
constexpr std::size_t kAdsDefectBlockSize = 20482;  // int16 count + five int16[2048]

class AdaptiveDarkSignature {
public:
    AdaptiveDarkSignature();
    ~AdaptiveDarkSignature();
    AdaptiveDarkSignature(const AdaptiveDarkSignature&) = delete;
    AdaptiveDarkSignature& operator=(const AdaptiveDarkSignature&) = delete;

    // Prepares the object for a sensor code ("K0", "4637_65M" or "K4"). code: 0; 1 unknown or
    // missing code; 4 an allocation failed.
    void Init(const char* sensorCode, int& code);
    // Releases the region table and every buffer.
    void Free();

    // Builds three signature files from one pair of accumulation files (W x H uint16 sums of
    // Nmin and Nref dark frames): output3 with scale 1.0, output2 with 0.5, output1 with 0.25.
    int Build(const char* output1, const char* output2, const char* output3, const char* minAccum,
              const char* refAccum, const char* text1, const char* text2, const char* text3);
    // Reads an ".ads" file made for this object's sensor.
    int Load(const char* path);
    // Checks an ".ads" file as Load would take it, without reading its planes: its header is
    // this sensor's, and the file is long enough for the planes and defect tables it says it
    // holds. Its creation time (the reference value Load would give) into created. Load's codes.
    int Check(const char* path, std::int32_t& created) const;
    // Predicts when needed and subtracts the predicted dark; the frame (W x H) receives the
    // corrected active area packed at its start; levels[16] the region dark levels.
    int Correct(std::int16_t levels[16], std::uint16_t* frame, double tolerance);
    // The same into out, ActiveWidth() x ActiveHeight() samples of a buffer of its own (or the
    // frame itself, as above); the frame is only read then. rowsDone, when given, receives the
    // corrected rows (into a buffer of their own, each band as soon as it is corrected, while it
    // is still in the processor's cache), so that a caller's next step on them needs no pass of
    // its own over the picture.
    int Correct(std::int16_t levels[16], const std::uint16_t* frame, std::uint16_t* out, double tolerance,
                const LXDarkRowsDone& rowsDone = {});
    // Dark level of each half from the frame's masked anchor area. 1 for a null pointer.
    int RegionLevels(std::int16_t levels[16], const std::uint16_t* frame) const;
    // Fills int32[75] with the frame and active geometry and the halves. 1 for a null table or an
    // object whose Init failed.
    int GetRegions(std::int32_t table[75]) const;
    // Minimum exposure, Nmin, reference exposure, Nref.
    int GetCaptureSchedule(std::int32_t out[4]) const;
    int GetDescription(char out[32]) const;
    int GetReferenceValue(std::int32_t& out) const;
    // Copies the 20,482-byte defect block of the loaded signature.
    int CopyTables(void* out) const;
    static const char* ErrorText(int code);
    // Threads Build and Correct may use (1 or more; the results do not depend on it).
    void SetThreads(int threads) { m_threads = threads < 1 ? 1 : threads; }

    // Geometry of the sensor (0 before Init).
    int SensorIndex() const { return m_index; }
    std::uint32_t FrameWidth() const { return m_W; }
    std::uint32_t FrameHeight() const { return m_H; }
    std::uint32_t ActiveWidth() const { return m_activeW; }
    std::uint32_t ActiveHeight() const { return m_activeH; }
    bool Loaded() const { return m_loaded; }
    // Mean of the region scales of the last prediction (1e-100 after Init).
    double LastMeanScale() const { return m_lastMeanScale; }
    // Size in bytes of a signature file of this sensor with n defects.
    std::uint64_t FileSize(int defects) const;

private:
    struct Region {
        int x0, x1, width, y0, y1, rows, refCol, refRow;
        int half[4];    // left, right, top, bottom
        int anchor[4];
        int probe[4];
        int marker;     // -1 every row; 0 or 1 every second row
        int pixels;
    };

    int Step(const Region& r) const { return r.marker == -1 ? 1 : 2; }
    // The values of v clipped (in place) and smoothed into out.
    void Profile(std::vector<double>& v, double* out) const;
    void RowProfile(const std::uint16_t* image, const Region& r, double* out);
    // "K0": the black level about each row of a region (one value per row), from the mean of
    // its half's masked reference columns over the rows a few each way. False (near emptied)
    // for the other sensor.
    bool NearRowLevels(const std::uint16_t* image, const Region& r, std::vector<double>& near) const;
    void ColumnProfile(const std::uint16_t* image, const Region& r, double* out);
    double FitScale(const std::uint16_t* frame, const Region& r);
    // What a prediction of a region's rows takes from the frame: its scale and, for "K0", its
    // profiles and the column profile's value at the half's outer column.
    struct RegionFit {
        double scale = 0, c = 0;
        std::vector<double> columns, rows;
    };
    // Fits every region to the frame (and makes the prediction's buffer): 0, 2 nothing loaded,
    // 4 no memory.
    int FitRegions(const std::uint16_t* frame, std::vector<RegionFit>& fits);
    // Predicts the regions' rows that lie within active rows first .. last - 1.
    void PredictRows(const std::vector<RegionFit>& fits, int first, int last);
    // The smoothed column and row profiles of each plane's accumulation and region ("K0").
    void MakeProfiles(const std::uint16_t* accMin, const std::uint16_t* accRef);
    void MakePlanes(const std::uint16_t* accMin, const std::uint16_t* accRef, double f);
    void MakeDefects(const std::uint16_t* accRef);
    bool AllocatePlanes();
    int WriteSignature(const char* path);

    int m_index = -1;
    std::uint32_t m_W = 0, m_H = 0;
    std::size_t m_pixels = 0;
    int m_regionCount = 0, m_halfCount = 0;
    double m_clip = 100.0;
    int m_rowRadius = 300, m_colRadius = 300;
    std::int32_t m_minExposure = 0, m_nMin = 0, m_refExposure = 0, m_nRef = 0;
    std::uint16_t m_pedestal = 0, m_defectLevel = 0;
    std::vector<Region> m_regions;
    int m_activeLeft = 0, m_activeRight = 0, m_activeTop = 0, m_activeBottom = 0;
    std::uint32_t m_activeW = 0, m_activeH = 0;
    std::size_t m_activePixels = 0;
    int m_maxWidth = 0, m_maxRows = 0, m_profileLength = 0;

    std::unique_ptr<std::int16_t[]> m_offset;
    std::unique_ptr<std::int16_t[]> m_current;
    std::unique_ptr<std::uint16_t[]> m_predicted;
    std::vector<double> m_colProfile, m_rowProfile, m_refProfile, m_residual;
    struct PlaneProfiles {
        std::vector<double> columns, rows;
    };
    std::vector<PlaneProfiles> m_planeProfiles;  // plane-major, then region
    int m_threads = DefaultThreads();
    static int DefaultThreads();

    LXadsHeader m_header{};
    std::vector<std::int16_t> m_defects;  // 10,241 entries: the defect block
    bool m_loaded = false;
    bool m_stale = false;
    bool m_predicted_ = false;
    double m_lastMeanScale = 1e-100;
    // "K0": the rows' black levels (NearRowLevels) of each region of the frame last predicted.
    std::vector<std::vector<double>> m_predictedNear;
};
