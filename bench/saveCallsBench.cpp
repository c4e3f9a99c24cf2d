// The system calls of a package save over an existing folder, counted for ours by the test
// seam's winport and for the plain POSIX program by its counted calls, per part and in the
// phases that the goals count apart. Nothing here is timed.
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

#include <htmlwriter/dir.h>
#include <htmlwriter/htmlPack.h>
#include <winport/testing.h>

#include "benchDrive.h"
#include "benchmarks.h"
#include "countedPosix.h"
#include "packageSite.h"
#include "rows.h"

namespace vellum_bench {

namespace {

using winport::testing::Call;

// Opening, writing and closing a part cannot take fewer system calls.
constexpr double kFloorPerPart = 3;

// The system calls of one save, in the phases that the goals count apart.
struct SaveCalls {
  unsigned long writing = 0;  // createPack, the parts and their writes
  unsigned long closing = 0;
  unsigned long removing = 0;  // the set-aside old folder
  unsigned long flushes = 0;   // flushes of files and folders, one system call each
  // Write-backs that the flushes started without waiting, one system call each: the first
  // flush starts those of the other files written (winport on POSIX only).
  unsigned long writeBacks = 0;
  unsigned long moving = 0;  // the rest of putting the written folder in place
};

unsigned long ourCalls() { return winport::testing::systemCallCount(); }

// Ours, seen from winport's count: the whole endHandleOverrideSave less what closing the parts
// and removing a folder of as many files cost when each is done on its own.
bool countOurSave(const PackageSite& site, SaveCalls* calls) {
  if (!site.saveOurs()) return false;  // leaves an old folder to save over
  unsigned long start = ourCalls();
  {
    vellum::HtmlPack pack;
    if (!site.writeOurs(pack)) return false;
    calls->writing = ourCalls() - start;
    start = ourCalls();
    pack.resetPartMap();
    calls->closing = ourCalls() - start;
  }
  {
    vellum::HtmlPack pack;
    if (!site.writeOurs(pack)) return false;
    start = ourCalls();
    const unsigned long flushesBefore = winport::testing::callCount(Call::FlushFileBuffers);
    const unsigned long writeBacksBefore = winport::testing::writeBackCount();
    if (!pack.endHandleOverrideSave(true)) return false;
    const unsigned long whole = ourCalls() - start;
    calls->flushes = winport::testing::callCount(Call::FlushFileBuffers) - flushesBefore;
    calls->writeBacks = winport::testing::writeBackCount() - writeBacksBefore;
    // A copy of the folder just put in place stands for the old one.
    std::error_code error;
    std::filesystem::copy(site.oursPosixFolder("report.files"), site.oursPosixFolder("copy.files"),
                          error);
    if (error) return false;
    vellum::Dir folder(site.oursFolder("copy.files"), nullptr);
    start = ourCalls();
    if (!folder.deleteDir(true)) return false;
    calls->removing = ourCalls() - start;
    calls->moving = whole - calls->closing - calls->removing - calls->flushes - calls->writeBacks;
  }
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

// The calls of one save at each N in kPartCounts, ours and the plain program's.
struct SaveCallCounts {
  bool counted = false;  // every count was made
  std::vector<SaveCalls> ours;
  std::vector<SaveCalls> peer;
};

// Counts the calls of a save at each N; false when a save failed.
bool countSaveCalls(const std::shared_ptr<BenchDrive>& drive, SaveCallCounts* counts) {
  *counts = SaveCallCounts{};
  for (long parts : kPartCounts) {
    const PackageSite site(drive, "save-calls", parts);
    SaveCalls ours;
    SaveCalls peer;
    if (!countOurSave(site, &ours) || !countPosixSave(site, &peer)) return false;
    counts->ours.push_back(ours);
    counts->peer.push_back(peer);
  }
  counts->counted = true;
  return true;
}

bool printSaveCalls(std::ostream& out, const SaveCallCounts& counts) {
  if (!counts.counted) {
    out << "  counting failed\n";
    return false;
  }
  char line[160];
  (void)std::snprintf(line, sizeof line, "%-44s%8s%8s%8s%8s%8s%8s%8s\n", "save, system calls", "N",
                      "write", "close", "remove", "flush", "start", "move");
  out << line
      << "  (write, close and remove per part; flush, start (write-backs started by the flushes)\n"
      << "  and move for the whole call; winport counts each readdir of a listing as a call,\n"
      << "  where the system reads it in a few getdents64 calls)\n";
  std::vector<unsigned long> moves;
  std::vector<double> partCalls;  // writing and closing, at each N
  bool flushesAsDesigned = true;
  for (std::size_t i = 0; i < kPartCounts.size(); ++i) {
    const SaveCalls& ours = counts.ours[i];
    partCalls.push_back(static_cast<double>(ours.writing + ours.closing));
    moves.push_back(ours.moving);
    const double n = static_cast<double>(kPartCounts[i]);
    for (const auto& [who, calls] :
         {std::pair{"ours (winport's count)", ours}, std::pair{"plain POSIX", counts.peer[i]}}) {
      (void)std::snprintf(line, sizeof line, "  %-42s%8ld%8.2f%8.2f%8.2f%8lu%8lu%8lu\n", who,
                          kPartCounts[i], calls.writing / n, calls.closing / n, calls.removing / n,
                          calls.flushes, calls.writeBacks, calls.moving);
      out << line;
    }
    // Each part and the main file, the written folder, and the folder the moves changed; at
    // most one write-back started for each file written.
    const auto files = static_cast<unsigned long>(kPartCounts[i]) + 1;
    flushesAsDesigned = flushesAsDesigned && ours.flushes == files + 2 && ours.writeBacks <= files;
  }
  // What one more part costs, apart from the package's own main file and folder.
  const double added = (partCalls.back() - partCalls.front()) /
                       static_cast<double>(kPartCounts.back() - kPartCounts.front());
  const bool met =
      added <= kFloorPerPart + 2 &&
      std::adjacent_find(moves.begin(), moves.end(), std::not_equal_to<>()) == moves.end() &&
      flushesAsDesigned;
  (void)std::snprintf(line, sizeof line, "%.2f", added);
  out << "  each part added costs ours " << line << " calls to write and close\n"
      << "  goal: within 2 of the floor of 3 (open, write, close), the move the same count at\n"
         "  every N, N + 3 flushes (each part, the main file, the written folder, the folder of\n"
         "  the moves) and at most N + 1 write-backs started: "
      << (met ? "met" : "MISSED") << '\n';
  return met;
}

}  // namespace

void registerSaveCallBenchmarks() {
  const auto drive = std::make_shared<BenchDrive>();
  // Counted once; a failed count shows in the note.
  const auto counts = std::make_shared<SaveCallCounts>();
  // The loop over the state counts the iterations, so the state cannot be const.
  // cppcheck-suppress constParameter
  const auto count = [drive, counts](benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) countSaveCalls(drive, counts.get());
  };
  benchmark::RegisterBenchmark("pack/systemCalls", count)->Iterations(1)->Repetitions(1);
  addNote({"System calls of a save over an existing folder", "pack/systemCalls",
           [counts](std::ostream& out) { return printSaveCalls(out, *counts); }});
}

}  // namespace vellum_bench
