// The flushes of a commit: how many it makes, and what a failure of each leaves.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <string>

#include <winport/errors.h>
#include <winport/testing.h>

#include "overrideSaveScene.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using namespace winport;  // the SDK's error codes are macros on Windows
using winport::testing::Call;
using Outcome = OverrideSaveScene::Outcome;

class DurableCommitTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  std::string nextFolder() { return "scene" + std::to_string(scenes_++); }

  std::size_t scenes_ = 0;
};

// The scene's package holds its main part and two parts: three files and the written folder.
// Over an old folder the commit also writes its record to the disk with the folder's entries
// before the moves, and removes the record only once the old folder's removal is on the disk.
constexpr unsigned long kFlushesBeforeTheMoves = 3 + 1;
constexpr unsigned long kFlushesOfTheRecord = 2;
constexpr unsigned long kFlushesOfTheRemoval = 1;

unsigned long flushesOf(const SaveEnding& ending) {
  if (!ending.commit) return 0;
  if (!ending.oldFolder) return kFlushesBeforeTheMoves + 1;
  return kFlushesBeforeTheMoves + kFlushesOfTheRecord + 1 + kFlushesOfTheRemoval;
}

TEST_F(DurableCommitTest, ACommitFlushesEachPartTheFoldersTheRecordAndTheMovesOnce) {
  for (const SaveEnding& ending : kSaveEndings) {
    OverrideSaveScene scene(drive_, nextFolder(), ending.oldFolder);
    winport::testing::reset();
    EXPECT_TRUE(scene.pack().endHandleOverrideSave(ending.commit)) << ending.name;
    EXPECT_EQ(winport::testing::callCount(Call::FlushFileBuffers), flushesOf(ending))
        << ending.name << ": abandoning needs no flush";
    EXPECT_FALSE(scene.recordLeft()) << ending.name;
  }
}

// Before the moves a failed flush leaves the old page and every part open; the flush of the moves
// leaves the new folder in place with the old one aside under its record; once the old folder is
// removed the commit is done, and only the record stays.
TEST_F(DurableCommitTest, AFailedFlushLeavesTheOldPageOrTheNewOneWithTheOldAside) {
  for (const bool oldFolder : {true, false}) {
    const SaveEnding ending{"commit", true, oldFolder, false};
    const unsigned long moves =
        oldFolder ? kFlushesBeforeTheMoves + kFlushesOfTheRecord + 1 : kFlushesBeforeTheMoves + 1;
    for (unsigned long nth = 1; nth <= flushesOf(ending); ++nth) {
      const std::string row = std::string(oldFolder ? "over an old folder" : "without one") +
                              ", flush " + std::to_string(nth) + " failing";
      OverrideSaveScene scene(drive_, nextFolder(), oldFolder);
      winport::testing::reset();
      winport::testing::failNthCall(Call::FlushFileBuffers, nth, ERROR_IO_DEVICE);
      const bool done = scene.pack().endHandleOverrideSave(true);
      EXPECT_EQ(done, nth > moves) << row;
      const bool moved = nth >= moves;
      EXPECT_EQ(scene.pack().size(), moved ? 0u : 3u) << row;
      scene.closePackage();
      EXPECT_EQ(scene.outcome(), moved ? Outcome::kNewInPlace : Outcome::kOldInPlace)
          << row << ": " << outcomeName(scene.outcome());
      EXPECT_EQ(scene.setAsideLeft(), nth == moves && oldFolder) << row;
      EXPECT_EQ(scene.recordLeft(), moved && oldFolder) << row;
      EXPECT_TRUE(scene.mainFileKept()) << row;
    }
  }
}

}  // namespace
}  // namespace vellum_test
