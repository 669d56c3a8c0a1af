// The automatic raw developer's entry: options, the order of the stages, the failure exit and the
// state dump. The stages are in LXAuto*.cpp beside this file.
#include "engine/develop/LXAutoDevelop.h"

#include <sys/mman.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "engine/app/LXLogs.h"
#include "engine/develop/LXAutoState.h"
#include "ground/records/LXWorkers.h"
#include "ground/platform/LXSystem.h"

namespace lxauto {

namespace {

// The lock guards both the shared State and the working folder, and main() holds it for a whole
// run. It is not recursive, so nothing that runs inside Develop() may call main() or
// SetWorkingFolder() on the same thread.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// The State is allocated once and not deleted, so its destructor does not run at process exit.
// Since values carry over from one picture to the next, Develop() has to reset settings and
// buffers before it uses them. Touch it only while holding Lock().
State& Shared()
{
    static State* state = new State();  // lives as long as the process: its values carry over
    return *state;
}

// Kept apart from State so that the folder can be set before the first run; main() copies it into
// the State at each start. Read and written only under Lock().
std::string& WorkingFolder()
{
    static std::string folder;
    return folder;
}

// std::to_chars ignores the locale, so the decimal separator is a point everywhere: 1.0 gives
// "1.000000". The largest double has 309 digits before the point; with sign, point and six
// decimals that is 317 characters, so 400 cannot overflow.
std::string Real(double x)
{
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}

std::string Label(const char* name)
{
    std::string s = std::string(name) + ":";
    // Pads only short names: "flip:" has 5 characters and gets 14 spaces, so values line up in
    // column 20. A label of 19 characters or more is kept whole, with no space before its value.
    if (s.size() < 19)
        s.resize(19, ' ');
    return s;
}

// Reads the whole file from its start; false when it cannot be read.
bool ReadAll(std::FILE* f, ByteBuffer& bytes, std::size_t& size)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return false;
    // An empty file still gets a one-byte block, because AllocateZeroed() raises zero to one. A
    // null result here therefore means that memory ran out, not that the file was empty.
    bytes = AllocateBytes(static_cast<std::size_t>(length));
    if (!bytes)
        return false;
    // The size is what fread delivered, not what ftell promised. After a short read the function
    // still returns true, and the rest of the block stays zero.
    size = length ? std::fread(bytes.get(), 1, static_cast<std::size_t>(length), f) : 0;
    return true;
}

}  // namespace

// The deleter carries the way the block was obtained: a non-zero mapped is the exact length passed
// to mmap, which munmap needs again, and zero means the block came from calloc.
void BufferDeleter::operator()(void* p) const
{
    if (!p)
        return;
    if (mapped)
        munmap(p, mapped);
    else
        std::free(p);
}

namespace {

// Gives zeroed memory from one of two sources and reports through mapped which one, for
// BufferDeleter to release it the same way. Returns null on failure, with mapped left at 0.
void* AllocateZeroed(std::size_t bytes, std::size_t& mapped)
{
    mapped = 0;
    // calloc may return null for zero bytes, which callers would take for a failed allocation.
    if (bytes == 0)
        bytes = 1;
#if !defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kHuge = 2u << 20;
    // From 16 MiB upwards the block is mapped directly; fresh anonymous pages are already zero, so
    // no clearing pass is needed.
    if (bytes >= 8 * kHuge) {
        // Rounds up to whole 2 MiB units: 17 MiB becomes 18 MiB. This rounded length, not the
        // requested one, must reach munmap.
        const std::size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        // Only a hint, so its result is ignored: if the kernel declines, the mapping works with
        // ordinary pages.
        madvise(p, length, MADV_HUGEPAGE);
        mapped = length;
        return p;
    }
#endif
    return std::calloc(bytes, 1);
}

}  // namespace

// Raw loaders spend at least half a bit of the file on every pixel (lossless JPEG at least one).
constexpr std::uint64_t kMaxPixelsPerFileByte = 16;

PixelBuffer AllocatePixels(std::size_t n)
{
    // Without this check the multiplication below could wrap and yield a small block for a huge
    // pixel count. The empty buffer returned reads as out of memory in Develop().
    if (n > SIZE_MAX / sizeof(Pixel))
        return PixelBuffer();
    std::size_t mapped;
    void* p = AllocateZeroed(n * sizeof(Pixel), mapped);
    return PixelBuffer(static_cast<Pixel*>(p), BufferDeleter{mapped});
}

