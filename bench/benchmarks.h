// The benchmark groups. Each registers its benchmarks with Google Benchmark and its rows with
// the summary (rows.h). Two binaries run them: one times our code over the shipped winport, the
// other counts system calls through the test seam's winport.
#ifndef BENCH_BENCHMARKS_H
#define BENCH_BENCHMARKS_H

namespace vellum_bench {

void registerRegistryBenchmarks();
void registerPathBenchmarks();
void registerPackBenchmarks();
void registerPageBenchmarks();
void registerStreamBenchmarks();
void registerSaveCallBenchmarks();

// The groups of this binary, and what its goals are about, as the summary names them.
void registerBenchmarks();
extern const char kGoalKind[];

}  // namespace vellum_bench

#endif  // BENCH_BENCHMARKS_H
