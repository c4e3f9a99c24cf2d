// What a failed call of File and Dir leaves in GetLastError. File's calls and Dir::moveDir: the
// system's cause when the call reached the system and the system refused it, and the value from
// before the call when the call refused its input itself. The creations and removals of Dir,
// File and the platform layer: the cause of the step that failed, one table row a cause. The
// header comments and the README promise all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "file/platformFileLayer.h"
#include "fileFixture.h"
#include "support/causeTable.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using vellum_test::CauseCall;
using vellum_test::CauseRow;
using vellum_test::CauseScene;
using vellum_test::failing;
using winport::testing::Call;

constexpr DWORD kBefore = vellum_test::kUnsetLastError;

constexpr int kCreate = kPlatformFileCreateAlways | kPlatformFileRead | kPlatformFileWrite;

class LastErrorTest : public vellum_test::FileFixture {
 protected:
  // Sets the last error to kBefore; a case calls it right before the call under test.
  static void arm() { winport::SetLastError(kBefore); }
};

struct Case {
  const char* name;
  // Prepares, arms, then makes the call under test; true when that call failed.
  std::function<bool()> fails;
  DWORD lastError;
};

TEST_F(LastErrorTest, AFailureOfTheSystemLeavesItsCause) {
  char byte = 'x';
  const Case cases[] = {
      {"open of a missing file",
       [&] {
         arm();
         return !File(at("missing.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr,
                      nullptr)
                     .isValid();
       },
       ERROR_FILE_NOT_FOUND},
      {"open in a missing folder",
       [&] {
         arm();
         return !File(at("missing\\a.txt"), kCreate, nullptr, nullptr).isValid();
       },
       ERROR_PATH_NOT_FOUND},
      {"create-new over a file",
       [&] {
         drive_.write("taken.txt", "x");
         arm();
         return !File(at("taken.txt"), kPlatformFileCreateNew | kPlatformFileWrite, nullptr,
                      nullptr)
                     .isValid();
       },
       ERROR_FILE_EXISTS},
      {"reopen of an open File at a missing file",
       [&] {
         File file(at("open.txt"), kCreate, nullptr, nullptr);
         arm();
         return !file.createFile(at("missing.txt"), kPlatformFileOpenExisting | kPlatformFileRead,
                                 nullptr, nullptr);
       },
       ERROR_FILE_NOT_FOUND},
      {"write through a handle opened for reading",
       [&] {
         drive_.write("read.txt", "x");
         File file(at("read.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
         arm();
         return file.writeFile(0, &byte, 1) == -1;
       },
       ERROR_ACCESS_DENIED},
      {"read through a handle opened for writing",
       [&] {
         File file(at("write.txt"), kPlatformFileCreateAlways | kPlatformFileWrite, nullptr,
                   nullptr);
         arm();
         return file.readFile(0, &byte, 1) == -1;
       },
       ERROR_ACCESS_DENIED},
      {"flush through a handle opened for reading",
       [&] {
         drive_.write("flush.txt", "xyz");
         File file(at("flush.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr,
                   nullptr);
         arm();
         return !file.flushFile();
       },
       ERROR_ACCESS_DENIED},
      {"move of a folder onto a folder",
       [&] {
         drive_.mkdir("there");
         Dir dir(at("here"), nullptr);
         arm();
         return !dir.moveDir(at("there"));
       },
       ERROR_ALREADY_EXISTS},
      {"move of a folder into a missing folder",
       [&] {
         Dir dir(at("here2"), nullptr);
         arm();
         return !dir.moveDir(at("missing\\here2"));
       },
       ERROR_PATH_NOT_FOUND},
      {"move of a folder that is gone",
       [&] {
         Dir dir(at("gone"), nullptr);
         std::filesystem::remove(drive_.posix("gone"));
         arm();
         return !dir.moveDir(at("elsewhere"));
       },
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

TEST_F(LastErrorTest, TruncationThroughAHandleOpenedForReadingLeavesAccessDenied) {
  VELLUM_SKIP_UNDER_WINE("Wine's SetEndOfFile gives 87 on a read-only handle, Windows 5");
  drive_.write("short.txt", "xyz");
  File file(at("short.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
  arm();
  EXPECT_FALSE(file.truncateFile(1));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(LastErrorTest, InputRefusedBeforeTheSystemLeavesTheLastErrorAsItWas) {
  char byte = 'x';
  drive_.write("file.txt", "xyz");
  File open(at("file.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
  ASSERT_TRUE(open.isValid());
  File closed;
  Dir dir(at("dir"), nullptr);
  const Case cases[] = {
      {"open of a value holding a zero unit",
       [&] {
         arm();
         return !File(withZeroUnit("a", "b.txt"), kCreate, nullptr, nullptr).isValid();
       },
       kBefore},
      {"open without a disposition",
       [&] {
         arm();
         return !File(at("file.txt"), kPlatformFileRead, nullptr, nullptr).isValid();
       },
       kBefore},
      {"open of an overlong value",
       [&] {
         arm();
         return !File(overlong("a.txt"), kCreate, nullptr, nullptr).isValid();
       },
       kBefore},
      {"read at a negative offset",
       [&] {
         arm();
         return open.readFile(-1, &byte, 1) == -1;
       },
       kBefore},
      {"write of a negative count",
       [&] {
         arm();
         return open.writeFile(0, &byte, -1) == -1;
       },
       kBefore},
      {"read of a File without a handle",
       [&] {
         arm();
         return closed.readFile(0, &byte, 1) == -1;
       },
       kBefore},
      {"truncation of a File without a handle",
       [&] {
         arm();
         return !closed.truncateFile(0);
       },
       kBefore},
      {"move of a folder to an empty path",
       [&] {
         arm();
         return !dir.moveDir(FilePath());
       },
       kBefore},
      {"a relative file at an absolute path",
       [&] {
         arm();
         return std::unique_ptr<File>(
                    dir.createRelativeFile(at("x.txt"), kCreate, nullptr, nullptr)) == nullptr;
       },
       kBefore},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

// The calls of the table, each bound to the path a row made.

// A Dir for `path`, made as the constructor makes it: it holds `path` whatever stands there.
Dir* dirAt(const FilePath& path, CauseScene& scene) {
  return scene.keep(std::make_unique<Dir>(path, nullptr));
}

// The rest of `path` below the drive's root ("T:\"), as a path relative to the root.
FilePath belowRoot(const FilePath& path) { return FilePath(path.value().substr(3), {}); }
FilePath asGiven(const FilePath& path) { return path; }

// A call given the row's path alone; `fails` makes it and tells whether it failed.
CauseCall withPath(const char* name, bool (*fails)(const FilePath& path)) {
  return {name, [fails](const FilePath& path, CauseScene&) {
            return [fails, path] { return fails(path); };
          }};
}
// A call of a Dir at the row's path.
CauseCall onDir(const char* name, bool (*fails)(Dir& dir)) {
  return {name, [fails](const FilePath& path, CauseScene& scene) {
            Dir* dir = dirAt(path, scene);
            return [fails, dir] { return fails(*dir); };
          }};
}
// A call of a Dir at the drive's root, given `rel` of the row's path: by default the rest below
// the root.
CauseCall onRoot(const char* name, bool (*fails)(Dir& root, const FilePath& rel),
                 FilePath (*rel)(const FilePath& path) = belowRoot) {
  return {name, [fails, rel](const FilePath& path, CauseScene& scene) {
            Dir* root = dirAt(FilePath(path.value().substr(0, 3), {}), scene);
            return [fails, root, given = rel(path)] { return fails(*root, given); };
          }};
}

bool relativeFileRemovalFails(Dir& root, const FilePath& rel) {
  return !root.deleteRelativeFile(rel);
}
bool relativeDirRemovalFails(Dir& root, const FilePath& rel) {
  return !root.deleteRelativeDir(rel, false);
}
bool relativeTreeRemovalFails(Dir& root, const FilePath& rel) {
  return !root.deleteRelativeDir(rel, true);
}

const CauseCall kCreateDir = withPath(
    "Dir::createDir", [](const FilePath& path) { return !Dir().createDir(path, nullptr); });
const CauseCall kConstructDir =
    withPath("Dir(path, created), then isValid",
             [](const FilePath& path) { return !Dir(path, nullptr).isValid(); });
const CauseCall kCreateRelativeDir =
    onRoot("Dir::createRelativeDir, then isValid", [](Dir& root, const FilePath& rel) {
      const std::unique_ptr<Dir> made(root.createRelativeDir(rel, nullptr));
      return !made->isValid();
    });

const CauseCall kRemove =
    withPath("removePath", [](const FilePath& path) { return !removePath(path, false); });
const CauseCall kRemoveTree =
    withPath("removePath, recursive", [](const FilePath& path) { return !removePath(path, true); });
const CauseCall kDeleteFile{
    "File::deleteFile", [](const FilePath& path, CauseScene& scene) {
      // Opened where it can be, as a File that deletes itself is.
      File* file = scene.keep(std::make_unique<File>(
          path, kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr));
      return [file] { return !file->deleteFile(); };
    }};
const CauseCall kDeleteRelativeFile = onRoot("Dir::deleteRelativeFile", relativeFileRemovalFails);
const CauseCall kDeleteRelativeDir = onRoot("Dir::deleteRelativeDir", relativeDirRemovalFails);
const CauseCall kDeleteRelativeTree =
    onRoot("Dir::deleteRelativeDir, recursive", relativeTreeRemovalFails);
const CauseCall kDeleteDir =
    onDir("Dir::deleteDir", [](Dir& dir) { return !dir.deleteDir(false); });
const CauseCall kDeleteTree =
    onDir("Dir::deleteDir, recursive", [](Dir& dir) { return !dir.deleteDir(true); });

// A directory's creation, alone or with the object that holds it.
const std::vector<CauseCall> kCreations = {kCreateDir, kConstructDir, kCreateRelativeDir};
// Every removal of a path, whatever stands there.
const std::vector<CauseCall> kRemovals = {kRemove,
                                          kRemoveTree,
                                          kDeleteFile,
                                          kDeleteRelativeFile,
                                          kDeleteRelativeDir,
                                          kDeleteRelativeTree};
// The removals that leave a folder's contents alone.
const std::vector<CauseCall> kSingleRemovals = {kRemove, kDeleteFile, kDeleteRelativeFile,
                                                kDeleteRelativeDir, kDeleteDir};
// The removals of a whole tree.
const std::vector<CauseCall> kTreeRemovals = {kRemoveTree, kDeleteRelativeTree, kDeleteTree};

std::vector<CauseCall> joined(std::vector<CauseCall> calls, const std::vector<CauseCall>& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

// Gives a folder made read-only its write permission back once the call has been made, so that
// the drive can be emptied.
class WritableAgain {
 public:
  explicit WritableAgain(std::filesystem::path path) : path_(std::move(path)) {}
  ~WritableAgain() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  WritableAgain(const WritableAgain&) = delete;
  WritableAgain& operator=(const WritableAgain&) = delete;

 private:
  std::filesystem::path path_;
};

class CauseTableTest : public vellum_test::FileFixture {};

TEST_F(CauseTableTest, CreatingAFolderLeavesTheCauseOfTheStepThatFailed) {
  const std::vector<CauseRow> rows = {
      {"a drive that does not exist",
       [](CauseScene&) { return FilePath(vcore::from_utf8("Q:\\a\\b"), {}); },
       {},
       kCreations,
       ERROR_PATH_NOT_FOUND},
      {"a file where the folder must be",
       [](CauseScene& scene) {
         scene.write("f");
         return scene.at("f");
       },
       {},
       kCreations,
       ERROR_ALREADY_EXISTS},
      {"a file where a folder on the way must be",
       [](CauseScene& scene) {
         scene.write("f");
         return scene.at("f\\a\\b");
       },
       {},
       kCreations,
       ERROR_DIRECTORY},
      {"a name the system refuses",
       [](CauseScene& scene) { return scene.at("a?b\\c"); },
       {},
       kCreations,
       ERROR_INVALID_NAME},
      {"a folder path of 248 units",
       [](CauseScene& scene) { return scene.ofUnits(248); },
       {},
       kCreations,
       ERROR_FILENAME_EXCED_RANGE},
      {"a folder path of MAX_PATH units, which the system cannot even look up",
       [](CauseScene& scene) { return scene.ofUnits(260); },
       {},
       kCreations,
       ERROR_FILENAME_EXCED_RANGE},
      {"a value of more units than any path",
       [this](CauseScene&) { return overlong("d"); },
       {},
       kCreations,
       ERROR_FILENAME_EXCED_RANGE},
      {"a value holding a zero unit",
       [this](CauseScene&) { return withZeroUnit("a", "b"); },
       {},
       kCreations,
       ERROR_INVALID_NAME},
      {"a folder the user may not write", [](CauseScene& scene) { return scene.at("a"); },
       failing(Call::CreateDirectoryW, ERROR_ACCESS_DENIED), kCreations, ERROR_ACCESS_DENIED},
      // The second level fails; no later step may put another cause in its place.
      {"a full disk", [](CauseScene& scene) { return scene.at("a\\b\\c"); },
       failing(Call::CreateDirectoryW, ERROR_DISK_FULL, 2), kCreations, ERROR_DISK_FULL},
      // Nothing stands there when the creation is refused as taken: the look that follows
      // fails, and must not put its own cause in place of the creation's.
      {"a name taken between the look and the creation",
       [](CauseScene& scene) { return scene.at("a"); },
       failing(Call::CreateDirectoryW, ERROR_ALREADY_EXISTS), kCreations, ERROR_ALREADY_EXISTS},
  };
  vellum_test::expectCauses(drive_, rows);
}

TEST_F(CauseTableTest, RemovingLeavesTheCauseOfTheStepThatFailed) {
  const auto folderAt = [](CauseScene& scene) {
    scene.mkdir("d");
    return scene.at("d");
  };
  const auto heldOpen = [](CauseScene& scene, const std::string& rel) {
    scene.write(rel);
    scene.keep(std::make_unique<File>(scene.at(rel), kPlatformFileOpenExisting | kPlatformFileRead,
                                      nullptr, nullptr));
    return scene.at(rel);
  };
  const std::vector<CauseRow> rows = {
      {"a path of MAX_PATH units",
       [](CauseScene& scene) { return scene.ofUnits(260); },
       {},
       joined(kRemovals, {kDeleteDir, kDeleteTree}),
       ERROR_FILENAME_EXCED_RANGE},
      {"a value holding a zero unit",
       [this](CauseScene&) { return withZeroUnit("a", "b"); },
       {},
       joined(kRemovals, {kDeleteDir, kDeleteTree}),
       ERROR_INVALID_NAME},
      {"a wildcard, which the shell would expand",
       [](CauseScene& scene) {
         scene.write("a1");
         return scene.at("a*");
       },
       {},
       joined(kRemovals, {kDeleteDir, kDeleteTree}),
       ERROR_INVALID_NAME},
      {"a folder that is not empty",
       [](CauseScene& scene) {
         scene.write("d\\f");
         return scene.at("d");
       },
       {},
       kSingleRemovals,
       ERROR_DIR_NOT_EMPTY},
      {"a missing folder on the way",
       [](CauseScene& scene) { return scene.at("missing\\f"); },
       {},
       kRemovals,
       ERROR_PATH_NOT_FOUND},
      {"a file open in another program",
       [heldOpen](CauseScene& scene) { return heldOpen(scene, "f"); },
       {},
       kRemovals,
       ERROR_SHARING_VIOLATION},
      {"a folder holding a file open in another program",
       [heldOpen](CauseScene& scene) {
         heldOpen(scene, "d\\f");
         return scene.at("d");
       },
       {},
       kTreeRemovals,
       ERROR_SHARING_VIOLATION},
      {"a read-only folder",
       [](CauseScene& scene) {
         scene.mkdir("d");
         std::filesystem::permissions(scene.posix("d"), std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
         scene.keep(std::make_unique<WritableAgain>(scene.posix("d")));
         return scene.at("d");
       },
       {},
       kSingleRemovals,
       ERROR_ACCESS_DENIED,
       "Wine removes a read-only folder; Windows refuses it"},
      {"the shell out of memory", folderAt,
       failing(Call::SHFileOperationW, ERROR_NOT_ENOUGH_MEMORY), kTreeRemovals,
       ERROR_NOT_ENOUGH_MEMORY},
      // The shell's own code for a refusal by security, which is ERROR_CALL_NOT_IMPLEMENTED's
      // number as a Win32 code.
      {"the shell refused by security", folderAt, failing(Call::SHFileOperationW, 0x78),
       kTreeRemovals, ERROR_ACCESS_DENIED},
      {"an absolute path where a relative one is due",
       [](CauseScene& scene) {
         scene.write("f");
         return scene.at("f");
       },
       {},
       {onRoot("Dir::deleteRelativeFile", relativeFileRemovalFails, asGiven),
        onRoot("Dir::deleteRelativeDir", relativeDirRemovalFails, asGiven),
        onRoot("Dir::deleteRelativeDir, recursive", relativeTreeRemovalFails, asGiven)},
       ERROR_INVALID_PARAMETER},
  };
  vellum_test::expectCauses(drive_, rows);
}

}  // namespace
}  // namespace vellum
