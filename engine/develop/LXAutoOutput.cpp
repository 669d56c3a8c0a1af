// The last stages of the automatic raw developer: the greens averaged back, median passes on the
// colour differences, the 45-degree rotation of a staggered layout, camera colour to sRGB with a
// histogram, the pixel-aspect correction, and the 8-bit picture through the output curve,
// turned by the file's orientation.
#include "engine/develop/LXAutoState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lxauto {

namespace {

// Turns the four-channel image_buffer into an 8-bit picture. The stages share that buffer, and
// fuji_rotate and stretch replace it and set the new sizes once their loops are done. mix_greens
// brings colors to 3, which chroma_median requires; convert_to_rgb fills channel_histogram, from
// which build_output_curve finds the white point, so it has to run before write_rgb_buffer. The
// work is split by rows through for_bands.
std::uint16_t ClipOutput(double x)
{
    if (!(x > 0))
        return 0;
    if (x >= 65535)
        return 65535;
    return static_cast<std::uint16_t>(x);
}

// Matrices from linear sRGB to the output spaces (rows), by output_color 1 to 5.
const double kOutputSpaces[5][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.715146, 0.284856, 0}, {0, 1, 0}, {0, 0.041166, 0.958839}},
    {{0.593087, 0.404710, 0.002206}, {0.095413, 0.843149, 0.061439}, {0.011621, 0.069091, 0.919288}},
    {{0.529317, 0.330092, 0.140588}, {0.098368, 0.873465, 0.028169}, {0.016879, 0.117663, 0.865457}},
    {{0.412453, 0.357580, 0.180423}, {0.212671, 0.715160, 0.072169}, {0.019334, 0.119193, 0.950227}},
};

int Median9(int v[9])
{
    std::nth_element(v, v + 4, v + 9);
    return v[4];
}

}  // namespace

// Averages the two greens, held in channels 1 and 3, into channel 1, rounding down: 100 and 103
// give 101. Channel 3 is free from then on.
void State::mix_greens()
{
    colors = 3;
    const std::size_t n = static_cast<std::size_t>(height) * width;
    for_bands(height, [&](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first) * width; i < static_cast<std::size_t>(last) * width && i < n;
             ++i)
            image_buffer[i][1] = static_cast<std::uint16_t>((image_buffer[i][1] + image_buffer[i][3]) >> 1);
    });
}

// Smooths red and blue by their difference from green: an inner pixel takes the median difference
// of its 3 x 3 block plus its own green. Channel 3 serves as scratch space, hence the need for
// exactly three colours.
void State::chroma_median()
{
    if (colors != 3)
        return;
    const std::size_t n = static_cast<std::size_t>(height) * width;
    for (int pass = 0; pass < med_passes; ++pass)
        for (int c : {0, 2}) {
            // The unfiltered channel is copied first, so neighbours already rewritten, in this
            // band or another, do not feed into the median.
            for (std::size_t i = 0; i < n; ++i)
                image_buffer[i][3] = image_buffer[i][c];
            for_bands(std::max(0, height - 2), [&](int first, int last) {
                for (int row = first + 1; row < last + 1; ++row)
                    for (int col = 1; col < width - 1; ++col) {
                        int v[9], k = 0;
                        for (int y = -1; y <= 1; ++y)
                            for (int x = -1; x <= 1; ++x) {
                                const Pixel& p = *pixel(row + y, col + x);
                                v[k++] = p[3] - p[1];
                            }
                        Pixel& p = *pixel(row, col);
                        p[c] = ClipOutput(Median9(v) + p[1]);
                    }
            });
        }
}

void State::fuji_rotate()
{
    if (!fuji_width)
        return;
    fuji_width = static_cast<std::uint16_t>((fuji_width - 1 + shrink) >> shrink);
    // A step of one pixel along a 45-degree line moves sqrt(0.5) in rows and in columns. For
    // fuji_width 100 and height 300 the picture becomes 141 x 282 pixels.
    const double step = std::sqrt(0.5);
    const double wideF = fuji_width / step, highF = (static_cast<int>(height) - fuji_width) / step;
    // The staggered frame must leave a picture of 16-bit sizes.
    if (!(wideF >= 1 && highF >= 1 && wideF <= 65535 && highF <= 65535)) {
        message("%s: Staggered layout gives no picture of %d x %d pixels\n", input_path.c_str(),
                static_cast<int>(wideF), static_cast<int>(highF));
        throw Failure();
    }
    const int wide = static_cast<int>(wideF), high = static_cast<int>(highF);
    PixelBuffer img = AllocatePixels(static_cast<std::size_t>(wide) * high);
    if (!img)
        out_of_memory("fuji_rotate()");
    for_bands(high, [&](int first, int last) {
        for (int row = first; row < last; ++row)
            for (int col = 0; col < wide; ++col) {
                // The top left corner comes from source row fuji_width, column 0; moving right
                // goes up and right in the source, moving down goes down and right.
                const double r = fuji_width + (row - col) * step, c = (row + col) * step;
                const int ur = static_cast<int>(r), uc = static_cast<int>(c);
                // Interpolation also reads the row below and the column to the right, so the last
                // row and column cannot be a start.
                if (ur < 0 || uc < 0 || ur > height - 2 || uc > width - 2)
                    continue;
                const double fr = r - ur, fc = c - uc;
                const Pixel* pix = pixel(ur, uc);
                Pixel& out = img[static_cast<std::size_t>(row) * wide + col];
                for (int i = 0; i < colors && i < 4; ++i)
                    out[i] = static_cast<std::uint16_t>((pix[0][i] * (1 - fc) + pix[1][i] * fc) * (1 - fr) +
                                                        (pix[width][i] * (1 - fc) + pix[width + 1][i] * fc) * fr);
            }
    });
    // The swap waits for the bands to finish, as they read the old buffer by the old width.
    // Setting fuji_width to 0 makes a further call return at once.
    image_buffer = std::move(img);
    width = static_cast<std::uint16_t>(wide);
    height = static_cast<std::uint16_t>(high);
    iwidth = width;
    iheight = height;
    fuji_width = 0;
}

