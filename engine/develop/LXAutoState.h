#pragma once
// Working state and stages of the automatic raw developer (entry in LXAutoDevelop.h).
//
// The developer's state is one record whose variables carry the names the state dump prints;
// the stages are its member functions, run by lxauto::main in a fixed order: identification and
// TIFF/DNG parsing (LXAutoIdentify.cpp), the sample loaders and the lossless-JPEG decoder
// (LXAutoLoad.cpp), bad pixels, colour scaling, wavelet denoising and un-shrinking
// (LXAutoScale.cpp), demosaicing (LXAutoDemosaic.cpp), and the median filter, rotation, colour
// conversion and 8-bit output (LXAutoOutput.cpp).
//
// The program keeps one State behind the developer's lock; tests build their own to run single
// stages. A stage that fails logs its message and throws Failure; main catches it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ground/records/PMTRS_STX.h"

namespace lxauto {

// Thrown by a stage after its message has been logged: the development ends with result 1.
struct Failure {};

enum class RawLoader : int { none, adobe_dng_load_raw_nc, tiled_ljpeg_load_raw, unpacked_load_raw };

// One pixel of the working image: four 16-bit colour slots.
using Pixel = std::array<std::uint16_t, 4>;

// Large working buffers are mapped in huge pages where the system offers them (a 50 MP picture
// takes 400 MB, and touching it page by page costs more than decoding it).
struct BufferDeleter {
    std::size_t mapped = 0;  // bytes mapped; 0: the block came from calloc
    void operator()(void* p) const;
};
using PixelBuffer = std::unique_ptr<Pixel[], BufferDeleter>;
using ByteBuffer = std::unique_ptr<std::uint8_t[], BufferDeleter>;

// A zeroed buffer of n pixels, or null when the memory cannot be had.
PixelBuffer AllocatePixels(std::size_t n);
// A zeroed buffer of n bytes (at least one), or null.
ByteBuffer AllocateBytes(std::size_t n);

// A read cursor over the input file's bytes, which the developer holds in memory. Reads past the
// end give EOF (-1) and set the end flag, as the C library's stream functions do; a seek clears
// it. Several cursors may read the same bytes at once (tiles decoded on several threads).
struct Input {
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    std::int64_t pos = 0;
    bool at_end = false;

    int get()
    {
        if (pos >= 0 && pos < size)
            return data[pos++];
        at_end = true;
        return -1;
    }
    // Copies up to n bytes; returns the number copied (short at the end of the file).
    std::size_t read(void* out, std::size_t n);
    void seek(std::int64_t p)
    {
        pos = p;
        at_end = false;
    }
    void skip(std::int64_t n) { seek(pos + n); }
    std::int64_t tell() const { return pos; }
    bool eof() const { return at_end; }
};

// The first data error met by one decoding context (a stream decoded on its own thread keeps
// its own, and they are reported in file order afterwards).
struct DataError {
    bool set = false;
    bool at_end = false;     // the input was at its end: "Unexpected end of file"
    std::int64_t where = 0;  // else the file position: "Corrupt data near 0x..."
};

// Bit reader of the lossless-JPEG decoder and of the packed-sample loader.
struct BitReader {
    std::uint32_t bitbuf = 0;
    int vbits = 0;
    bool marker = false;
    void reset()
    {
        bitbuf = 0;
        vbits = 0;
        marker = false;
    }
};

// One node of a Huffman decoding tree: two branches (-1: none) or a leaf value (the length of the
// difference that follows, 0 to 16).
struct HuffNode {
    std::int16_t branch[2] = {-1, -1};
    std::uint8_t leaf = 0;
};

// The header of one lossless-JPEG stream and its decoding tables.
struct JpegHeader {
    int bits = 0, high = 0, wide = 0, clrs = 0, psv = 0;
    std::int64_t restart = 0;
    bool sraw = false;  // the variant whose frame's component byte 7 is 0x21
    int huff[4] = {};   // table roots (node indexes)
    std::uint16_t vpred[4] = {};
    std::vector<HuffNode> nodes;
    // Per table: the leaf reached by the next kLookBits bits and how many of them it takes
    // (0: the code is longer; the tree is walked).
    static constexpr int kLookBits = 10;
    struct Look {
        std::uint8_t length;
        std::uint8_t leaf;
    };
    std::vector<Look> look[4];
    std::vector<std::uint16_t> row;  // two rows of wide x clrs samples
};

// Everything a lossless-JPEG stream decode touches besides the image: its own cursor, bit
// reader, header and first data error, so that streams can be decoded side by side.
struct LjpegStream {
    Input in;
    BitReader br;
    JpegHeader jh;
    DataError error;
    bool zero_after_ff = false;
};

struct IfdRecord {
    std::uint32_t width = 0, height = 0, bps = 0, compression = 0, samples = 0;
    std::int64_t offset = 0;
    int orientation = 0;
};

// The sRGB primaries in XYZ (D65) and the D65 white.
extern const double kXyzRgb[3][3];
extern const double kD65White[3];

class State {
public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Settings fixed by main for every call, and the option-driven ones.
    int half_size = 0, four_color_rgb = 1, use_auto_wb = 0, use_camera_wb = 1, use_camera_matrix = 1;
    int output_color = 1, output_bps = 8, output_tiff = 1, shot_select = 0;
    double aber[4] = {1, 1, 1, 1};
    double user_mul[4] = {};
    double bright = 1.0, threshold = 0.0;
    int med_passes = 0, no_auto_bright = 0, quality = 2;

