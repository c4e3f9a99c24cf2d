// Every crash of a page saved as one (PageSave), recorded through the seam from begin() to its
// end: a new page and a save over a page, committed, abandoned, with the main file's move
// refused and then abandoned or committed again, or with the flush of the moves refused and then
// abandoned (which finishes the save). Each crash state of each point, under both models, keeps the
// old page or the new one whole where recovery takes it from; after PageSave::recover the final
// names hold one page of one version (only the new once the commit reported success), with no
// working name, set-aside copy or record of the save left; and a second save over any crash
// state puts its page in place. Any one of the save's flushes taken out, or its steps made in an
// unsafe order, is seen in the weak model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <winport/testing.h>

#include "pageReplay.h"
#include "persistenceModel.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

class PageSaveCrashReplayTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // A save on a drive that holds nothing else: each crash state is the whole drive, written
  // out and read back.
  RecordedSave record(const PageSaveRun& how) const {
    std::filesystem::remove_all(drive_.posix("page"));
    return recordPageSave(drive_, "page", how);
  }
};

// A new page and a save over a page, each committed and abandoned, with a package of `parts`
// parts.
std::vector<PageSaveRun> endings(std::size_t parts) {
  return {{parts, false, PageEnding::kCommit},
          {parts, false, PageEnding::kAbandon},
          {parts, true, PageEnding::kCommit},
          {parts, true, PageEnding::kAbandon}};
}

// Those, and the saves over a page whose commit meets a refusal first.
std::vector<PageSaveRun> endingsWithRefusals(std::size_t parts) {
  std::vector<PageSaveRun> all = endings(parts);
  for (const PageEnding ending :
       {PageEnding::kRefusedThenAbandoned, PageEnding::kRefusedThenCommitted,
        PageEnding::kLastFlushRefusedThenAbandoned}) {
    all.push_back({parts, true, ending});
  }
  return all;
}

// The refusals take the same steps whatever the package holds: they are replayed with the
// package of two parts, one in a subfolder.
TEST_F(PageSaveCrashReplayTest, EveryCrashOfASmallSaveLeavesOnePageWhole) {
  for (std::size_t parts = 0; parts <= 3; ++parts) {
    for (const PageSaveRun& how : parts == 2 ? endingsWithRefusals(parts) : endings(parts)) {
      const RecordedSave save = record(how);
      ASSERT_TRUE(save.ended) << describeRun(how);
      const ReplayResult result = replaySave(save, save.trace);
      EXPECT_EQ(result.violationCount, 0u) << describeRun(how) << ": " << firstViolation(result);
      EXPECT_GT(result.checked, 1u) << describeRun(how);
    }
  }
}

TEST_F(PageSaveCrashReplayTest, SampledCrashesOfAHundredPartSaveLeaveOnePageWhole) {
  for (const PageSaveRun& how :
       {PageSaveRun{100, false, PageEnding::kCommit}, PageSaveRun{100, true, PageEnding::kCommit},
        PageSaveRun{100, true, PageEnding::kRefusedThenAbandoned}}) {
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.ended) << describeRun(how);
    const ReplayResult result = replaySave(save, save.trace, kBothModels, Sampling{10, 3, 21});
    EXPECT_EQ(result.violationCount, 0u) << describeRun(how) << ": " << firstViolation(result);
  }
}

TEST_F(PageSaveCrashReplayTest, ASecondSaveOverAnyCrashStatePutsItsPageInPlace) {
  for (const PageSaveRun& how : endingsWithRefusals(2)) {
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.ended) << describeRun(how);
    const ReplayResult result = replaySaveThenSaveAgain(save);
    EXPECT_EQ(result.violationCount, 0u) << describeRun(how) << ": " << firstViolation(result);
    EXPECT_GT(result.checked, 1u) << describeRun(how);
  }
}

// The number the trace gives the file it opens at `path` first.
unsigned fileOpenedAt(const Trace& trace, const std::string& path) {
  for (const TraceOp& op : trace) {
    if (op.kind == OpKind::kCreate && op.path == path) return op.file;
  }
  return 0;
}

