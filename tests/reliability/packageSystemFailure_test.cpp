// The package when the system fails: each system call of createPack, createPart and
// endHandleOverrideSave fails in turn with the errors a full disk, a failing device, a refusal
// or a file in use give. The result must tell the truth, nothing may stay open once the
// package is gone, and nothing the document had may be lost: a commit that fails leaves the
// old folder under its final name with its files, and the written folder under its own.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <string>

#include <winport/fileapi.h>

#include "overrideSaveScene.h"
#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"

namespace vellum_test {
namespace {

using winport::DWORD;

using vellum::Dir;
using vellum::FilePath;
using vellum::HtmlPack;
using vellum::HtmlPart;
using Outcome = OverrideSaveScene::Outcome;

class PackageSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // A folder of its own for each run.
  std::string runFolder(std::size_t run) { return "run" + std::to_string(run); }
};

TEST_F(PackageSystemFailureTest, CreatePackFromAPath) {
  const struct {
    const char* name;
    bool folderExists;
  } cases[] = {{"new folder", false}, {"existing folder", true}};
  for (const auto& c : cases) {
    std::size_t run = 0;
    // The package in the run's folder, and the companion folder with a file when it exists.
    const auto arrange = [&](std::size_t n) {
      const std::string folder = runFolder(n) + (c.folderExists ? "-existing" : "-new");
      drive_.mkdir(folder);
      if (c.folderExists) drive_.write(folder + "/report.files/keep.css", "kept");
      return folder;
    };
    const std::string probe = arrange(run++);
    const CallCounts counts = countCalls([&] {
      HtmlPack pack;
      pack.createPack(P("T:\\" + probe + "\\report.htm"), 0);
    });
    EXPECT_FALSE(faultsFor(counts).empty());
    for (const CallFault& fault : faultsFor(counts)) {
      const std::string folder = arrange(run++);
      const std::size_t handles = OpenHandles();
      {
        HtmlPack pack;
        inject(fault);
        const bool made = pack.createPack(P("T:\\" + folder + "\\report.htm"), 0);
        const DWORD cause = winport::GetLastError();
        winport::testing::reset();
        if (!made) {
          EXPECT_EQ(cause, fault.error) << c.name << ", " << describe(fault);
        }
        HtmlPart* main = pack.mainPart();
        EXPECT_EQ(made, pack.isValid()) << c.name << ", " << describe(fault);
        EXPECT_EQ(pack.size(), main != nullptr ? 1u : 0u) << c.name << ", " << describe(fault);
        EXPECT_EQ(OpenHandles(), handles + (main != nullptr ? 1 : 0))
            << c.name << ", " << describe(fault);
        if (main == nullptr) {
          EXPECT_FALSE(made) << c.name << ", " << describe(fault);
          EXPECT_EQ(drive_.exists(folder + "/report.files"), c.folderExists)
              << c.name << ", " << describe(fault);
        }
        if (c.folderExists) {
          EXPECT_EQ(drive_.read(folder + "/report.files/keep.css"), "kept")
              << c.name << ", " << describe(fault);
        }
      }
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", " << describe(fault);
    }
  }
}

TEST_F(PackageSystemFailureTest, CreatePackOverAHostStream) {
  std::size_t run = 0;
  const auto arrange = [&](std::size_t n) {
    drive_.mkdir(runFolder(n));
    return FilePath(P("T:\\" + runFolder(n) + "\\nested\\report.htm"));
  };
  CountingStream host;
  const FilePath probe = arrange(run++);
  const CallCounts counts = countCalls([&] { HtmlPack().createPack(&host, probe, 0); });
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    const FilePath path = arrange(run++);
    {
      HtmlPack pack;
      inject(fault);
      const bool made = pack.createPack(&host, path, 0);
      const DWORD cause = winport::GetLastError();
      winport::testing::reset();
      if (!made) {
        EXPECT_EQ(cause, fault.error) << describe(fault);
      }
      EXPECT_EQ(made, Dir::IsExist(P("T:\\" + runFolder(run - 1) + "\\nested\\report.files")))
          << describe(fault);
      EXPECT_EQ(host.refs(), 2u) << describe(fault);
    }
    EXPECT_EQ(host.refs(), 1u) << describe(fault);
  }
}

