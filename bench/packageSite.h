// A package saved by our code and by a plain POSIX program doing the same file work, side by
// side on a drive: what the save benchmarks time and what the system-call counts count. The
// package is saved either as a folder committed over the old one (HtmlPack's commit) or as the
// whole page, report.htm with report.files (PageSave); a site is used for one of the two.
#ifndef BENCH_PACKAGESITE_H
#define BENCH_PACKAGESITE_H

#include <memory>
#include <string>
#include <vector>

#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPack.h>

#include "benchDrive.h"

namespace vellum_bench {

constexpr unsigned long kPartBytes = 4096;
// The numbers of parts the packages are saved with.
inline const std::vector<long> kPartCounts = {100, 1000};

// A package of `parts` parts saved in `dir` on the drive: our save in its subdirectory "ours",
// the POSIX program's in "posix", with the part names made in advance.
class PackageSite {
 public:
  PackageSite(std::shared_ptr<BenchDrive> drive, const std::string& dir, long parts);

  long parts() const { return static_cast<long>(partPaths_.size()); }

  // createPack, every part written with 4 KiB through its stream; false on any failure.
  bool writeOurs(vellum::HtmlPack& pack) const;
  // Every part created in `pack` and written with 4 KiB through its stream.
  bool writeParts(vellum::HtmlPack& pack) const;
  bool saveOurs() const;

  // Our page: report.htm beside the folders above.
  const vellum::FilePath& page() const { return page_; }
  // A page save of page(), its parts written as writeOurs writes them, committed.
  bool savePageOurs() const;

  // The main file, the written folder and its parts, all left open; false on any failure.
  bool writePosix(std::vector<int>* open) const;
  bool closeAll(const std::vector<int>& open) const;
  // As our save does it: the old folder is set aside, the files are closed, the written folder
  // takes the old one's name and the set-aside folder is removed.
  bool replacePosix(const std::vector<int>& open) const;
  bool savePosix(std::vector<int>* open) const { return writePosix(open) && replacePosix(*open); }
  // The floor of a durable save by hand: each file written and flushed, the written folder
  // flushed, the old folder set aside, the written one moved into its place, the folder holding
  // both flushed, and only then the old folder removed.
  bool savePosixDurably(std::vector<int>* open) const;

  // The POSIX program's page under the same names as ours, report.htm and report.files: the
  // package written under working names (writePosix), the files closed, the old folder set aside
  // when there is one, the written folder and main file moved to the page's names, the
  // set-aside folder removed.
  bool savePagePosix(std::vector<int>* open) const;
  // The same made durable by hand: each file flushed, then the written folder, before the moves;
  // the page's folder after them, before the set-aside folder goes.
  bool savePagePosixDurably(std::vector<int>* open) const;
  // The steps of the two: each written file flushed, then the written folder; the old folder
  // moved aside when there is one (*setAside says whether), then the written folder and main
  // file to the page's names; the folder holding the page flushed; the set-aside folder removed.
  bool flushWrittenPosix(const std::vector<int>& open) const;
  bool placePagePosix(bool* setAside) const;
  bool flushParentPosix() const;
  bool removeSetAsidePosix(bool setAside) const;
  // Both pages, ours and the POSIX program's, removed, and their folders flushed, so that the
  // next save is a new page's and does not pay for writing the removal to the disk.
  bool removePages() const;

  std::string posixFolder(const std::string& name) const { return posixDir_ + "/" + name; }
  // A folder beside our package, by its Windows and its POSIX name.
  vellum::FilePath oursFolder(const std::string& name) const;
  std::string oursPosixFolder(const std::string& name) const;

 private:
  std::shared_ptr<BenchDrive> drive_;
  std::string oursDir_;
  vellum::FilePath mainPath_;
  vellum::FilePath page_;
  std::string posixDir_;
  std::vector<vellum::FilePath> partPaths_;
  std::vector<std::string> posixPartPaths_;
  char data_[kPartBytes] = {};
};

}  // namespace vellum_bench

#endif  // BENCH_PACKAGESITE_H
