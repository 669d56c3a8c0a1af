// The multispectral develop: the whole job on band DNGs, its parts against outside libraries, and
// its kernels and the Lab-to-Adobe-RGB conversion against LittleCMS.
//
//   xvfb-run -a build/bench/multispectral_develop [--benchmark_filter=...]
//
// Job (BM_Band*, BM_*Write*, BM_DevelopJob): ten 6,000 x 4,000 16-bit band DNGs (lossless-JPEG
// tiles, as the capture writes them) are made at start in the program's folder (BenchFolder.h)
// and removed at the end unless LORVEX_BENCH_KEEP keeps them.
// - Band loop: the frame's band reader (ZephMultiRead) reads the ten bands into ten planes kept
//   between runs, against LibRaw's open_file + unpack of the same files (what unprocessed_raw
//   does before it writes its PGM) and against unprocessed_raw itself run on the ten files.
// - Write: the colour picture of the job (3 x 16-bit, 144 MB, with its ICC profile) through the
//   TIFF writer (WriteTiffHeader + WriteTiffBuffer) against libtiff writing the same buffer as one
//   strip (TIFFWriteEncodedStrip); both plain, and both made durable as the job makes its output
//   (temporary file, fdatasync, rename).
// - BM_DevelopJob: the whole command (10183) once per run, with its progress and write; the
//   counter peakMB is the growth of the process's peak resident memory during the job, planesMB
//   what the ten planes and the output buffer take.
// Kernels: a 24 MP (6,000 x 4,000) set of 3 or 20 band planes of a smooth scene with noise, to
// 8-bit sRGB and CIELAB; LittleCMS converts the same X, Y, Z (computed once beforehand, as
// TYPE_XYZ_DBL) to TYPE_RGB_8 sRGB and to TYPE_Lab_8. Table conversion: a 24 MP 8-bit Lab picture
// through LabSampler::LabToAdobeRgb against a LittleCMS TYPE_Lab_8 -> TYPE_RGB_8 Adobe RGB (1998)
// transform of the same picture (a* and b* offset by 128 as that type wants). The argument is the
// number of threads of our side (1, or 0 for every core); LittleCMS runs on one thread.
// Table build and load: building the 48 MiB of tables, and reading the table file.
//
// Run ours and the references interleaved, with the load of the machine beside each figure:
//   xvfb-run -a build/bench/multispectral_develop --benchmark_filter='Band|Write|DevelopJob'
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true; uptime

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lcms2.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/develop/LXRowBands.h"
#include "engine/develop/LabSampler.h"
#include "engine/develop/MultispectralKernels.h"
#include "ground/platform/LXSystem.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include "BenchFrames.h"
#include "BenchHarness.h"
#include "engine/app/LXMonitorProfile.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ui/frame/LXFrame.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSafeWrite.h"
#include "ground/platform/LXUserDialogs.h"

#ifdef LORVEX_BENCH_LIBTIFF
#include <tiffio.h>
#endif
#ifdef LORVEX_BENCH_LIBRAW
#include <libraw/libraw.h>
#endif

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

