#pragma once
// LabSampler: measures colour targets in 8-bit CIELAB pictures and converts such pictures to
// Adobe RGB (1998).
//
// An 8-bit Lab picture holds three bytes per pixel, rows without padding: L* x 255 / 100 as an
// unsigned byte, then a* and b* as signed bytes. The sampler keeps the geometry of a set of equal
// rectangular sample boxes, either spaced evenly on a line between two end centres or laid out as
// a grid spanned by four corner centres (sample i lies in row i / columns, column i % columns),
// averages single rectangles for the pixel readout, writes the boxes' mean Lab values to a CGATS
// measurement file, and converts whole pictures through three 16 MiB lookup tables.
//
// The tables are made once per process: read from "LabToAdobeRGB.tbl" in the program's data
// folder, or computed and written there when that file is missing or not valid. Every sampler
// shares that one read-only set, so samplers on the GUI and contact-sheet threads may be made and
// used at the same time. A table file that cannot be written is logged and the tables in memory
// are used all the same.
//
// Operations that can fail return a result code 0..25 whose text ErrorText gives. A call that
// fails one of its checks changes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

struct LabRgbTables;

class LabSampler {
public:
    // Empty: no tables, no image size, no geometry.
    LabSampler();
    // As the default constructor followed by SetImageSize(width, height); status receives its code.
    LabSampler(std::uint32_t width, std::uint32_t height, int& status);
    ~LabSampler();
    LabSampler(const LabSampler&) = delete;
    LabSampler& operator=(const LabSampler&) = delete;

    // Image size (1..65535 each) and the largest sample box the geometry calls accept (1 up to
    // the image size). The first success makes the tables ready; another width or height drops
    // the geometry.
    int SetImageSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSampleWidth,
                     std::uint32_t maxSampleHeight);
    int SetImageSize(std::uint32_t width, std::uint32_t height);

    // count boxes evenly on the line between the end centres (x[0], y[0]) and (x[1], y[1]),
    // starting at end `order` (0 or 1). A line at least as wide as it is tall is a column of
    // one-sample rows, a steeper one a single row.
    int SetLineSamples(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t order,
                       std::uint32_t count, std::uint32_t sampleWidth, std::uint32_t sampleHeight);
    // A grid of columns x rows boxes (at most 100000) spanned by four corner centres that follow
    // each other clockwise on the screen around a convex quadrilateral. Rows start on the edge
    // from corner startCorner to the next corner and end on the edge of the two corners before
    // it.
    int SetGridSamples(const std::uint32_t* x, const std::uint32_t* y, std::uint32_t startCorner,
                       std::uint32_t columns, std::uint32_t rows, std::uint32_t sampleWidth,
                       std::uint32_t sampleHeight);
    // Copies the first min(n, SampleCount()) boxes (inclusive edges); rowStart[i] is 1 for the
    // first box of each row.
    int GetSamples(std::uint8_t* rowStart, std::uint32_t* left, std::uint32_t* top,
                   std::uint32_t* right, std::uint32_t* bottom, std::uint32_t n) const;
    // Number of boxes of the geometry; 0 without one.
    std::uint32_t SampleCount() const;
    std::uint32_t Columns() const { return m_columns; }
    std::uint32_t Rows() const { return m_rows; }

    // Mean of the inclusive rectangle x0..x1, y0..y1 of a picture of the size last set: L* in
    // whole units (0..100), a* and b* rounded half away from zero (-128..127).
    int AverageLab(const std::uint8_t* labImage, std::uint32_t x0, std::uint32_t x1,
                   std::uint32_t y0, std::uint32_t y1, int& L, int& a, int& b) const;

    // Converts a Lab picture of the size last set into 8-bit Adobe RGB (1998): three bytes per
    // pixel in the order blue, green, red (as the program's display buffers), rows without
    // padding, the same layout as the input.
    int LabToAdobeRgb(std::uint8_t* rgbOut, const std::uint8_t* labIn) const;

    // The text of a result code.
    static const char* ErrorText(int code);

    // Writes the mean L*, a*, b* of every box of the geometry, measured in labImage, to a CGATS
    // text file at path (created or replaced; lines end in CR LF). text, when given (even an
    // empty one), is written as a free first line.
    int WriteLabCgats(const char* path, const std::uint8_t* labImage, const char* text);

    // ---- Steps of the operations above --------------------------------------------------------
    // Takes the process's shared tables, loading or building them first when no sampler has.
    int LoadTables();
    // Fills three arrays of 16,777,216 bytes with the Adobe RGB red, green and blue of every
    // Lab pixel (index L x 65536 + a x 256 + b, the bytes taken unsigned).
    static void BuildTables(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
    // Fills the boxes' mean L*, a*, b*; 0 or 22.
    int ComputeLabMeans(const std::uint8_t* labImage);
    // The sample name of a box, numbers counted from 1: the row in letters (A..Z, AA..ZZ, ...),
    // then the column, right-aligned in seven characters.
    static std::string SampleName(std::uint32_t column, std::uint32_t row);
    // The local date and time as "month/day/year, hour:minutes AM|PM" (12-hour clock from 0);
    // empty when the clock cannot be read.
    static std::string CreatedText();

    // The table file: "LabToAdobeRGB.tbl" in the program's data folder.
    static wxString TableFilePath();
    // Lets go of the process's table set; the next sampler to need tables loads or builds them
    // again. Samplers that hold the set keep it until they are destroyed.
    static void ReleaseSharedTables();

private:
    bool PointInside(std::uint32_t x, std::uint32_t y) const { return x < m_width && y < m_height; }
    // Sums L (unsigned) and a*, b* (signed bytes) over the inclusive rectangle; returns its pixel count.
    double SumRectangle(const std::uint8_t* labImage, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                        std::uint32_t y1, double (&sum)[3]) const;
    void ReleasePositions();
    bool AllocatePositions(std::uint32_t count);
    void ComputeBoxes();

    std::uint8_t m_initialised = 0;
    std::uint8_t m_geometrySet = 0;
    std::shared_ptr<const LabRgbTables> m_tables;
    const std::uint8_t* m_tableR = nullptr;
    const std::uint8_t* m_tableG = nullptr;
    const std::uint8_t* m_tableB = nullptr;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_maxSampleWidth = 0;
    std::uint32_t m_maxSampleHeight = 0;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_sampleWidth = 0;
    std::uint32_t m_sampleHeight = 0;
    std::unique_ptr<std::uint32_t[]> m_centreX, m_centreY;
    std::unique_ptr<std::uint32_t[]> m_left, m_top, m_right, m_bottom;
    std::unique_ptr<double[]> m_meanL, m_meanA, m_meanB;
};

struct LXimage;

// Turns a developed LAB picture (three 8-bit samples a pixel, rows without padding, as the
// developed-picture reader lays them out unless asked for padded rows) into Adobe RGB in place,
// for showing it. Throws std::runtime_error "Failed to convert LAB file: error N" with the
// sampler's code, or 6 for a buffer that does not hold the picture. The view services take it
// as their LAB converter (LXLabToRgb).
void LXConvertLabImage(LXimage& source);
