// Start-up filling of the application object's 26 N-shot tables and 120 N-light sets from their
// default files: one read per file against one file load per slot. The files lie in the program's
// folder (BenchFolder.h).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/settings/LXAppSets.h"

#include "BenchFolder.h"

namespace {

struct Folder {
    Folder()
    {
        // Every benchmark starts from a folder without the files, as a first start does.
        const std::string folder = LXBenchFile("sets");
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        std::filesystem::create_directories(folder, error);
        path = wxString::FromUTF8(folder);
        sets = std::make_unique<LXAppSets>();
        sets->m_setsEnv.folder = path;
        sets->LoadNShotTables();  // creates both default files
        sets->LoadNLightSets();
    }
    wxString path;
    std::unique_ptr<LXAppSets> sets;
};

void BM_FillSlotsOneReadPerFile(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) {
        f.sets->LoadNShotTables();
        f.sets->LoadNLightSets();
        const double factor = f.sets->m_nlightSets[119].factor;  // a copy: the set is packed
        benchmark::DoNotOptimize(factor);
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
        const double factor = f.sets->m_nlightSets[119].factor;  // a copy: the set is packed
        benchmark::DoNotOptimize(factor);
    }
}
BENCHMARK(BM_FillSlotsOneLoadPerSlot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
