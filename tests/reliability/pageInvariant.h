// What a crash at any point of a save must leave of the page: its main file and its companion
// folder. As the crash left it, the data of the page is never lost: the old page or the new one
// is whole where recovery can take it from, and a final name holds a whole file or folder of one
// of them, never an empty, short or mixed one (a new page, written under its final names, aside).
// Once recovered, both final names hold one page of one version, and nothing of the save stands
// beside it.
#ifndef TESTS_RELIABILITY_PAGEINVARIANT_H
#define TESTS_RELIABILITY_PAGEINVARIANT_H

#include <optional>
#include <string>

#include "treeSnapshot.h"

namespace vellum_test {

// One version of a page: its main file's bytes and its folder's entries; none where it has none.
struct PageVersion {
  std::optional<std::string> mainFile;
  std::optional<Tree> folder;
};

// A save of a page and its names, each a path from the drive's root. The page's folder holds the
// final names, and beside them the save's set-aside copies and its record: the final folder's
// stem followed by ".~" (report.~1, report.~save).
struct Page {
  // The final main file; empty for a package's commit, which moves the folder only and leaves
  // the main file where the host wrote it.
  std::string mainFile;
  std::string folder;         // the final companion folder
  std::string workingFile;    // where the save writes the main file
  std::string workingFolder;  // where it writes the folder; the final names for a new page
  PageVersion old;            // the page before the save; neither name for a new page
  PageVersion written;        // the page the save writes
  Tree beside;  // what stood in the page's folder before the save, none of its names: it stays
};

// Empty when `drive` (a whole drive) keeps `page` as a crash must leave it; once the commit has
// reported success (`committed`) only the written page under both final names will do (for a
// package's commit: the written folder in place, the written main file whole). Otherwise says
// what is wrong.
//
// A page's save (one with a main file) counts the written page as kept whole under any mix of
// its working and final names, from which recovery finishes it; a package's commit counts the
// written folder only under the final name. The old page counts whole with its main file under
// the final name and its folder there or set aside.
std::string pageViolation(const Tree& drive, const Page& page, bool committed);

// Empty when `drive` keeps `page` settled, as recovery must leave it: the final names hold one
// page whole, the old (for a new page: neither name) or the written one, only the written once
// the commit has reported success; nothing the save set aside or recorded stands beside it, but
// a record whose bytes the crash garbled, which nothing can tell from a file of someone else's;
// a page's save leaves none of its working names; and what stood beside the page stands as it
// was. Otherwise says what is wrong.
std::string settledPageViolation(const Tree& drive, const Page& page, bool committed);

// What stands in the page's folder of `drive`, and below it, that bears none of the page's names:
// for Page::beside.
Tree besideThePage(const Tree& drive, const Page& page);

// The page's folder, the parent of its final folder ("" for the drive's root).
std::string pageParent(const Page& page);

// The entries below the folder `path` of `drive`, or nothing when no folder has that path.
std::optional<Tree> subtree(const Tree& drive, const std::string& path);

// The file `path` of `drive`, or nothing when no file has that path.
std::optional<std::string> fileAt(const Tree& drive, const std::string& path);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_PAGEINVARIANT_H