ByteBuffer AllocateBytes(std::size_t n)
{
    std::size_t mapped;
    void* p = AllocateZeroed(n, mapped);
    return ByteBuffer(static_cast<std::uint8_t*>(p), BufferDeleter{mapped});
}

int ThreadCount(int requested)
{
    return LXWorkerThreads(requested);
}

// Splits 0..count into half-open ranges and calls fn(ctx, first, end) for each. Ranges may run at
// the same time, so fn must not write anything that another range reads or writes.
void RunBands(int count, int threads, void (*fn)(void*, int, int), void* ctx)
{
    if (count <= 0)
        return;
    threads = std::min(threads, count);
    // Also covers a thread count of zero or less: everything then runs as one range on the calling
    // thread.
    if (threads <= 1) {
        fn(ctx, 0, count);
        return;
    }
    // Chunks handed out in order; each runs whole on one thread, so results never depend on
    // how many threads there are. The first exception is passed on after all have ended.
    const int chunk = std::max(1, count / (threads * 8));
    // About eight chunks per thread even out uneven work. With count 1000 and 4 threads, chunk is
    // 1000 / 32 = 31, which makes 33 chunks; the last starts at 992 and is cut to end at 1000.
    LXRunOnWorkers((count + chunk - 1) / chunk, threads, [&](int c) {
        const int first = c * chunk;
        fn(ctx, first, std::min(count, first + chunk));
    });
}

State::State() = default;
State::~State() = default;

// Output beyond 2047 bytes is cut off by vsnprintf. One trailing newline is removed, so callers
// may end their format with or without it.
void State::message(const char* format, ...) const
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '\n')
        buffer[--n] = 0;
    wxString text = wxString::FromUTF8(buffer, n);
    // FromUTF8 returns an empty string for invalid UTF-8, for instance a path in another encoding
    // or a character cut at the buffer's end. Taking the bytes one by one keeps the message
    // readable instead of losing it.
    if (text.empty() && n)
        text = wxString::From8BitData(buffer, n);
    WriteDiagnostic(text);
}

// Does not return: the Failure it throws is caught in Develop(), which releases the buffers and
// closes the file.
void State::out_of_memory(const char* stage) const
{
    message("%s: Out of memory in %s\n", input_path.c_str(), stage);
    throw Failure();
}

