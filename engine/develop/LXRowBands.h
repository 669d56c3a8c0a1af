#pragma once
// Spreads a loop over rows (or pixels) across the processor's cores: the range is cut into
// contiguous bands, a few for each thread, which the program's workers and the caller take in
// turn (records/LXWorkers.h). Every index is handled exactly once, so work whose items write to
// places of their own gives the same result on any number of threads.

#include <cstddef>
#include <functional>

// Runs work(first, end) over [0, count) in bands of at least minPerBand items; a count below two
// bands runs on the calling thread alone.
void LXForEachBand(std::size_t count, std::size_t minPerBand,
                   const std::function<void(std::size_t first, std::size_t end)>& work);

// Most threads a band loop uses; 0 (the default) means one per core. Benchmarks set 1 to measure
// a single core.
void LXSetBandThreadLimit(unsigned threads);
