// Developed pictures: write and read a 6,000 x 4,000 24-bit JPEG (level 10, quality 100) and a
// 48-bit strip TIFF, in MB/s of pixel data. The files go to the program's folder (BenchFolder.h);
// LORVEX_BENCH_KEEP keeps them. LORVEX_BENCH_PPM=FILE also writes the picture to FILE as a binary
// PPM, for timing cjpeg, djpeg and tiffcp (and --write-jpeg below) on the same data.
//
// References: libjpeg itself as its own tools drive it (djpeg: scanlines into memory; cjpeg
// -quality 100: scanlines from memory, default settings), in process; and as whole processes,
// `files_developed --read-jpeg IN.jpg OUT.ppm` (the file services' read, then the PPM that djpeg
// writes) against `djpeg -outfile OUT.ppm IN.jpg`, and `files_developed --write-jpeg IN.ppm
// OUT.jpg` (the JPEG writer at level 10, the PPM mapped as the picture in memory) against `cjpeg -quality 100 -outfile OUT.jpg IN.ppm`.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <wx/filefn.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXJpegFile.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"

#include "BenchFolder.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

wxString Folder()
{
    return wxString::FromUTF8(LXBenchDir());
}

// The picture as a binary PPM; a file it could not write whole is removed, and said so.
void WritePpm(const char* path, const std::vector<std::uint8_t>& rgb)
{
    std::FILE* f = std::fopen(path, "wb");
    bool written = f != nullptr && std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight) > 0 &&
                   std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (f != nullptr && std::fclose(f) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "files_developed: could not write the picture to %s: %s\n", path, std::strerror(errno));
        if (f != nullptr)
            std::remove(path);
    }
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
        if (const char* ppm = std::getenv("LORVEX_BENCH_PPM"); ppm != nullptr && *ppm != '\0')
            WritePpm(ppm, v);
        return v;
    }();
    return rgb;
}

// The developed picture of Rgb8 as the JPEG writer takes it.
struct BenchJpegPicture {
    LXheader header;
    LXimage image{true};
    BenchJpegPicture()
    {
        const auto& rgb = Rgb8();
        header.Init(kWidth, kHeight);
        header.m_kind = 2;
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 24;
        header.m_bytesPerSample = 1;
        image.m_samplesPerPixel = 3;
        image.m_colourBytes = static_cast<std::int32_t>(rgb.size());
        image.m_colourPixels = new std::uint8_t[rgb.size()];
        std::memcpy(image.m_colourPixels, rgb.data(), rgb.size());
    }
    bool Write(const wxString& path)
    {
        LXjpegFile f;
        return f.WriteJpegPicture(path, header, image, "", 10, false, false) == LXFE_OK;
    }
};

void BM_WriteJpeg(benchmark::State& state)
{
    BenchJpegPicture picture;
    const wxString path = Folder() + "/bench.jpg";
    for (auto _ : state) {
        if (!picture.Write(path))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * picture.image.m_colourBytes);
}

// The JPEG file the readers read, written once by this process before the first of them runs,
// whatever order the benchmarks run in.
bool ReadyJpeg()
{
    static const bool ready = BenchJpegPicture().Write(Folder() + "/bench.jpg");
    return ready;
}

