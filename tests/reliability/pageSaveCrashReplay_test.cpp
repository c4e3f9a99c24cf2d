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

// Each way a page's save ends, with a package of `parts` parts.
std::vector<PageSaveRun> endings(std::size_t parts) {
  return {{parts, false, PageEnding::kCommit},
          {parts, false, PageEnding::kAbandon},
          {parts, true, PageEnding::kCommit},
          {parts, true, PageEnding::kAbandon},
          {parts, true, PageEnding::kRefusedThenAbandoned},
          {parts, true, PageEnding::kRefusedThenCommitted},
          {parts, true, PageEnding::kLastFlushRefusedThenAbandoned}};
}

TEST_F(PageSaveCrashReplayTest, EveryCrashOfASmallSaveLeavesOnePageWhole) {
  for (std::size_t parts = 0; parts <= 3; ++parts) {
    for (const PageSaveRun& how : endings(parts)) {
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
  for (const PageSaveRun& how : endings(2)) {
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
  for (const PageSaveRun& how : endings(2)) {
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

std::size_t theMovesFlushed(const Trace& trace, const std::string&) {
  return firstAfter(trace, OpKind::kFlushFolder, lastBefore(trace, OpKind::kMove, trace.size()));
}

std::size_t theRecordRemoved(const Trace& trace, const std::string& folder) {
  return find(trace, "delete " + folder + "/report.~save");
}

std::size_t theLastStageWritten(const Trace& trace, const std::string& folder) {
  return lastBefore(trace, OpKind::kWrite, theRecordRemoved(trace, folder));
}

std::size_t theRemovalsFlushed(const Trace& trace, const std::string&) {
  return firstAfter(trace, OpKind::kFlushFolder,
                    lastBefore(trace, OpKind::kRemoveTree, trace.size()));
}

// The record is the save's first file; the first flush of another is the commit's first.
std::size_t thePartsFlushed(const Trace& trace, const std::string&) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == OpKind::kFlushFile && trace[i].file != 1) return i;
  }
  return trace.size();
}

std::size_t theSetAsideRemoved(const Trace& trace, const std::string& folder) {
  return find(trace, "remove tree " + folder + "/report.~2");
}

std::size_t theOldFolderSetAside(const Trace& trace, const std::string& folder) {
  return find(trace, "move " + folder + "/report.files -> " + folder + "/report.~2");
}

std::size_t theSetAsideNamed(const Trace& trace, const std::string& folder) {
  return lastBefore(trace, OpKind::kWrite, theOldFolderSetAside(trace, folder));
}

std::size_t theWorkingFileRemoved(const Trace& trace, const std::string& folder) {
  return find(trace, "delete " + folder + "/report~1.htm");
}

std::size_t theWorkingFolderRemoved(const Trace& trace, const std::string& folder) {
  return find(trace, "remove tree " + folder + "/report~1.files");
}

// The `count` operations from `from` on, moved to stand before `before` (which comes first).
Trace movedBefore(const Trace& trace, std::size_t from, std::size_t count, std::size_t before) {
  Trace moved(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(before));
  moved.insert(moved.end(), trace.begin() + static_cast<std::ptrdiff_t>(from),
               trace.begin() + static_cast<std::ptrdiff_t>(from + count));
  for (std::size_t i = before; i < trace.size(); ++i) {
    if (i < from || i >= from + count) moved.push_back(trace[i]);
  }
  return moved;
}

TEST_F(PageSaveCrashReplayTest, StepsInAnUnsafeOrderAreSeen) {
  using Where = std::size_t (*)(const Trace& trace, const std::string& folder);
  const PageSaveRun newCommit{2, false, PageEnding::kCommit};
  const PageSaveRun overCommit{2, true, PageEnding::kCommit};
  const struct {
    const char* name;
    PageSaveRun how;
    Where op;  // moves, with the operations after it that `count` says
    std::size_t count;
    Where before;  // to stand before this one
  } cases[] = {
      {"the set-aside folder removed before the moves are durable", overCommit, theSetAsideRemoved,
       1, theMovesFlushed},
      {"the record removed before the moves are durable", overCommit, theRecordRemoved, 1,
       theMovesFlushed},
      {"the old folder set aside before the record names where", overCommit, theOldFolderSetAside,
       1, theSetAsideNamed},
      {"a new page's record removed before its parts are durable", newCommit, theRecordRemoved, 1,
       thePartsFlushed},
      {"a new page's record saying committed before its parts are durable", newCommit,
       theLastStageWritten, 2, thePartsFlushed},
      {"a new page's record removed before the removal of its names is durable",
       {2, false, PageEnding::kAbandon},
       theRecordRemoved,
       1,
       theRemovalsFlushed},
      {"the record removed before the working names' removal is durable",
       {2, true, PageEnding::kAbandon},
       theRecordRemoved,
       1,
       theRemovalsFlushed},
      {"the working main file removed before the record says abandoned",
       {2, true, PageEnding::kRefusedThenAbandoned},
       theWorkingFileRemoved,
       1,
       theLastStageWritten},
      {"the working folder removed before the record says abandoned",
       {2, true, PageEnding::kRefusedThenAbandoned},
       theWorkingFolderRemoved,
       1,
       theLastStageWritten},
  };
  for (const auto& c : cases) {
    const RecordedSave save = record(c.how);
    ASSERT_TRUE(save.ended) << c.name;
    const std::string folder = pageParent(save.page);
    const std::size_t op = c.op(save.trace, folder);
    const std::size_t before = c.before(save.trace, folder);
    ASSERT_LT(op, save.trace.size()) << c.name;
    ASSERT_LT(before, op) << c.name;
    const Trace mutated = movedBefore(save.trace, op, c.count, before);
    EXPECT_TRUE(seenInTheWeakModel(save, mutated, before))
        << c.name << ": " << describe(save.trace[op]) << " before " << describe(save.trace[before]);
  }
}

}  // namespace
}  // namespace vellum_test
