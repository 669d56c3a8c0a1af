#pragma once
// Whole files as byte strings, writes made to fail, and outside tools run beside the test, for
// the capture tests.

#include <array>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/string.h>

#include "common/LXFileSizeLimit.h"
#include "common/LXTestSupport.h"

inline std::string ReadBytes(const wxString& path)
{
    return LXReadFileBytes(path.fn_str().data());
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str().data(), std::ios::binary);
    out << bytes;
}

// Starts an outside tool on a thread of its own, so that the test goes on (or starts the next
// judge) while the tool reads its file; get() gives what LXRunTool gives.
inline std::future<LXToolResult> RunToolAside(std::vector<std::string> argv)
{
    return std::async(std::launch::async, [argv = std::move(argv)] { return LXRunTool(argv); });
}

// A box of a picture, in pixels.
struct PictureBox {
    int x, y, w, h;
};

// What ImageMagick reads in each box of a picture file: the mean of its red, green and blue
// (0..1) and the largest value of any of its channels. The file is decoded once and every box
// cropped from that one picture (a large picture takes far longer to decode than to measure).
// A figure ImageMagick did not give stays NaN, which no check passes.
inline std::vector<std::array<double, 4>> BoxFigures(const std::string& file, const std::vector<PictureBox>& boxes)
{
    // Quiet: the warnings ImageMagick prints about a large developed TIFF's strip sizes would
    // otherwise come before the figures.
    std::vector<std::string> argv = {"convert", "-quiet", file, "-write", "mpr:picture", "+delete"};
    for (const PictureBox& b : boxes)
        for (const std::string& a : {std::string("("), std::string("mpr:picture"), std::string("-crop"),
                                     std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) +
                                         "+" + std::to_string(b.y),
                                     std::string("+repage"), std::string(")")})
            argv.push_back(a);
    for (const char* a : {"-format", "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:maxima]\n", "info:"})
        argv.push_back(a);
    const LXToolResult r = LXRunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.output;
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::array<double, 4>> figures(boxes.size(), {kNone, kNone, kNone, kNone});
    std::istringstream in(r.output);
    for (std::array<double, 4>& f : figures) {
        std::array<double, 4> read{};
        if (!(in >> read[0] >> read[1] >> read[2] >> read[3]))
            break;
        f = read;
    }
    return figures;
}

// Two boxes of a developed picture either side of a readout tap's split, in one band of rows.
struct TapSplitBand {
    int y = 0;                      // the band's first row
    std::array<double, 4> left{};   // BoxFigures of the box left of the split
    std::array<double, 4> right{};  // and of the box right of it
};

// The picture's tap split, band by band: in the middle of each of `bands` equal parts of the
// picture's height, a band of `rows` rows, and in it a box of `columns` columns each side of the
// split, `gap` columns away from it (the split's own columns are demosaicked from both taps).
inline std::vector<TapSplitBand> TapSplitBands(const std::string& file, int height, int split, int bands,
                                               int rows, int columns, int gap)
{
    std::vector<PictureBox> boxes;
    for (int band = 0; band < bands; ++band) {
        const int y = height * (2 * band + 1) / (2 * bands) - rows / 2;
        boxes.push_back({split - gap - columns, y, columns, rows});
        boxes.push_back({split + gap, y, columns, rows});
    }
    const std::vector<std::array<double, 4>> figures = BoxFigures(file, boxes);
    std::vector<TapSplitBand> out;
    for (std::size_t i = 0; i + 1 < figures.size(); i += 2)
        out.push_back({boxes[i].y, figures[i], figures[i + 1]});
    return out;
}
