// What a failed call of the package and of the page save leaves in GetLastError: the cause of
// the step that failed, one table row a cause, whatever the steps that tidied up after it did.
// The header comments and the README promise it.
#include <htmlwriter/htmlPack.h>
#include <htmlwriter/pageSave.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <winport/errors.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "packTestSupport.h"
#include "support/causeTable.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using vellum::FilePath;
using vellum::HtmlPack;
using vellum::PageSave;
using winport::testing::Call;

constexpr char kWineWritesReadOnlyAsRoot[] =
    "Wine opens a read-only file for writing when it runs as root; Windows refuses (5)";

// A file directly in the scene's folder whose path has `units` units, ending in `ending`.
FilePath endingIn(CauseScene& scene, std::size_t units, const std::string& ending) {
  const std::size_t folder = scene.at("").value().size() + 1;
  return scene.at(std::string(units - folder - ending.size(), 'z') + ending);
}

// The scene's report.htm, read-only.
FilePath readOnlyMainFile(CauseScene& scene) {
  scene.write("report.htm");
  std::filesystem::permissions(scene.posix("report.htm"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  return scene.at("report.htm");
}

// The calls that make a page: the package's main file and folder, and a page save's beginning.
const CauseCall kCreatePack{"HtmlPack::createPack", [](const FilePath& path, CauseScene& scene) {
                              HtmlPack* pack = scene.keep(std::make_unique<HtmlPack>());
                              return [pack, path] { return !pack->createPack(path, 0); };
                            }};
const CauseCall kBeginPage{"PageSave::begin", [](const FilePath& path, CauseScene& scene) {
                             PageSave* save = scene.keep(std::make_unique<PageSave>());
                             return [save, path] { return !save->begin(path); };
                           }};
const std::vector<CauseCall> kPageMakers = {kCreatePack, kBeginPage};

// createPart of the row's relative path in a package of the scene's report.htm.
const CauseCall kCreatePart{"HtmlPack::createPart", [](const FilePath& rel, CauseScene& scene) {
                              HtmlPack* pack = scene.keep(std::make_unique<HtmlPack>());
                              pack->createPack(scene.at("report.htm"), 0);
                              return [pack, rel] { return pack->createPart(rel) == nullptr; };
                            }};

class PackLastErrorTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

TEST_F(PackLastErrorTest, MakingAPageLeavesTheCauseOfTheStepThatFailed) {
  const std::vector<CauseRow> rows = {
      {"a folder on the way that is missing",
       [](CauseScene& scene) { return scene.at("missing\\report.htm"); },
       {},
       kPageMakers,
       ERROR_PATH_NOT_FOUND},
      {"a folder under the main file's name",
       [](CauseScene& scene) {
         scene.mkdir("report.htm");
         return scene.at("report.htm");
       },
       {},
       kPageMakers,
       ERROR_ACCESS_DENIED},
      {"a file under the folder's name",
       [](CauseScene& scene) {
         scene.write("report.files");
         return scene.at("report.htm");
       },
       {},
       kPageMakers,
       ERROR_ALREADY_EXISTS},
      {"a read-only main file",
       readOnlyMainFile,
       {},
       {kCreatePack},
       ERROR_ACCESS_DENIED,
       kWineWritesReadOnlyAsRoot},
      {"a read-only main file, saved over",
       readOnlyMainFile,
       {},
       {kBeginPage},
       ERROR_ACCESS_DENIED},
      {"a device's name",
       [](CauseScene& scene) { return scene.at("CON.htm"); },
       {},
       kPageMakers,
       ERROR_INVALID_NAME},
      {"a name the system refuses",
       [](CauseScene& scene) { return scene.at("a?b.htm"); },
       {},
       kPageMakers,
       ERROR_INVALID_NAME},
      {"a main file of MAX_PATH units",
       [](CauseScene& scene) { return endingIn(scene, 260, ".htm"); },
       {},
       kPageMakers,
       ERROR_FILENAME_EXCED_RANGE},
      {"a companion folder of 248 units",
       [](CauseScene& scene) { return endingIn(scene, 246, ".htm"); },
       {},
       kPageMakers,
       ERROR_FILENAME_EXCED_RANGE},
      {"a full disk", [](CauseScene& scene) { return scene.at("report.htm"); },
       failing(Call::CreateFileW, ERROR_DISK_FULL), kPageMakers, ERROR_DISK_FULL},
      {"a main file that another program holds without sharing",
       [](CauseScene& scene) {
         scene.write("report.htm");
         scene.keep(std::make_unique<vellum::File>(
             scene.at("report.htm"),
             vellum::kPlatformFileOpenExisting | vellum::kPlatformFileRead |
                 vellum::kPlatformFileNoShareRead | vellum::kPlatformFileNoShareWrite,
             nullptr, nullptr));
         return scene.at("report.htm");
       },
       {},
       {kCreatePack},
       ERROR_SHARING_VIOLATION},
  };
  expectCauses(drive_, rows);
}

TEST_F(PackLastErrorTest, CreatingAPartLeavesTheCauseOfTheStepThatFailed) {
  const CauseCall withoutFolder{"HtmlPack::createPart without a folder",
                                [](const FilePath& rel, CauseScene& scene) {
                                  HtmlPack* pack = scene.keep(std::make_unique<HtmlPack>());
                                  pack->createPack(scene.at("report.htm"), 1);
                                  return [pack, rel] { return pack->createPart(rel) == nullptr; };
                                }};
  const std::vector<CauseRow> rows = {
      {"an absolute path",
       [](CauseScene& scene) { return scene.at("a.png"); },
       {},
       {kCreatePart},
       ERROR_INVALID_PARAMETER},
      {"a path that climbs out",
       [](CauseScene&) { return P("..\\a.png"); },
       {},
       {kCreatePart},
       ERROR_INVALID_NAME},
      {"a device's name",
       [](CauseScene&) { return P("images\\nul.png"); },
       {},
       {kCreatePart},
       ERROR_INVALID_NAME},
      {"a folder that is missing",
       [](CauseScene&) { return P("images\\a.png"); },
       {},
       {kCreatePart},
       ERROR_PATH_NOT_FOUND},
      {"a folder under the part's name",
       [](CauseScene& scene) {
         scene.mkdir("report.files\\a.png");
         return P("a.png");
       },
       {},
       {kCreatePart},
       ERROR_ACCESS_DENIED},
      {"a part past MAX_PATH",
       [](CauseScene&) { return P(std::string(250, 'a') + ".png"); },
       {},
       {kCreatePart},
       ERROR_FILENAME_EXCED_RANGE},
      {"a full disk",
       [](CauseScene&) { return P("a.png"); },
       failing(Call::CreateFileW, ERROR_DISK_FULL),
       {kCreatePart},
       ERROR_DISK_FULL},
      {"a package without a folder",
       [](CauseScene&) { return P("a.png"); },
       {},
       {withoutFolder},
       ERROR_INVALID_FUNCTION},
  };
  expectCauses(drive_, rows);
}

// The ends of a save over a page: the package's commit of its folder, and the page save's commit.
class CommitCauses : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  struct Row {
    const char* cause;
    // Made once the save is written, just before the commit.
    std::function<void()> make;
    std::function<void()> inject;
    DWORD lastError;
    bool package;  // the cause meets the package's commit
    bool page;     // and the page save's
    const char* wineDiffers = nullptr;
  };

  void oldPage(const std::string& folder) const {
    drive_.write(folder + "/report.htm", "old page");
    drive_.write(folder + "/report.files/a.png", "old png");
  }
  std::string win(const std::string& rel) const { return "T:\\" + folder_ + "\\" + rel; }
  void write(const std::string& rel, const std::string& content = "x") const {
    drive_.write(folder_ + "/" + rel, content);
  }
  // Holds `rel` open with `share` until the row is done.
  void holdOpen(const std::string& rel, DWORD share) {
    HANDLE handle = winport::CreateFileW(vcore::from_utf8(win(rel)).c_str(), GENERIC_READ, share,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    held_.push_back(handle);
  }

  // Commits with the row's cause, through one way or the other, and expects its code.
  void expect(const Row& row, bool page) {
    folder_ = std::string(page ? "page" : "package") + std::to_string(scenes_++);
    drive_.mkdir(folder_);
    oldPage(folder_);
    const std::string where = std::string(row.cause) + (page ? ", PageSave::commit"
                                                             : ", "
                                                               "endHandleOverrideSave");
    std::unique_ptr<PageSave> save;
    std::unique_ptr<HtmlPack> pack;
    if (page) {
      save = std::make_unique<PageSave>();
      ASSERT_TRUE(save->begin(P(win("report.htm")))) << where;
      ASSERT_TRUE(WriteThroughStream(save->pack().createPart(P("a.png")), "new png")) << where;
    } else {
      pack = std::make_unique<HtmlPack>(P(win("x1.htm"), win("report.htm")), 0);
      ASSERT_TRUE(WriteThroughStream(pack->createPart(P("a.png")), "new png")) << where;
    }
    row.make();
    winport::testing::reset();
    if (row.inject) row.inject();
    winport::SetLastError(kUnsetLastError);
    const bool failed = page ? !save->commit() : !pack->endHandleOverrideSave(true);
    const DWORD lastError = winport::GetLastError();
    winport::testing::reset();
    EXPECT_TRUE(failed) << where;
    EXPECT_EQ(lastError, row.lastError) << where;
    for (HANDLE handle : held_) winport::CloseHandle(handle);
    held_.clear();
  }

  void expectAll(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      if (row.wineDiffers != nullptr && runningUnderWine()) {
        std::cout << "Skipped under Wine: " << row.cause << ": " << row.wineDiffers << '\n';
        continue;
      }
      if (row.package) expect(row, false);
      if (row.page) expect(row, true);
    }
  }

  std::string folder_;
  std::size_t scenes_ = 0;
  std::vector<HANDLE> held_;
};

TEST_F(CommitCauses, ACommitLeavesTheCauseOfTheStepThatFailed) {
  const auto nothing = [] {};
  const std::vector<Row> rows = {
      {"a file under the folder's name",
       [this] {
         std::filesystem::remove_all(drive_.posix(folder_ + "/report.files"));
         write("report.files");
       },
       {},
       ERROR_ALREADY_EXISTS,
       true,
       true},
      {"a folder under the main file's name",
       [this] {
         std::filesystem::remove(drive_.posix(folder_ + "/report.htm"));
         write("report.htm/x");
       },
       {},
       ERROR_ACCESS_DENIED,
       false,
       true},
      {"a read-only main file",
       [this] {
         std::filesystem::permissions(drive_.posix(folder_ + "/report.htm"),
                                      std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       {},
       ERROR_ACCESS_DENIED,
       false,
       true},
      {"a main file that another program holds open",
       [this] { holdOpen("report.htm", FILE_SHARE_READ | FILE_SHARE_WRITE); },
       {},
       ERROR_ACCESS_DENIED,
       false,
       true},
      {"a file of the old folder that another program holds open",
       [this] { holdOpen("report.files\\a.png", FILE_SHARE_READ); },
       {},
       ERROR_ACCESS_DENIED,
       true,
       true,
       "Wine renames a folder that holds a file open without delete sharing; Windows refuses"},
      {"every set-aside name taken",
       [this] {
         for (unsigned n = 1; n <= 999; ++n) write("report.~" + std::to_string(n));
       },
       {},
       ERROR_FILE_EXISTS,
       true,
       true},
      // The page save holds its record open from its beginning; a package's commit makes one.
      {"someone's file under the record's name",
       [this] { write("report.~save"); },
       {},
       ERROR_FILE_EXISTS,
       true,
       false},
      {"a full disk when the parts are flushed", nothing,
       failing(Call::FlushFileBuffers, ERROR_DISK_FULL), ERROR_DISK_FULL, true, true},
      {"a failing device when the folder moves", nothing,
       failing(Call::MoveFileExW, ERROR_IO_DEVICE, 2), ERROR_IO_DEVICE, true, true},
  };
  expectAll(rows);
}

TEST_F(PackLastErrorTest, NothingToEndIsTheLibrarysOwnRefusal) {
  drive_.mkdir("docs");
  HtmlPack withoutFinalName(P("T:\\docs\\report.htm"), 0);
  winport::SetLastError(kUnsetLastError);
  EXPECT_FALSE(withoutFinalName.endHandleOverrideSave(true));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);

  HtmlPack sameFolder(P("T:\\docs\\report.htm", "T:\\docs\\.\\report.htm"), 0);
  winport::SetLastError(kUnsetLastError);
  EXPECT_FALSE(sameFolder.endHandleOverrideSave(false));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);

  HtmlPack folderGone(P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
  std::filesystem::remove_all(drive_.posix("docs/x1.files"));
  winport::SetLastError(kUnsetLastError);
  EXPECT_FALSE(folderGone.endHandleOverrideSave(true));
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);

  winport::SetLastError(kUnsetLastError);
  EXPECT_FALSE(HtmlPack().createPack(nullptr, P("T:\\docs\\report.htm"), 0));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vellum_test
