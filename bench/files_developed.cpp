// Developed pictures: write and read a 6,000 x 4,000 24-bit JPEG (level 10, quality 100) and a
// 48-bit strip TIFF, in MB/s of pixel data. Set LORVEX_BENCH_KEEP to a folder to keep the files
// and a PPM of the picture (for timing cjpeg, djpeg and tiffcp on the same data).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/filefn.h>

#include "app/LXPictureRecords.h"
#include "files/LXJpegFile.h"
#include "files/LXTiffReader.h"
#include "files/LXTiffStripWriter.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

wxString Folder()
{
    const char* keep = std::getenv("LORVEX_BENCH_KEEP");
    return keep ? wxString::FromUTF8(keep) : wxString("/tmp");
}

// A smooth colour scene with fine detail.
const std::vector<std::uint8_t>& Rgb8()
{
    static const std::vector<std::uint8_t> rgb = [] {
        std::vector<std::uint8_t> v(static_cast<std::size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = &v[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.003) * std::cos(y * 0.002));
                p[1] = static_cast<std::uint8_t>((x * 255) / kWidth);
                p[2] = static_cast<std::uint8_t>(((x ^ y) & 15) * 8 + (y * 120) / kHeight);
            }
        if (std::getenv("LORVEX_BENCH_KEEP")) {
            std::FILE* f = std::fopen((Folder() + "/bench.ppm").fn_str(), "wb");
            std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
            std::fwrite(v.data(), 1, v.size(), f);
            std::fclose(f);
        }
        return v;
    }();
    return rgb;
}

void BM_WriteJpeg(benchmark::State& state)
{
    const auto& rgb = Rgb8();
    LXheader h;
    h.Init(kWidth, kHeight);
    h.m_kind = 2;
    h.m_samplesPerPixel = 3;
    h.m_bitsPerPixel = 24;
    h.m_bytesPerSample = 1;
    LXimage img(true);
    img.m_samplesPerPixel = 3;
    img.m_colourBytes = static_cast<std::int32_t>(rgb.size());
    img.m_colourPixels = new std::uint8_t[rgb.size()];
    std::memcpy(img.m_colourPixels, rgb.data(), rgb.size());
    const wxString path = Folder() + "/bench.jpg";
    for (auto _ : state) {
        LXjpegFile f;
        if (f.WriteJpegPicture(path, h, img, "", 10, false, false) != LXFE_OK)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
}

void BM_ReadJpeg(benchmark::State& state)
{
    const wxString path = Folder() + "/bench.jpg";
    LXimage img(true);
    img.m_samplesPerPixel = 3;
    img.m_colourBytes = kWidth * kHeight * 3;
    img.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(img.m_colourBytes)];
    for (auto _ : state) {
        LXheader h;
        LXjpegFile f;
        if (f.ReadJpegHeader(path, h) != LXFE_OK || f.ReadJpegPicture(path, h, img) != LXFE_OK)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * img.m_colourBytes);
}

const std::vector<std::uint16_t>& Rgb16()
{
    static const std::vector<std::uint16_t> v = [] {
        const auto& rgb = Rgb8();
        std::vector<std::uint16_t> w(rgb.size());
        for (std::size_t i = 0; i < rgb.size(); ++i)
            w[i] = static_cast<std::uint16_t>(rgb[i] * 257);
        return w;
    }();
    return v;
}

void BM_WriteTiff48(benchmark::State& state)
{
    const auto& rgb = Rgb16();
    LXheader h;
    h.Init(kWidth, kHeight);
    h.m_kind = 2;
    h.m_samplesPerPixel = 3;
    h.m_bitsPerPixel = 48;
    h.m_bytesPerSample = 2;
    const wxString path = Folder() + "/bench48.tif";
    for (auto _ : state) {
        LXtiffFile f;
        if (WriteTiffHeader(f, path, h, "", nullptr) != LXFE_OK ||
            WriteTiffBuffer(f, path, rgb.data(), static_cast<std::int64_t>(rgb.size() * 2), 2, false, false) != LXFE_OK)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size() * 2));
}

void BM_ReadTiff48(benchmark::State& state)
{
    const wxString path = Folder() + "/bench48.tif";
    std::vector<std::uint16_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        LXheader h;
        LXtiffReader r(path);
        if (r.ReadHeader(h) != LXFE_OK || r.ReadSamples(out.data(), out.size() * 2) != LXFE_OK)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size() * 2));
}

}  // namespace

BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTiff48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTiff48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
