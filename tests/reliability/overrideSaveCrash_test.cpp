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
  for (const bool oldFolder : {true, false}) {
    const std::string kind = oldFolder ? "over an old folder" : "without an old folder";
    unsigned long calls = 0;
    {
      OverrideSaveScene probe(drive_, "probe" + std::to_string(oldFolder), oldFolder);
      winport::testing::reset();
      probe.pack().endHandleOverrideSave(true);
      calls = winport::testing::totalCallCount();
      winport::testing::reset();
    }
    EXPECT_GT(calls, 3u) << kind;
    // Stopping after the last call is the commit that ran to its end.
    for (unsigned long step = 1; step <= calls + 1; ++step) {
      OverrideSaveScene scene(
          drive_, "stop" + std::to_string(step) + "-" + std::to_string(oldFolder), oldFolder);
      winport::testing::reset();
      winport::testing::failAllCallsFrom(step, ERROR_IO_DEVICE);
      scene.pack().endHandleOverrideSave(true);
      scene.closePackage();
      winport::testing::reset();
      const Outcome outcome = scene.outcome();
      EXPECT_NE(outcome, Outcome::kLost) << kind << ", stopped at call " << step;
      if (step > calls) {
        EXPECT_EQ(outcome, Outcome::kNewInPlace) << kind;
      }
    }
  }
}

}  // namespace
}  // namespace vellum_test
