// Registers a benchmark that times one call per iteration and reports its heap allocations.
#ifndef BENCH_TIMEDCALL_H
#define BENCH_TIMEDCALL_H

#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>
#include <utility>

#include "allocationCounter.h"

namespace vellum_bench {

// Registers `name`: each iteration calls `call()` and keeps its result, if any, from being
// optimised away; the result is destroyed inside the timed loop, as a caller's would be.
template <typename Call>
benchmark::internal::Benchmark* registerTimedCall(const std::string& name, Call call) {
  return benchmark::RegisterBenchmark(name.c_str(), [call](benchmark::State& state) mutable {
    const unsigned long before = allocationCount();
    for (auto _ : state) {
      if constexpr (std::is_void_v<decltype(call())>) {
        call();
      } else {
        auto result = call();
        benchmark::DoNotOptimize(result);
      }
    }
    reportAllocations(state, allocationCount() - before);
  });
}

}  // namespace vellum_bench

#endif  // BENCH_TIMEDCALL_H