// The program's data folder moved to a folder of this program's own (BenchFolder.h) while a
// benchmark runs, so that the table file is made there and removed afterwards (unless the files
// are kept).
struct TemporaryDataFolder {
    TemporaryDataFolder() : folder(wxString::FromUTF8(LXBenchFile("tables")))
    {
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        LXSetProgramFolderOverride(folder);
    }
    ~TemporaryDataFolder()
    {
        LabSampler::ReleaseSharedTables();
        if (!LXBenchKeep())
            wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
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


// ---- The job on band files ------------------------------------------------------------------

constexpr int kBands = 10;

struct JobSet {
    wxString folder;  // of this run, with a separator
    std::vector<wxString> bands;
    LXFrame* frame = nullptr;
    std::vector<std::vector<std::uint16_t>> planes;  // the band loop's planes, kept between runs
    std::vector<std::uint16_t> output;                // a colour picture of three 16-bit samples
    std::vector<wxString> messages;                   // what the job said (nothing when all went well)
};
JobSet g;

// A colour calibration of n bands, each band an equal share of a D50 white.
std::string Calibration(int n)
{
    std::ostringstream text;
    text << "COLOR-CALIBRATION DATA\nnote, line 1:\nnote, line 2: bench\nilluminant: D50\nband count: " << n;
    const double shares[3] = {0.96421, 1.0, 0.82519};
    const char* const rows[3] = {"X", "Y", "Z"};
    text.setf(std::ios::fixed);
    text.precision(6);
    for (int r = 0; r < 3; ++r) {
        text << "\nnorm. levels to " << rows[r] << ":";
        for (int k = 0; k < n; ++k)
            text << " " << shares[r] / n;
    }
    text << "\nwhite levels:";
    for (int k = 0; k < n; ++k)
        text << " " << 3000 + 100 * k;
    text << "\n";
    return text.str();
}

// A band DNG as the capture writes it: 16-bit samples (12 bits used) in lossless-JPEG tiles,
// with its parameter record and files-and-folders block.
bool WriteBand(const wxString& path, const std::vector<std::uint16_t>& scene, double gain)
{
    LXheader header;
    header.Init(static_cast<std::int16_t>(kWidth), static_cast<std::int16_t>(kHeight));
    header.m_compression = 7;
    header.m_params = LXNewParams();
    PMTRS_STX& p = *header.m_params;
    p.siCameraHbin = p.siCameraVbin = 1;
    p.siCntPxlsX = static_cast<std::int16_t>(kWidth);
    p.siCntPxlsY = static_cast<std::int16_t>(kHeight);
    p.a2ptypeUnitMosaic[0][1] = 1;
    p.a2ptypeUnitMosaic[1][0] = 2;
    p.a2ptypeUnitMosaic[1][1] = 3;
    p.a2fdMatRGBmFromRGBf_Basic[0][0] = p.a2fdMatRGBmFromRGBf_Basic[1][1] = p.a2fdMatRGBmFromRGBf_Basic[2][2] = 1;
    p.afdWhtPtResetRGB[0] = p.afdWhtPtResetRGB[1] = p.afdWhtPtResetRGB[2] = 1;
    header.m_settingsSize = static_cast<std::int32_t>(kLXfileSettingsSize);
    header.m_fileSettings.versionMark = 1;
    std::strcpy(header.m_make, "Zephra");
    std::strcpy(header.m_model, "Bench Back");
    LXimage image(true);
    if (image.SetupFromHeader(header, false, true) != 0)
        return false;
    auto* samples = reinterpret_cast<std::uint16_t*>(image.m_pixels);
    for (std::size_t i = 0; i < kPixels; ++i)
        samples[i] = static_cast<std::uint16_t>(std::min(4095.0, scene[i] * gain));
    return WriteDng(path, &image, &header) == LXFE_OK;
}

// Peak and current resident memory of this process in bytes (VmHWM, VmRSS); the peak is set back
// to the current size by ResetPeakMemory.
std::int64_t StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(key)) * 1024;
    return -1;
}
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool PrepareJob()
{
    LXApp& app = LXBenchViewerApp(1280, 1024);
    g.folder = LXBenchRunFolder("multispectral");
    for (const char* sub : {"bands", "cal", "icc", "out", "white"})
        if (!wxFileName::Mkdir(g.folder + sub, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
            return false;
    app.m_baseFolder = g.folder;
    app.m_dataFolder = g.folder;
    app.m_workingFolder = g.folder + "bands";
    app.m_colorCalFolder = g.folder + "cal";
    app.m_colorFolder = g.folder + "icc/";
    LXEnsureStandardProfiles(app.m_colorFolder);
    {
        std::ofstream cal(std::string((g.folder + "cal/ten.txt").fn_str()));
        cal << Calibration(kBands);
    }
    LXcalibrateSettings& cal = app.m_calibrateSettings;
    cal = {};
    std::strcpy(cal.m_colorCalibrationFile, "ten.txt");
    LXStoreNarrow(cal.whiteBalanceFolder, g.folder + "white");
    std::strcpy(cal.m_outputColorFile, "Bench_LXC");
    cal.m_multispectral16Bit = 1;
    cal.m_outputColorSpace = 1;
    for (int k = 0; k < kBands; ++k)
        cal.bandSelection[k] = 1;
    LXStoreNarrow(app.m_fileSettings.processedPath, g.folder + "out/x.tif");
    app.m_multispectralDisplay = 0;
    app.logData = 0;

    std::fprintf(stderr, "Writing %d band DNGs of %u x %u ...\n", kBands, kWidth, kHeight);
    const std::vector<std::uint16_t> scene = LXBenchCfaFrame(static_cast<int>(kWidth), static_cast<int>(kHeight));
    app.CreatePictureList();
    for (int k = 0; k < kBands; ++k) {
        const wxString path = g.folder + wxString::Format("bands/Bench_%03d.dng", k + 1);
        if (!WriteBand(path, scene, 0.6 + 0.08 * k))
            return false;
        LXpicture picture;
        if (!LXNamePicture(picture, path) || ReadHeaderOnly(&picture, &picture.m_header) != LXFE_OK)
            return false;
        app.AppendPicture(picture, 0);
        g.bands.push_back(path);
    }
    g.planes.assign(kBands, std::vector<std::uint16_t>(kPixels));
    g.output.resize(3 * kPixels);
    for (std::size_t i = 0; i < g.output.size(); ++i)
        g.output[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);

    // Every question is answered Yes (the overwrite of the last run's picture); messages are kept.
    LXSetDialogSink([](const LXDialogRequest& r) {
        LXDialogAnswer a;
        if (r.kind == LXDialogKind::Message) {
            a.button = wxYES;
            if ((r.style & wxYES_NO) == 0)
                g.messages.push_back(r.caption + ": " + r.text);
        }
        return a;
    });
    g.frame = new LXFrame(nullptr, wxID_ANY, "multispectral", wxDefaultPosition, wxSize(1000, 750));
    app.m_frame = g.frame;
    return true;
}

void FinishJob()
{
    LXApp& app = wxGetApp();
    app.DestroyPictureList();
    app.m_frame = nullptr;
    if (g.frame != nullptr)
        g.frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    LXSetDialogSink(nullptr);
    if (!LXBenchKeep())
        wxFileName::Rmdir(g.folder, wxPATH_RMDIR_RECURSIVE);
}

void BandBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBands * std::int64_t(kPixels) * 2);
}