std::vector<std::string> State::dump_lines() const
{
    std::vector<std::string> lines;
    auto add = [&](const char* name, const std::string& value) { lines.push_back(Label(name) + value); };
    auto integer = [&](const char* name, long long v) { add(name, std::to_string(v)); };
    auto real = [&](const char* name, double v) { add(name, Real(v)); };
    // Shows 32-bit unsigned fields as signed numbers, so the default greybox[0] of 0xFFFFFFFF is
    // printed as -1.
    auto s32 = [](std::uint32_t v) { return static_cast<long long>(static_cast<std::int32_t>(v)); };

    lines.push_back(Label("Filename") + input_path + "  " + std::to_string(byte_order));
    add("cdesc", cdesc);
    add("desc", desc);
    add("make", make);
    add("model", model);
    add("artist", artist);
    integer("strip_offset", strip_offset);
    integer("data_offset", data_offset);
    integer("thumb_offset", thumb_offset);
    integer("meta_offset", meta_offset);
    integer("profile_offset", profile_offset);
    integer("timestamp", timestamp);
    integer("flip", flip);
    integer("tiff_flip", tiff_flip);
    integer("colors", colors);
    integer("filters", s32(filters));
    integer("half_size", half_size);
    integer("four_color_rgb", four_color_rgb);
    integer("use_auto_wb", use_auto_wb);
    integer("use_camera_wb", use_camera_wb);
    integer("use_camera_matrix", use_camera_matrix);
    integer("output_color", output_color);
    integer("output_bps", output_bps);
    integer("output_tiff", output_tiff);
    integer("med_passes", med_passes);
    integer("no_auto_bright", no_auto_bright);
    integer("shot_order", shot_order);
    integer("raw_height", raw_height);
    integer("raw_width", raw_width);
    integer("height", height);
    integer("width", width);
    integer("top_margin", top_margin);
    integer("left_margin", left_margin);
    integer("shrink", shrink);
    integer("iheight", iheight);
    integer("iwidth", iwidth);
    integer("fuji_width", fuji_width);
    integer("kodak_cbpp", kodak_cbpp);
    integer("exif_cfa", exif_cfa);
    integer("unique_id", unique_id);
    integer("meta_length", meta_length);
    integer("profile_length", profile_length);
    integer("*oprof", 0);  // no output profile is kept
    integer("fuji_layout", fuji_layout);
    integer("shot_select", shot_select);
    integer("tiff_nifds", s32(tiff_nifds));
    integer("tiff_samples", s32(tiff_samples));
    integer("tiff_bps", s32(tiff_bps));
    integer("tiff_compress", s32(tiff_compress));
    integer("black", s32(black));
    integer("maximum", s32(maximum));
    integer("mix_green", mix_green);
    integer("raw_color", raw_color);
    integer("use_gamma", use_gamma);
    integer("zero_is_bad", zero_is_bad);
    integer("zero_after_ff", zero_after_ff);
    integer("is_raw", s32(is_raw));
    integer("dng_version", s32(dng_version));
    integer("data_error", data_error);
    integer("tile_width", s32(tile_width));
    integer("tile_length", s32(tile_length));
    real("flash_used", flash_used);
    real("canon_ev", canon_ev);
    real("iso_speed", iso_speed);
    real("shutter", shutter);
    real("aperture", aperture);
    real("focal_len", focal_len);
    real("pixel_aspect", pixel_aspect);
    real("bright", bright);
    real("threshold", threshold);
    // Writes four lines under the same label, each with its index first, such as "0 1.000000".
    auto array = [&](const char* name, const double* v) {
        for (int i = 0; i < 4; ++i)
            add(name, std::to_string(i) + " " + Real(v[i]));
    };
    array("aber", aber);
    array("user_mul", user_mul);
    array("cam_mul", cam_mul);
    array("pre_mul", pre_mul);
    for (int i = 0; i < 4; ++i)
        add("sraw_mul", std::to_string(i) + " " + std::to_string(sraw_mul[i]));
    for (int i = 0; i < 4; ++i)
        add("greybox", std::to_string(i) + " " + std::to_string(s32(greybox[i])));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            add("cmatrix", std::to_string(i) + " " + std::to_string(j) + " " + Real(cmatrix[i][j]));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            add("rgb_cam", std::to_string(i) + " " + std::to_string(j) + " " + Real(rgb_cam[i][j]));
    return lines;
}