void State::convert_to_rgb()
{
    // raw_color leaves the samples unconverted, and keeps output_color from indexing outside the
    // five matrices.
    if (colors == 1 || output_color < 1 || output_color > 5)
        raw_color = 1;
    const int nc = std::clamp(colors, 0, 4);
    double out_cam[3][4] = {};
    if (!raw_color)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < nc; ++j)
                for (int k = 0; k < 3; ++k)
                    out_cam[i][j] += kOutputSpaces[output_color - 1][i][k] * rgb_cam[k][j];
    // 8192 bins per channel, each 8 values wide: a sample of 1000 counts in bin 125.
    channel_histogram.assign(4 * 8192, 0);
    std::mutex merge;
    for_bands(height, [&](int first, int last) {
        // Each band counts in its own table and takes the lock once to add it, so the bands need
        // not wait for each other at every pixel.
        std::vector<std::int32_t> histogram(4 * 8192, 0);
        for (std::size_t i = static_cast<std::size_t>(first) * width; i < static_cast<std::size_t>(last) * width; ++i) {
            Pixel& p = image_buffer[i];
            if (!raw_color) {
                double out[3] = {};
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < nc; ++c)
                        out[k] += out_cam[k][c] * p[c];
                for (int k = 0; k < 3; ++k)
                    p[k] = ClipOutput(out[k]);
            }
            for (int c = 0; c < nc; ++c)
                ++histogram[c * 8192 + (p[c] >> 3)];
        }
        std::lock_guard<std::mutex> lock(merge);
        for (std::size_t k = 0; k < histogram.size(); ++k)
            channel_histogram[k] += histogram[k];
    });
    if (colors == 4 && output_color)
        colors = 3;
}

// Enlarges the picture along one axis and does not shrink the other: aspect 0.5 doubles the rows,
// aspect 2 doubles the columns.
void State::stretch()
{
    if (pixel_aspect == 1.0)
        return;
    const int nc = std::clamp(colors, 0, 4);
    if (pixel_aspect < 1) {
        const double highF = height / pixel_aspect + 0.5;
        if (!(highF >= 1 && highF <= 65535)) {
            message("%s: Pixel aspect %f gives no picture of 16-bit size\n", input_path.c_str(), pixel_aspect);
            throw Failure();
        }
        const int newh = static_cast<int>(highF);
        PixelBuffer img = AllocatePixels(static_cast<std::size_t>(newh) * width);
        if (!img)
            out_of_memory("stretch()");
        // Source row of each new row: pixel_aspect accumulated row by row.
        std::vector<double> source(static_cast<std::size_t>(newh));
        double rc = 0;
        for (int row = 0; row < newh; ++row, rc += pixel_aspect)
            source[row] = rc;
        for_bands(newh, [&](int first, int last) {
            for (int row = first; row < last; ++row) {
                const int c = static_cast<int>(source[row]);
                const double frac = source[row] - c;
                // At aspect 0.5 new row 3 reads position 1.5, half of rows 1 and 2 each. Past the
                // last row both pointers stay on it.
                const Pixel* pix0 = pixel(std::min(c, height - 1), 0);
                const Pixel* pix1 = c + 1 < height ? pixel(c + 1, 0) : pix0;
                for (int col = 0; col < width; ++col)
                    for (int i = 0; i < nc; ++i)
                        img[static_cast<std::size_t>(row) * width + col][i] =
                            static_cast<std::uint16_t>(pix0[col][i] * (1 - frac) + pix1[col][i] * frac + 0.5);
            }
        });
        image_buffer = std::move(img);
        height = static_cast<std::uint16_t>(newh);
    } else {
        const double wideF = width * pixel_aspect + 0.5;
        if (!(wideF >= 1 && wideF <= 65535)) {
            message("%s: Pixel aspect %f gives no picture of 16-bit size\n", input_path.c_str(), pixel_aspect);
            throw Failure();
        }
        const int neww = static_cast<int>(wideF);
        PixelBuffer img = AllocatePixels(static_cast<std::size_t>(height) * neww);
        if (!img)
            out_of_memory("stretch()");
        // Source column of each new column, accumulated once.
        std::vector<double> source(static_cast<std::size_t>(neww));
        double rc = 0;
        for (int col = 0; col < neww; ++col, rc += 1 / pixel_aspect)
            source[col] = rc;
        for_bands(height, [&](int first, int last) {
            for (int row = first; row < last; ++row) {
                const Pixel* line = pixel(row, 0);
                for (int col = 0; col < neww; ++col) {
                    const int c = static_cast<int>(source[col]);
                    const double frac = source[col] - c;
                    const Pixel& p0 = line[std::min(c, width - 1)];
                    const Pixel& p1 = c + 1 < width ? line[c + 1] : p0;
                    for (int i = 0; i < nc; ++i)
                        img[static_cast<std::size_t>(row) * neww + col][i] =
                            static_cast<std::uint16_t>(p0[i] * (1 - frac) + p1[i] * frac + 0.5);
                }
            }
        });
        image_buffer = std::move(img);
        width = static_cast<std::uint16_t>(neww);
    }
    iwidth = width;
    iheight = height;
}

