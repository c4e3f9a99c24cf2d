// The page save, of a new page and over an existing one, beside a plain POSIX program that puts
// the same page under the same two names in the same run. Our save is durable: it stands beside
// the same work made durable by hand, and beside the plain work without a flush for reference.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "allocationCounter.h"
#include "benchDrive.h"
#include "benchmarks.h"
#include "packageSite.h"
#include "rows.h"

namespace vellum_bench {

namespace {

using Step = std::function<bool()>;

// Each iteration saves a new page: the page the one before saved is removed first, untimed.
void benchmarkNewPage(benchmark::State& state, const Step& save, const Step& removePages) {
  unsigned long allocations = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    if (!removePages()) return state.SkipWithError("removing the page failed");
    state.ResumeTiming();
    const unsigned long before = allocationCount();
    if (!save()) return state.SkipWithError("a save failed");
    allocations += allocationCount() - before;
  }
  reportAllocations(state, allocations);
}

// Each iteration saves over the page that the one before left: the first save, untimed, makes
// it.
void benchmarkPageOver(benchmark::State& state, const Step& save) {
  if (!save()) return state.SkipWithError("the first save failed");
  const unsigned long before = allocationCount();
  for ([[maybe_unused]] auto _ : state) {
    if (!save()) return state.SkipWithError("a save failed");
  }
  reportAllocations(state, allocationCount() - before);
}

// Ours and the POSIX program's, plain and durable, on one site.
struct PageSaves {
  Step ours;
  Step posix;
  Step posixDurable;
};

PageSaves savesOn(const std::shared_ptr<PackageSite>& site) {
  const auto open = std::make_shared<std::vector<int>>();
  open->reserve(site->parts() + 1);
  return {[site] { return site->savePageOurs(); },
          [site, open] { return site->savePagePosix(open.get()); },
          [site, open] { return site->savePagePosixDurably(open.get()); }};
}

// Registers the three benchmarks of `kind` at `n` parts, each run with `bench`, and their rows.
template <typename Bench>
void registerPageRows(const std::string& kind, const std::string& what, const std::string& n,
                      const PageSaves& saves, Bench bench) {
  const std::string ours = "page/" + kind + "/ours/" + n;
  const std::string posix = "page/" + kind + "/posix/" + n;
  const std::string durable = "page/" + kind + "/posix_durable/" + n;
  for (const auto& [name, save] : {std::pair{ours, saves.ours}, std::pair{posix, saves.posix},
                                   std::pair{durable, saves.posixDurable}}) {
    benchmark::RegisterBenchmark(name.c_str(), [bench, save = save](benchmark::State& s) {
      bench(s, save);
    })->Unit(benchmark::kMillisecond);
  }
  const std::string operation = "page save, " + what + ", of " + n + " parts vs ";
  addComparison({operation + "durable POSIX", ours, durable, Goal{1.0, 0, -1}});
  addComparison({operation + "POSIX without flushes", ours, posix, Goal{0, 0, -1}});
}

}  // namespace

void registerPageBenchmarks() {
  // A drive letter of its own: mapping T: again would take the package benchmarks' drive away.
  const auto drive = std::make_shared<BenchDrive>('P');
  for (long parts : kPartCounts) {
    const std::string n = std::to_string(parts);
    const auto fresh = std::make_shared<PackageSite>(drive, "page-new" + n, parts);
    const Step removePages = [fresh] { return fresh->removePages(); };
    registerPageRows("new", "new", n, savesOn(fresh),
                     [removePages](benchmark::State& s, const Step& save) {
                       benchmarkNewPage(s, save, removePages);
                     });
    const auto over = std::make_shared<PackageSite>(drive, "page-over" + n, parts);
    registerPageRows("over", "over a page", n, savesOn(over), benchmarkPageOver);
  }
}

}  // namespace vellum_bench
