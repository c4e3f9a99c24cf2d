#include "summaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "rows.h"

namespace vellum_bench {

namespace {

std::string formatTime(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    (void)std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    (void)std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else if (seconds < 1) {
    (void)std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    (void)std::snprintf(text, sizeof text, "%.2f s", seconds);
  }
  return text;
}

std::string formatNumber(const char* format, double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, format, value);
  return text;
}

// A fixed-width table printed row by row; the first column is left-aligned, the others right.
class Table {
 public:
  explicit Table(std::vector<int> widths) : widths_(std::move(widths)) {}

  void row(std::ostream& out, const std::vector<std::string>& cells) const {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int width = widths_[i];
      char text[128];
      (void)std::snprintf(text, sizeof text, i == 0 ? "%-*s" : "  %*s", width, cells[i].c_str());
      out << text;
    }
    out << '\n';
  }
  void rule(std::ostream& out) const {
    int total = 0;
    for (int width : widths_) total += width + 2;
    out << std::string(total - 2, '-') << '\n';
  }

 private:
  std::vector<int> widths_;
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
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool SummaryReporter::printComparisons(std::ostream& out) const {
  std::vector<std::vector<std::string>> lines;
  bool allMet = true;
  for (const Comparison& row : comparisons()) {
    const Measured* ours = find(row.ours);
    const Measured* peer = find(row.peer);
    if (ours == nullptr || peer == nullptr) continue;
    const double oursTime = median(ours->secondsPerCall);
    const double peerTime = median(peer->secondsPerCall);
    const double ratio = oursTime / peerTime;

    std::string goal;
    bool timeMet = true;
    if (row.goal.maxRatio > 0) {
      goal = formatNumber("<=%.2fx", row.goal.maxRatio);
      timeMet = ratio <= row.goal.maxRatio;
    } else if (row.goal.maxSeconds > 0) {
      goal = "<=" + formatTime(row.goal.maxSeconds);
      timeMet = oursTime <= row.goal.maxSeconds;
    }
    const bool allocationsMet =
        row.goal.maxAllocations < 0 || ours->allocationsPerCall <= row.goal.maxAllocations;
    std::string result = "met";
    if (!timeMet && !allocationsMet) {
      result = "MISSED: both";
    } else if (!timeMet) {
      result = "MISSED: time";
    } else if (!allocationsMet) {
      result = "MISSED: allocs";
    }
    allMet = allMet && timeMet && allocationsMet;

    std::string allocationGoal;
    if (row.goal.maxAllocations >= 0) {
      allocationGoal = formatNumber(" (<=%g)", row.goal.maxAllocations);
    }
    lines.push_back({row.operation, formatTime(oursTime), formatTime(peerTime),
                     formatNumber("%.2f", ratio), goal,
                     formatNumber("%.2f", ours->allocationsPerCall) + allocationGoal,
                     formatNumber("%.2f", peer->allocationsPerCall), result});
  }
  if (lines.empty()) return true;

  const Table table({46, 10, 10, 6, 11, 12, 11, 14});
  table.row(out, {"operation (ours vs peer)", "ours", "peer", "ratio", "goal", "allocs ours",
                  "allocs peer", "result"});
  table.rule(out);
  for (const auto& line : lines) table.row(out, line);
  return allMet;
}

bool SummaryReporter::printGrowths(std::ostream& out) const {
  std::vector<std::vector<std::string>> lines;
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
    lines.push_back({row.operation, perUnit, formatNumber("%.2f", spread),
                     formatNumber("<=%.2f", row.maxSpread), formatNumber("%.2f", allocations),
                     met ? "met" : "MISSED"});
  }
  if (lines.empty()) return true;

  const Table table({46, 42, 8, 8, 11, 8});
  out << '\n';
  table.row(out, {"growth (time per unit at each size)", "per unit", "spread", "goal",
                  "allocs/unit", "result"});
  table.rule(out);
  for (const auto& line : lines) table.row(out, line);
  return allMet;
}

bool SummaryReporter::printSummary(std::ostream& out) const {
  out << "\nRatios are our median time over the peer's, measured side by side in this run.\n\n";
  const bool comparisonsMet = printComparisons(out);
  const bool growthsMet = printGrowths(out);
  bool notesMet = true;
  for (const Note& note : notes()) {
    out << '\n' << note.title << '\n';
    notesMet = note.print(out) && notesMet;
  }
  const bool allMet = comparisonsMet && growthsMet && notesMet;
  out << '\n' << (allMet ? "Every measured goal is met." : "Some goals are MISSED.") << '\n';
  return allMet;
}

}  // namespace vellum_bench