    // Identification results.
    std::string input_path;
    ByteBuffer file_bytes;  // the input file, read whole
    std::size_t file_size = 0;
    Input input_file;
    bool input_open = false;
    int byte_order = 0;  // 0x4949 "II" or 0x4D4D "MM" (or whatever the file's first bytes are)
    std::string make, model, second_model, artist, desc, cdesc;
    std::int64_t timestamp = 0;
    double iso_speed = 0, shutter = 0, aperture = 0, focal_len = 0, pixel_aspect = 1.0;
    std::int32_t shot_order = 0, kodak_cbpp = 0;
    std::uint32_t dng_version = 0, is_raw = 0;
    RawLoader raw_loader = RawLoader::none;
    std::int32_t data_offset = 0, profile_offset = 0, profile_length = 0;
    std::uint32_t tiff_nifds = 0, tiff_samples = 0, tiff_bps = 0, tiff_compress = 0;
    std::uint32_t tile_width = 0, tile_length = 0;
    std::uint16_t raw_width = 0, raw_height = 0, width = 0, height = 0, top_margin = 0, left_margin = 0;
    std::uint16_t fuji_width = 0, shrink = 0, iheight = 0, iwidth = 0;
    std::int32_t flip = 0, tiff_flip = 0, colors = 3;
    std::uint32_t filters = 0, black = 0, maximum = 0;
    double cam_mul[4] = {}, pre_mul[4] = {};
    double rgb_cam[3][4] = {};
    int raw_color = 0, use_gamma = 1, zero_after_ff = 0;

