// Recovery cut short by a crash in turn: crash states of a page's save and of a package's commit
// are each written onto the test drive and recovered there (PageSave::recover) with the seam
// recording, and every crash of that recovery is replayed under both models. Each keeps the
// old page or the new one whole, and recovery run again settles the page: recovery's own steps
// are durable in an order that a crash cannot undo (but over a record whose last line a crash
// garbled: see the disabled cases).
#include <htmlwriter/pageSave.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <winport/errors.h>
#include <winport/testing.h>

#include "pageReplay.h"
#include "persistenceModel.h"
#include "scratchTree.h"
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

// A crash that garbles the record's last line (here the `abandon` that follows a refused commit)
// leaves the garbled bytes at the record's end; recovery's own `abandon` must take their place,
// not land after them where no reading reaches. Otherwise, should recovery be cut short once it
// has removed the working main file, the next one would read `commit 2` with no working main
// file and finish the save: the old main file beside the written folder.
TEST_F(RecoveryCrashReplayTest, AnAbandonRecoveredThroughACrashAfterItsRecordLineIsRecoveredAgain) {
  const PageSaveRun how{2, true, PageEnding::kRefusedThenAbandoned};
  clear();
  const RecordedSave save = recordPageSave(drive_, "page", how);
  ASSERT_TRUE(save.ended) << describeRun(how);
  expectRecoveredAgain(drive_, save, describeRun(how));
}

// The same with a single crash: over the crash that garbles that `abandon`, recovery undoes the
// save, but a folder of the working copy cannot go (a file in it in use), so the copy stays as a
// leftover. Had the lines saying so landed after the garbled bytes, the next recovery would read
// `commit 2` with no working main file and finish the save: the half-removed working folder under
// the page's folder name beside the old main file, and the old folder, set aside, removed.
TEST_F(RecoveryCrashReplayTest, ALeftoverOfARecoveryOverAGarbledLineIsNotTakenForTheNewPage) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  const PageSaveRun how{2, true, PageEnding::kRefusedThenAbandoned};
  clear();
  const RecordedSave save = recordPageSave(drive_, "page", how);
  ASSERT_TRUE(save.ended) << describeRun(how);
  // The crash right after the record (the save's first file) is told `abandon`, that line's
  // bytes garbage.
  const PersistenceModel model(save.trace, save.initial);
  const std::string toTheRecord = " to #1";
  std::size_t line = 0;
  for (std::size_t i = 0; i < model.stepCount(); ++i) {
    const std::string& what = model.step(i).what;
    if (what.size() > toTheRecord.size() &&
        what.compare(what.size() - toTheRecord.size(), toTheRecord.size(), toTheRecord) == 0) {
      line = i;
    }
  }
  const std::vector<std::size_t> pending = model.pending(line + 1);
  CrashState state(pending.size(), Fate::kKept);
  for (std::size_t k = 0; k < pending.size(); ++k) {
    if (pending[k] == line) state[k] = Fate::kGarbage;
  }
  ScratchTree onDrive(drive_.root());
  onDrive.materialise(model.survivor(line + 1, state));
  const vellum::FilePath page(drive_.win("page\\report.htm"), {});
  winport::testing::failNthCall(winport::testing::Call::RemoveDirectoryW, 1,
                                ERROR_SHARING_VIOLATION);
  EXPECT_EQ(vellum::PageSave::recover(page), vellum::PageRecovery::kRolledBack);
  winport::testing::reset();
  vellum::PageSave::recover(page);
  EXPECT_EQ(settledPageViolation(onDrive.reread(), save.page, false), "");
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
