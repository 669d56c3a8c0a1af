// Bad pixels, colour scaling, wavelet denoising and un-shrinking: the stages between loading and
// demosaicing.
#include "engine/develop/LXAutoState.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace lxauto {

namespace {

// Prepares the loaded samples for demosaicing. apply_bad_pixel_file repairs listed pixels in
// place; scale_colors settles the white balance multipliers, calls wavelet_denoise if a threshold
// is set, then subtracts black and stretches the range to 16 bits. The denoiser changes black and
// maximum along with the samples, and scale_colors relies on these new values. unshrink has to
// follow them: it expands a half-size buffer and clears shrink, which the earlier stages use to
// find a sample.
const double kNoise[5] = {0.8002, 0.2735, 0.1202, 0.0585, 0.0291};

std::uint16_t ClipScaled(double x)
{
    if (!(x > 0))
        return 0;
    if (x >= 65535)
        return 65535;
    return static_cast<std::uint16_t>(x);
}

// Index k reflected into a line of `size` values (mirrored at both ends, the end value not
// repeated); any k lands inside the line, however short it is.
int Reflect(int k, int size)
{
    if (size <= 1)
        return 0;
    // With size 5 the period is 8: -2 gives 2, 6 gives 2 and 9 gives 1.
    const int period = 2 * (size - 1);
    k %= period;
    if (k < 0)
        k = -k;
    if (k >= size)
        k = period - k;
    return k;
}

}  // namespace

// Replaces the pixels listed in a .badpixels file, searched from the working folder upwards to the
// root. Without a mosaic, an absolute path or such a file the picture stays as it is.
void State::apply_bad_pixel_file()
{
    if (!filters)
        return;
    std::string dir = working_folder;
    if (dir.empty()) {
        char buffer[PATH_MAX];
        if (!getcwd(buffer, sizeof(buffer)))
            return;
        dir = buffer;
    }
    if (dir.size() > 1 && dir[1] == ':')
        dir.erase(0, 2);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    if (dir.empty() || dir[0] != '/')
        return;
    if (dir.back() == '/')
        dir.pop_back();
    std::FILE* fp = nullptr;
    for (;;) {
        fp = std::fopen((dir + "/.badpixels").c_str(), "r");
        if (fp)
            break;
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            return;
        dir.resize(slash);
    }
    char line[128];
    while (std::fgets(line, sizeof(line), fp)) {
        if (char* hash = std::strchr(line, '#'))
            *hash = 0;
        int col, row, time;
        if (std::sscanf(line, "%d %d %d", &col, &row, &time) != 3)
            continue;
        if (col < 0 || row < 0 || col >= width || row >= height || time > timestamp)
            continue;
        const int own = cfa_color(row, col);
        auto sample = [&](int r, int c) -> std::uint16_t& {
            return image_buffer[static_cast<std::size_t>(r >> shrink) * iwidth + (c >> shrink)][cfa_color(r, c)];
        };
        // Averages neighbours of the same colour, and goes to radius 2 if radius 1 has none: in a
        // Bayer pattern a red pixel meets its first reds there, eight of them. Repairs are made in
        // place, so an earlier one can feed a later one.
        for (int rad = 1; rad <= 2; ++rad) {
            std::int64_t sum = 0;
            int count = 0;
            for (int r = row - rad; r <= row + rad; ++r)
                for (int c = col - rad; c <= col + rad; ++c)
                    if (r >= 0 && r < height && c >= 0 && c < width && (r != row || c != col) &&
                        cfa_color(r, c) == own) {
                        sum += sample(r, c);
                        ++count;
                    }
            if (count) {
                sample(row, col) = static_cast<std::uint16_t>(sum / count);
                break;
            }
        }
    }
    std::fclose(fp);
}

void State::scale_colors()
{
    // The camera's white balance when it gives a usable multiplier for every colour.
    bool usable = true;
    for (int c = 0; c < 3; ++c)
        usable = usable && std::isfinite(cam_mul[c]) && cam_mul[c] > 0;
    // The fourth multiplier may be 0; it then takes the value of the second, or 1 with four
    // colours.
    usable = usable && std::isfinite(cam_mul[3]) && cam_mul[3] >= 0;
    if (usable)
        std::copy(cam_mul, cam_mul + 4, pre_mul);
    else
        message("%s: Cannot use camera white balance.\n", input_path.c_str());
    if (pre_mul[3] == 0)
        pre_mul[3] = colors < 4 ? pre_mul[1] : 1;
    bool valid = true;
    for (double m : pre_mul)
        valid = valid && std::isfinite(m) && m > 0;
    if (!valid)
        for (double& m : pre_mul)
            m = 1;

    // Has to come before the subtraction below: the denoiser scales black and maximum together and
    // reads the multipliers set above.
    if (threshold != 0.0)
        wavelet_denoise();
    maximum -= black;

    // Dividing by the smallest multiplier keeps the others at 1 or more, so a saturated sample
    // reaches the top of the range in each channel. With black 512, maximum 16383 and multipliers
    // 2 and 1, the range is 15871 and the factors are 8.258 and 4.129.
    double m = pre_mul[0];
    for (int c = 1; c < 4; ++c)
        m = std::min(m, pre_mul[c]);
    double scale_mul[4];
    for (int c = 0; c < 4; ++c) {
        pre_mul[c] /= m;
        scale_mul[c] = pre_mul[c] * 65535.0 / maximum;
    }
    const std::int64_t dark = black;
    for_bands(iheight, [&](int first, int last) {
        Pixel* p = &image_buffer[static_cast<std::size_t>(first) * iwidth];
        Pixel* end = &image_buffer[static_cast<std::size_t>(last) * iwidth];
        for (; p < end; ++p)
            for (int c = 0; c < 4; ++c) {
                const std::uint16_t v = (*p)[c];
                if (v)
                    (*p)[c] = ClipScaled(static_cast<double>(v - dark) * scale_mul[c]);
            }
    });
}