// Returns 0 on success and 1 on failure. The sizes stay 0 on failure, except when the picture was
// developed but the buffer is missing or too small: then they hold the size needed. A file passed
// in as ownFile stays open and belongs to the caller. Options may be written to, and the caller
// must hold Lock() when s is the shared State.
int Develop(State& s, const char* path, LXautoDevelopOptions& options, std::FILE* ownFile, std::uint8_t* buffer,
            std::size_t capacity, int& outWidth, int& outHeight)
{
    outWidth = outHeight = 0;

    // 1. Fixed settings and option defaults.
    s.half_size = 0;
    s.four_color_rgb = 1;
    s.use_auto_wb = 0;
    s.use_camera_wb = 1;
    s.use_camera_matrix = 1;
    s.output_color = 1;
    s.output_bps = 8;
    s.output_tiff = 1;
    s.shot_select = 0;
    for (int c = 0; c < 4; ++c) {
        s.aber[c] = 1.0;
        s.user_mul[c] = 0.0;
    }
    s.bright = 1.0;
    s.threshold = 0.0;
    s.med_passes = 0;
    s.no_auto_bright = 0;
    s.quality = 2;
    s.greybox[0] = 0xFFFFFFFFu;
    // Pixels from an earlier run must not survive into this one.
    s.image_buffer.reset();
    s.input_path = path ? path : "";

    // 2. Options: an untagged block is cleared whole and tagged.
    if (options.identify[0] != 'A' || options.identify[1] != 'U' || options.identify[2] != 0) {
        // An untagged block may hold arbitrary memory. Clearing it turns all the "set" flags off,
        // so the defaults above stand; the tag written back makes the next call accept the block
        // as it is.
        std::memset(&options, 0, sizeof(options));
        options.identify[0] = 'A';
        options.identify[1] = 'U';
    }
    // The levels are only remembered here, because identification sets the file's own and would
    // overwrite them; they are applied right after it.
    const bool userBlack = options.darknessSet != 0, userWhite = options.saturationSet != 0;
    const std::uint16_t blackLevel = static_cast<std::uint16_t>(options.darknessValue);
    const std::uint16_t whiteLevel = static_cast<std::uint16_t>(options.saturationValue);
    if (options.thresholdSet)
        s.threshold = static_cast<std::uint16_t>(options.thresholdValue);
    if (options.nobrightenAuto)
        s.no_auto_bright = 1;
    if (options.brightenessSet) {
        const double b = options.brightnessValue;
        s.bright = b;
    }
    if (options.medianFilter)
        s.med_passes = options.medianValue;
    s.output_bps = 8;
    if (options.interpolationSet)
        s.quality = options.interpolationValue;

    // 3. Every failure below ends here, with the file closed and the buffers released.
    int result = 1;
    // Non-null only when the file was opened here, which later decides whether to close it.
    std::FILE* opened = nullptr;
    try {
        // 4. The file, read whole.
        std::FILE* f = ownFile;
        if (!f) {
            opened = std::fopen(s.input_path.c_str(), "rb");
            if (!opened) {
                // Saved at once, since the fprintf that follows may change errno before the second
                // use.
                const int err = errno;
                std::fprintf(stderr, "%s: %s\n", s.input_path.c_str(), std::strerror(err));
                s.message("%s: %s\n", s.input_path.c_str(), std::strerror(err));
                throw Failure();
            }
            f = opened;
        }
        s.input_open = true;
        if (!ReadAll(f, s.file_bytes, s.file_size)) {
            s.message("%s: Cannot read the file\n", s.input_path.c_str());
            throw Failure();
        }
        // A fresh Input drops whatever reading state the last picture left. It points into
        // file_bytes without owning them, so the two must always be reset together.
        s.input_file = Input();
        s.input_file.data = s.file_bytes.get();
        s.input_file.size = static_cast<std::int64_t>(s.file_size);

        // 5, 6. Identify; the user's levels replace the file's.
        s.identify_raw_file();
        if (userBlack)
            s.black = blackLevel;
        if (userWhite)
            s.maximum = whiteLevel;

        // 7. Output orientation from the TIFF orientation.
        switch (s.flip) {
        // 3 is a half turn, 6 and 8 are quarter turns, which become 2 and 1. Everything else,
        // mirrored orientations included, is written unturned.
        case 3: s.flip = 4; break;
        case 6: s.flip = 2; break;
        case 8: s.flip = 1; break;
        default: s.flip = 0; break;
        }

        // 8, 9. Half size for denoising a mosaic; the working image.
        s.shrink = s.filters && s.threshold != 0.0 ? 1 : 0;
        // Halving rounds up so that an odd last row is kept: 3001 rows give (3001 + 1) >> 1 =
        // 1501. With shrink 0 the height is unchanged.
        s.iheight = static_cast<std::uint16_t>((s.height + s.shrink) >> s.shrink);
        s.iwidth = static_cast<std::uint16_t>((s.width + s.shrink) >> s.shrink);
        // 10. Nothing decodable: refused before anything is allocated for it.
        if (!s.is_raw) {
            s.message("%s: \"-s %d\" requests a nonexistent image!\n", s.input_path.c_str(), 0);
            throw Failure();
        }
        // The size comes from the file's tags: it is checked, in 64 bits, before anything is
        // allocated from it. The samples must come from the file's own bytes (no loader spends
        // less than half a bit on one), and the working image must fit the free memory.
        const std::uint64_t pixels = static_cast<std::uint64_t>(s.height) * s.width;
        const std::uint64_t working = static_cast<std::uint64_t>(s.iheight) * s.iwidth * sizeof(Pixel);
        // A file of 1,000,000 bytes may therefore claim at most 16,000,000 pixels.
        if (pixels > kMaxPixelsPerFileByte * static_cast<std::uint64_t>(s.file_size)) {
            s.message("%s: A picture of %u x %u pixels cannot come from a file of %llu bytes\n",
                      s.input_path.c_str(), unsigned(s.width), unsigned(s.height),
                      static_cast<unsigned long long>(s.file_size));
            throw Failure();
        }
        if (working > LXFreeMemoryBytes()) {
            s.message("%s: Not enough memory for a picture of %u x %u pixels\n", s.input_path.c_str(),
                      unsigned(s.width), unsigned(s.height));
            throw Failure();
        }
        s.image_buffer = AllocatePixels(static_cast<std::size_t>(s.iheight) * s.iwidth);
        if (!s.image_buffer)
            s.out_of_memory("main()");

        // Scaling divides by the span between black and white: there must be one.
        if (s.maximum <= s.black) {
            // This can also be reached through the user's levels, for example when both are set to
            // 4000.
            s.message("%s: White level %u is not above black level %u\n", s.input_path.c_str(), s.maximum, s.black);
            throw Failure();
        }

        // 11-14. Load, repair, scale, back to full size.
        s.load_raw();
        // The samples are in; the file's bytes are not needed again.
        s.file_bytes.reset();
        s.file_size = 0;
        // The old Input would still point into the bytes just freed.
        s.input_file = Input();
        s.apply_bad_pixel_file();
        s.scale_colors();
        s.unshrink();
        // From here on the working image has full size, so its dimensions must follow before
        // demosaicing indexes it. Without shrinking they are already equal.
        s.iheight = s.height;
        s.iwidth = s.width;

        // 15-17. Demosaic, the greens back together, median passes.
        s.demosaic();
        if (s.mix_green)
            s.mix_greens();
        if (s.colors == 3)
            s.chroma_median();

        // 18. Staggered layout, colour, pixel aspect.
        s.fuji_rotate();
        s.convert_to_rgb();
        s.stretch();

        // 19. The 8-bit picture, when it fits the caller's buffer.
        int w = s.width, h = s.height;
        // Quarter turns exchange the sides: 6000 x 4000 is reported as 4000 x 6000.
        if (s.flip == 1 || s.flip == 2)
            std::swap(w, h);
        if (!buffer || capacity < s.output_bytes()) {
            s.message("%s: The developed picture of %d x %d pixels does not fit a buffer of %llu bytes\n",
                      s.input_path.c_str(), w, h, static_cast<unsigned long long>(capacity));
            // Reporting the size lets the caller come back with a large enough buffer, though the
            // picture is then developed again from the start.
            outWidth = w;
            outHeight = h;
            throw Failure();
        }
        s.write_rgb_buffer(buffer);
        outWidth = w;
        outHeight = h;
        // The only place that sets success, after the pixels have been written; any throw before
        // it leaves 1.
        result = 0;
    } catch (const Failure&) {
        result = 1;
    } catch (const std::bad_alloc&) {
        s.message("%s: Out of memory in %s\n", s.input_path.c_str(), "main()");
        result = 1;
    }
    if (opened)
        std::fclose(opened);
    s.input_open = false;

    // 20. Release, then the dump.
    s.image_buffer.reset();
    // After a successful load these are already empty; the resets matter for failures before or
    // during loading.
    s.file_bytes.reset();
    s.file_size = 0;
    s.input_file = Input();
    std::string dump;
    // The dump is written after failures too, and then shows the values as far as the run got.
    // Lines are joined into a single diagnostic, without a newline after the last.
    for (const std::string& line : s.dump_lines()) {
        if (!dump.empty())
            dump += '\n';
        dump += line;
    }
    WriteDiagnostic(wxString::FromUTF8(dump));
    return result;
}

// Waits for a run in progress to finish and takes effect with the next one. Null clears the
// folder.
void SetWorkingFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(Lock());
    WorkingFolder() = folder ? folder : "";
}

// Inside the namespace this is an ordinary function, not the program's entry point. Pictures are
// developed one at a time: a second caller blocks until the first run, dump included, is over.
int main(const char* path, LXautoDevelopOptions& options, std::FILE* ownFile, std::uint8_t* buffer,
         std::size_t capacity, int& width, int& height)
{
    std::lock_guard<std::mutex> lock(Lock());
    State& s = Shared();
    s.working_folder = WorkingFolder();
    return Develop(s, path, options, ownFile, buffer, capacity, width, height);
}

}  // namespace lxauto
