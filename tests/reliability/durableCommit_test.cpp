// The flushes of a commit: how many it makes, and what a failure of each leaves. Before the
// moves a failed flush ends the commit with nothing moved, deleted or closed; the flush after
// them fails with the written folder in place and the old one whole under its set-aside name.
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

// The scene's package holds its main part and two parts: three files, the written folder and
// the folder of the moves.
constexpr unsigned long kFlushes = 3 + 2;

TEST_F(DurableCommitTest, ACommitFlushesEachPartTheWrittenFolderAndTheMovesOnce) {
  for (const SaveEnding& ending : kSaveEndings) {
    OverrideSaveScene scene(drive_, nextFolder(), ending.oldFolder);
    winport::testing::reset();
    EXPECT_TRUE(scene.pack().endHandleOverrideSave(ending.commit)) << ending.name;
    EXPECT_EQ(winport::testing::callCount(Call::FlushFileBuffers), ending.commit ? kFlushes : 0u)
        << ending.name << ": abandoning needs no flush";
  }
}

TEST_F(DurableCommitTest, AFailedFlushLeavesTheOldPageOrTheNewOneWithTheOldAside) {
  for (const bool oldFolder : {true, false}) {
    for (unsigned long nth = 1; nth <= kFlushes; ++nth) {
      const std::string row = std::string(oldFolder ? "over an old folder" : "without one") +
                              ", flush " + std::to_string(nth) + " failing";
      OverrideSaveScene scene(drive_, nextFolder(), oldFolder);
      winport::testing::reset();
      winport::testing::failNthCall(Call::FlushFileBuffers, nth, ERROR_IO_DEVICE);
      EXPECT_FALSE(scene.pack().endHandleOverrideSave(true)) << row;
      const bool afterTheMoves = nth == kFlushes;
      EXPECT_EQ(scene.pack().size(), afterTheMoves ? 0u : 3u) << row;
      scene.closePackage();
      EXPECT_EQ(scene.outcome(), afterTheMoves ? Outcome::kNewInPlace : Outcome::kOldInPlace)
          << row << ": " << outcomeName(scene.outcome());
      EXPECT_EQ(scene.setAsideLeft(), afterTheMoves && oldFolder) << row;
      EXPECT_TRUE(scene.mainFileKept()) << row;
    }
  }
}

}  // namespace
}  // namespace vellum_test
