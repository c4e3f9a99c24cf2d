// The page save when the system fails: each system call of its beginning, its commit and its
// abandon fails in turn with the errors a full disk, a failing device, a refusal or a file in use
// give. A false leaves the cause of the call that failed; nothing stays open once the save is
// gone; and once recovery has run, the page's names hold the old page or the new one, whole,
// with nothing of the save beside them.
#include <htmlwriter/pageSave.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <winport/fileapi.h>

#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"

namespace vellum_test {
namespace {

using vellum::PageSave;
using Names = std::set<std::string>;

class PageSaveSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // A folder of its own for each run, holding the old page unless the save makes a new one.
  std::string arrange(bool oldPage) {
    const std::string folder = "run" + std::to_string(runs_++);
    drive_.mkdir(folder);
    if (oldPage) {
      drive_.write(folder + "/report.htm", "old page");
      drive_.write(folder + "/report.files/a.png", "old png");
      drive_.write(folder + "/report.files/stale.css", "old css");
    }
    return folder;
  }

  static bool write(PageSave& save) {
    if (!WriteThroughStream(save.pack().mainPart(), "new page")) return false;
    vellum::HtmlPart* picture = save.pack().createPart(P("a.png"));
    return picture != nullptr && WriteThroughStream(picture, "new png");
  }

  // The page in `folder` is the old one (none, for a new page) or the new one, whole, and
  // nothing else stands beside it.
  void expectOnePage(const std::string& folder, bool oldPage, const std::string& where) const {
    const bool isNew = drive_.read(folder + "/report.htm") == "new page";
    if (isNew) {
      EXPECT_EQ(drive_.names(folder + "/report.files"), Names{"a.png"}) << where;
      EXPECT_EQ(drive_.read(folder + "/report.files/a.png"), "new png") << where;
    } else if (oldPage) {
      EXPECT_EQ(drive_.read(folder + "/report.htm"), "old page") << where;
      EXPECT_EQ(drive_.names(folder + "/report.files"), (Names{"a.png", "stale.css"})) << where;
    }
    const Names page = isNew || oldPage ? Names{"report.files", "report.htm"} : Names{};
    EXPECT_EQ(drive_.names(folder), page) << where;
  }

  std::size_t runs_ = 0;
};

// Which step of a save the faults hit.
enum class Step { kBegin, kCommit, kAbandon };

struct Ending {
  const char* name;
  Step step;
  bool oldPage;
};

constexpr Ending kEndings[] = {
    {"beginning a new page", Step::kBegin, false},
    {"beginning a save over a page", Step::kBegin, true},
    {"committing a new page", Step::kCommit, false},
    {"committing over a page", Step::kCommit, true},
    {"abandoning a new page", Step::kAbandon, false},
    {"abandoning a save over a page", Step::kAbandon, true},
};

TEST_F(PageSaveSystemFailureTest, EveryStepThatFailsLeavesItsCauseAndOnePage) {
  for (const Ending& e : kEndings) {
    // The step of the ending, with `before` run just before it; true when the step succeeded,
    // the last error it left in *cause. The save is abandoned as it goes when still open.
    const auto run = [&](const std::string& folder, const std::function<void()>& before,
                         winport::DWORD* cause) {
      PageSave save;
      const vellum::FilePath page = P("T:\\" + folder + "\\report.htm");
      if (e.step != Step::kBegin && (!save.begin(page) || !write(save))) return false;
      before();
      bool done = false;
      switch (e.step) {
        case Step::kBegin:
          done = save.begin(page) && write(save) && save.commit();
          break;
        case Step::kCommit:
          done = save.commit();
          break;
        case Step::kAbandon:
          done = save.abandon();
          break;
      }
      *cause = winport::GetLastError();
      return done;
    };
    CallCounts counts{};
    const std::string probe = arrange(e.oldPage);
    winport::DWORD cause = 0;
    ASSERT_TRUE(run(
        probe, [&] { winport::testing::reset(); }, &cause))
        << e.name;
    counts = countedCalls();
    winport::testing::reset();
    EXPECT_FALSE(faultsFor(counts).empty()) << e.name;
    for (const CallFault& fault : faultsFor(counts)) {
      const std::string where = std::string(e.name) + ", " + describe(fault);
      const std::string folder = arrange(e.oldPage);
      const std::size_t handles = OpenHandles();
      const bool done = run(
          folder, [&] { inject(fault); }, &cause);
      winport::testing::reset();
      if (!done) {
        EXPECT_EQ(cause, fault.error) << where;
      }
      EXPECT_EQ(OpenHandles(), handles) << where;
      // A step that failed leaves what recovery takes back to one page.
      EXPECT_NE(PageSave::recover(P("T:\\" + folder + "\\report.htm")),
                vellum::PageRecovery::kFailed)
          << where;
      expectOnePage(folder, e.oldPage, where);
    }
  }
}

}  // namespace
}  // namespace vellum_test
