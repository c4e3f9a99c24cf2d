// The benchmark binary: runs every benchmark (or those the Google Benchmark flags select) and
// prints the summary table of our code beside its peers.
#include <benchmark/benchmark.h>

#include <iostream>

#include "benchmarks.h"
#include "rows.h"
#include "summaryReporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  vellum_bench::registerRegistryBenchmarks();
  vellum_bench::registerPathBenchmarks();
  vellum_bench::registerPackBenchmarks();
  vellum_bench::registerStreamBenchmarks();

  vellum_bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary(std::cout);
  // The benchmarks and notes hold files and mapped drives: they go while winport is still there,
  // not among the destructors that run after main.
  benchmark::ClearRegisteredBenchmarks();
  vellum_bench::clearRows();
  benchmark::Shutdown();
  return 0;
}
