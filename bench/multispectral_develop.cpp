// The multispectral develop kernels and the Lab-to-Adobe-RGB conversion against LittleCMS.
//
//   build/bench/multispectral_develop [--benchmark_filter=...]
//
// Kernels: a 24 MP (6,000 x 4,000) set of 3 or 20 band planes of a smooth scene with noise, to
// 8-bit sRGB and CIELAB; LittleCMS converts the same X, Y, Z (computed once beforehand, as
// TYPE_XYZ_DBL) to TYPE_RGB_8 sRGB and to TYPE_Lab_8. Table conversion: a 24 MP 8-bit Lab picture
// through LabSampler::LabToAdobeRgb against a LittleCMS TYPE_Lab_8 -> TYPE_RGB_8 Adobe RGB (1998)
// transform of the same picture (a* and b* offset by 128 as that type wants). The argument is the
// number of threads of our side (1, or 0 for every core); LittleCMS runs on one thread.
// Table build and load: building the 48 MiB of tables, and reading the table file.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "develop/LXRowBands.h"
#include "develop/LabSampler.h"
#include "develop/MultispectralKernels.h"
#include "platform/LXSystem.h"

#include <wx/filefn.h>

namespace {

constexpr unsigned kWidth = 6000;
constexpr unsigned kHeight = 4000;
constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;

// Band planes of a smooth scene and the coefficients that take them to X, Y, Z.
struct BandSet {
    explicit BandSet(unsigned bands) : planes(bands, std::vector<std::uint16_t>(kPixels))
    {
        std::mt19937 rng(11);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (unsigned k = 0; k < bands; ++k) {
            const double peak = double(k) / std::max(1u, bands - 1);  // where the band lies in the spectrum
            xc.push_back(0.96421 / bands * (0.4 + peak) / 0.9 / 60000);
            yc.push_back(1.0 / bands / 60000);
            zc.push_back(0.82519 / bands * (1.4 - peak) / 0.9 / 60000);
            for (unsigned y = 0; y < kHeight; ++y)
                for (unsigned x = 0; x < kWidth; ++x) {
                    const double u = double(x) / kWidth, v = double(y) / kHeight;
                    double s = 30000 + 20000 * std::sin(6 * u + 3 * peak) * std::cos(4 * v) * (1 - peak * u);
                    s += noise(rng) * std::sqrt(std::max(s, 1.0));
                    planes[k][std::size_t(y) * kWidth + x] = static_cast<std::uint16_t>(std::clamp(s, 0.0, 60000.0));
                }
        }
        for (const auto& p : planes)
            pointers.push_back(p.data());
    }
    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<const std::uint16_t*> pointers;
    std::vector<double> xc, yc, zc;
};

BandSet& Bands(unsigned n)
{
    static std::unique_ptr<BandSet> three, twenty;
    auto& set = n == 3 ? three : twenty;
    if (!set) {
        three.reset();  // one set in memory at a time
        twenty.reset();
        set = std::make_unique<BandSet>(n);
    }
    return *set;
}

// The X, Y, Z of a band set, as LittleCMS takes them.
std::vector<cmsCIEXYZ> Xyz(const BandSet& b)
{
    std::vector<cmsCIEXYZ> out(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i) {
        double X = 0, Y = 0, Z = 0;
        for (std::size_t k = 0; k < b.planes.size(); ++k) {
            const double s = b.planes[k][i];
            X += s * b.xc[k];
            Y += s * b.yc[k];
            Z += s * b.zc[k];
        }
        out[i] = {X, Y, Z};
    }
    return out;
}

void Threads(benchmark::State& state)
{
    LXSetBandThreadLimit(static_cast<unsigned>(state.range(1)));
}

void BM_Kernel(benchmark::State& state, int space)
{
    const unsigned bands = static_cast<unsigned>(state.range(0));
    Threads(state);
    BandSet& b = Bands(bands);
    TransferTable table;
    table.build(static_cast<unsigned>(space));
    KernelInput in;
    in.planes = b.pointers.data();
    in.bandCount = bands;
    in.width = kWidth;
    in.height = kHeight;
    in.colorSpace = space;
    in.d50Calibration = true;
    in.xCoef = b.xc.data();
    in.yCoef = b.yc.data();
    in.zCoef = b.zc.data();
    in.table = &table;
    std::vector<std::uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        RunKernel8(in, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    LXSetBandThreadLimit(0);
}

void BM_KernelSrgb8(benchmark::State& state)
{
    BM_Kernel(state, kSpaceSrgb);
}
void BM_KernelCielab8(benchmark::State& state)
{
    BM_Kernel(state, kSpaceCielab);
}
BENCHMARK(BM_KernelSrgb8)->ArgsProduct({{3, 20}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelCielab8)->ArgsProduct({{3, 20}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LittleCms(benchmark::State& state, bool lab)
{
    const std::vector<cmsCIEXYZ> xyz = Xyz(Bands(static_cast<unsigned>(state.range(0))));
    cmsHPROFILE source = cmsCreateXYZProfile();
    cmsHPROFILE target = lab ? cmsCreateLab4Profile(nullptr) : cmsCreate_sRGBProfile();
    cmsHTRANSFORM xf = cmsCreateTransform(source, TYPE_XYZ_DBL, target, lab ? TYPE_Lab_8 : TYPE_RGB_8,
                                          INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<std::uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        cmsDoTransform(xf, xyz.data(), out.data(), static_cast<cmsUInt32Number>(kPixels));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    cmsDeleteTransform(xf);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
}

void BM_LittleCmsXyzToSrgb8(benchmark::State& state)
{
    BM_LittleCms(state, false);
}
void BM_LittleCmsXyzToLab8(benchmark::State& state)
{
    BM_LittleCms(state, true);
}
BENCHMARK(BM_LittleCmsXyzToSrgb8)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LittleCmsXyzToLab8)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24 MP Lab picture of a smooth scene: the 8-bit Lab of the band set's first three planes.
std::vector<std::uint8_t> LabPicture()
{
    std::vector<std::uint8_t> lab(kPixels * 3);
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 1.5f);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            const double L = 20 + 70 * v + 10 * std::sin(9 * u) + noise(rng);
            const double a = 60 * std::sin(5 * u + 2 * v) + noise(rng);
            const double b = 60 * std::cos(3 * u - 4 * v) + noise(rng);
            std::uint8_t* p = &lab[(std::size_t(y) * kWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::clamp(L * 2.55 + 0.5, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(std::clamp(a, -128.0, 127.0))));
            p[2] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(std::clamp(b, -128.0, 127.0))));
        }
    return lab;
}

// The program's data folder moved to a temporary folder while a benchmark runs, so that the table
// file is made there and removed afterwards.
struct TemporaryDataFolder {
    TemporaryDataFolder() : folder(LXTempFolder() + "/lorvex-bench-tables")
    {
        wxMkdir(folder);
        LXSetProgramFolderOverride(folder);
    }
    ~TemporaryDataFolder()
    {
        LabSampler::ReleaseSharedTables();
        wxRemoveFile(LabSampler::TableFilePath());
        wxRmdir(folder);
        LXSetProgramFolderOverride(wxString());
    }
    wxString folder;
};

void BM_LabToAdobeRgb(benchmark::State& state)
{
    TemporaryDataFolder data;
    LXSetBandThreadLimit(static_cast<unsigned>(state.range(0)));
    const std::vector<std::uint8_t> lab = LabPicture();
    int status = 0;
    LabSampler sampler(kWidth, kHeight, status);
    std::vector<std::uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        sampler.LabToAdobeRgb(out.data(), lab.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    LXSetBandThreadLimit(0);
}
BENCHMARK(BM_LabToAdobeRgb)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LittleCmsLabToAdobeRgb8(benchmark::State& state)
{
    std::vector<std::uint8_t> lab = LabPicture();
    for (std::size_t i = 0; i < kPixels; ++i) {
        lab[3 * i + 1] ^= 0x80;  // signed a*, b* to the offset form of TYPE_Lab_8
        lab[3 * i + 2] ^= 0x80;
    }
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM xf =
        cmsCreateTransform(labProfile, TYPE_Lab_8, adobe, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<std::uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        cmsDoTransform(xf, lab.data(), out.data(), static_cast<cmsUInt32Number>(kPixels));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPixels));
    cmsDeleteTransform(xf);
    cmsCloseProfile(labProfile);
    cmsCloseProfile(adobe);
    cmsFreeToneCurve(gamma);
}
BENCHMARK(BM_LittleCmsLabToAdobeRgb8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTables(benchmark::State& state)
{
    LXSetBandThreadLimit(static_cast<unsigned>(state.range(0)));
    std::vector<std::uint8_t> r(16777216), g(16777216), b(16777216);
    for (auto _ : state) {
        LabSampler::BuildTables(r.data(), g.data(), b.data());
        benchmark::ClobberMemory();
    }
    LXSetBandThreadLimit(0);
}
BENCHMARK(BM_BuildTables)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the table file (made by the first sampler) into a sampler, as a new process does.
void BM_LoadTables(benchmark::State& state)
{
    TemporaryDataFolder data;
    {
        LabSampler::ReleaseSharedTables();
        int status = 0;
        LabSampler make(1, 1, status);
    }
    for (auto _ : state) {
        LabSampler::ReleaseSharedTables();
        int status = 0;
        LabSampler s(1, 1, status);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