    // Never set by this developer; printed by the dump.
    std::int32_t strip_offset = 0, thumb_offset = 0, meta_offset = 0, meta_length = 0;
    std::int32_t exif_cfa = 0, unique_id = 0, fuji_layout = 0, zero_is_bad = 0;
    double flash_used = 0, canon_ev = 0;
    std::uint16_t sraw_mul[4] = {};
    double cmatrix[3][4] = {};
    std::uint32_t greybox[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // Working data.
    PixelBuffer image_buffer;
    int mix_green = 0, data_error = 0;
    std::vector<std::int32_t> channel_histogram;  // 4 x 8192 counts

    // Where the ".badpixels" search starts (empty: the process's current folder).
    std::string working_folder;
    // Stages after decoding spread rows over this many threads (0: one per core), each given at
    // least thread_grain pixels of work.
    int threads = 0;
    std::size_t thread_grain = 32768;

    // The colour of raw position (row, col).
    int cfa_color(int row, int col) const
    {
        return static_cast<int>(filters >> ((((row << 1) & 14) | (col & 1)) << 1) & 3);
    }
    Pixel* pixel(int row, int col) { return &image_buffer[static_cast<std::size_t>(row) * iwidth + col]; }

    // Messages of the developer: formatted printf-style, written to the diagnostic log (a
    // trailing line feed of the format is the line's end).
    void message(const char* format, ...) const;
    // Logs "Out of memory in <stage>" and fails.
    [[noreturn]] void out_of_memory(const char* stage) const;
    void report_data_error(const DataError& e);
    void report_data_error(const Input& in);

    // Identification (LXAutoIdentify.cpp).
    void identify_raw_file();
    void read_tiff_file(std::int64_t base);
    int read_tiff_ifd(std::int64_t base);
    void set_camera_color(const double cam_xyz[4][3]);
    static void pseudo_inverse(const double in[4][3], double out[4][3], int rows);
    std::uint32_t read_u16();
    std::uint32_t read_u32();
    double read_tiff_value(int type);
    std::uint32_t read_tiff_int(int type);

    // Loaders (LXAutoLoad.cpp).
    void load_raw();
    void adobe_dng_load_raw_nc();
    void tiled_ljpeg_load_raw();
    void unpacked_load_raw();
    void store_raw_sample(std::uint32_t row, std::uint32_t col, const std::uint16_t*& samples);
    // Reads a stream's markers at s.in's position; false when no usable stream is there. The
    // information-only form reads the frame header alone.
    bool ljpeg_start(LjpegStream& s, bool info_only) const;
    // Decodes one row of the stream; returns the row's samples.
    const std::uint16_t* ljpeg_read_row(int jrow, LjpegStream& s) const;
    int ljpeg_diff(LjpegStream& s, int table) const;
    unsigned read_bits(LjpegStream& s, int n) const;
    unsigned read_bits(Input& in, BitReader& br, bool zeroAfterFF, DataError& error, int n) const;

    // Bad pixels, colour scaling, denoising (LXAutoScale.cpp).
    void apply_bad_pixel_file();
    void scale_colors();
    void wavelet_denoise();
    static void hat_filter(double* out, const double* line, std::ptrdiff_t stride, int size, int scale);
    void unshrink();

    // Demosaicing (LXAutoDemosaic.cpp).
    void fill_border(int border);
    void bilinear_interpolate();
    void vng_interpolate();
    void pattern_interpolate();
    void ahd_interpolate();
    void demosaic();

    // Median, rotation, colour, output (LXAutoOutput.cpp).
    void mix_greens();
    void chroma_median();
    void fuji_rotate();
    void convert_to_rgb();
    void stretch();
    void build_output_curve(std::uint8_t* table) const;
    // Bytes the written picture takes (width x height x 3).
    std::size_t output_bytes() const;
    void write_rgb_buffer(std::uint8_t* out);

    // The state dump, one line per value.
    std::vector<std::string> dump_lines() const;

    // Runs work(first, last) over [0, count) in bands spread over the threads; itemCost is the
    // work of one item in pixels (0: a row of the picture), so that small pictures stay on one.
    template <class Work>
    void for_bands(int count, Work&& work, std::size_t itemCost = 0) const;

private:
    IfdRecord ifd_table[10];
    std::uint32_t ifd_tile_count[10] = {};  // values of each directory's TileOffsets
    std::uint32_t tile_offsets_count = 0;   // those of the chosen directory
    bool cfa_refused = false;               // a CFA pattern of more than four colours
    bool area_refused = false;              // an ActiveArea that describes no picture
};

// The whole development of one file on the given state (lxauto::main runs it on the shared one,
// under the developer's lock).
int Develop(State& s, const char* path, LXautoDevelopOptions& options, std::FILE* ownFile, std::uint8_t* buffer,
            std::size_t capacity, int& width, int& height);

// Number of threads the developer uses for `requested` (0: the processor count).
int ThreadCount(int requested);
void RunBands(int count, int threads, void (*fn)(void*, int, int), void* ctx);

template <class Work>
void State::for_bands(int count, Work&& work, std::size_t itemCost) const
{
    auto trampoline = [](void* ctx, int first, int last) { (*static_cast<Work*>(ctx))(first, last); };
    const std::size_t cost = itemCost ? itemCost : std::max<std::size_t>({width, iwidth, 1});
    const std::size_t useful = static_cast<std::size_t>(std::max(count, 0)) * cost / std::max<std::size_t>(thread_grain, 1) + 1;
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ThreadCount(threads)), useful));
    RunBands(count, n, trampoline, &work);
}

}  // namespace lxauto