TEST_F(PackageSystemFailureTest, CreatePart) {
  drive_.mkdir("docs/report.files/images");
  HtmlPack pack(P("T:\\docs\\report.htm"), 0);
  ASSERT_TRUE(pack.isValid());
  const FilePath rel = P("images\\picture.png");
  const CallCounts counts = countCalls([&] { pack.createPart(P("images\\probe.png")); });
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    const unsigned int size = pack.size();
    const std::size_t handles = OpenHandles();
    HtmlPart* const before = pack.findPart(rel);
    inject(fault);
    HtmlPart* part = pack.createPart(rel);
    const DWORD cause = winport::GetLastError();
    winport::testing::reset();
    if (part == nullptr) {
      EXPECT_EQ(cause, fault.error) << describe(fault);
      EXPECT_EQ(pack.size(), size) << describe(fault);
      EXPECT_EQ(OpenHandles(), handles) << describe(fault);
      EXPECT_EQ(pack.findPart(rel), before) << describe(fault);
    } else {
      EXPECT_TRUE(part->isValid()) << describe(fault);
      EXPECT_EQ(pack.findPart(rel), part) << describe(fault);
      EXPECT_TRUE(WriteThroughStream(part, "picture")) << describe(fault);
      EXPECT_EQ(drive_.read("docs/report.files/images/picture.png"), "picture");
    }
  }
}

// The fault hits a folder's flush: its open or the flush itself.
bool folderFlush(const CallFault& fault) {
  return fault.call == Call::CreateFileW || fault.call == Call::FlushFileBuffers;
}

TEST_F(PackageSystemFailureTest, EndHandleOverrideSave) {
  for (const SaveEnding& c : kSaveEndings) {
    std::size_t run = 0;
    const auto folderOf = [&](std::size_t n) {
      return runFolder(n) + (c.commit ? "-commit" : "-abandon") + (c.oldFolder ? "-old" : "") +
             (c.firstNameTaken ? "-taken" : "");
    };
    CallCounts counts;
    {
      OverrideSaveScene probe(drive_, folderOf(run++), c.oldFolder, c.firstNameTaken);
      counts = countCalls([&] { probe.pack().endHandleOverrideSave(c.commit); });
    }
    EXPECT_FALSE(faultsFor(counts).empty());
    for (const CallFault& fault : faultsFor(counts)) {
      const std::size_t handles = OpenHandles();
      {
        OverrideSaveScene scene(drive_, folderOf(run++), c.oldFolder, c.firstNameTaken);
        inject(fault);
        const bool done = scene.pack().endHandleOverrideSave(c.commit);
        const DWORD cause = winport::GetLastError();
        winport::testing::reset();
        // The step that failed is the one the fault hit: no later step's cause stands instead.
        if (!done) {
          EXPECT_EQ(cause, fault.error) << c.name << ", " << describe(fault);
        }
        const Outcome outcome = scene.outcome();
        if (c.commit && !done && outcome == Outcome::kNewInPlace) {
          // Only the flush that makes the moves durable fails after them: the old folder then
          // stays whole under its set-aside name.
          EXPECT_TRUE(folderFlush(fault)) << c.name << ", " << describe(fault);
          EXPECT_EQ(scene.setAsideLeft(), c.oldFolder) << c.name << ", " << describe(fault);
        } else if (c.commit) {
          EXPECT_EQ(outcome, done ? Outcome::kNewInPlace : Outcome::kOldInPlace)
              << c.name << ", " << describe(fault) << ": " << outcomeName(outcome);
        } else {
          EXPECT_TRUE(scene.oldFolderKept()) << c.name << ", " << describe(fault);
          if (done) {
            EXPECT_TRUE(scene.writtenGone()) << c.name << ", " << describe(fault);
          }
        }
        if (done) {
          EXPECT_EQ(scene.pack().size(), 0u) << c.name << ", " << describe(fault);
        }
        // A set-aside copy never outlives the record that proves it the library's.
        if (scene.setAsideLeft()) {
          EXPECT_TRUE(scene.recordLeft()) << c.name << ", " << describe(fault);
        }
        EXPECT_TRUE(scene.mainFileKept()) << c.name << ", " << describe(fault);
      }
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", " << describe(fault);
    }
  }
}

}  // namespace
}  // namespace vellum_test
