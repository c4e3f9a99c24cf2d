// Every crash of a package's commit (HtmlPack::endHandleOverrideSave): the save is recorded
// through the seam, its package with parts in subfolders, written beside the page or in a
// folder of its own, and each crash state of each point of it is replayed under both models.
// The final folder name holds one page whole and the old folder survives until the new one is
// durable; once the commit has reported success only the new page will do; recovery, or a second
// commit over the crash state, leaves one folder in place and nothing of the commit beside it. A
// commit with any one of its flushes taken out, or with the old folder removed before its last
// flush, fails the check in the weak model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <winport/testing.h>

#include "pageReplay.h"
#include "persistenceModel.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

class CommitCrashReplayTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // A commit on a drive that holds nothing else: each crash state is the whole drive, written
  // out and read back.
  RecordedSave record(const FolderCommit& how) const {
    std::filesystem::remove_all(drive_.posix("page"));
    return recordFolderCommit(drive_, "page", how);
  }
};
std::string describeCommit(const FolderCommit& how) {
  return std::to_string(how.parts) + " parts" + (how.oldFolder ? " over an old folder" : "") +
         (how.writtenElsewhere ? ", written in another folder" : "") +
         (how.lastFlushRefused ? ", the flush of the moves refused, then recovered" : "");
}

// A commit of `parts` parts over an old folder and without one, written beside the page and
// elsewhere; and one over an old folder whose flush of the moves is refused, then recovered.
std::vector<FolderCommit> commits(std::size_t parts) {
  std::vector<FolderCommit> all;
  for (const bool oldFolder : {true, false}) {
    for (const bool elsewhere : {false, true}) all.push_back({parts, oldFolder, true, elsewhere});
  }
  all.push_back({parts, true, true, false, true});
  return all;
}

TEST_F(CommitCrashReplayTest, EveryCrashOfASmallCommitLeavesOnePageWhole) {
  for (std::size_t parts = 0; parts <= 3; ++parts) {
    for (const FolderCommit& how : commits(parts)) {
      const RecordedSave save = record(how);
      ASSERT_TRUE(save.committed) << describeCommit(how);
      const ReplayResult result = replaySave(save, save.trace);
      EXPECT_EQ(result.violationCount, 0u) << describeCommit(how) << ": " << firstViolation(result);
      EXPECT_GT(result.checked, 1u) << describeCommit(how);
    }
  }
}

TEST_F(CommitCrashReplayTest, SampledCrashesOfAHundredPartCommitLeaveOnePageWhole) {
  for (const bool oldFolder : {true, false}) {
    const FolderCommit how{100, oldFolder};
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.committed);
    const ReplayResult result = replaySave(save, save.trace, kBothModels, Sampling{16, 6, 16});
    EXPECT_EQ(result.violationCount, 0u) << describeCommit(how) << ": " << firstViolation(result);
  }
}

TEST_F(CommitCrashReplayTest, ASecondCommitOverAnyCrashStatePutsItsFolderInPlace) {
  for (const FolderCommit& how : commits(2)) {
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.committed) << describeCommit(how);
    const ReplayResult result = replaySaveThenSaveAgain(save);
    EXPECT_EQ(result.violationCount, 0u) << describeCommit(how) << ": " << firstViolation(result);
    EXPECT_GT(result.checked, 1u) << describeCommit(how);
  }
}

TEST_F(CommitCrashReplayTest, TakingOutAnyFlushOfTheCommitIsSeen) {
  for (const FolderCommit& how : commits(2)) {
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.committed) << describeCommit(how);
    // The folder that the written folder moves out of, flushed before the moves: the move
    // needs the written folder's name there, so no crash keeps the move without it, and the
    // flush after the moves makes both durable.
    const std::string writtenParent =
        save.page.workingFolder.substr(0, save.page.workingFolder.rfind('/'));
    const auto firstMove = std::find_if(save.trace.begin(), save.trace.end(),
                                        [](const TraceOp& op) { return op.kind == OpKind::kMove; });
    const std::size_t movesStart = static_cast<std::size_t>(firstMove - save.trace.begin());
    std::size_t flushes = 0;
    for (const std::size_t i : durableOperations(save.trace, save.initial)) {
      if (how.writtenElsewhere && i < movesStart && save.trace[i].path == writtenParent) continue;
      ++flushes;
      EXPECT_TRUE(seenInTheWeakModel(save, *withoutDurableStep(save.trace, i), i))
          << describeCommit(how) << ", without " << describe(save.trace[i]);
    }
    // Each part, the main file, the subfolder and the written folder; the folders of the move;
    // over an old folder also the record, the page's folder before the moves, and after the
    // old folder's removal.
    const std::size_t written = 2 + 1 + 1 + 1;
    const std::size_t moves = how.writtenElsewhere ? 2 : 1;
    EXPECT_GE(flushes, written + moves + (how.oldFolder ? 3u : 0u)) << describeCommit(how);
  }
}

// The old folder's removal moved before the flush that makes the moves durable.
TEST_F(CommitCrashReplayTest, RemovingTheOldFolderBeforeTheMovesAreDurableIsSeen) {
  for (const FolderCommit& how : commits(2)) {
    if (!how.oldFolder || how.lastFlushRefused) continue;
    const RecordedSave save = record(how);
    ASSERT_TRUE(save.committed);
    Trace trace = save.trace;
    // The removal of the set-aside copy: every deletion of a name in it, and of itself.
    const std::string aside = pageParent(save.page) + "/report.~1";
    const auto isRemoval = [&](const TraceOp& op) {
      const bool removes = op.kind == OpKind::kRemoveTree || op.kind == OpKind::kDelete ||
                           op.kind == OpKind::kRemoveDirectory;
      return removes && (op.path == aside || op.path.rfind(aside + "/", 0) == 0);
    };
    const auto first = std::find_if(trace.begin(), trace.end(), isRemoval);
    ASSERT_NE(first, trace.end());
    auto last = first;
    while (last != trace.end() && isRemoval(*last)) ++last;
    // The first flush of a folder after the last move.
    auto flush = first;
    while (flush != trace.begin() && (flush - 1)->kind != OpKind::kMove) --flush;
    ASSERT_NE(flush, trace.begin());
    ASSERT_EQ(flush->kind, OpKind::kFlushFolder);
    const std::size_t from = static_cast<std::size_t>(flush - trace.begin());
    const Trace removal(first, last);
    trace.erase(first, last);
    trace.insert(trace.begin() + static_cast<std::ptrdiff_t>(from), removal.begin(), removal.end());
    EXPECT_TRUE(seenInTheWeakModel(save, trace, from)) << describeCommit(how);
  }
}

}  // namespace
}  // namespace vellum_test
