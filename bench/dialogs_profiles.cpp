// The profile lists of the capture preset pages: listing a folder of 500 profiles by reading each
// file's 128-byte header, against LittleCMS opening each profile and reading its class and
// colour space. Both runs use the same folder, made once by LittleCMS in the program's folder
// (BenchFolder.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <lcms2.h>
#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "engine/app/LXApp_WUtils.h"

#include "BenchFolder.h"

namespace {

// The folder is built on the first call and its path is kept in a static, so later calls and
// repeated runs only get the path. Both benchmarks call this before their timed loop, which keeps
// profile creation out of the measurement.
const std::string& ProfileFolder()
{
    static const std::string folder = [] {
        const std::string f = LXBenchFile("profiles");
        wxFileName::Mkdir(wxString::FromUTF8(f), 0755, wxPATH_MKDIR_FULL);
        for (int i = 0; i < 500; ++i) {
            cmsHPROFILE p = nullptr;
            if (i % 2 == 0) {
                p = cmsCreate_sRGBProfile();
            } else {
                // Odd numbers get a gray profile with its own gamma, from 1.801 for i = 1 to 2.299
                // for i = 499.
                cmsToneCurve* g = cmsBuildGamma(nullptr, 1.8 + 0.001 * i);
                p = cmsCreateGrayProfile(cmsD50_xyY(), g);
                cmsFreeToneCurve(g);
            }
            char name[64];
            std::snprintf(name, sizeof name, "/profile-%03d.icc", i);
            cmsSaveProfileToFile(p, (f + name).c_str());
            cmsCloseProfile(p);
        }
        return f;
    }();
    return folder;
}

void BM_ListIccProfiles(benchmark::State& state)
{
    const wxString pattern = wxString::FromUTF8(ProfileFolder()) + "/*";
    for (auto _ : state) {
        wxArrayString rgb;
        ListIccProfiles(pattern, rgb, "None", LXIccSig('R', 'G', 'B', ' '));
        benchmark::DoNotOptimize(rgb);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ListIccProfiles)->Unit(benchmark::kMillisecond);

void BM_LittleCmsClassAndSpace(benchmark::State& state)
{
    const wxString folder = wxString::FromUTF8(ProfileFolder());
    for (auto _ : state) {
        wxArrayString rgb;
        rgb.Add("None");
        wxDir dir(folder);
        wxString name;
        // The step to the next name sits in the loop header, so the continue for a file that does
        // not open still advances.
        for (bool ok = dir.GetFirst(&name, "*", wxDIR_FILES); ok; ok = dir.GetNext(&name)) {
            cmsHPROFILE p = cmsOpenProfileFromFile((folder + "/" + name).utf8_str(), "r");
            if (p == nullptr)
                continue;
            // The 250 gray profiles fail the colour space test, so a full folder leaves 250 names
            // plus "None".
            if (cmsGetColorSpace(p) == cmsSigRgbData && cmsGetDeviceClass(p) == cmsSigDisplayClass)
                rgb.Add(name);
            cmsCloseProfile(p);
        }
        // wxDir promises no order. The comparison is case-sensitive, so "None" stays ahead of the
        // "profile-" names.
        rgb.Sort();
        benchmark::DoNotOptimize(rgb);
    }
    // The rate counts the files examined, not the names kept.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_LittleCmsClassAndSpace)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Keeps wxWidgets initialized until main returns, after the last benchmark.
    wxInitializer toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
