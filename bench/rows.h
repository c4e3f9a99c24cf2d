// The rows of the summary table: each pairs a benchmark of our code with its peer's and states
// the goal the pair is judged by. The benchmark files register their rows beside their
// benchmarks.
#ifndef BENCH_ROWS_H
#define BENCH_ROWS_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vellum_bench {

// What a row must reach. A zero bound sets no goal.
struct Goal {
  double maxRatio = 0;         // our time over the peer's
  double maxSeconds = 0;       // our time per call, for a row without a ratio goal
  double maxAllocations = -1;  // our heap allocations per call; negative: no goal
};

// Our benchmark beside its peer's, both by the names they are registered under.
struct Comparison {
  std::string operation;
  std::string ours;
  std::string peer;
  Goal goal;
};

// One operation timed at several sizes, registered as benchmark + "/" + size. Its time per unit
// of size must stay flat: the largest time per unit over the smallest at most `maxSpread`.
struct Growth {
  std::string operation;
  std::string benchmark;
  std::vector<long> sizes;
  double maxSpread;
};

// A report of its own, printed after the tables when its benchmark ran (so that
// --benchmark_filter selects it as it selects the rows); `print` tells whether its goals are
// met.
struct Note {
  std::string title;
  std::string benchmark;
  std::function<bool(std::ostream&)> print;
};

void addComparison(Comparison row);
void addGrowth(Growth row);
void addNote(Note note);
// Drops every row, and with them whatever their notes hold.
void clearRows();

const std::vector<Comparison>& comparisons();
const std::vector<Growth>& growths();
const std::vector<Note>& notes();

}  // namespace vellum_bench

#endif  // BENCH_ROWS_H
