// Previews, display renders and sharpening, with outside programs on the same data.
//
//   build/bench/processing_render [--benchmark_filter=...]
//
// The capture is a 7,216 x 5,412 raw colour-filter frame (red-green / green-blue) of a smooth
// scene with sensor-like noise. The outside references run as programs on files written once
// (in the system temp folder): LibRaw's dcraw_emu -h (half-size develop) on the frame as an
// uncompressed DNG, and ImageMagick's -unsharp and -statistic median 3x3 on the developed 24-bit
// picture. A bare "convert in out" run is timed too, so that start-up and file work can be taken
// out of ImageMagick's figures. Multi-threaded runs spread rows over all cores and are checked to
// give the single-threaded result.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "BenchFrames.h"
#include "ground/records/LXCores.h"
#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXDisplayRender.h"
#include "formats/processing/LXPreview.h"
#include "formats/processing/LXSharpen.h"
#include "formats/processing/LXToneCurves.h"
#include "formats/processing/LXlutBlock.h"

namespace {

constexpr int kWidth = 7216;
constexpr int kHeight = 5412;

PMTRS_STX MakeRecord()
{
    PMTRS_STX rec = LXBenchDevelopRecord(0, 1900.0, 3600.0, 2500.0);
    SetNeutralHueSectors(rec);
    return rec;
}

// The frame is made on the first call and kept for the whole process, about 78 MB. Callers fetch
// it before their timing loop, so making it is not measured. The fixed seed gives the same noise
// in every run.
const std::vector<std::uint16_t>& Raw()
{
    static const std::vector<std::uint16_t> raw = [] {
        std::vector<std::uint16_t> r(std::size_t(kWidth) * kHeight);
        std::mt19937 gen(3);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (int y = 0; y < kHeight; ++y) {
            // Falls from 1.0 in the top row to just above 0.1 in the bottom one.
            const double light = 0.1 + 0.9 * (1.0 - double(y) / kHeight);
            for (int x = 0; x < kWidth; ++x) {
                const double hue = 6.283185307179586 * x / kWidth;
                // Site in the 2 x 2 colour cell: 0 is red, 3 blue, and 1 and 2 are the greens. Row
                // 5, column 3 gives 2 * 1 + 1 = 3. The phases set the three colours a third of a
                // turn apart in hue.
                const int code = 2 * (y & 1) + (x & 1);
                const double phase = code == 0 ? 0.0 : code == 3 ? 2.094 : -2.094;
                const double v = 3600.0 * light * (0.55 + 0.4 * std::cos(hue + phase));
                // The noise grows with the square root of the signal: at v = 1584 its deviation is
                // 40. The 16 keeps a floor of 4 where there is no light. The clamp holds the sum
                // in the 12-bit range, as converting a negative double to an unsigned integer is
                // undefined.
                const double n = v + std::sqrt(v + 16.0) * noise(gen);
                r[std::size_t(y) * kWidth + x] = static_cast<std::uint16_t>(std::clamp(n, 0.0, 4095.0));
            }
        }
        return r;
    }();
    return raw;
}

// Owns a tightly packed colour buffer (3 bytes a pixel) and a grey one (1 byte a pixel), with a
// view that points into them. The view is good only while this object lives and its vectors are
// not resized; a copy's view would still point into the original's buffers.
struct Display {
    std::vector<std::uint8_t> colour, grey;
    LXdisplayView view;
    Display(int w, int h) : colour(std::size_t(w) * h * 3), grey(std::size_t(w) * h)
    {
        view.colour = colour.data();
        view.colourBytes = colour.size();
        view.grey = grey.data();
        view.greyBytes = grey.size();
        view.width = w;
        view.height = h;
    }
};

int Cores()
{
    return LXUsableCores();
}

// The pane-fit preview of a received capture: sampled preview at step 8 (902 x 676 for a
// 900-pixel pane), developed into the display buffers, and the thumbnail.
void BM_PaneFitPreview(benchmark::State& state)
{
    PMTRS_STX rec = MakeRecord();
    auto luts = std::make_unique<LXlutBlock>();
    // The display buffers are sized from this grid, so its step must be the same 8 that
    // MakePreviewMosaic gets in the loop.
    const LXpreviewGrid g = PreviewGrid(kWidth, kHeight, 8);
    Display display(g.width, g.height);
    LXpreview preview;
    LXthumbnail thumb;
    const auto& raw = Raw();
    for (auto _ : state) {
        // Each call feeds the next: samples, then developed pixels, then the thumbnail made from
        // those pixels. The tables are not built beforehand, so their build falls within the timed
        // work.
        MakePreviewMosaic(raw.data(), kWidth, kHeight, rec, 8, preview);
        DevelopPreview(display.view, PreviewView(preview), 0, rec, *luts, 0);
        MakeThumbnail(display.view, g.width, g.height, false, 128, thumb);
        benchmark::ClobberMemory();
    }
    state.counters["preview_w"] = g.width;
    state.counters["preview_h"] = g.height;
}
BENCHMARK(BM_PaneFitPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same preview without the table build (the saving thread builds the tables once per run).
void BM_PaneFitPreviewSampling(benchmark::State& state)
{
    PMTRS_STX rec = MakeRecord();
    LXpreview preview;
    const auto& raw = Raw();
    for (auto _ : state) {
        MakePreviewMosaic(raw.data(), kWidth, kHeight, rec, 8, preview);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaneFitPreviewSampling)->Unit(benchmark::kMillisecond)->UseRealTime();

// Splits the visible rows into bands and renders each as a smaller picture of its own. It counts
// one output row for each visible sample row, so it suits step 1 only; Developed, which uses step
// 2, calls RenderDisplayRgb directly.
void RenderRows(const LXsampleView& base, LXdisplayView& out, PMTRS_STX& rec, const LXlutBlock& luts,
                int threads)
{
    // Both ends of the visible range are inclusive: rows 2 to 5409 make 5408.
    const int rows = base.visY1 - base.visY0 + 1;
    // The record is taken by value, so each thread works on its own copy and not on one shared
    // through a reference.
    auto band = [&](int r0, int r1, PMTRS_STX record) {
        // Only the visible rows change. The sample pointer and frame size stay those of the whole
        // frame, so visY0 and visY1 keep counting from the frame's top.
        LXsampleView v = base;
        v.visY0 = base.visY0 + r0;
        v.visY1 = base.visY0 + r1 - 1;
        LXdisplayView o = out;
        // The output does start at the band: its pointers move down r0 rows, and the height and
        // byte counts shrink to match, so that the bands write to separate rows.
        o.colour = out.colour + std::size_t(r0) * out.ColourRow();
        o.grey = out.grey + std::size_t(r0) * out.GreyRow();
        o.height = r1 - r0;
        o.colourBytes = std::size_t(o.height) * out.ColourRow();
        o.greyBytes = std::size_t(o.height) * out.GreyRow();
        RenderDisplayRgb(v, o, record, luts);
    };
    if (threads <= 1) {
        band(0, rows, rec);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that no rows are left over: 5408 rows on 10 threads give 541 a band and 539 in
    // the last. With more threads than rows, the later bands come out empty and get no thread.
    const int per = (rows + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const int r0 = t * per, r1 = std::min(rows, r0 + per);
        if (r0 < r1)
            pool.emplace_back(band, r0, r1, rec);
    }
    // The bands hold references to this function's arguments, so every thread must end before it
    // returns.
    for (auto& th : pool)
        th.join();
}

// A full render at 1:1 of the whole picture (two samples inside every edge).
void BM_FullRender1to1(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? Cores() : int(state.range(0));
    PMTRS_STX rec = MakeRecord();
    auto luts = std::make_unique<LXlutBlock>();
    // Built once here, so that the loop times the rendering alone.
    BuildDevelopLuts(&rec, luts.get());
    LXsampleView v;
    v.samples = Raw().data();
    v.width = kWidth;
    v.height = kHeight;
    v.visX0 = 2;
    v.visY0 = 2;
    // The last visible column is inclusive: 2 to 7213 is 7212 columns, the kWidth - 4 that the
    // output is sized for.
    v.visX1 = kWidth - 3;
    v.visY1 = kHeight - 3;
    const int w = kWidth - 4, h = kHeight - 4;
    Display out(w, h);
    // Checked once before timing. A difference in either buffer ends the benchmark with an error,
    // and the serial picture is freed before the loop starts.
    if (threads > 1) {
        Display serial(w, h);
        RenderRows(v, serial.view, rec, *luts, 1);
        RenderRows(v, out.view, rec, *luts, threads);
        if (serial.colour != out.colour || serial.grey != out.grey) {
            state.SkipWithError("multi-threaded render differs from single-threaded render");
            return;
        }
    }
    for (auto _ : state) {
        RenderRows(v, out.view, rec, *luts, threads);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
    state.counters["Mpixel/s"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRender1to1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The developed 24-bit picture (half size, as dcraw_emu -h gives it) used by the sharpening runs.
struct Developed {
    int width = kWidth / 2, height = kHeight / 2;
    std::vector<std::uint8_t> bgr, grey;
    Developed()
    {
        PMTRS_STX rec = MakeRecord();
        auto luts = std::make_unique<LXlutBlock>();
        BuildDevelopLuts(&rec, luts.get());
        LXsampleView v;
        v.samples = Raw().data();
        v.width = kWidth;
        v.height = kHeight;
        v.visX0 = 2;
        v.visY0 = 2;
        v.visX1 = kWidth - 3;
        v.visY1 = kHeight - 3;
        v.step = 2;
        // Counts the sites taken at step 2 from 2 to kWidth - 3: 7211 / 2 + 1 = 3606 columns, the
        // last at 7212, and likewise 2704 rows. These replace the plain halves set at the
        // declarations, and the Display below must have exactly this size.
        width = (kWidth - 5) / 2 + 1;
        height = (kHeight - 5) / 2 + 1;
        Display d(width, height);
        RenderDisplayRgb(v, d.view, rec, *luts);
        bgr = d.colour;
        grey = d.grey;
    }
};

// Developed on the first call and then shared. It is const, so benchmarks that alter pixels copy
// them first.
const Developed& TheDeveloped()
{
    static const Developed d;
    return d;
}

void BM_Sharpen24(benchmark::State& state)
{
    const Developed& d = TheDeveloped();
    std::vector<std::uint8_t> work(d.bgr);
    LXpixelView pic;
    pic.data = work.data();
    pic.width = d.width;
    pic.height = d.height;
    pic.rowBytes = std::size_t(d.width) * 3;
    pic.bytesPerPixel = 3;
    SharpenBuffers buffers;
    buffers.Allocate(pic);
    for (auto _ : state) {
        // Sharpening writes into the picture it reads, so each iteration starts again from the
        // unsharpened pixels. The timer is stopped so that the copying does not count.
        state.PauseTiming();
        std::memcpy(work.data(), d.bgr.data(), work.size());
        state.ResumeTiming();
        // The mask is left in the buffers for SharpenApply, so it has to be built first, and from
        // the restored pixels.
        SharpenMask(buffers, pic, 2 * 4);
        SharpenApply(buffers, pic, 2, 6, 100);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(d.width) * d.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sharpen24)->Unit(benchmark::kMillisecond)->UseRealTime();

// One update of the sharpen tool's preview on the 24-megapixel picture: the untouched copy
// sharpened into the shown picture (SharpenCompare), with (Arg 1: a kernel change) or without
// (Arg 0: blur, sharp, gain or the switch) building the mask again first.
void BM_SharpenPreviewUpdate(benchmark::State& state)
{
    const Developed& d = TheDeveloped();
    const bool rebuildMask = state.range(0) != 0;
    std::vector<std::uint8_t> untouched(d.bgr);
    std::vector<std::uint8_t> shown(d.bgr.size());
    // The view borrows the vector's bytes, with no padding between rows, so the vector must
    // outlive it and keep its size.
    auto view = [&](std::vector<std::uint8_t>& bytes) {
        LXpixelView v;
        v.data = bytes.data();
        v.width = d.width;
        v.height = d.height;
        v.rowBytes = std::size_t(d.width) * 3;
        v.bytesPerPixel = 3;
        return v;
    };
    const LXpixelView source = view(untouched);
    LXpixelView output = view(shown);
    SharpenBuffers buffers;
    buffers.Allocate(source);
    // Built before the loop so that the runs without a rebuild have a mask to work from. It stays
    // valid because the source never changes.
    SharpenMask(buffers, source, 2 * 4);
    for (auto _ : state) {
        if (rebuildMask)
            SharpenMask(buffers, source, 2 * 4);
        SharpenCompare(buffers, source, output, 0, 4, 200);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(d.width) * d.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SharpenPreviewUpdate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Median3x3(benchmark::State& state)
{
    const Developed& d = TheDeveloped();
    // Source and result are separate buffers, so every iteration filters the same input and
    // nothing needs restoring.
    std::vector<std::uint8_t> src(d.grey), dst(d.grey.size());
    LXpixelView s, t;
    s.data = src.data();
    t.data = dst.data();
    s.width = t.width = d.width;
    s.height = t.height = d.height;
    s.rowBytes = t.rowBytes = std::size_t(d.width);
    for (auto _ : state) {
        NeighbourhoodFilter(1, s, t);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(d.width) * d.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Median3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- outside programs -------------------------------------------------------------------------

std::string TempFile(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lorvex-bench-" + std::to_string(getpid()) + "-" + name;
}

// Writes the low byte first whatever the machine's own order: 42 becomes 2A 00.
void Put16(std::string& s, std::uint16_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}

void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, std::uint16_t(v & 0xFFFF));
    Put16(s, std::uint16_t(v >> 16));
}

// An uncompressed little-endian DNG of the raw frame: the least a raw reader needs.
std::string WriteDng()
{
    const std::string path = TempFile("frame.dng");
    // One directory entry. The value is first held at its full length; one longer than four bytes
    // is later moved out and replaced by its file offset, as TIFF requires.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::string value;  // little-endian bytes
    };
    auto shorts = [](std::initializer_list<std::uint16_t> v) {
        std::string s;
        for (auto x : v)
            Put16(s, x);
        return s;
    };
    auto longs = [](std::initializer_list<std::uint32_t> v) {
        std::string s;
        for (auto x : v)
            Put32(s, x);
        return s;
    };
    // Each number is written over 10000, so 8000 stands for 0.8. Negative ones go out as two's
    // complement, which the cast to unsigned gives.
    auto srationals = [](std::initializer_list<int> v) {
        std::string s;
        for (int x : v) {
            Put32(s, std::uint32_t(x));
            Put32(s, 10000);
        }
        return s;
    };
    // The length is given so that the closing zero byte is kept; the entry's count of 13 includes
    // it.
    const std::string model = std::string("Lorvex Bench\0", 13);
    const std::uint32_t pixelBytes = std::uint32_t(kWidth) * kHeight * 2;
    // TIFF wants the entries in rising tag order. Entries 8 (strip offset) and 22 (AsShotNeutral)
    // are filled in below by their position, so adding or removing a line before them means
    // changing those indices too.
    std::vector<Entry> e = {
        {254, 4, 1, longs({0})},
        {256, 4, 1, longs({kWidth})},
        {257, 4, 1, longs({kHeight})},
        {258, 3, 1, shorts({16})},
        {259, 3, 1, shorts({1})},
        {262, 3, 1, shorts({32803})},
        {271, 2, 7, std::string("Lorvex\0", 7)},
        {272, 2, 6, std::string("Bench\0", 6)},
        {273, 4, 1, longs({0})},  // strip offset, patched below
        {274, 3, 1, shorts({1})},
        {277, 3, 1, shorts({1})},
        {278, 4, 1, longs({kHeight})},
        {279, 4, 1, longs({pixelBytes})},
        {284, 3, 1, shorts({1})},
        {33421, 3, 2, shorts({2, 2})},
        {33422, 1, 4, std::string("\0\1\1\2", 4)},
        {50706, 1, 4, std::string("\1\4\0\0", 4)},
        {50707, 1, 4, std::string("\1\1\0\0", 4)},
        {50708, 2, 13, model},
        {50714, 4, 1, longs({0})},
        {50717, 4, 1, longs({4095})},
        {50721, 10, 9, srationals({8000, -2000, -800, -4000, 12000, 1500, -600, 1800, 6000})},
        {50728, 5, 3, std::string()},
        {50778, 3, 1, shorts({21})},
    };
    {  // AsShotNeutral: unsigned rationals
        std::string s;
        // The listed numbers are the denominators: 1000/1895, 1000/1000 and 1000/1440, about 0.53,
        // 1 and 0.69.
        for (std::uint32_t num : {1895u, 1000u, 1440u}) {
            Put32(s, 1000);
            Put32(s, num);
        }
        e[22].value = s;
    }
    const std::uint32_t ifdOffset = 8;
    // An entry count of 2 bytes, 12 bytes an entry and a 4-byte link to the next directory: 24
    // entries take 294 bytes, so the long values start at offset 302.
    const std::uint32_t ifdSize = 2 + 12 * std::uint32_t(e.size()) + 4;
    std::uint32_t dataOffset = ifdOffset + ifdSize;
    std::string extra;
    for (auto& en : e)
        if (en.value.size() > 4) {
            const std::uint32_t at = dataOffset + std::uint32_t(extra.size());
            extra += en.value;
            // TIFF offsets must be even. The 7-byte maker name at 302 is padded to 8, which puts
            // the next value at 310.
            if (extra.size() % 2)
                extra.push_back('\0');
            en.value = longs({at});
        }
    const std::uint32_t stripOffset = dataOffset + std::uint32_t(extra.size());
    // Known only now that all long values are placed: 302 + 124 = 426. It fits in the entry
    // itself, so filling it in moves nothing.
    e[8].value = longs({stripOffset});
    std::string out = "II";
    Put16(out, 42);
    Put32(out, ifdOffset);
    Put16(out, std::uint16_t(e.size()));
    for (auto& en : e) {
        Put16(out, en.tag);
        Put16(out, en.type);
        Put32(out, en.count);
        std::string v = en.value;
        // Short values sit at the start of the four-byte field, with zeros after them.
        v.resize(4, '\0');
        out += v;
    }
    Put32(out, 0);
    out += extra;
    std::ofstream f(path, std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    // The samples go out in the machine's own byte order, which agrees with the "II" header on a
    // little-endian machine.
    f.write(reinterpret_cast<const char*>(Raw().data()), std::streamsize(pixelBytes));
    return f.good() ? path : std::string();
}

std::string WriteDevelopedPpm()
{
    const Developed& d = TheDeveloped();
    const std::string path = TempFile("developed.ppm");
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << d.width << " " << d.height << "\n255\n";
    std::vector<char> rgb(d.bgr.size());
    // The developed pixels are in blue, green, red order and PPM wants red first, so the outer two
    // bytes are swapped.
    for (std::size_t i = 0; i < d.bgr.size(); i += 3) {
        rgb[i] = char(d.bgr[i + 2]);
        rgb[i + 1] = char(d.bgr[i + 1]);
        rgb[i + 2] = char(d.bgr[i]);
    }
    f.write(rgb.data(), std::streamsize(rgb.size()));
    return f.good() ? path : std::string();
}

// Times the whole command by the wall clock, the shell's start included, and reports it through
// SetIterationTime; the benchmarks that call it must therefore be registered with UseManualTime.
// Each iteration writes the same output file, which is removed once at the end, also after a
// failure.
void RunProgram(benchmark::State& state, const std::string& command, const std::string& output)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::remove(output.c_str());
}

void BM_DcrawEmuHalfSize(benchmark::State& state)
{
    // Static, so the file is written once even if the library calls this function again. An empty
    // path stands for a failed write.
    static const std::string dng = WriteDng();
    if (dng.empty() || std::system("command -v dcraw_emu >/dev/null 2>&1") != 0) {
        state.SkipWithError("dcraw_emu not installed or the DNG could not be written");
        return;
    }
    RunProgram(state, "dcraw_emu -h '" + dng + "' >/dev/null 2>&1", dng + ".ppm");
}
BENCHMARK(BM_DcrawEmuHalfSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ImageMagick(benchmark::State& state, const char* operation)
{
    static const std::string ppm = WriteDevelopedPpm();
    if (ppm.empty() || std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick not installed or the picture could not be written");
        return;
    }
    const std::string out = TempFile("magick-out.ppm");
    // The operation goes between input and output; for copy_only it is empty, which leaves the
    // bare conversion.
    RunProgram(state, std::string("convert '") + ppm + "' " + operation + " '" + out + "'", out);
}
BENCHMARK_CAPTURE(BM_ImageMagick, copy_only, "")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagick, unsharp, "-unsharp 0x1+1+0.02")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagick, unsharp_0x1, "-unsharp 0x1")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagick, median3x3, "-colorspace Gray -statistic median 3x3")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

// Stands in for BENCHMARK_MAIN so that the two input files can be deleted after the last
// benchmark. If a filter kept them from being written, the removals fail and the result is
// ignored.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(TempFile("frame.dng").c_str());
    std::remove(TempFile("developed.ppm").c_str());
    return 0;
}
