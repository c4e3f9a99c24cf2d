// Heap allocations counted by the benchmark binary's replacement of the global operator new.
#ifndef BENCH_ALLOCATIONCOUNTER_H
#define BENCH_ALLOCATIONCOUNTER_H

#include <benchmark/benchmark.h>

namespace vellum_bench {

// How many times any form of the global operator new has been called in this process.
unsigned long allocationCount();

// Records in `state` the allocations made by the timed work, `allocations` in all, averaged
// over the iterations, as the counter "allocs".
void reportAllocations(benchmark::State& state, unsigned long allocations);

}  // namespace vellum_bench

#endif  // BENCH_ALLOCATIONCOUNTER_H