// The flush `i` of a file follows a write of the same bytes as the file's write before: a
// commit tried again tells the record the stage it holds already.
bool repeatsALine(const Trace& trace, std::size_t i) {
  std::vector<const std::string*> writes;
  for (std::size_t j = 0; j < i; ++j) {
    if (trace[j].kind == OpKind::kWrite && trace[j].file == trace[i].file) {
      writes.push_back(&trace[j].bytes);
    }
  }
  return writes.size() >= 2 && *writes[writes.size() - 1] == *writes[writes.size() - 2];
}

TEST_F(PageSaveCrashReplayTest, TakingOutAnyFlushOfTheSaveIsSeen) {
  for (const PageSaveRun& how : endingsWithRefusals(2)) {
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.ended) << describeRun(how);
    // A main file whose move is refused never takes the page's name: its data is never needed.
    const unsigned neverPlaced = how.ending == PageEnding::kRefusedThenAbandoned
                                     ? fileOpenedAt(save.trace, save.page.workingFile)
                                     : 0;
    std::size_t flushes = 0;
    for (const std::size_t i : durableOperations(save.trace, save.initial)) {
      const TraceOp& op = save.trace[i];
      if (op.kind == OpKind::kFlushFile &&
          (op.file == neverPlaced || repeatsALine(save.trace, i))) {
        continue;
      }
      ++flushes;
      EXPECT_TRUE(seenInTheWeakModel(save, *withoutDurableStep(save.trace, i), i))
          << describeRun(how) << ", without " << describe(op);
    }
    // The record's opening and its name; for a commit each part, each folder of the package,
    // the page's folder and the record's stage too.
    EXPECT_GE(flushes, how.ending == PageEnding::kAbandon ? 2u : 9u) << describeRun(how);
  }
}

// Where operations stand in the trace of a save in `folder`.
std::size_t find(const Trace& trace, const std::string& what) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (describe(trace[i]) == what) return i;
  }
  return trace.size();
}

std::size_t lastBefore(const Trace& trace, OpKind kind, std::size_t before) {
  for (std::size_t i = before; i-- > 0;) {
    if (trace[i].kind == kind) return i;
  }
  return trace.size();
}

std::size_t firstAfter(const Trace& trace, OpKind kind, std::size_t after) {
  for (std::size_t i = after + 1; i < trace.size(); ++i) {
    if (trace[i].kind == kind) return i;
  }
  return trace.size();
}

bool isRemoval(const TraceOp& op) {
  return op.kind == OpKind::kDelete || op.kind == OpKind::kRemoveDirectory ||
         op.kind == OpKind::kRemoveTree;
}

// Operations that stand together: `count` from `first` on.
struct Span {
  std::size_t first;
  std::size_t count;
};

// The removal of `path`: the run of operations that remove it or a name below it.
Span removalOf(const Trace& trace, const std::string& path) {
  const auto within = [&](const TraceOp& op) {
    return isRemoval(op) && (op.path == path || op.path.rfind(path + "/", 0) == 0);
  };
  std::size_t first = 0;
  while (first < trace.size() && !within(trace[first])) ++first;
  std::size_t end = first;
  while (end < trace.size() && within(trace[end])) ++end;
  return {first, end - first};
}

std::size_t theMovesFlushed(const Trace& trace, const std::string&) {
  return firstAfter(trace, OpKind::kFlushFolder, lastBefore(trace, OpKind::kMove, trace.size()));
}

std::size_t recordRemoval(const Trace& trace, const std::string& folder) {
  return find(trace, "delete " + folder + "/report.~save");
}

Span theRecordRemoved(const Trace& trace, const std::string& folder) {
  return {recordRemoval(trace, folder), 1};
}

// The last line the record is told, and its flush.
Span theLastStageWritten(const Trace& trace, const std::string& folder) {
  return {lastBefore(trace, OpKind::kWrite, recordRemoval(trace, folder)), 2};
}

std::size_t theLastStageBegun(const Trace& trace, const std::string& folder) {
  return theLastStageWritten(trace, folder).first;
}

// The first flush after the last removal before the record's.
std::size_t theRemovalsFlushed(const Trace& trace, const std::string& folder) {
  std::size_t last = recordRemoval(trace, folder);
  while (last > 0 && !isRemoval(trace[last - 1])) --last;
  return firstAfter(trace, OpKind::kFlushFolder, last - 1);
}

