// The system calls of a save, counted for ours by the test seam's winport and for the plain
// POSIX program by its counted calls, per part and in the phases that the goals count apart:
// the package's commit over an existing folder, and the page save of a new page and over an
// existing one. Nothing here is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <htmlwriter/file.h>
#include <htmlwriter/htmlPack.h>
#include <htmlwriter/pageSave.h>
#include <htmlwriter/platformFile.h>
#include <winport/testing.h>

#include "benchDrive.h"
#include "benchmarks.h"
#include "countedPosix.h"
#include "file/treeRemoval.h"
#include "packageSite.h"
#include "rows.h"

namespace vellum_bench {

namespace {

using winport::testing::Call;

// Opening, writing and closing a part cannot take fewer system calls.
constexpr double kFloorPerPart = 3;
// How many reads of a listing the calls beyond the parts' may differ by from one N to another.
constexpr unsigned long kListingReads = 2;

// The system calls of one save, in the phases that the goals count apart.
struct SaveCalls {
  unsigned long writing = 0;  // createPack, the parts and their writes
  unsigned long closing = 0;
  unsigned long removing = 0;  // the set-aside old folder
  unsigned long flushes = 0;   // flushes of files and folders, one system call each
  // Write-backs that the flushes started without waiting, one system call each: the first
  // flush starts those of the other files written (winport on POSIX only).
  unsigned long writeBacks = 0;
  unsigned long moving = 0;  // the rest of putting the written folder (and main file) in place
};

unsigned long ourCalls() { return winport::testing::systemCallCount(); }

// Runs `step`, adding the calls it made, by `count`, to *calls.
bool counted(unsigned long (*count)(), unsigned long* calls, const std::function<bool()>& step) {
  const unsigned long before = count();
  const bool done = step();
  *calls += count() - before;
  return done;
}

// Ours for the flushes and the write-backs they started while `step` ran.
bool countFlushes(SaveCalls* calls, const std::function<bool()>& step) {
  const unsigned long flushesBefore = winport::testing::callCount(Call::FlushFileBuffers);
  const unsigned long writeBacksBefore = winport::testing::writeBackCount();
  const bool done = step();
  calls->flushes = winport::testing::callCount(Call::FlushFileBuffers) - flushesBefore;
  calls->writeBacks = winport::testing::writeBackCount() - writeBacksBefore;
  return done;
}

// The calls of writing a package of the site's and of closing its parts, ours.
bool countWritingAndClosing(const PackageSite& site, SaveCalls* calls) {
  vellum::HtmlPack pack;
  if (!counted(ourCalls, &calls->writing, [&] { return site.writeOurs(pack); })) return false;
  return counted(ourCalls, &calls->closing, [&] {
    pack.resetPartMap();
    return true;
  });
}

// The calls of removing, ours, a folder as the save removes the old one: a package of the
// site's written and closed, its folder then removed by the library's own tree removal with a
// file held open, as the save's record is. Written as the old folder was, the folder lists in
// as many reads.
bool countRemovingWritten(const PackageSite& site, unsigned long* calls) {
  {
    vellum::HtmlPack pack;
    if (!site.writeOurs(pack)) return false;
  }
  vellum::File held;
  if (!held.createFile(site.oursFolder("held.tmp"),
                       vellum::kPlatformFileCreateAlways | vellum::kPlatformFileWrite, nullptr,
                       nullptr)) {
    return false;
  }
  return counted(ourCalls, calls, [&] { return vellum::removeTree(site.oursFolder("x1.files")); });
}

// Ours, seen from winport's count: the whole endHandleOverrideSave less what closing the parts
// and removing a folder of as many files cost when each is done on its own.
bool countOurSave(const PackageSite& site, SaveCalls* calls) {
  if (!site.saveOurs() || !countWritingAndClosing(site, calls)) return false;
  vellum::HtmlPack pack;
  if (!site.writeOurs(pack)) return false;
  unsigned long whole = 0;
  if (!countFlushes(calls,
                    [&] {
                      return counted(ourCalls, &whole,
                                     [&] { return pack.endHandleOverrideSave(true); });
                    }) ||
      !countRemovingWritten(site, &calls->removing)) {
    return false;
  }
  calls->moving = whole - calls->closing - calls->removing - calls->flushes - calls->writeBacks;
  return true;
}

bool countPosixSave(const PackageSite& site, SaveCalls* calls) {
  std::vector<int> open;
  std::error_code ignored;
  std::filesystem::create_directory(site.posixFolder("report.files"), ignored);
  if (!site.savePosix(&open)) return false;  // leaves an old folder to save over
  posix::resetCount();
  if (!site.writePosix(&open)) return false;
  calls->writing = posix::callCount();
  const std::string target = site.posixFolder("report.files");
  const std::string aside = target + "~1";
  posix::resetCount();
  if (posix::rename(target.c_str(), aside.c_str()) != 0) return false;
  calls->moving = posix::callCount();
  posix::resetCount();
  if (!site.closeAll(open)) return false;
  calls->closing = posix::callCount();
  posix::resetCount();
  if (posix::rename(site.posixFolder("x1.files").c_str(), target.c_str()) != 0) return false;
  calls->moving += posix::callCount();
  posix::resetCount();
  if (!posix::removeFlatTree(aside)) return false;
  calls->removing = posix::callCount();
  return true;
}

// Our page save of the site's page, from begin() to the end of commit(): the parts written
// (whose calls count as writing), and the rest less what closing the parts and removing the
// old folder, if any, cost when each is done on its own. The site holds the page to save over,
// or none.
bool countOurPageSave(const PackageSite& site, SaveCalls* calls) {
  SaveCalls package;
  if (!countWritingAndClosing(site, &package)) return false;
  calls->closing = package.closing;
  vellum::PageSave save;
  unsigned long whole = 0;
  if (!countFlushes(calls, [&] {
        return counted(ourCalls, &whole, [&] {
          return save.begin(site.page()) &&
                 counted(ourCalls, &calls->writing, [&] { return site.writeParts(save.pack()); }) &&
                 save.commit();
        });
      })) {
    return false;
  }
  if (save.replacesPage() && !countRemovingWritten(site, &calls->removing)) {
    return false;
  }
  calls->moving = whole - calls->writing - calls->closing - calls->removing - calls->flushes -
                  calls->writeBacks;
  return true;
}

// The POSIX program's durable page save, step by step. The site holds the page to save over,
// or none.
bool countPosixPageSave(const PackageSite& site, SaveCalls* calls) {
  std::vector<int> open;
  open.reserve(site.parts() + 1);
  bool setAside = false;
  posix::resetCount();
  if (!counted(posix::callCount, &calls->writing, [&] { return site.writePosix(&open); }) ||
      !site.flushWrittenPosix(open) ||
      !counted(posix::callCount, &calls->closing, [&] { return site.closeAll(open); }) ||
      !site.placePagePosix(&setAside) || !site.flushParentPosix() ||
      !counted(posix::callCount, &calls->removing,
               [&] { return site.removeSetAsidePosix(setAside); })) {
    return false;
  }
  calls->flushes = posix::fsyncCount();
  calls->moving =
      posix::callCount() - calls->writing - calls->closing - calls->removing - calls->flushes;
  return true;
}

// The calls of one save at each N in kPartCounts, ours and its peer's.
struct SaveCallCounts {
  std::vector<SaveCalls> ours;
  std::vector<SaveCalls> peer;
};

// The calls of the package's commit at each N; counted false when a save failed.
struct CommitCallCounts {
  bool counted = false;
  SaveCallCounts commit;
};

bool countSaveCalls(const std::shared_ptr<BenchDrive>& drive, CommitCallCounts* counts) {
  *counts = CommitCallCounts{};
  for (long parts : kPartCounts) {
    const PackageSite site(drive, "save-calls", parts);
    SaveCalls ours;
    SaveCalls peer;
    if (!countOurSave(site, &ours) || !countPosixSave(site, &peer)) return false;
    counts->commit.ours.push_back(ours);
    counts->commit.peer.push_back(peer);
  }
  counts->counted = true;
  return true;
}

// The calls of the page save at each N, of a new page and over one, ours and the durable POSIX
// program's; counted false when a save failed.
struct PageCallCounts {
  bool counted = false;
  SaveCallCounts fresh;
  SaveCallCounts over;
};

bool countPageCalls(const std::shared_ptr<BenchDrive>& drive, PageCallCounts* counts) {
  *counts = PageCallCounts{};
  for (long parts : kPartCounts) {
    const PackageSite site(drive, "page-calls" + std::to_string(parts), parts);
    for (SaveCallCounts* kind : {&counts->fresh, &counts->over}) {
      // The first round saves new pages, which the second saves over.
      if (kind == &counts->fresh && !site.removePages()) return false;
      SaveCalls ours;
      SaveCalls peer;
      if (!countOurPageSave(site, &ours) || !countPosixPageSave(site, &peer)) return false;
      kind->ours.push_back(ours);
      kind->peer.push_back(peer);
    }
  }
  counts->counted = true;
  return true;
}

void printCallsHeader(std::ostream& out, const char* title, const char* last) {
  char line[160];
  (void)std::snprintf(line, sizeof line, "%-44s%8s%8s%8s%8s%8s%8s%8s\n", title, "N", "write",
                      "close", "remove", "flush", "start", last);
  out << line;
}

void printCallsRow(std::ostream& out, const std::string& who, long parts, const SaveCalls& calls) {
  char line[160];
  const double n = static_cast<double>(parts);
  (void)std::snprintf(line, sizeof line, "  %-42s%8ld%8.2f%8.2f%8.2f%8lu%8lu%8lu\n", who.c_str(),
                      parts, calls.writing / n, calls.closing / n, calls.removing / n,
                      calls.flushes, calls.writeBacks, calls.moving);
  out << line;
}

// What one more part costs ours to write and close, apart from the package's own main file and
// folder.
double addedPerPart(const std::vector<SaveCalls>& ours) {
  const auto partCalls = [](const SaveCalls& calls) {
    return static_cast<double>(calls.writing + calls.closing);
  };
  return (partCalls(ours.back()) - partCalls(ours.front())) /
         static_cast<double>(kPartCounts.back() - kPartCounts.front());
}

// The calls of `calls` other than their parts' the same at every N, give or take a read or two
// of a listing: the old folder's removal, counted on a folder written as the old one was, can
// take a read more or less than the save's own.
bool steadyAtEveryN(const std::vector<SaveCalls>& calls) {
  const auto [least, most] = std::minmax_element(
      calls.begin(), calls.end(),
      [](const SaveCalls& a, const SaveCalls& b) { return a.moving < b.moving; });
  return most->moving - least->moving <= kListingReads;
}

std::string formatCalls(double calls) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.2f", calls);
  return text;
}

bool printSaveCalls(std::ostream& out, const CommitCallCounts& counts) {
  if (!counts.counted) {
    out << "  counting failed\n";
    return false;
  }
  printCallsHeader(out, "save, system calls", "move");
  out << "  (write, close and remove per part; flush, start (write-backs started by the flushes)\n"
      << "  and move for the whole call; winport counts each readdir of a listing as a call,\n"
      << "  where the system reads it in a few getdents64 calls)\n";
  const SaveCallCounts& commit = counts.commit;
  bool flushesAsDesigned = true;
  for (std::size_t i = 0; i < kPartCounts.size(); ++i) {
    printCallsRow(out, "ours (winport's count)", kPartCounts[i], commit.ours[i]);
    printCallsRow(out, "plain POSIX", kPartCounts[i], commit.peer[i]);
    // Each part and the main file, the written folder, the record, and the folder the moves
    // change three times: before them (the record's name), after them and after the removal of
    // the old folder; at most one write-back started for each file written.
    const auto files = static_cast<unsigned long>(kPartCounts[i]) + 1;
    flushesAsDesigned = flushesAsDesigned && commit.ours[i].flushes == files + 5 &&
                        commit.ours[i].writeBacks <= files;
  }
  const double added = addedPerPart(commit.ours);
  const bool met = added <= kFloorPerPart + 2 && steadyAtEveryN(commit.ours) && flushesAsDesigned;
  out << "  each part added costs ours " << formatCalls(added) << " calls to write and close\n"
      << "  goal: within 2 of the floor of 3 (open, write, close), the move the same count at\n"
         "  every N (give or take 2 reads of a listing), N + 6 flushes (each part, the main file,\n"
         "  the written folder, the record, the folder of the moves before them, after them and\n"
         "  after the old folder's removal) and at most N + 1 write-backs started: "
      << (met ? "met" : "MISSED") << '\n';
  return met;
}

bool printPageCalls(std::ostream& out, const PageCallCounts& counts) {
  if (!counts.counted) {
    out << "  counting failed\n";
    return false;
  }
  printCallsHeader(out, "page save, system calls", "rest");
  out << "  (as above, from begin() to the end of commit(); ours writes only the parts in write,\n"
      << "  and in rest makes the main file and folder, writes the record, queries the names,\n"
      << "  opens the folders to flush them and moves the names)\n";
  bool met = true;
  for (const auto& [kind, calls] :
       {std::pair{"new page", &counts.fresh}, std::pair{"over a page", &counts.over}}) {
    for (std::size_t i = 0; i < kPartCounts.size(); ++i) {
      printCallsRow(out, std::string(kind) + ": ours (winport's count)", kPartCounts[i],
                    calls->ours[i]);
      printCallsRow(out, std::string(kind) + ": durable POSIX", kPartCounts[i], calls->peer[i]);
    }
    const double added = addedPerPart(calls->ours);
    // The flushes beyond the floor's: those of the record and of folders, none per part.
    std::vector<long> extraFlushes;
    for (std::size_t i = 0; i < kPartCounts.size(); ++i) {
      extraFlushes.push_back(static_cast<long>(calls->ours[i].flushes) -
                             static_cast<long>(calls->peer[i].flushes));
    }
    const bool kindMet = added <= kFloorPerPart + 2 && steadyAtEveryN(calls->ours) &&
                         std::adjacent_find(extraFlushes.begin(), extraFlushes.end(),
                                            std::not_equal_to<>()) == extraFlushes.end();
    out << "  " << kind << ": a part added costs ours " << formatCalls(added) << " calls; "
        << extraFlushes.front()
        << " flushes more than the floor's: " << (kindMet ? "met" : "MISSED") << '\n';
    met = met && kindMet;
  }
  out << "  goal: each part within 2 of the floor of 3 (open, write, close), the rest (give or\n"
         "  take 2 reads of a listing) and the flushes beyond the durable floor's (the record's\n"
         "  and the folders') the same count at every N\n";
  return met;
}

}  // namespace

void registerSaveCallBenchmarks() {
  const auto drive = std::make_shared<BenchDrive>();
  // Counted once; a failed count shows in the note.
  const auto commit = std::make_shared<CommitCallCounts>();
  const auto page = std::make_shared<PageCallCounts>();
  // The loop over the state counts the iterations, so the state cannot be const.
  // cppcheck-suppress constParameter
  const auto countCommit = [drive, commit](benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) countSaveCalls(drive, commit.get());
  };
  // cppcheck-suppress constParameter
  const auto countPage = [drive, page](benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) countPageCalls(drive, page.get());
  };
  benchmark::RegisterBenchmark("pack/systemCalls", countCommit)->Iterations(1)->Repetitions(1);
  benchmark::RegisterBenchmark("page/systemCalls", countPage)->Iterations(1)->Repetitions(1);
  addNote({"System calls of a save over an existing folder", "pack/systemCalls",
           [commit](std::ostream& out) { return printSaveCalls(out, *commit); }});
  addNote({"System calls of a page save, of a new page and over one", "page/systemCalls",
           [page](std::ostream& out) { return printPageCalls(out, *page); }});
}

}  // namespace vellum_bench