// The job's band loop: the frame's band reader, each band into its plane.
void BM_BandLoopOurs(benchmark::State& state)
{
    LXApp& app = wxGetApp();
    for (auto _ : state)
        for (int k = 0; k < kBands; ++k) {
            wxString used;
            if (!g.frame->ZephMultiRead(*app.GetPicture(k), g.planes[static_cast<std::size_t>(k)].data(), kPixels * 2, used,
                                        false))
                state.SkipWithError("a band could not be read");
        }
    BandBytes(state);
}
BENCHMARK(BM_BandLoopOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef LORVEX_BENCH_LIBRAW
// LibRaw on the same files: open_file and unpack (the raw samples, no processing).
void BM_BandLoopLibRaw(benchmark::State& state)
{
    for (auto _ : state)
        for (const wxString& band : g.bands) {
            LibRaw raw;
            if (raw.open_file(band.fn_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS)
                state.SkipWithError("LibRaw failed");
            benchmark::DoNotOptimize(raw.imgdata.rawdata.raw_image);
        }
    BandBytes(state);
}
BENCHMARK(BM_BandLoopLibRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// LibRaw's unprocessed_raw run on the ten files (it writes a 16-bit PGM beside each, removed
// outside the timing).
void BM_BandLoopUnprocessedRaw(benchmark::State& state)
{
    std::vector<std::string> args = {"unprocessed_raw"};
    for (const wxString& band : g.bands)
        args.emplace_back(band.fn_str());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "unprocessed_raw", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unprocessed_raw failed");
            break;
        }
        state.PauseTiming();
        for (const wxString& band : g.bands)
            wxRemoveFile(band + ".pgm");
        state.ResumeTiming();
    }
    BandBytes(state);
}
BENCHMARK(BM_BandLoopUnprocessedRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The header of the job's colour picture: the first band's, with the output's layout.
void OutputHeader(LXheader& out)
{
    out.CopyFrom(wxGetApp().GetPicture(0)->m_header);
    out.m_samplesPerPixel = 3;
    out.m_bitsPerPixel = 48;
    out.m_bytesPerSample = 2;
    out.m_imageBytes = static_cast<std::int32_t>(kPixels * 6);
    out.m_kind = 2;
    out.m_planar = 1;
    out.m_cropX = out.m_cropY = 0;
    out.m_cropWidth = out.m_width;
    out.m_cropHeight = out.m_height;
    out.m_scale = 1.0f;
    out.m_orientation = 0;
    LXStoreNarrow(out.m_iccProfileName, "sRGB Color Space Profile.icm");
}

// Makes a written file durable as the job's writes are: temporary name, data synced, renamed,
// folder synced.
bool Durable(const wxString& path, const std::function<bool(const wxString&)>& write)
{
    return LXReplaceFileWith(path, write, nullptr);
}

void OutputBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * std::int64_t(kPixels) * 6);
}

