// The package save over an existing folder and its abandonment, beside a plain POSIX program
// doing the same file work in the same run, and the system calls each makes per part. Our save
// is durable: it stands beside the same work done durably by hand, and beside the plain work
// without a flush for reference.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <htmlwriter/htmlPack.h>
#include <htmlwriter/htmlPart.h>
#include <winport/testing.h>

#include "allocationCounter.h"
#include "benchDrive.h"
#include "benchmarks.h"
#include "countedPosix.h"
#include "rows.h"

namespace vellum_bench {

namespace {

using vellum::FilePath;
using winport::testing::Call;

constexpr unsigned long kPartBytes = 4096;
// Opening, writing and closing a part cannot take fewer system calls.
constexpr double kFloorPerPart = 3;
const std::vector<long> kPartCounts = {100, 1000};

std::string partName(long i) {
  char name[32];
  std::snprintf(name, sizeof name, "image%04ld.png", i + 1);
  return name;
}

// A package of `parts` parts saved in `dir` on the drive: our save in its subdirectory "ours",
// the POSIX program's in "posix", with the part names made in advance.
class PackageSite {
 public:
  PackageSite(std::shared_ptr<BenchDrive> drive, const std::string& dir, long parts)
      : drive_(std::move(drive)),
        oursDir_(dir + "\\ours"),
        mainPath_(drive_->win(oursDir_ + "\\x1.htm"), drive_->win(oursDir_ + "\\report.htm")),
        posixDir_(drive_->posix(dir + "/posix")) {
    std::filesystem::create_directories(drive_->posix(dir + "/ours"));
    std::filesystem::create_directories(posixDir_);
    for (long i = 0; i < parts; ++i) {
      partPaths_.emplace_back(vcore::from_utf8(partName(i)), vcore::vx_wstring());
      posixPartPaths_.push_back(posixDir_ + "/x1.files/" + partName(i));
    }
  }

  long parts() const { return static_cast<long>(partPaths_.size()); }

  // createPack, every part written with 4 KiB through its stream; false on any failure.
  bool writeOurs(vellum::HtmlPack& pack) const {
    if (!pack.createPack(mainPath_, 0)) return false;
    for (const FilePath& rel : partPaths_) {
      vellum::HtmlPart* part = pack.createPart(rel);
      winport::ULONG written = 0;
      if (part == nullptr || part->getStream()->Write(data_, kPartBytes, &written) != 0) {
        return false;
      }
    }
    return true;
  }

  bool saveOurs() const {
    vellum::HtmlPack pack;
    return writeOurs(pack) && pack.endHandleOverrideSave(true);
  }

