// The recorder against the disk: replaying what it recorded of a save, every step kept, gives
// the drive exactly as the save left it, for each way a package's commit or a page's save can
// end.
#include "changeRecorder.h"

#include <gtest/gtest.h>

#include <winport/fileapi.h>

#include <string>

#include "overrideSaveScene.h"
#include "persistenceModel.h"
#include "recordedSave.h"
#include "support/tempDrive.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

using namespace winport;

class ChangeRecorderTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

// Every step of the save's trace kept is the drive as the save left it.
void expectReplayedWhole(const RecordedSave& save, const TempDrive& drive, const std::string& row) {
  EXPECT_TRUE(save.ended) << row;
  const PersistenceModel model(save.trace, save.initial);
  ASSERT_EQ(model.error(), "") << row;
  const std::size_t whole = model.stepCount();
  const CrashState everything(model.pending(whole).size(), Fate::kKept);
  EXPECT_EQ(model.survivor(whole, everything), snapshot(drive.root())) << row;
}

TEST_F(ChangeRecorderTest, ASaveReplayedWholeIsTheDriveItLeft) {
  for (const SaveEnding& ending : kSaveEndings) {
    for (const std::size_t parts : {0u, 1u, 3u}) {
      const std::string folder =
          "save" + std::to_string(&ending - kSaveEndings) + "-" + std::to_string(parts);
      expectReplayedWhole(
          recordFolderCommit(drive_, folder, {parts, ending.oldFolder, ending.commit}), drive_,
          std::string(ending.name) + ", " + std::to_string(parts) + " parts");
    }
  }
  for (const PageEnding ending :
       {PageEnding::kCommit, PageEnding::kAbandon, PageEnding::kRefusedThenAbandoned}) {
    for (const bool oldPage : {true, false}) {
      if (!oldPage && ending == PageEnding::kRefusedThenAbandoned) continue;  // nothing moves
      const PageSaveRun how{3, oldPage, ending};
      const std::string folder =
          "page" + std::to_string(static_cast<int>(ending)) + "-" + std::to_string(oldPage);
      expectReplayedWhole(recordPageSave(drive_, folder, how), drive_, describeRun(how));
    }
  }
}

TEST_F(ChangeRecorderTest, OnlyTheChangesThatSucceededOnItsDriveAreRecorded) {
  drive_.write("before.txt", "x");
  {
    ChangeRecorder elsewhere('V');
    ASSERT_TRUE(winport::CreateDirectoryW(drive_.win("unseen").c_str(), nullptr));
    EXPECT_TRUE(elsewhere.trace().empty());
  }
  ChangeRecorder recorder(drive_.letter());
  ASSERT_TRUE(winport::CreateDirectoryW(drive_.win("made").c_str(), nullptr));
  ASSERT_FALSE(winport::CreateDirectoryW(drive_.win("made").c_str(), nullptr));
  ASSERT_TRUE(winport::MoveFileExW(drive_.win("before.txt").c_str(),
                                   drive_.win("made\\.\\\\after.txt").c_str(),
                                   MOVEFILE_WRITE_THROUGH));
  const Trace& trace = recorder.trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(describe(trace[0]), "create directory made");
  EXPECT_EQ(describe(trace[1]), "move before.txt -> made/after.txt (write-through)");
}

}  // namespace
}  // namespace vellum_test