// The record is the save's first file; the first flush of another is the commit's first.
std::size_t thePartsFlushed(const Trace& trace, const std::string&) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == OpKind::kFlushFile && trace[i].file != 1) return i;
  }
  return trace.size();
}

Span theSetAsideRemoved(const Trace& trace, const std::string& folder) {
  return removalOf(trace, folder + "/report.~2");
}

Span theOldFolderSetAside(const Trace& trace, const std::string& folder) {
  return {find(trace, "move " + folder + "/report.files -> " + folder + "/report.~2"), 1};
}

std::size_t theSetAsideNamed(const Trace& trace, const std::string& folder) {
  return lastBefore(trace, OpKind::kWrite, theOldFolderSetAside(trace, folder).first);
}

Span theWorkingFileRemoved(const Trace& trace, const std::string& folder) {
  return {find(trace, "delete " + folder + "/report~1.htm"), 1};
}

Span theWorkingFolderRemoved(const Trace& trace, const std::string& folder) {
  return removalOf(trace, folder + "/report~1.files");
}

// The operations of `span` moved to stand before `before` (which comes first).
Trace movedBefore(const Trace& trace, const Span& span, std::size_t before) {
  Trace moved(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(before));
  moved.insert(moved.end(), trace.begin() + static_cast<std::ptrdiff_t>(span.first),
               trace.begin() + static_cast<std::ptrdiff_t>(span.first + span.count));
  for (std::size_t i = before; i < trace.size(); ++i) {
    if (i < span.first || i >= span.first + span.count) moved.push_back(trace[i]);
  }
  return moved;
}

TEST_F(PageSaveCrashReplayTest, StepsInAnUnsafeOrderAreSeen) {
  const PageSaveRun newCommit{2, false, PageEnding::kCommit};
  const PageSaveRun overCommit{2, true, PageEnding::kCommit};
  const PageSaveRun refusedThenAbandoned{2, true, PageEnding::kRefusedThenAbandoned};
  const struct {
    const char* name;
    PageSaveRun how;
    Span (*moved)(const Trace& trace, const std::string& folder);
    std::size_t (*before)(const Trace& trace, const std::string& folder);  // to stand before
  } cases[] = {
      {"the set-aside folder removed before the moves are durable", overCommit, theSetAsideRemoved,
       theMovesFlushed},
      {"the record removed before the moves are durable", overCommit, theRecordRemoved,
       theMovesFlushed},
      {"the old folder set aside before the record names where", overCommit, theOldFolderSetAside,
       theSetAsideNamed},
      {"a new page's record removed before its parts are durable", newCommit, theRecordRemoved,
       thePartsFlushed},
      {"a new page's record saying committed before its parts are durable", newCommit,
       theLastStageWritten, thePartsFlushed},
      {"a new page's record removed before the removal of its names is durable",
       {2, false, PageEnding::kAbandon},
       theRecordRemoved,
       theRemovalsFlushed},
      {"the record removed before the working names' removal is durable",
       {2, true, PageEnding::kAbandon},
       theRecordRemoved,
       theRemovalsFlushed},
      {"the working main file removed before the record says abandoned", refusedThenAbandoned,
       theWorkingFileRemoved, theLastStageBegun},
      {"the working folder removed before the record says abandoned", refusedThenAbandoned,
       theWorkingFolderRemoved, theLastStageBegun},
  };
  for (const auto& c : cases) {
    const RecordedSave save = record(c.how);
    ASSERT_TRUE(save.ended) << c.name;
    const std::string folder = pageParent(save.page);
    const Span moved = c.moved(save.trace, folder);
    const std::size_t before = c.before(save.trace, folder);
    ASSERT_GT(moved.count, 0u) << c.name;
    ASSERT_LE(moved.first + moved.count, save.trace.size()) << c.name;
    ASSERT_LT(before, moved.first) << c.name;
    EXPECT_TRUE(seenInTheWeakModel(save, movedBefore(save.trace, moved, before), before))
        << c.name << ": " << describe(save.trace[moved.first]) << " before "
        << describe(save.trace[before]);
  }
}

}  // namespace
}  // namespace vellum_test
