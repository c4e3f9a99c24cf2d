#include "summaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "rows.h"

namespace vellum_bench {

namespace {

// Three significant digits, which is as much as a run on a shared machine can tell.
std::string formatTime(double seconds) {
  static const struct {
    double scale;
    const char* unit;
  } kUnits[] = {{1e9, "ns"}, {1e6, "us"}, {1e3, "ms"}, {1, "s"}};
  std::size_t u = 0;
  while (u + 1 < std::size(kUnits) && seconds * kUnits[u].scale >= 999.5) ++u;
  const double value = seconds * kUnits[u].scale;
  const int decimals = value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2;
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.*f %s", decimals, value, kUnits[u].unit);
  return text;
}

std::string formatNumber(const char* format, double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, format, value);
  return text;
}

// A number in at most a few characters: whole numbers without decimals, others with two.
std::string formatCount(double value) {
  return formatNumber(value == static_cast<double>(static_cast<long>(value)) ? "%.0f" : "%.2f",
                      value);
}

// A table whose columns are as wide as their widest cell, within kTableWidth columns: the
// first column, left-aligned, gives up what the others need, and a longer first cell goes on
// over further lines. The other columns are right-aligned.
class Table {
 public:
  explicit Table(std::vector<std::string> header) { add(std::move(header)); }

  void add(std::vector<std::string> cells) {
    widths_.resize(std::max(widths_.size(), cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      widths_[i] = std::max(widths_[i], cells[i].size());
    }
    rows_.push_back(std::move(cells));
  }

  // The header, a rule under it, then the other rows.
  void print(std::ostream& out) const {
    std::size_t others = 0;
    for (std::size_t i = 1; i < widths_.size(); ++i) others += widths_[i] + 2;
    const std::size_t first =
        std::max(kLeastFirstWidth, std::min(widths_[0], kTableWidth - others));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      printRow(out, rows_[r], first);
      if (r == 0) out << std::string(first + others, '-') << '\n';
    }
  }

 private:
  static constexpr std::size_t kTableWidth = 120;
  static constexpr std::size_t kLeastFirstWidth = 24;

  void printRow(std::ostream& out, const std::vector<std::string>& cells, std::size_t first) const {
    std::vector<std::string> lines = wrapped(cells[0], first);
    out << lines[0] << std::string(first - lines[0].size(), ' ');
    for (std::size_t i = 1; i < cells.size(); ++i) {
      out << "  " << std::string(widths_[i] - cells[i].size(), ' ') << cells[i];
    }
    out << '\n';
    for (std::size_t l = 1; l < lines.size(); ++l) out << "  " << lines[l] << '\n';
  }

  // `text` in lines of at most `width` characters, cut at spaces where it has them; the lines
  // after the first are indented by two.
  static std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string rest = text;
    std::size_t room = width;
    while (rest.size() > room) {
      std::size_t cut = rest.rfind(' ', room);
      if (cut == std::string::npos || cut == 0) cut = room;
      lines.push_back(rest.substr(0, cut));
      rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
      room = width - 2;
    }
    lines.push_back(rest);
    return lines;
  }

  std::vector<std::size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

bool SummaryReporter::ReportContext(const Context& context) {
  std::cerr << "Running " << context.executable_name << " on " << context.cpu_info.num_cpus
            << " CPUs; each line is a benchmark finished\n";
  return true;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    Measured& m = measured_[name];
    m.secondsPerCall.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    const auto allocs = run.counters.find("allocs");
    if (allocs != run.counters.end()) m.allocationsPerCall = allocs->second.value;
    if (m.secondsPerCall.size() >= static_cast<std::size_t>(run.repetitions)) {
      std::cerr << "  " << name << ": " << formatTime(median(m.secondsPerCall)) << '\n';
    }
  }
  for (const Run& run : runs) {
    if (run.error_occurred) {
      std::cerr << "  " << run.benchmark_name() << " FAILED: " << run.error_message << '\n';
    }
  }
}

const SummaryReporter::Measured* SummaryReporter::find(const std::string& name) const {
  const auto it = measured_.find(name);
  return it == measured_.end() ? nullptr : &it->second;
}

double SummaryReporter::median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return quantile(values, 0.5);
}