void State::build_output_curve(std::uint8_t* table) const
{
    // The white point may leave 1% of the pixels above it per channel: 10000 for 1000 x 1000. With
    // -1 the top bin already passes the limit, so white becomes 8191.
    const int limit = no_auto_bright ? -1 : static_cast<int>(height * static_cast<double>(width) * 0.01);
    int white = 0;
    const int nc = std::clamp(colors, 0, 4);
    for (int c = 0; c < nc; ++c) {
        std::int64_t total = 0;
        int v = 8191;
        for (; v > 32; --v)
            if ((total += channel_histogram[c * 8192 + v]) > limit)
                break;
        white = std::max(white, v);
    }
    if (nc == 0)
        white = 8191;
    // A brightness of 0 or below, or none at all, counts as 1.0.
    const double brightness = std::isfinite(bright) && bright > 0 ? bright : 1.0;
    // Bin times 8 is a sample value: white 4000 at brightness 1 maps 32000 to 1.0. The search
    // stops at bin 32, so white is never 0 here.
    const double scale = white * 8 / brightness;
    for (int i = 0; i < 0x10000; ++i) {
        double x = i / scale;
        // With scale 32000, i = 16000 gives x = 0.5, which the curve lifts to 0.7055 and so to
        // entry 180; without it the entry is 128.
        if (use_gamma)
            x = x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
        const double v = x * 256;
        table[i] = v >= 255 ? 255 : v > 0 ? static_cast<std::uint8_t>(v) : 0;
    }
}

std::size_t State::output_bytes() const { return static_cast<std::size_t>(width) * height * 3; }

// `out` must hold output_bytes() bytes. For a quarter turn width and height are exchanged while
// image_buffer keeps its old row length, so this has to be the last stage.
void State::write_rgb_buffer(std::uint8_t* out)
{
    std::vector<std::uint8_t> table(0x10000);
    build_output_curve(table.data());
    iheight = height;
    iwidth = width;
    const int W = width, H = height;
    const int code = flip;
    if (code == 1 || code == 2)
        std::swap(height, width);
    const int outW = width, outH = height;
    const bool grey = colors == 1;
    for_bands(outH, [&](int first, int last) {
        std::vector<std::uint8_t> line(static_cast<std::size_t>(outW) * 3);
        for (int i = first; i < last; ++i) {
            for (int j = 0; j < outW; ++j) {
                int r = i, c = j;
                // Code 1 reads the first output pixel from the top right corner, a quarter turn to
                // the left; code 2 from the bottom left, a quarter turn to the right; code 4 is a
                // half turn.
                switch (code) {
                case 1:
                    r = j;
                    c = W - 1 - i;
                    break;
                case 2:
                    r = H - 1 - j;
                    c = i;
                    break;
                case 4:
                    r = H - 1 - i;
                    c = W - 1 - j;
                    break;
                default: break;
                }
                const Pixel& p = image_buffer[static_cast<std::size_t>(r) * W + c];
                std::uint8_t* o = &line[static_cast<std::size_t>(j) * 3];
                for (int k = 0; k < 3; ++k)
                    o[k] = table[p[grey ? 0 : k]];
            }
            std::memcpy(out + static_cast<std::size_t>(i) * outW * 3, line.data(), line.size());
        }
    });
}

}  // namespace lxauto
