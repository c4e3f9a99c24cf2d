// An override save that stops for good at any step of its commit, as when the process dies
// there: from that step on every system call fails (open handles still close, as they do when
// a process ends). Whatever the step, the final folder name holds the complete old folder or
// the complete new one, or the old folder is whole under its set-aside name beside the
// complete written folder.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <string>

#include <winport/errors.h>
#include <winport/testing.h>

#include "overrideSaveScene.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using Outcome = OverrideSaveScene::Outcome;

class OverrideSaveCrashTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

TEST_F(OverrideSaveCrashTest, EveryStepOfACommitLeavesACompleteFolder) {
  for (const SaveEnding& c : kSaveEndings) {
    if (!c.commit) continue;
    const auto folderOf = [&](const std::string& run) {
      return run + (c.oldFolder ? "-old" : "") + (c.firstNameTaken ? "-taken" : "");
    };
    unsigned long calls = 0;
    {
      OverrideSaveScene probe(drive_, folderOf("probe"), c.oldFolder, c.firstNameTaken);
      winport::testing::reset();
      probe.pack().endHandleOverrideSave(true);
      calls = winport::testing::totalCallCount();
      winport::testing::reset();
    }
    EXPECT_GT(calls, 3u) << c.name;
    // Stopping after the last call is the commit that ran to its end.
    for (unsigned long step = 1; step <= calls + 1; ++step) {
      OverrideSaveScene scene(drive_, folderOf("stop" + std::to_string(step)), c.oldFolder,
                              c.firstNameTaken);
      winport::testing::reset();
      winport::testing::failAllCallsFrom(step, ERROR_IO_DEVICE);
      scene.pack().endHandleOverrideSave(true);
      scene.closePackage();
      winport::testing::reset();
      const Outcome outcome = scene.outcome();
      EXPECT_NE(outcome, Outcome::kLost) << c.name << ", stopped at call " << step;
      if (step > calls) {
        EXPECT_EQ(outcome, Outcome::kNewInPlace) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace vellum_test
