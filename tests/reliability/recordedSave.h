// A save over a document recorded through the test seam, from the package's creation to its
// end: the drive as it stood before (every file on it taken as on the disk), the trace of the
// save's changes, and the page's folders as a crash must leave them.
#ifndef TESTS_RELIABILITY_RECORDEDSAVE_H
#define TESTS_RELIABILITY_RECORDEDSAVE_H

#include <cstddef>
#include <string>

#include "fileSystemTrace.h"
#include "pageInvariant.h"
#include "support/tempDrive.h"
#include "treeSnapshot.h"

namespace vellum_test {

struct RecordedSave {
  Tree initial;
  Trace trace;
  PageFolders page;
  bool ended = false;  // what endHandleOverrideSave answered
};

// In the new folder `folder` of `drive`, over the document report.htm whose companion folder
// report.files holds three files (unless `oldFolder` is false), writes a package under the
// working name x1.htm: its main part and `parts` parts, each through its stream. Then ends it
// with endHandleOverrideSave(commit) and destroys it.
RecordedSave recordSave(const TempDrive& drive, const std::string& folder, std::size_t parts,
                        bool oldFolder, bool commit = true);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_RECORDEDSAVE_H
