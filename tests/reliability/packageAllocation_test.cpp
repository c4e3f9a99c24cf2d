// The package under exhausted memory: each allocation of createPack, createPart, resetPartMap
// and endHandleOverrideSave fails in turn. The allocation failure must reach the caller, the
// File made in the same call must be gone (its handle closed, a host stream's reference given
// back), the package must be in one of the states its interface describes, and once the
// package is destroyed nothing may be left: no memory, no open handle.
#include <htmlwriter/htmlPack.h>
#include <htmlwriter/pageSave.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "overrideSaveScene.h"
#include "pack/packTestSupport.h"
#include "support/failingAllocator.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using vellum::FilePath;
using vellum::HtmlPack;
using vellum::HtmlPart;

class PackageAllocationTest : public DriveTest {
 protected:
  // winport's tables of handles and open files keep the room they once grew to, as the
  // system's do; an override save grows them to what every test here needs.
  void SetUp() override {
    OverrideSaveScene warmUp(drive_, "warm-up", true);
    warmUp.pack().endHandleOverrideSave(true);
  }

  // A fresh folder for the n-th run, so that no run finds what an earlier one made.
  std::string runFolder(unsigned long n) const { return "run" + std::to_string(n); }
  std::string win(const std::string& rel) const { return "T:\\" + rel; }
};

TEST_F(PackageAllocationTest, CreatePackFromAPath) {
  for (unsigned long n = 1;; ++n) {
    const std::string folder = runFolder(n) + "\\documents";
    drive_.mkdir(folder);
    const FilePath path = P(win(folder + "\\x1-working-copy.htm"), win(folder + "\\report.htm"));
    const long live = liveAllocations();
    const std::size_t handles = OpenHandles();
    FaultRun run;
    {
      HtmlPack pack;
      bool made = false;
      run = runFailingAllocation(n, [&] { made = pack.createPack(path, 0); });
      EXPECT_TRUE(run.passedOn()) << "allocation " << n;
      HtmlPart* main = pack.mainPart();
      if (run.badAlloc) {
        // Either the File went with the failure, or the main part holds it in the map.
        const bool kept = main != nullptr;
        EXPECT_EQ(pack.size(), kept ? 1u : 0u) << "allocation " << n;
        EXPECT_EQ(OpenHandles(), handles + (kept ? 1 : 0)) << "allocation " << n;
        if (kept) {
          EXPECT_EQ(pack.findPart(P("../report.htm")), main) << "allocation " << n;
        }
      } else {
        EXPECT_TRUE(made) << "allocation " << n;
        EXPECT_TRUE(pack.isValid()) << "allocation " << n;
      }
    }
    EXPECT_EQ(OpenHandles(), handles) << "allocation " << n;
    EXPECT_EQ(liveAllocations() - live, 0) << "allocation " << n;
    if (!run.fired) break;
  }
}

TEST_F(PackageAllocationTest, CreatePackOverAHostStream) {
  for (unsigned long n = 1;; ++n) {
    const std::string folder = runFolder(n) + "\\documents";
    drive_.mkdir(folder);
    const FilePath path = P(win(folder + "\\x1-working-copy.htm"), win(folder + "\\report.htm"));
    CountingStream host;
    const long live = liveAllocations();
    FaultRun run;
    {
      HtmlPack pack;
      bool made = false;
      run = runFailingAllocation(n, [&] { made = pack.createPack(&host, path, 0); });
      EXPECT_TRUE(run.passedOn()) << "allocation " << n;
      if (run.badAlloc) {
        // The host's reference, and one more only while a main part holds the stream.
        EXPECT_EQ(host.refs(), pack.mainPart() != nullptr ? 2u : 1u) << "allocation " << n;
        EXPECT_EQ(pack.size(), 0u) << "allocation " << n;
      } else {
        EXPECT_TRUE(made) << "allocation " << n;
      }
    }
    EXPECT_EQ(host.refs(), 1u) << "allocation " << n;
    EXPECT_EQ(liveAllocations() - live, 0) << "allocation " << n;
    if (!run.fired) break;
  }
}

// A new key, and a key already in the map, whose part must stay where it was.
TEST_F(PackageAllocationTest, CreatePart) {
  const struct {
    const char* name;
    bool keyTaken;
  } cases[] = {{"new key", false}, {"key in the map", true}};
  const FilePath rel = P("images\\picture-with-a-long-name.png");
  for (const auto& c : cases) {
    for (unsigned long n = 1;; ++n) {
      const std::string folder = runFolder(n) + (c.keyTaken ? "-taken" : "-new");
      drive_.mkdir(folder + "/report.files/images");
      const long live = liveAllocations();
      const std::size_t handles = OpenHandles();
      FaultRun run;
      {
        HtmlPack pack(P(win(folder + "\\report.htm")), 0);
        HtmlPart* earlier = c.keyTaken ? pack.createPart(rel) : nullptr;
        const unsigned int size = pack.size();
        const std::size_t open = OpenHandles();
        const long before = liveAllocations();
        HtmlPart* part = nullptr;
        run = runFailingAllocation(n, [&] { part = pack.createPart(rel); });
        EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
        if (run.badAlloc) {
          EXPECT_EQ(liveAllocations() - before, 0) << c.name << ", allocation " << n;
          EXPECT_EQ(OpenHandles(), open) << c.name << ", allocation " << n;
          EXPECT_EQ(pack.size(), size) << c.name << ", allocation " << n;
          EXPECT_EQ(pack.findPart(rel), earlier) << c.name << ", allocation " << n;
        } else {
          ASSERT_NE(part, nullptr) << c.name << ", allocation " << n;
          EXPECT_EQ(pack.findPart(rel), part) << c.name << ", allocation " << n;
        }
      }
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", allocation " << n;
      EXPECT_EQ(liveAllocations() - live, 0) << c.name << ", allocation " << n;
      if (!run.fired) break;
    }
  }
}

