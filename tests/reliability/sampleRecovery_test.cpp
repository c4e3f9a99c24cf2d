// The sample host's --recover as a user runs it after a crash: over crash states of recorded page
// saves, each written to a scratch folder, `webpage-save PAGE --recover` runs as a process and
// leaves one whole page of one version, with nothing of the save beside it, and exits 0; only
// over a record whose first line the crash garbled (not the library's, so left alone) does it
// exit otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <winport/testing.h>

#include "pageReplay.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

class SampleRecoveryTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

// A record stands under the save's record name that holds no whole first line of one.
bool garbledRecordStands(const Tree& drive, const Page& page) {
  const std::optional<std::string> record = fileAt(drive, pageParent(page) + "/report.~save");
  return record && record->find("vellum-save") == std::string::npos;
}

TEST_F(SampleRecoveryTest, RecoverLeavesOneWholePageOfEveryCrashState) {
  VELLUM_SKIP_UNDER_WINE(
      "each process start costs seconds under Wine; the sample's --recover runs "
      "PageSave::recover, which the crash replay runs on every crash state in process");
  for (const PageSaveRun& how :
       {PageSaveRun{2, false, PageEnding::kCommit}, PageSaveRun{2, true, PageEnding::kCommit},
        PageSaveRun{2, true, PageEnding::kRefusedThenAbandoned}}) {
    std::filesystem::remove_all(drive_.posix("page"));
    const RecordedSave save = recordPageSave(drive_, "page", how);
    ASSERT_TRUE(save.ended) << describeRun(how);
    const std::string output = drive_.posix("recover.out").u8string();
    int exitCode = 0;
    const CrashRecovery recoverWithTheSample{
        [&](const std::filesystem::path& root) {
          const std::string page = (root / std::filesystem::u8path(save.page.mainFile)).u8string();
          exitCode = runShellCommand(std::string(WEBPAGE_SAVE_BINARY) + ' ' + shellQuoted(page) +
                                     " --recover >" + shellQuoted(output) + " 2>&1");
        },
        [&](const Tree& drive, bool whole) {
          if (exitCode != 0 && !garbledRecordStands(drive, save.page)) {
            return "webpage-save --recover exited " + std::to_string(exitCode) + ": " +
                   drive_.read("recover.out");
          }
          return settledPageViolation(drive, save.page, whole && save.committed);
        }};
    const ReplayResult result = replayCrashes(
        save.trace, save.initial, kBothModels,
        [&](const Tree& drive, bool whole) {
          return pageViolation(drive, save.page, whole && save.committed);
        },
        Sampling{0, 2, 7}, &recoverWithTheSample);
    EXPECT_EQ(result.violationCount, 0u) << describeRun(how) << ": " << firstViolation(result);
    EXPECT_GT(result.checked, 20u) << describeRun(how);
  }
}

}  // namespace
}  // namespace vellum_test
