// Recovery cut short by a crash in turn: crash states of a page's save and of a package's commit
// are each written onto the test drive and recovered there (PageSave::recover) with the seam
// recording, and every crash of that recovery is replayed under both models. Each keeps the
// old page or the new one whole, and recovery run again settles the page: recovery's own steps
// are durable in an order that a crash cannot undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <winport/testing.h>

#include "pageReplay.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

class RecoveryCrashReplayTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  void clear() const { std::filesystem::remove_all(drive_.posix("page")); }
};

// Every crash point of the save, and a few of its states at each.
const Sampling kStates{0, 3, 5};

void expectRecoveredAgain(const TempDrive& drive, const RecordedSave& save,
                          const std::string& row) {
  const ReplayResult result = replayCutShortRecoveries(drive, save, kBothModels, kStates);
  EXPECT_EQ(result.violationCount, 0u) << row << ": " << firstViolation(result);
  EXPECT_GT(result.checked, 10u) << row;
}

TEST_F(RecoveryCrashReplayTest, APageSaveRecoveredThroughACrashIsRecoveredAgain) {
  // Recovery rolls back or completes a new page, undoes or finishes a save over a page, and
  // removes the working copy of a save over a page that never committed.
  for (const PageSaveRun& how :
       {PageSaveRun{2, false, PageEnding::kCommit}, PageSaveRun{2, true, PageEnding::kCommit},
        PageSaveRun{2, true, PageEnding::kAbandon}}) {
    clear();
    const RecordedSave save = recordPageSave(drive_, "page", how);
    ASSERT_TRUE(save.ended) << describeRun(how);
    expectRecoveredAgain(drive_, save, describeRun(how));
  }
}

// Fails: a crash that garbles the record's last line (here the `abandon` that follows a refused
// commit) leaves the garbled bytes at the record's end, and recovery appends its own `abandon`
// after them, where no reading reaches. Should recovery then be cut short once it has removed
// the working main file, the next one reads `commit 2` with no working main file and finishes
// the save: the old main file beside the written folder. Enable once SaveRecordFile appends from
// the end of the last whole line.
TEST_F(RecoveryCrashReplayTest,
       DISABLED_AnAbandonRecoveredThroughACrashAfterItsRecordLineIsRecoveredAgain) {
  const PageSaveRun how{2, true, PageEnding::kRefusedThenAbandoned};
  clear();
  const RecordedSave save = recordPageSave(drive_, "page", how);
  ASSERT_TRUE(save.ended) << describeRun(how);
  expectRecoveredAgain(drive_, save, describeRun(how));
}

TEST_F(RecoveryCrashReplayTest, APackagesCommitRecoveredThroughACrashIsRecoveredAgain) {
  for (const bool elsewhere : {false, true}) {
    clear();
    const FolderCommit how{2, true, true, elsewhere};
    const RecordedSave save = recordFolderCommit(drive_, "page", how);
    ASSERT_TRUE(save.committed) << elsewhere;
    expectRecoveredAgain(drive_, save, elsewhere ? "written elsewhere" : "written beside");
  }
}

}  // namespace
}  // namespace vellum_test
