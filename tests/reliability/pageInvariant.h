// What a crash at any point of a save over a document must leave of its companion folder: the
// final name holds only whole parts of one page, the old or the new, never empty, short or
// mixed files; and the old folder survives, under its name or another beside it, until the new
// one is in place.
#ifndef TESTS_RELIABILITY_PAGEINVARIANT_H
#define TESTS_RELIABILITY_PAGEINVARIANT_H

#include <optional>
#include <string>

#include "treeSnapshot.h"

namespace vellum_test {

struct PageFolders {
  std::string parent;             // the folder of the page, relative to the drive's root
  std::string finalName;          // the companion folder's name in it
  std::optional<Tree> oldFolder;  // the document's folder before the save, when it had one
  Tree newFolder;                 // the folder the save wrote
  // The main file the save wrote, by its name in `parent`, and its bytes; none when empty.
  std::string mainFile;
  std::string mainBytes;
};

// Empty when `drive` (a whole drive) keeps `page` as above; once the commit has reported
// success (`committed`) only the new folder under the final name will do, beside the whole main
// file. Otherwise says what is wrong.
std::string pageViolation(const Tree& drive, const PageFolders& page, bool committed);

// Empty when `drive` keeps `page` settled, as recovery must leave it: the final name holds the
// old folder whole (or nothing, without one) or the new one, only the new once the commit has
// reported success; and nothing that the save set aside or recorded stands beside it (no name of
// the final folder's stem followed by ".~"), but a record whose bytes the crash garbled, which
// nothing can tell from a file of someone else's. Otherwise says what is wrong.
std::string settledPageViolation(const Tree& drive, const PageFolders& page, bool committed);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_PAGEINVARIANT_H