void BM_ReadJpeg(benchmark::State& state)
{
    if (!ReadyJpeg()) {
        state.SkipWithError("the JPEG file could not be written");
        return;
    }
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

// What a caller gets: the file services' read into a fresh buffer.
void BM_ServicesReadJpeg(benchmark::State& state)
{
    if (!ReadyJpeg()) {
        state.SkipWithError("the JPEG file could not be written");
        return;
    }
    const wxString path = Folder() + "/bench.jpg";
    for (auto _ : state) {
        LXpicture picture;
        LXNamePicture(picture, path);
        LXimage img(true);
        if (LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadJpeg(&picture, &img, false) != LXFE_OK)
            state.SkipWithError("read failed");
        const std::uint8_t* const pixels = img.m_colourPixels;  // a copy: the image is packed
        benchmark::DoNotOptimize(pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

// libjpeg as djpeg drives it: default decompression, scanlines into memory.
void BM_LibjpegDecode(benchmark::State& state)
{
    if (!ReadyJpeg()) {
        state.SkipWithError("the JPEG file could not be written");
        return;
    }
    const std::string path((Folder() + "/bench.jpg").fn_str());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        const std::size_t row = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW r = out.data() + row * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}

// libjpeg as cjpeg -quality 100 drives it: default settings, scanlines from memory.
void BM_LibjpegEncode(benchmark::State& state)
{
    const auto& rgb = Rgb8();
    const std::string path((Folder() + "/bench-ref.jpg").fn_str());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, f);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW r = const_cast<std::uint8_t*>(rgb.data()) + static_cast<std::size_t>(kWidth) * 3 * cinfo.next_scanline;
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgb.size()));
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

bool WriteTiff48(const wxString& path)
{
    const auto& rgb = Rgb16();
    LXheader h;
    h.Init(kWidth, kHeight);
    h.m_kind = 2;
    h.m_samplesPerPixel = 3;
    h.m_bitsPerPixel = 48;
    h.m_bytesPerSample = 2;
    LXtiffFile f;
    return WriteTiffHeader(f, path, h, "", nullptr) == LXFE_OK &&
           WriteTiffBuffer(f, path, rgb.data(), static_cast<std::int64_t>(rgb.size() * 2), 2, false, false) == LXFE_OK;
}

void BM_WriteTiff48(benchmark::State& state)
{
    const wxString path = Folder() + "/bench48.tif";
    for (auto _ : state) {
        if (!WriteTiff48(path))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Rgb16().size() * 2));
}

void BM_ReadTiff48(benchmark::State& state)
{
    static const bool ready = WriteTiff48(Folder() + "/bench48.tif");  // once, before the first read
    if (!ready) {
        state.SkipWithError("the TIFF file could not be written");
        return;
    }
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

// Whole-process commands. --read-jpeg: the file services' read, then the picture as a binary
// PPM. --write-jpeg: a binary PPM mapped into memory, then the JPEG writer at level 10.
int ReadJpegOnce(const char* in, const char* out)
{
    LXpicture picture;
    LXNamePicture(picture, wxString::FromUTF8(in));
    LXimage img(true);
    const LXFileError rc = LXFile(wxEmptyString, wxEmptyString, wxEmptyString, 0, 0, 0).ReadJpeg(&picture, &img, false);
    if (rc != LXFE_OK)
        return rc;
    std::FILE* f = std::fopen(out, "wb");
    if (!f)
        return 39;
    const bool grey = img.m_samplesPerPixel == 1;
    std::fprintf(f, "%s\n%d %d\n255\n", grey ? "P5" : "P6", img.m_width, img.m_height);
    std::fwrite(grey ? img.m_pixels : img.m_colourPixels, 1,
                static_cast<std::size_t>(grey ? img.m_pixelBytes : img.m_colourBytes), f);
    return std::fclose(f) == 0 ? 0 : 44;
}

int WriteJpegOnce(const char* in, const char* out)
{
    std::FILE* f = std::fopen(in, "rb");
    int w = 0, h = 0, maxval = 0;
    if (!f || std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) != 3 || std::fgetc(f) == EOF || maxval != 255)
        return 40;
    const long offset = std::ftell(f);
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
    // The picture in memory is the mapped file: its rows go to the writer as they are read in,
    // as cjpeg reads them while it encodes.
    void* mapped = ::mmap(nullptr, offset + bytes, PROT_READ, MAP_PRIVATE, ::fileno(f), 0);
    std::fclose(f);
    if (mapped == MAP_FAILED)
        return 41;
    ::madvise(mapped, offset + bytes, MADV_SEQUENTIAL);
    LXheader header;
    header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    header.m_kind = 2;
    header.m_samplesPerPixel = 3;
    header.m_bitsPerPixel = 24;
    header.m_bytesPerSample = 1;
    LXimage img(true);
    img.m_samplesPerPixel = 3;
    img.m_colourBytes = static_cast<std::int32_t>(bytes);
    img.m_colourPixels = static_cast<std::uint8_t*>(mapped) + offset;
    LXjpegFile jpeg;
    const int rc = jpeg.WriteJpegPicture(wxString::FromUTF8(out), header, img, "", 10, false, false);
    img.m_colourPixels = nullptr;  // the mapping is not the image's to free
    ::munmap(mapped, offset + bytes);
    return rc;
}

}  // namespace

BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServicesReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTiff48)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTiff48)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--read-jpeg") == 0)
        return ReadJpegOnce(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--write-jpeg") == 0)
        return WriteJpegOnce(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
