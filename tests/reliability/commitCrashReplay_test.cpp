// Every crash of a real commit: the save is recorded through the seam and each crash state of
// each point of it is replayed under both models. The final folder name holds one page whole
// and the old folder survives until the new one is durable; once the commit has reported
// success only the new page will do. A commit with any one of its flushes taken out, or with
// the old folder removed before its last flush, fails the check in the weak model.
#include <htmlwriter/pageSave.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <winport/errors.h>
#include <winport/testing.h>

#include "crashReplay.h"
#include "overrideSaveScene.h"
#include "recordedSave.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

class CommitCrashReplayTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // A folder of its own for each save.
  std::string nextFolder() { return "save" + std::to_string(saves_++); }

  std::size_t saves_ = 0;
};

// Each crash state as it stands, then after the recovery that the next save over the document
// (or a host's PageSave::recover) runs, on the scratch folder mapped to drive R.
ReplayResult replay(const RecordedSave& save, const Trace& trace, Model model,
                    const Sampling& sampling = {}) {
  const bool committed = save.ended;
  const CrashRecovery recovery{
      [&](const std::filesystem::path& root) {
        const std::string page = std::filesystem::path(windowsPathOf(root, 'R')).u8string() +
                                 save.page.parent + "\\report.htm";
        vellum::PageSave::recover(vellum::FilePath(vcore::from_utf8(page), {}));
      },
      [&](const Tree& drive, bool whole) {
        return settledPageViolation(drive, save.page, whole && committed);
      }};
  return replayCrashes(
      trace, save.initial, model,
      [&](const Tree& drive, bool whole) {
        return pageViolation(drive, save.page, whole && committed);
      },
      sampling, &recovery);
}

std::string first(const ReplayResult& result) {
  return result.violations.empty() ? std::string("none") : result.violations.front();
}

std::string describeSave(std::size_t parts, bool oldFolder) {
  return std::to_string(parts) + " parts" + (oldFolder ? " over an old folder" : "");
}

// Where the commit's own operations begin: after the last write of the host's.
std::size_t commitStart(const Trace& trace) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].kind == OpKind::kWrite) start = i + 1;
  }
  return start;
}

TEST_F(CommitCrashReplayTest, EveryCrashOfASmallCommitLeavesOnePageWhole) {
  for (const bool oldFolder : {true, false}) {
    for (std::size_t parts = 0; parts <= 3; ++parts) {
      const RecordedSave save = recordSave(drive_, nextFolder(), parts, oldFolder);
      ASSERT_TRUE(save.ended) << describeSave(parts, oldFolder);
      for (const Model model : {Model::kJournaled, Model::kWeak}) {
        const ReplayResult result = replay(save, save.trace, model);
        EXPECT_EQ(result.violationCount, 0u)
            << describeSave(parts, oldFolder) << ": " << first(result);
        EXPECT_GT(result.checked, 1u) << describeSave(parts, oldFolder);
      }
    }
  }
}

TEST_F(CommitCrashReplayTest, SampledCrashesOfAHundredPartCommitLeaveOnePageWhole) {
  for (const bool oldFolder : {true, false}) {
    const RecordedSave save = recordSave(drive_, nextFolder(), 100, oldFolder);
    ASSERT_TRUE(save.ended);
    for (const Model model : {Model::kJournaled, Model::kWeak}) {
      const ReplayResult result = replay(save, save.trace, model, Sampling{16, 6, 16});
      EXPECT_EQ(result.violationCount, 0u) << describeSave(100, oldFolder) << ": " << first(result);
    }
  }
}

TEST_F(CommitCrashReplayTest, TakingOutAnyFlushOfTheCommitIsSeen) {
  for (const bool oldFolder : {true, false}) {
    const RecordedSave save = recordSave(drive_, nextFolder(), 2, oldFolder);
    ASSERT_TRUE(save.ended);
    std::size_t flushes = 0;
    for (std::size_t i = commitStart(save.trace); i < save.trace.size(); ++i) {
      const TraceOp& op = save.trace[i];
      const std::optional<Trace> mutated = withoutDurableStep(save.trace, i);
      if (!mutated) continue;
      ++flushes;
      EXPECT_GT(replay(save, *mutated, Model::kWeak).violationCount, 0u)
          << describeSave(2, oldFolder) << ", without " << describe(op);
    }
    EXPECT_GT(flushes, 2u) << describeSave(2, oldFolder);
  }
}

// The old folder's removal moved before the flush that makes the moves durable.
TEST_F(CommitCrashReplayTest, RemovingTheOldFolderBeforeTheMovesAreDurableIsSeen) {
  const RecordedSave save = recordSave(drive_, nextFolder(), 2, true);
  ASSERT_TRUE(save.ended);
  Trace trace = save.trace;
  // The removal of the set-aside copy: every deletion of a name in it, and of itself.
  const std::string aside = save.page.parent + "/report.~1";
  const auto isRemoval = [&](const TraceOp& op) {
    const bool removes = op.kind == OpKind::kRemoveTree || op.kind == OpKind::kDelete ||
                         op.kind == OpKind::kRemoveDirectory;
    return removes && (op.path == aside || op.path.rfind(aside + "/", 0) == 0);
  };
  const auto first = std::find_if(trace.begin(), trace.end(), isRemoval);
  ASSERT_NE(first, trace.end());
  auto last = first;
  while (last != trace.end() && isRemoval(*last)) ++last;
  // The last flush of the folder holding the moves before the removal.
  auto flush = first;
  while (flush != trace.begin() && (flush - 1)->kind != OpKind::kFlushFolder) --flush;
  ASSERT_NE(flush, trace.begin());
  const Trace removal(first, last);
  trace.erase(first, last);
  trace.insert(flush - 1, removal.begin(), removal.end());
  EXPECT_GT(replay(save, trace, Model::kWeak).violationCount, 0u);
}

}  // namespace
}  // namespace vellum_test