// Destroying parts needs no memory: the reset cannot fail however scarce memory is.
TEST_F(PackageAllocationTest, ResetPartMapAllocatesNothing) {
  drive_.mkdir("docs");
  const std::size_t handles = OpenHandles();
  HtmlPack pack(P("T:\\docs\\report.htm"), 0);
  for (const char* name : {"a.png", "b.png", "c.css"}) ASSERT_NE(pack.createPart(P(name)), nullptr);
  pack.createPart(P("a.png"));  // displaces the first a.png, which the reset destroys too
  ASSERT_EQ(OpenHandles(), handles + 5);

  const FaultRun run = runFailingAllocation(1, [&] { pack.resetPartMap(); });
  EXPECT_FALSE(run.fired);
  EXPECT_FALSE(run.badAlloc);
  EXPECT_EQ(pack.size(), 0u);
  EXPECT_EQ(OpenHandles(), handles);
}

TEST_F(PackageAllocationTest, EndHandleOverrideSave) {
  using Outcome = OverrideSaveScene::Outcome;
  for (const SaveEnding& c : kSaveEndings) {
    for (unsigned long n = 1;; ++n) {
      const long live = liveAllocationsWithHandleRoom();
      const std::size_t handles = OpenHandles();
      FaultRun run;
      {
        OverrideSaveScene scene(drive_,
                                runFolder(n) + (c.commit ? "-commit" : "-abandon") +
                                    (c.oldFolder ? "-old" : "") +
                                    (c.firstNameTaken ? "-taken" : ""),
                                c.oldFolder, c.firstNameTaken);
        bool done = false;
        run = runFailingAllocation(n, [&] { done = scene.pack().endHandleOverrideSave(c.commit); });
        EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
        const Outcome outcome = scene.outcome();
        if (!run.badAlloc) {
          EXPECT_TRUE(done) << c.name << ", allocation " << n;
          EXPECT_EQ(scene.pack().size(), 0u) << c.name << ", allocation " << n;
          if (c.commit) {
            EXPECT_EQ(outcome, Outcome::kNewInPlace) << c.name;
          } else {
            EXPECT_TRUE(scene.writtenGone()) << c.name;
          }
        } else if (c.commit) {
          EXPECT_TRUE(outcome == Outcome::kOldInPlace || outcome == Outcome::kNewInPlace)
              << c.name << ", allocation " << n << ": " << outcomeName(outcome);
        }
        EXPECT_TRUE(scene.mainFileKept()) << c.name << ", allocation " << n;
      }
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", allocation " << n;
      EXPECT_EQ(liveAllocationsWithHandleRoom() - live, 0) << c.name << ", allocation " << n;
      if (!run.fired) break;
    }
  }
}

// Each allocation of a page save's beginning, commit and abandon fails in turn: the failure
// reaches the caller, nothing stays open or allocated once the save is gone, and recovery then
// leaves one whole page, the old or the new.
TEST_F(PackageAllocationTest, PageSave) {
  enum class Step { kBegin, kCommit, kAbandon };
  const struct {
    const char* name;
    Step step;
    bool oldPage;
  } cases[] = {
      {"beginning over a page", Step::kBegin, true},
      {"beginning a new page", Step::kBegin, false},
      {"committing over a page", Step::kCommit, true},
      {"committing a new page", Step::kCommit, false},
      {"abandoning", Step::kAbandon, true},
  };
  for (const auto& c : cases) {
    for (unsigned long n = 1;; ++n) {
      const std::string folder = runFolder(n) + "-page-" + std::to_string(&c - cases);
      drive_.mkdir(folder);
      if (c.oldPage) {
        drive_.write(folder + "/report.htm", "old page");
        drive_.write(folder + "/report.files/a.png", "old png");
      }
      const FilePath page = P(win(folder + "\\report.htm"));
      const long live = liveAllocationsWithHandleRoom();
      const std::size_t handles = OpenHandles();
      FaultRun run;
      {
        vellum::PageSave save;
        const auto write = [&] {
          return WriteThroughStream(save.pack().mainPart(), "new page") &&
                 WriteThroughStream(save.pack().createPart(P("a.png")), "new png");
        };
        if (c.step != Step::kBegin) {
          ASSERT_TRUE(save.begin(page) && write()) << c.name;
        }
        run = runFailingAllocation(n, [&] {
          switch (c.step) {
            case Step::kBegin:
              if (save.begin(page)) write();
              break;
            case Step::kCommit:
              save.commit();
              break;
            case Step::kAbandon:
              save.abandon();
              break;
          }
        });
        EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
      }
      EXPECT_NE(vellum::PageSave::recover(page), vellum::PageRecovery::kFailed)
          << c.name << ", allocation " << n;
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", allocation " << n;
      EXPECT_EQ(liveAllocationsWithHandleRoom() - live, 0) << c.name << ", allocation " << n;
      const std::string main = drive_.read(folder + "/report.htm");
      EXPECT_TRUE((c.oldPage && main == "old page") || main == "new page" ||
                  (!c.oldPage && !drive_.exists(folder + "/report.htm")))
          << c.name << ", allocation " << n;
      const std::set<std::string> pageNames{"report.files", "report.htm"};
      const std::set<std::string> names = drive_.names(folder);
      EXPECT_TRUE(names.empty() || names == pageNames) << c.name << ", allocation " << n;
      if (!run.fired) break;
    }
  }
}

}  // namespace
}  // namespace vellum_test
