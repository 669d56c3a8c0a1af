// Start-up filling of the application object's 26 N-shot tables and 120 N-light sets from their
// default files: one read per file against one file load per slot.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/settings/LXAppSets.h"

namespace {

struct Folder {
    Folder()
    {
        char templ[] = "/tmp/lorvex-sets-bench-XXXXXX";
        path = wxString::FromUTF8(::mkdtemp(templ));
        sets = std::make_unique<LXAppSets>();
        sets->m_setsEnv.folder = path;
        sets->LoadNShotTables();  // creates both default files
        sets->LoadNLightSets();
    }
    ~Folder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    wxString path;
    std::unique_ptr<LXAppSets> sets;
};

void BM_FillSlotsOneReadPerFile(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) {
        f.sets->LoadNShotTables();
        f.sets->LoadNLightSets();
        benchmark::DoNotOptimize(f.sets->m_nlightSets[119].factor);
    }
}
BENCHMARK(BM_FillSlotsOneReadPerFile)->Unit(benchmark::kMillisecond);

void BM_FillSlotsOneLoadPerSlot(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) {
        for (int n = 0; n < kNShotTableCount; ++n)
            f.sets->LoadNShotTable(n, &f.sets->m_nshotTables[n]);
        for (int n = 1; n <= kNLightSetCount; ++n)
            f.sets->GetNLightSet(n, &f.sets->m_nlightSets[n - 1]);
        benchmark::DoNotOptimize(f.sets->m_nlightSets[119].factor);
    }
}
BENCHMARK(BM_FillSlotsOneLoadPerSlot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
