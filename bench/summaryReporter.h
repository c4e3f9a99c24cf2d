// A Google Benchmark reporter that keeps the median time and the allocations per call of every
// benchmark it is shown, and prints the summary tables of the rows registered in rows.h. While
// the run goes on it prints one line per finished benchmark.
#ifndef BENCH_SUMMARYREPORTER_H
#define BENCH_SUMMARYREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vellum_bench {

class SummaryReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;

  // Prints the tables and notes to `out`, then whether every goal that was measured is met,
  // naming the goals by `kind`; true when they are. Prints nothing when no benchmark ran.
  bool printSummary(std::ostream& out, const std::string& kind) const;

 private:
  struct Measured {
    std::vector<double> secondsPerCall;  // one per repetition
    double allocationsPerCall = 0;
  };

  // The median time per call and the allocations of `name`, or null when it did not run.
  const Measured* find(const std::string& name) const;
  static double median(std::vector<double> values);
  static std::vector<double> roundRatios(const Measured& ours, const Measured& peer);
  static double quantile(const std::vector<double>& values, double q);

  bool printComparisons(std::ostream& out) const;
  bool printGrowths(std::ostream& out) const;

  std::map<std::string, Measured> measured_;
};

}  // namespace vellum_bench

#endif  // BENCH_SUMMARYREPORTER_H