// The job's writer: header (with the ICC profile) and the buffer as one strip. Argument 1: made
// durable as the job does.
void BM_WriteOurs(benchmark::State& state)
{
    const wxString path = g.folder + "out/ours.tif";
    const wxString profiles = wxGetApp().m_colorFolder;
    auto write = [&](const wxString& target) {
        LXtiffFile file;
        LXheader header;
        OutputHeader(header);
        LXFileError rc = WriteTiffHeader(file, target, header, profiles, nullptr);
        if (rc == LXFE_OK)
            rc = WriteTiffBuffer(file, target, g.output.data(), header.m_imageBytes, 2, false, false);
        return rc == LXFE_OK;
    };
    for (auto _ : state)
        if (!(state.range(0) ? Durable(path, write) : write(path)))
            state.SkipWithError("the write failed");
    wxRemoveFile(path);
    OutputBytes(state);
}
BENCHMARK(BM_WriteOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef LORVEX_BENCH_LIBTIFF
// libtiff writing the same buffer with the same profile as one uncompressed strip.
void BM_WriteLibtiff(benchmark::State& state)
{
    const wxString path = g.folder + "out/libtiff.tif";
    std::vector<char> icc;
    {
        std::ifstream in(std::string((wxGetApp().m_colorFolder + "sRGB Color Space Profile.icm").fn_str()), std::ios::binary);
        icc.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto write = [&](const wxString& target) {
        TIFF* tif = TIFFOpen(target.fn_str(), "w");
        if (tif == nullptr)
            return false;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
        const bool ok = TIFFWriteEncodedStrip(tif, 0, g.output.data(), static_cast<tmsize_t>(kPixels * 6)) >= 0;
        TIFFClose(tif);
        return ok;
    };
    for (auto _ : state)
        if (!(state.range(0) ? Durable(path, write) : write(path)))
            state.SkipWithError("libtiff failed");
    wxRemoveFile(path);
    OutputBytes(state);
}
BENCHMARK(BM_WriteLibtiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The whole command once per run: band loop, developer, write, band headers.
void BM_DevelopJob(benchmark::State& state)
{
    const wxString output = g.folder + "out/Bench_LXC.tif";
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.messages.clear();
        ResetPeakMemory();
        const std::int64_t before = StatusBytes("VmRSS:");
        state.ResumeTiming();
        wxCommandEvent develop(wxEVT_MENU, 10183);
        develop.SetInt(0);
        g.frame->GetEventHandler()->ProcessEvent(develop);
        state.PauseTiming();
        peak = std::max(peak, static_cast<double>(StatusBytes("VmHWM:") - before) / 1e6);
        if (!g.messages.empty() || !wxFileName::FileExists(output))
            state.SkipWithError(g.messages.empty() ? "no output" : static_cast<const char*>(g.messages.back().utf8_str()));
        state.ResumeTiming();
    }
    state.counters["peakMB"] = peak;
    state.counters["planesMB"] = static_cast<double>((kBands + 3) * kPixels * 2) / 1e6;
}
BENCHMARK(BM_DevelopJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return LXBenchMain(argc, argv, {PrepareJob, "The band files could not be made.", FinishJob});
}
