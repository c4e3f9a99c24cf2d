// A benchmark binary: runs every benchmark of its groups (or those the Google Benchmark flags
// select) and prints the summary of our code beside its peers.
#include <benchmark/benchmark.h>

#include <iostream>

#include "benchmarks.h"
#include "rows.h"
#include "summaryReporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  vellum_bench::registerBenchmarks();

  vellum_bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary(std::cout, vellum_bench::kGoalKind);
  // The benchmarks and notes hold files and mapped drives: they go while winport is still there,
  // not among the destructors that run after main.
  benchmark::ClearRegisteredBenchmarks();
  vellum_bench::clearRows();
  benchmark::Shutdown();
  return 0;
}