// The ratios of our time over the peer's in each repetition, sorted: with random interleaving
// both ran in the same round, close together in time, so each ratio meets one state of the
// machine.
std::vector<double> SummaryReporter::roundRatios(const Measured& ours, const Measured& peer) {
  const std::size_t n = std::min(ours.secondsPerCall.size(), peer.secondsPerCall.size());
  std::vector<double> ratios;
  for (std::size_t i = 0; i < n; ++i) {
    ratios.push_back(ours.secondsPerCall[i] / peer.secondsPerCall[i]);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios;
}

// The value below which the fraction `q` of the sorted, non-empty `values` lie, between
// neighbours linearly.
double SummaryReporter::quantile(const std::vector<double>& values, double q) {
  const double at = q * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

bool SummaryReporter::printComparisons(std::ostream& out) const {
  Table table(
      {"operation (ours vs peer)", "ours", "peer", "ratio", "spread", "goal", "allocs", "result"});
  bool any = false;
  bool allMet = true;
  for (const Comparison& row : comparisons()) {
    const Measured* ours = find(row.ours);
    const Measured* peer = find(row.peer);
    if (ours == nullptr || peer == nullptr) continue;
    const double oursTime = median(ours->secondsPerCall);
    const double peerTime = median(peer->secondsPerCall);
    const std::vector<double> ratios = roundRatios(*ours, *peer);
    const double ratio = quantile(ratios, 0.5);

    std::string goal;
    bool timeMet = true;
    if (row.goal.maxRatio > 0) {
      goal = formatNumber("<=%.2fx", row.goal.maxRatio);
      timeMet = ratio <= row.goal.maxRatio;
    } else if (row.goal.maxSeconds > 0) {
      // Without the space before the unit, as wide as a ratio goal.
      std::string time = formatTime(row.goal.maxSeconds);
      time.erase(time.find(' '), 1);
      goal = "<=" + time;
      timeMet = oursTime <= row.goal.maxSeconds;
    }
    const bool allocationsMet =
        row.goal.maxAllocations < 0 || ours->allocationsPerCall <= row.goal.maxAllocations;
    std::string result = "met";
    if (!timeMet && !allocationsMet) {
      result = "MISSED both";
    } else if (!timeMet) {
      result = "MISSED time";
    } else if (!allocationsMet) {
      result = "MISSED allocs";
    }
    allMet = allMet && timeMet && allocationsMet;

    std::string allocations =
        formatCount(ours->allocationsPerCall) + "/" + formatCount(peer->allocationsPerCall);
    if (row.goal.maxAllocations >= 0)
      allocations += " (<=" + formatCount(row.goal.maxAllocations) + ")";
    table.add({row.operation, formatTime(oursTime), formatTime(peerTime),
               formatNumber("%.2f", ratio),
               formatNumber("%.2f", quantile(ratios, 0.25)) +
                   formatNumber("-%.2f", quantile(ratios, 0.75)),
               goal, allocations, result});
    any = true;
  }
  if (!any) return true;
  out << "\nEach ratio is the median over the rounds of this run of our time over the peer's in "
         "the\n"
         "same round; its spread, the middle half of them (the quartiles). Times are medians.\n\n";
  table.print(out);
  out << "  allocs: heap allocations per call, ours/peer (our goal)\n";
  return allMet;
}

bool SummaryReporter::printGrowths(std::ostream& out) const {
  Table table(
      {"growth (time per unit at each size)", "per unit", "spread", "goal", "allocs", "result"});
  bool any = false;
  bool allMet = true;
  for (const Growth& row : growths()) {
    std::string perUnit;
    double least = 0;
    double most = 0;
    double allocations = 0;
    bool complete = true;
    for (long size : row.sizes) {
      const Measured* m = find(row.benchmark + "/" + std::to_string(size));
      if (m == nullptr) {
        complete = false;
        break;
      }
      const double time = median(m->secondsPerCall) / static_cast<double>(size);
      least = perUnit.empty() ? time : std::min(least, time);
      most = perUnit.empty() ? time : std::max(most, time);
      allocations = m->allocationsPerCall / static_cast<double>(size);
      if (!perUnit.empty()) perUnit += " ";
      perUnit += std::to_string(size) + ":" + formatTime(time);
    }
    if (!complete) continue;
    const double spread = most / least;
    const bool met = spread <= row.maxSpread;
    allMet = allMet && met;
    table.add({row.operation, perUnit, formatNumber("%.2f", spread),
               formatNumber("<=%.2f", row.maxSpread), formatCount(allocations),
               met ? "met" : "MISSED"});
    any = true;
  }
  if (!any) return true;
  out << '\n';
  table.print(out);
  out << "  spread: the largest time per unit over the least; allocs: per unit at the largest "
         "size\n";
  return allMet;
}

bool SummaryReporter::printSummary(std::ostream& out, const std::string& kind) const {
  // Nothing ran: the filter selected none of this binary's benchmarks, or they were listed.
  if (measured_.empty()) return true;
  const bool comparisonsMet = printComparisons(out);
  const bool growthsMet = printGrowths(out);
  bool notesMet = true;
  for (const Note& note : notes()) {
    if (find(note.benchmark) == nullptr) continue;
    out << '\n' << note.title << '\n';
    notesMet = note.print(out) && notesMet;
  }
  const bool allMet = comparisonsMet && growthsMet && notesMet;
  out << '\n'
      << (allMet ? "Every " + kind + " goal measured is met."
                 : "Some " + kind + " goals are MISSED.")
      << '\n';
  return allMet;
}

}  // namespace vellum_bench
