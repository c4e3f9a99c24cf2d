// The crashes of a recorded save, replayed with what follows a crash in the field: the page's
// recovery, a second save of the page, or a recovery that a crash cuts short in turn. Each crash
// state is checked as it stands (pageViolation), then once what follows has run.
#ifndef TESTS_RELIABILITY_PAGEREPLAY_H
#define TESTS_RELIABILITY_PAGEREPLAY_H

#include <filesystem>
#include <string>

#include "crashReplay.h"
#include "recordedSave.h"
#include "support/tempDrive.h"

namespace vellum_test {

// The page's main file (for a package's commit, report.htm beside its folder) in the scratch
// folder `root`, as the library names it there: on POSIX on drive R, which is mapped to `root`.
std::string pageMainFileIn(const std::filesystem::path& root, const Page& page);

// Every crash of `trace` (the save's, or one made from it) over the save's drive, each state
// then recovered as the next save of the page or a host does (PageSave::recover) and checked
// against settledPageViolation.
ReplayResult replaySave(const RecordedSave& save, const Trace& trace,
                        std::initializer_list<Model> models = kBothModels,
                        const Sampling& sampling = {});

// Every crash of the save, each state then saved over, as the user does once the machine is up
// again: with a PageSave for a page's save, with another package's commit (x2.htm beside
// x1.htm) for a package's, writing the version "third". Afterwards the page must be that
// version, with no set-aside copy or record of either save beside it (nor, for a page's save, a
// working name); but a record whose first line the crash garbled is not the library's, so that
// the second save fails and leaves it, the page then standing as before the first save.
ReplayResult replaySaveThenSaveAgain(const RecordedSave& save,
                                     std::initializer_list<Model> models = kBothModels,
                                     const Sampling& sampling = {});

// Recovery cut short: each crash state of the save that `states` picks is written onto `drive`,
// from whose root the save was recorded, and recovered there with the seam recording; every
// crash of that recovery that `recoveryStates` picks is then replayed as replaySave does. The
// counts and violations are those of the recoveries' crashes.
ReplayResult replayCutShortRecoveries(const TempDrive& drive, const RecordedSave& save,
                                      std::initializer_list<Model> models, const Sampling& states,
                                      const Sampling& recoveryStates = {});

// Whether `changed`, the save's trace changed from its operation `from` on, replays and fails
// the check at some crash of the weak model (the replay stops there).
bool seenInTheWeakModel(const RecordedSave& save, const Trace& changed, std::size_t from);

// "none", or the first violation.
std::string firstViolation(const ReplayResult& result);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_PAGEREPLAY_H
