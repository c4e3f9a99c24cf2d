// The package save over an existing folder and its abandonment, beside a plain POSIX program
// doing the same file work in the same run. Our save is durable: it stands beside the same work
// done durably by hand, and beside the plain work without a flush for reference.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <htmlwriter/htmlPack.h>

#include "allocationCounter.h"
#include "benchDrive.h"
#include "benchmarks.h"
#include "packageSite.h"
#include "rows.h"

namespace vellum_bench {

namespace {

// Each iteration saves over the folder that the one before left: the first save, untimed,
// makes it.
void benchmarkSaveOurs(benchmark::State& state, const PackageSite& site) {
  if (!site.saveOurs()) return state.SkipWithError("the first save failed");
  const unsigned long before = allocationCount();
  for ([[maybe_unused]] auto _ : state) {
    if (!site.saveOurs()) return state.SkipWithError("a save failed");
  }
  reportAllocations(state, allocationCount() - before);
}

using PosixSave = bool (PackageSite::*)(std::vector<int>*) const;

// The POSIX program's save, plain or durable.
void benchmarkSavePosix(benchmark::State& state, const PackageSite& site, PosixSave save) {
  std::vector<int> open;
  open.reserve(site.parts() + 1);
  std::error_code ignored;
  std::filesystem::create_directory(site.posixFolder("report.files"), ignored);
  if (!(site.*save)(&open)) return state.SkipWithError("the first save failed");
  const unsigned long before = allocationCount();
  for ([[maybe_unused]] auto _ : state) {
    if (!(site.*save)(&open)) return state.SkipWithError("a save failed");
  }
  reportAllocations(state, allocationCount() - before);
}

// Only the abandonment is timed; writing the package before it is not.
void benchmarkAbandonOurs(benchmark::State& state, const PackageSite& site) {
  unsigned long allocations = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    auto pack = std::make_unique<vellum::HtmlPack>();
    if (!site.writeOurs(*pack)) return state.SkipWithError("writing the package failed");
    state.ResumeTiming();
    const unsigned long before = allocationCount();
    if (!pack->endHandleOverrideSave(false)) return state.SkipWithError("abandoning failed");
    pack.reset();
    allocations += allocationCount() - before;
  }
  reportAllocations(state, allocations);
}

// The same files are closed before std::filesystem::remove_all takes the tree, as abandoning
// closes the parts first.
void benchmarkAbandonPosix(benchmark::State& state, const PackageSite& site) {
  std::vector<int> open;
  open.reserve(site.parts() + 1);
  const std::filesystem::path written = site.posixFolder("x1.files");
  unsigned long allocations = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    if (!site.writePosix(&open)) return state.SkipWithError("writing the files failed");
    state.ResumeTiming();
    const unsigned long before = allocationCount();
    std::error_code error;
    if (!site.closeAll(open) || std::filesystem::remove_all(written, error) == 0 || error) {
      return state.SkipWithError("removing the tree failed");
    }
    allocations += allocationCount() - before;
  }
  reportAllocations(state, allocations);
}

}  // namespace

void registerPackBenchmarks() {
  const auto drive = std::make_shared<BenchDrive>();
  for (long parts : kPartCounts) {
    const std::string n = std::to_string(parts);
    const auto saves = std::make_shared<PackageSite>(drive, "save" + n, parts);
    const auto abandons = std::make_shared<PackageSite>(drive, "abandon" + n, parts);
    benchmark::RegisterBenchmark(("pack/save/ours/" + n).c_str(), [saves](benchmark::State& s) {
      benchmarkSaveOurs(s, *saves);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pack/save/posix/" + n).c_str(), [saves](benchmark::State& s) {
      benchmarkSavePosix(s, *saves, &PackageSite::savePosix);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pack/save/posix_durable/" + n).c_str(),
                                 [saves](benchmark::State& s) {
                                   benchmarkSavePosix(s, *saves, &PackageSite::savePosixDurably);
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pack/abandon/ours/" + n).c_str(), [abandons](
                                                                         benchmark::State& s) {
      benchmarkAbandonOurs(s, *abandons);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("pack/abandon/remove_all/" + n).c_str(),
        [abandons](benchmark::State& s) { benchmarkAbandonPosix(s, *abandons); })
        ->Unit(benchmark::kMillisecond);

    addComparison({"durable save of " + n + " parts vs durable POSIX", "pack/save/ours/" + n,
                   "pack/save/posix_durable/" + n, Goal{1.0, 0, -1}});
    addComparison({"durable save of " + n + " parts vs POSIX without flushes",
                   "pack/save/ours/" + n, "pack/save/posix/" + n, Goal{0, 0, -1}});
    addComparison({"abandon of " + n + " parts vs remove_all", "pack/abandon/ours/" + n,
                   "pack/abandon/remove_all/" + n, Goal{1.15, 0, -1}});
  }
  addGrowth({"save per part", "pack/save/ours", kPartCounts, 1.5});
}

}  // namespace vellum_bench