// Weights 1, 2, 1 with neighbours `scale` apart, mirrored at the ends. The sum is four times too
// large, which the caller corrects with 0.25; `out` must not overlap `line`, whose values are read
// on both sides.
void State::hat_filter(double* out, const double* line, std::ptrdiff_t stride, int size, int scale)
{
    for (int i = 0; i < size; ++i) {
        const int left = Reflect(i - scale, size), right = Reflect(i + scale, size);
        out[i] = 2 * line[i * stride] + line[left * stride] + line[right * stride];
    }
}

// Splits each channel into five levels of detail by ever wider smoothing, shrinks the details
// towards zero and adds the rest back. It works on square roots, where sensor noise is more even
// between dark and bright.
void State::wavelet_denoise()
{
    // A white level of 0 has no scale (the search would not end): nothing is denoised.
    if (maximum == 0)
        return;
    int scale = 0;
    // Shifts maximum as high as 16 bits allow: 16383 goes to 65532 with scale 2.
    while ((static_cast<std::uint64_t>(maximum) << (scale + 1)) < 65536)
        ++scale;
    black <<= scale;
    maximum <<= scale;
    const std::size_t size = static_cast<std::size_t>(iheight) * iwidth;
    if (size >= 357892096)
        out_of_memory("wavelet_denoise()");
    std::vector<double> fimg;
    try {
        fimg.resize(3 * size);
    } catch (const std::bad_alloc&) {
        out_of_memory("wavelet_denoise()");
    }
    const int W = iwidth, H = iheight;
    int nc = colors;
    if (colors == 3 && filters)
        ++nc;
    nc = std::min(nc, 4);
    constexpr int kBlock = 16;  // columns smoothed together, for the cache
    for (int c = 0; c < nc; ++c) {
        for_bands(H, [&](int first, int last) {
            for (std::size_t i = static_cast<std::size_t>(first) * W; i < static_cast<std::size_t>(last) * W; ++i)
                fimg[i] = 256 * std::sqrt(static_cast<double>(image_buffer[i][c]) * (1 << scale));
        });
        std::size_t hpass = 0, lpass = 0;
        for (int lev = 0; lev < 5; ++lev) {
            // Plane 0 holds the input and later the details; the smoothed image alternates between
            // planes 1 and 2, so each level reads the result of the one before.
            lpass = size * ((lev & 1) + 1);
            const int sc = 1 << lev;
            for_bands(H, [&](int first, int last) {
                std::vector<double> temp(static_cast<std::size_t>(W));
                for (int row = first; row < last; ++row) {
                    hat_filter(temp.data(), &fimg[hpass + static_cast<std::size_t>(row) * W], 1, W, sc);
                    for (int col = 0; col < W; ++col)
                        fimg[lpass + static_cast<std::size_t>(row) * W + col] = temp[col] * 0.25;
                }
            });
            const int blocks = (W + kBlock - 1) / kBlock;
            for_bands(blocks, [&](int first, int last) {
                // The column pass writes back into its own plane, so it reads from a copy;
                // otherwise rows already smoothed would feed the rows below.
                std::vector<double> copy(static_cast<std::size_t>(H) * kBlock);
                for (int b = first; b < last; ++b) {
                    const int c0 = b * kBlock, n = std::min(kBlock, W - c0);
                    for (int row = 0; row < H; ++row)
                        std::copy_n(&fimg[lpass + static_cast<std::size_t>(row) * W + c0], n,
                                    &copy[static_cast<std::size_t>(row) * kBlock]);
                    for (int row = 0; row < H; ++row) {
                        const std::size_t up = static_cast<std::size_t>(Reflect(row - sc, H)) * kBlock;
                        const std::size_t down = static_cast<std::size_t>(Reflect(row + sc, H)) * kBlock;
                        const std::size_t at = static_cast<std::size_t>(row) * kBlock;
                        for (int k = 0; k < n; ++k)
                            fimg[lpass + static_cast<std::size_t>(row) * W + c0 + k] =
                                (2 * copy[at + k] + copy[up + k] + copy[down + k]) * 0.25;
                    }
                }
            }, static_cast<std::size_t>(H) * kBlock);
            const double thold = threshold * kNoise[lev];
            for_bands(H, [&](int first, int last) {
                for (std::size_t i = static_cast<std::size_t>(first) * W; i < static_cast<std::size_t>(last) * W;
                     ++i) {
                    // Soft threshold: with thold 100, a detail of 250 becomes 150 and one of -40
                    // becomes 0, without a jump in between.
                    double d = fimg[hpass + i] - fimg[lpass + i];
                    if (d < -thold)
                        d += thold;
                    else if (d > thold)
                        d -= thold;
                    else
                        d = 0;
                    fimg[hpass + i] = d;
                    // At level 0 hpass is plane 0, so the detail is already in place; later levels
                    // are added to it.
                    if (hpass)
                        fimg[i] += d;
                }
            });
            hpass = lpass;
        }
        for_bands(H, [&](int first, int last) {
            for (std::size_t i = static_cast<std::size_t>(first) * W; i < static_cast<std::size_t>(last) * W; ++i) {
                // Sum of the kept details and the last smoothed plane; with nothing removed it
                // would give the input back.
                const double v = fimg[i] + fimg[lpass + i];
                image_buffer[i][c] = ClipScaled(v * v / 65536);
            }
        });
    }

    // Pull the two greens of a red-green-blue mosaic together.
    if (filters && colors == 3) {
        // Brings the neighbouring rows' green to the scale of this row's. `| 1` turns colours 0
        // and 2 into greens 1 and 3, so column 0 names the green of its row either way. The 0.125
        // gives the four diagonals one half of the weight in total.
        double mul[2];
        for (int p = 0; p < 2; ++p)
            mul[p] = 0.125 * pre_mul[cfa_color(p + 1, 0) | 1] / pre_mul[cfa_color(p, 0) | 1];
        const double dark = black, thold = threshold / 512;
        auto sample = [&](int r, int c) -> std::uint16_t& {
            return image_buffer[static_cast<std::size_t>(r >> shrink) * iwidth + (c >> shrink)][cfa_color(r, c)];
        };
        // The row above as it was before this pass changed it.
        std::vector<std::uint16_t> above(static_cast<std::size_t>(width)), current(static_cast<std::size_t>(width));
        auto isGreen = [&](int r, int c) { return (cfa_color(r, c) & 1) == 1; };
        auto keep = [&](int r, std::vector<std::uint16_t>& into) {
            for (int c = 0; c < width; ++c)
                into[c] = isGreen(r, c) ? sample(r, c) : 0;
        };
        if (height >= 3)
            keep(0, above);
        for (int row = 1; row < height - 1; ++row) {
            keep(row, current);
            for (int col = 1; col < width - 1; ++col) {
                if (!isGreen(row, col))
                    continue;
                const double diagonal =
                    static_cast<double>(above[col - 1]) + above[col + 1] + sample(row + 1, col - 1) + sample(row + 1, col + 1);
                // With equal multipliers, dark 20, diagonals of 100 and an own value of 120 this
                // is 40 + 50 + 20 = 110.
                double avg = (diagonal - 4 * dark) * mul[row & 1] + (current[col] - dark) * 0.5 + dark;
                avg = avg < 0 ? 0 : std::sqrt(avg);
                double diff = std::sqrt(static_cast<double>(current[col])) - avg;
                if (diff < -thold)
                    diff += thold;
                else if (diff > thold)
                    diff -= thold;
                else
                    diff = 0;
                sample(row, col) = ClipScaled((avg + diff) * (avg + diff) + 0.5);
            }
            above.swap(current);
        }
    }
}

void State::unshrink()
{
    if (shrink) {
        PixelBuffer full = AllocatePixels(static_cast<std::size_t>(height) * width);
        if (!full)
            out_of_memory("unshrink()");
        for_bands(height, [&](int first, int last) {
            for (int row = first; row < last; ++row)
                for (int col = 0; col < width; ++col) {
                    // A full-size pixel is given just the channel of its own colour: row 5, column
                    // 7 reads the half-size pixel at 2, 3.
                    const int c = cfa_color(row, col);
                    full[static_cast<std::size_t>(row) * width + col][c] =
                        image_buffer[static_cast<std::size_t>(row >> 1) * iwidth + (col >> 1)][c];
                }
        });
        image_buffer = std::move(full);
        shrink = 0;
    }
    // From here the two greens count as separate colours; mix_greens averages them and sets colors
    // back to 3.
    if (filters && colors == 3) {
        mix_green = 1;
        colors = 4;
    }
}

}  // namespace lxauto
