// Registers benchmarks that time one call per iteration and report its heap allocations.
#ifndef BENCH_TIMEDCALL_H
#define BENCH_TIMEDCALL_H

#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>
#include <utility>

#include "allocationCounter.h"

namespace vellum_bench {

// Calls `call()` once per iteration of `state`, keeping its result, if any, from being
// optimised away; the result is destroyed inside the timed loop, as a caller's would be.
template <typename Call>
void timeCalls(benchmark::State& state, Call& call) {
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
}

// Registers `name`, timing `call()`.
template <typename Call>
benchmark::internal::Benchmark* registerTimedCall(const std::string& name, Call call) {
  return benchmark::RegisterBenchmark(
      name.c_str(), [call](benchmark::State& state) mutable { timeCalls(state, call); });
}

// Registers `name`, timing the call that `makeCall(*fixture)` returns, where `fixture` is what
// `open()` returns at the start of each run (a pointer that owns it): files, for instance,
// open only while their benchmark runs.
template <typename Open, typename MakeCall>
benchmark::internal::Benchmark* registerTimedCallOn(const std::string& name, Open open,
                                                    MakeCall makeCall) {
  return benchmark::RegisterBenchmark(name.c_str(), [open, makeCall](benchmark::State& state) {
    const auto fixture = open();
    auto call = makeCall(*fixture);
    timeCalls(state, call);
  });
}

}  // namespace vellum_bench

#endif  // BENCH_TIMEDCALL_H
