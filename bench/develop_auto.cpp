// The automatic raw developer on a 50 MP DNG (8,176 x 6,132 mosaic, the largest known sensor,
// written by WriteDng as tiled lossless JPEG), bilinear (quality 0) and VNG (quality 1), against
// LibRaw's dcraw_emu on the same file in the same run:
//
//   build/bench/develop_auto [--benchmark_filter=...]
//
//   dcraw_emu -T -w -o 1 -f -c 0 -q 0   (bilinear, four-colour)
//   dcraw_emu -T -w -o 1 -f -c 0 -q 1   (VNG, four-colour)
//
// The developer's time includes reading the file and writing the 8-bit picture into memory;
// dcraw_emu's includes writing its TIFF. The DNG goes to the program's folder (BenchFolder.h;
// LORVEX_BENCH_KEEP keeps it there); LORVEX_BENCH_DNG develops that file instead of writing one,
// so that peak memory can be read with /usr/bin/time -v for one filter (and for dcraw_emu on the
// same file).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "ground/records/LXPictureRecords.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/develop/LXAutoDevelop.h"
#include "formats/files/LXFile.h"

#include "BenchFolder.h"
#include "BenchFrames.h"

namespace {

constexpr int kWidth = 8176;
constexpr int kHeight = 6132;

std::string TempFile(const char* name) { return LXBenchFile(name); }

const std::string& Dng()
{
    static const std::string path = [] {
        if (const char* given = std::getenv("LORVEX_BENCH_DNG"))
            return std::string(given);
        const std::string p = TempFile("frame.dng");
        LXheader header;
        header.Init(kWidth, kHeight);
        header.m_compression = 7;
        header.m_params = LXNewParams();
        PMTRS_STX& params = *header.m_params;
        params.siCameraHbin = params.siCameraVbin = 1;
        const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(params.a2fdMatRGBmFromRGBf_Basic, identity, sizeof(identity));
        const double white[3] = {0.55, 1.0, 0.7};
        std::memcpy(params.afdWhtPtResetRGB, white, sizeof(white));
        LXimage image(true);
        if (image.SetupFromHeader(header, false, true) != 0)
            return std::string();
        const std::vector<std::uint16_t> frame = LXBenchCfaFrame(kWidth, kHeight);
        std::copy(frame.begin(), frame.end(), image.Samples16());
        return WriteDng(wxString::FromUTF8(p), &image, &header) == LXFE_OK ? p : std::string();
    }();
    return path;
}

void BM_AutoDevelop(benchmark::State& state)
{
    const std::string& dng = Dng();
    if (dng.empty()) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        LXautoDevelopOptions options;
        std::memset(&options, 0, sizeof(options));
        options.identify[0] = 'A';
        options.identify[1] = 'U';
        options.interpolationSet = 1;
        options.interpolationValue = static_cast<std::uint8_t>(state.range(0));
        int width = 0, height = 0;
        if (lxauto::main(dng.c_str(), options, nullptr, out.data(), out.size(), width, height) != 0) {
            state.SkipWithError("the developer failed");
            break;
        }
    }
    state.counters["MP"] = kWidth * static_cast<double>(kHeight) / 1e6;
}
BENCHMARK(BM_AutoDevelop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DcrawEmu(benchmark::State& state)
{
    const std::string& dng = Dng();
    if (dng.empty() || std::system("command -v dcraw_emu >/dev/null 2>&1") != 0) {
        state.SkipWithError("dcraw_emu not installed or the DNG could not be written");
        return;
    }
    const std::string out = TempFile("dcraw.tiff");
    const std::string command = "dcraw_emu -T -w -o 1 -f -c 0 -q " + std::to_string(state.range(0)) + " -Z '" + out +
                                "' '" + dng + "' >/dev/null 2>&1";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("dcraw_emu failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_DcrawEmu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
