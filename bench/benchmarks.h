// The benchmark groups. Each registers its benchmarks with Google Benchmark and its rows with
// the summary (rows.h).
#ifndef BENCH_BENCHMARKS_H
#define BENCH_BENCHMARKS_H

namespace vellum_bench {

void registerRegistryBenchmarks();
void registerPathBenchmarks();
void registerPackBenchmarks();
void registerStreamBenchmarks();

}  // namespace vellum_bench

#endif  // BENCH_BENCHMARKS_H
