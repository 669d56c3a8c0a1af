// Sorting a large folder listing in picture-name order, and naming captures into a folder that
// already holds many files.
#include <benchmark/benchmark.h>

#include <wx/arrstr.h>

#include "engine/app/LXAppPictures.h"
#include "ground/records/LXFolderListing.h"

namespace {

// Every field comes from the index alone, so both benchmarks sort the same names in each run. As
// 7919 is prime and divides neither 1000 nor 10000, the numbers run through 0 to count - 1 without
// repeats, out of order: with count 1000, i = 1 gives "untitled_0919.dng".
wxArrayString MakeNames(int count)
{
    wxArrayString names;
    const char* bands[] = {"+450nm", "+550nm", "+650nm", ""};
    for (int i = 0; i < count; ++i)
        names.Add(wxString::Format("untitled%s_%04d%s.dng", bands[(i * 7) % 4], (i * 7919) % count,
                                   i % 5 == 0 ? "_F" : ""));
    return names;
}

void BM_SortByFileNames(benchmark::State& state)
{
    const wxArrayString names = MakeNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The sort works in place, so each iteration needs a fresh unsorted copy; without it,
        // later iterations would sort names already in order.
        wxArrayString copy = names;
        LXSortByFileNames(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByFileNames)->Arg(1000)->Arg(10000);

void BM_SortComparingEachTime(benchmark::State& state)
{
    const wxArrayString names = MakeNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        wxArrayString copy = names;
        // CompareFileNames runs anew for every comparison.
        std::stable_sort(copy.begin(), copy.end(),
                         [](const wxString& a, const wxString& b) { return CompareFileNames(a, b) < 0; });
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortComparingEachTime)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
