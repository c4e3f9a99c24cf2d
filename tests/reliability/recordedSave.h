// Saves recorded through the test seam, from their first call to their end: the drive as it
// stood before (every file on it taken as on the disk), the trace of the save's changes, and the
// page as a crash must leave it. Two kinds: a package's commit of its folder
// (HtmlPack::endHandleOverrideSave), and a page saved as one (PageSave).
#ifndef TESTS_RELIABILITY_RECORDEDSAVE_H
#define TESTS_RELIABILITY_RECORDEDSAVE_H

#include <cstddef>
#include <string>

#include <htmlwriter/htmlPack.h>

#include "fileSystemTrace.h"
#include "pageInvariant.h"
#include "support/tempDrive.h"
#include "treeSnapshot.h"

namespace vellum_test {

struct RecordedSave {
  Tree initial;
  Trace trace;
  Page page;
  bool ended = false;  // the save's calls answered as the way it ends expects
  // and reported the new page in place: its commit, or the call that finished it
  bool committed = false;
};

// The folder of a package of `parts` parts, `version` telling its bytes from another's: one
// part in three in the folder itself, the others in images/ and images/more/, so that from two
// parts on the package makes folders of its own.
Tree packageFolder(std::size_t parts, const std::string& version);

// The page a package of `parts` parts writes: its main file and packageFolder().
PageVersion packageVersion(std::size_t parts, const std::string& version);

// `rel`, a path from the root of a drive, as the library names it below `root`: "T:\" or a
// folder's Windows path, ending in a separator.
std::string libraryPath(const std::string& root, const std::string& rel);

// Writes `version` into `pack`, whose folder the library names `folder`: its main part, then
// each part through its stream, each folder a part needs made first, as a host makes them.
bool writePackage(vellum::HtmlPack& pack, const std::string& folder, const PageVersion& version);

// A package's commit in the new folder `folder` of a drive, over the document report.htm whose
// companion folder report.files holds four files, one in images/ (unless there is no old
// folder): the package is written under the working name x1.htm, beside the page or in the
// folder work/ beside it, then ended with endHandleOverrideSave(commit) and destroyed. With
// `lastFlushRefused` (over an old folder), the flush that makes the moves durable is refused,
// so the commit answers false with the folders moved, and PageSave::recover then finishes it.
struct FolderCommit {
  std::size_t parts = 0;
  bool oldFolder = true;
  bool commit = true;
  bool writtenElsewhere = false;
  bool lastFlushRefused = false;
};
RecordedSave recordFolderCommit(const TempDrive& drive, const std::string& folder,
                                const FolderCommit& how);

// A PageSave of report.htm in the new folder `folder` of a drive, over the page there (the main
// file, and a folder of four files, one of which the save does not write and one in images/)
// or as a new page, beside a folder report.~1 and a file notes.txt of someone else's. The page's
// package of `parts` parts is written, then the save ends as `ending` says and is destroyed.
enum class PageEnding {
  kCommit,
  kAbandon,
  // The commit's move of the main file refused (the old main file in use), the moves before it
  // undone; then the save is abandoned.
  kRefusedThenAbandoned,
  // The same refusal; then the save is committed again.
  kRefusedThenCommitted,
  // The flush that makes the moves durable refused, so that the commit answers false with the
  // names moved; then the save is abandoned, which finishes it.
  kLastFlushRefusedThenAbandoned,
};
struct PageSaveRun {
  std::size_t parts = 0;
  bool oldPage = true;
  PageEnding ending = PageEnding::kCommit;
};
RecordedSave recordPageSave(const TempDrive& drive, const std::string& folder,
                            const PageSaveRun& how);

// The old page of recordPageSave's saves over a page.
PageVersion oldPageVersion();

// "3 parts over a page, committed", for messages.
std::string describeRun(const PageSaveRun& how);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_RECORDEDSAVE_H