  // The main file, the written folder and its parts, all left open; false on any failure.
  bool writePosix(std::vector<int>* open) const {
    open->clear();
    open->push_back(posix::open((posixDir_ + "/x1.htm").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
    if (open->back() < 0 || posix::mkdir((posixDir_ + "/x1.files").c_str(), 0777) != 0) {
      return false;
    }
    for (const std::string& path : posixPartPaths_) {
      const int fd = posix::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) return false;
      open->push_back(fd);
      if (posix::write(fd, data_, kPartBytes) != static_cast<ssize_t>(kPartBytes)) return false;
    }
    return true;
  }

  bool closeAll(const std::vector<int>& open) const {
    bool closed = true;
    for (int fd : open) closed = posix::close(fd) == 0 && closed;
    return closed;
  }

  // As our save does it: the old folder is set aside, the files are closed, the written folder
  // takes the old one's name and the set-aside folder is removed.
  bool replacePosix(const std::vector<int>& open) const {
    const std::string target = posixDir_ + "/report.files";
    const std::string aside = target + "~1";
    return posix::rename(target.c_str(), aside.c_str()) == 0 && closeAll(open) &&
           posix::rename((posixDir_ + "/x1.files").c_str(), target.c_str()) == 0 &&
           posix::removeFlatTree(aside);
  }

  bool savePosix(std::vector<int>* open) const { return writePosix(open) && replacePosix(*open); }

  // The floor of a durable save by hand: each file written and flushed, the written folder
  // flushed, the old folder set aside, the written one moved into its place, the folder holding
  // both flushed, and only then the old folder removed.
  bool savePosixDurably(std::vector<int>* open) const {
    if (!writePosix(open)) return false;
    for (int fd : *open) {
      if (posix::fsync(fd) != 0) return false;
    }
    const std::string target = posixDir_ + "/report.files";
    const std::string aside = target + "~1";
    return posix::fsyncDirectory(posixDir_ + "/x1.files") &&
           posix::rename(target.c_str(), aside.c_str()) == 0 && closeAll(*open) &&
           posix::rename((posixDir_ + "/x1.files").c_str(), target.c_str()) == 0 &&
           posix::fsyncDirectory(posixDir_) && posix::removeFlatTree(aside);
  }

  std::string posixFolder(const std::string& name) const { return posixDir_ + "/" + name; }
  // A folder beside our package, by its Windows and its POSIX name.
  FilePath oursFolder(const std::string& name) const {
    return FilePath(drive_->win(oursDir_ + "\\" + name), {});
  }
  std::string oursPosixFolder(const std::string& name) const {
    std::string rel = oursDir_ + "/" + name;
    for (char& c : rel) {
      if (c == '\\') c = '/';
    }
    return drive_->posix(rel);
  }

 private:
  std::shared_ptr<BenchDrive> drive_;
  std::string oursDir_;
  FilePath mainPath_;
  std::string posixDir_;
  std::vector<FilePath> partPaths_;
  std::vector<std::string> posixPartPaths_;
  char data_[kPartBytes] = {};
};

// Each iteration saves over the folder that the one before left: the first save, untimed,
// makes it.
void benchmarkSaveOurs(benchmark::State& state, const PackageSite& site) {
  if (!site.saveOurs()) return state.SkipWithError("the first save failed");
  const unsigned long before = allocationCount();
  for (auto _ : state) {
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
  for (auto _ : state) {
    if (!(site.*save)(&open)) return state.SkipWithError("a save failed");
  }
  reportAllocations(state, allocationCount() - before);
}

// Only the abandonment is timed; writing the package before it is not.
void benchmarkAbandonOurs(benchmark::State& state, const PackageSite& site) {
  unsigned long allocations = 0;
  for (auto _ : state) {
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
  for (auto _ : state) {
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

// The system calls of one save, in the phases that the goals count apart.
struct SaveCalls {
  unsigned long writing = 0;  // createPack, the parts and their writes
  unsigned long closing = 0;
  unsigned long removing = 0;  // the set-aside old folder
  unsigned long flushes = 0;   // flushes of files and folders, one system call each
  unsigned long moving = 0;    // the rest of putting the written folder in place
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
    if (!pack.endHandleOverrideSave(true)) return false;
    const unsigned long whole = ourCalls() - start;
    calls->flushes = winport::testing::callCount(Call::FlushFileBuffers) - flushesBefore;
    // A copy of the folder just put in place stands for the old one.
    std::error_code error;
    std::filesystem::copy(site.oursPosixFolder("report.files"), site.oursPosixFolder("copy.files"),
                          error);
    if (error) return false;
    vellum::Dir folder(site.oursFolder("copy.files"), nullptr);
    start = ourCalls();
    if (!folder.deleteDir(true)) return false;
    calls->removing = ourCalls() - start;
    calls->moving = whole - calls->closing - calls->removing - calls->flushes;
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

bool printSaveCalls(std::ostream& out, std::shared_ptr<BenchDrive> drive) {
  char line[160];
  std::snprintf(line, sizeof line, "%-44s%8s%8s%8s%8s%8s%8s\n", "save, system calls", "N", "write",
                "close", "remove", "flush", "move");
  out << line
      << "  (write, close and remove per part; flush and move for the whole call; winport counts\n"
      << "  each readdir of a listing as a call, where the system reads it in a few getdents64\n"
      << "  calls)\n";
  bool met = true;
  std::vector<unsigned long> moves;
  std::vector<double> partCalls;  // writing and closing, at each N
  bool flushesAsDesigned = true;
  for (long parts : kPartCounts) {
    const PackageSite site(drive, "save-calls", parts);
    SaveCalls ours;
    SaveCalls peer;
    const bool counted = countOurSave(site, &ours) && countPosixSave(site, &peer);
    if (!counted) {
      out << "  N=" << parts << ": counting failed\n";
      met = false;
      continue;
    }
    partCalls.push_back(static_cast<double>(ours.writing + ours.closing));
    moves.push_back(ours.moving);
    const double n = static_cast<double>(parts);
    for (const auto& [who, calls] :
         {std::pair{"ours (winport's count)", ours}, std::pair{"plain POSIX", peer}}) {
      std::snprintf(line, sizeof line, "  %-42s%8ld%8.2f%8.2f%8.2f%8lu%8lu\n", who, parts,
                    calls.writing / n, calls.closing / n, calls.removing / n, calls.flushes,
                    calls.moving);
      out << line;
    }
    // Each part and the main file, the written folder, and the folder the moves changed.
    flushesAsDesigned = flushesAsDesigned && ours.flushes == static_cast<unsigned long>(parts) + 3;
  }
  if (!met) return false;
  // What one more part costs, apart from the package's own main file and folder.
  const double added = (partCalls.back() - partCalls.front()) /
                       static_cast<double>(kPartCounts.back() - kPartCounts.front());
  met = added <= kFloorPerPart + 2 &&
        std::adjacent_find(moves.begin(), moves.end(), std::not_equal_to<>()) == moves.end() &&
        flushesAsDesigned;
  std::snprintf(line, sizeof line, "%.2f", added);
  out << "  each part added costs ours " << line << " calls to write and close\n"
      << "  goal: within 2 of the floor of 3 (open, write, close), the move the same count at\n"
         "  every N, and N + 3 flushes (each part, the main file, the written folder, the folder\n"
         "  of the moves): "
      << (met ? "met" : "MISSED") << '\n';
  return met;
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
  addNote({"System calls of a save over an existing folder",
           [drive](std::ostream& out) { return printSaveCalls(out, drive); }});
}

}  // namespace vellum_bench
