#include <htmlwriter/dir.h>

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <winport/errors.h>
#include <winport/testing.h>

#include "fileFixture.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

using namespace vcore::literals;
using namespace winport;  // the SDK's constants are macros on Windows

using winport::testing::Call;
using winport::testing::callCount;
using winport::testing::failNthCall;

// Runs `work` on a thread of its own whose stack holds `bytes`, as a host's worker thread may
// have; a stack overflow there ends the test run.
void runWithStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* context) -> void* {
    (*static_cast<const std::function<void()>*>(context))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

class DirTest : public vellum_test::FileFixture {
 protected:
  FilePath relative(const std::string& rel) const {
    return FilePath(vcore::from_utf8(rel), vcore::vx_wstring());
  }
};

TEST_F(DirTest, EmptyDirIsNotValid) {
  Dir dir;
  EXPECT_FALSE(dir.isValid());
  EXPECT_TRUE(dir.path().empty());
}

TEST_F(DirTest, CreateDir) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made beforehand
    std::vector<std::string> dirs;   // made beforehand
    FilePath path;
    bool result;
    bool created;
    std::vector<std::string> made;  // directories that stand afterwards
  } cases[] = {
      {"existing directory", {}, {"a"}, at("a"), true, false, {"a"}},
      {"drive root", {}, {}, at(""), true, false, {}},
      {"a file stands there", {"a"}, {}, at("a"), false, false, {}},
      {"three levels", {}, {}, at("a\\b\\c"), true, true, {"a", "a\\b", "a\\b\\c"}},
      {"missing levels below an existing one", {}, {"a"}, at("a\\b\\c"), true, true, {"a\\b\\c"}},
      {"trailing separator", {}, {}, at("a\\b\\"), true, true, {"a\\b"}},
      {"slashes", {}, {}, at("a/b"), true, true, {"a\\b"}},
      {"below a file", {"f"}, {}, at("f\\a\\b"), false, false, {}},
  };
  for (const Case& c : cases) {
    for (const std::string& file : c.files) drive_.write(file, "x");
    for (const std::string& dir : c.dirs) drive_.mkdir(dir);
    const FilePath& path = c.path;
    bool created = !c.created;
    Dir dir;
    EXPECT_EQ(dir.createDir(path, &created), c.result) << c.name;
    EXPECT_EQ(created, c.created) << c.name;
    EXPECT_EQ(dir.path().value(), path.value()) << c.name;
    EXPECT_EQ(dir.isValid(), c.result) << c.name;
    for (const std::string& made : c.made)
      EXPECT_TRUE(drive_.isDir(made)) << c.name << ": " << made;
    std::filesystem::remove_all(drive_.posix("a"));
    std::filesystem::remove_all(drive_.posix("f"));
  }
}

TEST_F(DirTest, CreateDirRefusesAZeroUnit) {
  bool created = true;
  Dir dir;
  // The system would read the value as T:\a.
  EXPECT_FALSE(dir.createDir(withZeroUnit("a", "b"), &created));
  EXPECT_FALSE(created);
  EXPECT_FALSE(drive_.exists("a"));
  EXPECT_EQ(dir.path().value(), withZeroUnit("a", "b").value());
}

TEST_F(DirTest, CreateDirOnAMissingDrive) {
  bool created = true;
  Dir dir(FilePath(vcore::from_utf8("Q:\\a\\b"), vcore::vx_wstring()), &created);
  EXPECT_FALSE(dir.isValid());
  EXPECT_FALSE(created);
  // The climb ends at the root: nothing is created.
  EXPECT_EQ(callCount(Call::CreateDirectoryW), 0u);
}

TEST_F(DirTest, CreateDirRefusesAnOverlongValue) {
  bool created = true;
  Dir dir;
  EXPECT_FALSE(dir.createDir(overlong("d"), &created));
  EXPECT_FALSE(created);
  EXPECT_FALSE(drive_.exists("d"));
  EXPECT_FALSE(drive_.exists("a"));
  EXPECT_EQ(dir.path().value(), overlong("d").value());
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);
}

// Windows takes a new folder's path of up to 247 units; the library refuses a longer one itself,
// so that the limit holds where the system does not keep it (Wine).
TEST_F(DirTest, CreateDirLengthLimit) {
  const std::string folders = std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\";
  struct Case {
    std::size_t units;  // of the whole path, T:\ included
    bool result;
  } cases[] = {{247, true}, {248, false}, {259, false}};
  for (const Case& c : cases) {
    const std::string rel = folders + std::string(c.units - 3 - folders.size(), 'c');
    ASSERT_EQ(at(rel).value().size(), c.units);
    bool created = false;
    Dir dir;
    EXPECT_EQ(dir.createDir(at(rel), &created), c.result) << c.units;
    EXPECT_EQ(drive_.isDir(rel), c.result) << c.units;
    // The folders on the way are made all the same, as any level before the one that fails.
    EXPECT_TRUE(created) << c.units;
    EXPECT_TRUE(drive_.isDir(folders)) << c.units;
    std::filesystem::remove_all(drive_.posix(std::string(100, 'a')));
  }
}

TEST_F(DirTest, DeepPathsNeedNoDeepStack) {
  // 2000 levels: the outer ones are made, and the first that is too long is refused.
  std::string rel;
  for (int i = 0; i < 2000; ++i) rel += "a\\";
  const FilePath path = at(rel);
  bool result = true;
  bool created = false;
  runWithStack(std::size_t{128} * 1024, [&] {
    Dir dir;
    result = dir.createDir(path, &created);
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(created);
  EXPECT_TRUE(drive_.isDir("a\\a\\a"));
}

TEST_F(DirTest, ConstructorsCreate) {
  bool created = false;
  Dir byPath(at("a\\b"), &created);
  EXPECT_TRUE(byPath.isValid());
  EXPECT_TRUE(created);
  Dir byString(at("a\\b").value().c_str(), &created);
  EXPECT_TRUE(byString.isValid());
  EXPECT_FALSE(created);
  EXPECT_EQ(byString.path().value(), at("a\\b").value());
  Dir withoutOut(at("c").value().c_str(), nullptr);
  EXPECT_TRUE(drive_.isDir("c"));
}

TEST_F(DirTest, CreationOrderAndPartialFailure) {
  // The second directory made, T:\a\b, fails: T:\a stays, and the call made something.
  failNthCall(Call::CreateDirectoryW, 2, ERROR_ACCESS_DENIED);
  bool created = false;
  Dir dir;
  EXPECT_FALSE(dir.createDir(at("a\\b\\c"), &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(drive_.isDir("a"));
  EXPECT_FALSE(drive_.exists("a\\b"));
  EXPECT_EQ(callCount(Call::CreateDirectoryW), 2u);
}

TEST_F(DirTest, SomethingAppearedMeanwhile) {
  struct Case {
    const char* name;
    bool makeDir;
    bool makeFile;
    winport::DWORD error;  // CreateDirectoryW's failure
    bool result;
  } cases[] = {
      {"a directory appeared", true, false, ERROR_ALREADY_EXISTS, true},
      {"a file appeared", false, true, ERROR_ALREADY_EXISTS, false},
      {"nothing is there after all", false, false, ERROR_ALREADY_EXISTS, false},
      {"another failure", false, false, ERROR_ACCESS_DENIED, false},
  };
  for (const Case& c : cases) {
    if (c.makeDir) drive_.mkdir("a");
    if (c.makeFile) drive_.write("a", "x");
    // The first look sees nothing, the creation fails: as if another party were quicker.
    failNthCall(Call::GetFileAttributesW, 1, ERROR_FILE_NOT_FOUND);
    failNthCall(Call::CreateDirectoryW, 1, c.error);
    bool created = true;
    Dir dir;
    EXPECT_EQ(dir.createDir(at("a"), &created), c.result) << c.name;
    EXPECT_FALSE(created) << c.name;
    winport::testing::reset();
    std::filesystem::remove_all(drive_.posix("a"));
  }
}

TEST_F(DirTest, CopiesShareNothingOnDisk) {
  Dir made(at("a"), nullptr);
  const Dir copy(made);  // NOLINT(performance-unnecessary-copy-initialization): under test
  Dir assigned;
  assigned = made;
  EXPECT_EQ(copy.path().value(), at("a").value());
  EXPECT_EQ(assigned.path().value(), at("a").value());
  EXPECT_EQ(callCount(Call::CreateDirectoryW), 1u);
}

// Whatever stands at the path goes, a plain file included; only a directory that holds
// anything needs `recursive`.
TEST_F(DirTest, DeleteDir) {
  struct Case {
    const char* name;
    const char* make;  // a file to write under T:\, or "" for an empty directory T:\a
    bool recursive;
    bool removed;
  } cases[] = {
      {"empty directory", "", false, true},
      {"empty directory, recursive", "", true, true},
      {"directory holding a tree", "a\\b\\f.txt", false, false},
      {"directory holding a tree, recursive", "a\\b\\f.txt", true, true},
      {"file", "a", false, true},
      {"file, recursive", "a", true, true},
  };
  for (const Case& c : cases) {
    if (*c.make == 0) {
      drive_.mkdir("a");
    } else {
      drive_.write(c.make, "x");
    }
    Dir dir;
    dir.createDir(at("a"), nullptr);
    EXPECT_EQ(dir.deleteDir(c.recursive), c.removed) << c.name;
    EXPECT_EQ(drive_.exists("a"), !c.removed) << c.name;
    if (c.removed) {
      EXPECT_FALSE(dir.isValid()) << c.name;
    } else {
      EXPECT_TRUE(drive_.exists(c.make)) << c.name;
    }
    EXPECT_EQ(dir.path().value(), at("a").value()) << c.name;
    std::filesystem::remove_all(drive_.posix("a"));
  }
}

TEST_F(DirTest, MoveDir) {
  struct Case {
    const char* name;
    bool sourceExists;
    bool destinationExists;
    FilePath dest;
    bool moved;
    unsigned long moveCalls;
    PlatformFileError error;  // what the move reports
  } cases[] = {
      {"moved", true, false, at("b"), true, 1, kPlatformFileOk},
      {"empty destination", true, false, FilePath(), false, 0, kPlatformFileFailed},
      {"missing source", false, false, at("b"), false, 0, kPlatformFileNotFound},
      {"existing destination", true, true, at("b"), false, 1, kPlatformFileExists},
      // Would otherwise name T:\b.
      {"zero unit in the destination", true, false, withZeroUnit("b", "c"), false, 0,
       kPlatformFileFailed},
      {"overlong destination", true, false, overlong("b"), false, 0, kPlatformFileFailed},
  };
  for (const Case& c : cases) {
    for (const bool reported : {false, true}) {
      drive_.write("a\\f.txt", "x");
      Dir dir(at("a"), nullptr);
      if (!c.sourceExists) std::filesystem::remove_all(drive_.posix("a"));
      if (c.destinationExists) drive_.mkdir("b");
      winport::testing::reset();
      const FilePath& dest = c.dest;
      PlatformFileError error = kPlatformFileOk;
      EXPECT_EQ(reported ? dir.moveDir(dest, &error) : dir.moveDir(dest), c.moved) << c.name;
      if (reported) {
        EXPECT_EQ(error, c.error) << c.name;
      }
      EXPECT_EQ(callCount(Call::MoveFileExW), c.moveCalls) << c.name;
      EXPECT_EQ(dir.path().value(), c.moved ? dest.value() : at("a").value()) << c.name;
      if (c.moved) {
        EXPECT_TRUE(dir.isValid()) << c.name;
        EXPECT_TRUE(drive_.exists("b\\f.txt")) << c.name;
        EXPECT_FALSE(drive_.exists("a")) << c.name;
      } else {
        EXPECT_EQ(drive_.exists("a\\f.txt"), c.sourceExists) << c.name;
        EXPECT_EQ(drive_.isDir("b"), c.destinationExists) << c.name;
      }
      std::filesystem::remove_all(drive_.posix("a"));
      std::filesystem::remove_all(drive_.posix("b"));
    }
  }
}

// An entry that the existence tests cannot see still bears its name: the move says so.
TEST_F(DirTest, MoveDirOntoALinkToNothingReportsTheNameTaken) {
  VELLUM_SKIP_UNDER_WINE("Wine makes no symbolic links");
  drive_.mkdir("a");
  std::filesystem::create_symlink(drive_.posix("nowhere"), drive_.posix("b"));
  Dir dir(at("a"), nullptr);
  ASSERT_FALSE(Dir::IsExist(at("b")));
  ASSERT_FALSE(File::IsExist(at("b")));
  PlatformFileError error = kPlatformFileOk;
  EXPECT_FALSE(dir.moveDir(at("b"), &error));
  EXPECT_EQ(error, kPlatformFileExists);
  EXPECT_TRUE(drive_.isDir("a"));
  EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("b")));
}

// One folder under every spelling is no other folder; what the system cannot answer is not
// taken for one either.
TEST_F(DirTest, IsDistinctFromTellsFoldersByTheirIdentity) {
  drive_.write("a\\f.txt", "x");
  drive_.mkdir("b");
  struct Case {
    const char* name;
    FilePath other;
    bool distinct;
    Call failing = Call::kCount;  // a call that fails once, if any
    DWORD error = 0;
  } cases[] = {
      {"itself", at("a"), false},
      {"slashes", FilePath(u"T:/a"_vx, {}), false},
      {"a trailing separator", at("a\\"), false},
      {"a . component", at(".\\a"), false},
      {"doubled separators", at("\\a"), false},
      {"a .. component", at("b\\..\\a"), false},
      {"a trailing dot", at("a."), false},
      {"all at once", FilePath(u"T://b/..//./a./"_vx, {}), false},
      {"another folder", at("b"), true},
      {"its parent", at(""), true},
      {"a file inside", at("a\\f.txt"), true},
      {"a missing name", at("missing"), true},
      {"below a missing folder", at("missing\\a"), true},
      {"no valid name", at("a?"), true},
      {"no path at all", FilePath(), true},
      {"the other cannot be opened", at("b"), false, Call::CreateFileW, ERROR_ACCESS_DENIED},
      {"the other cannot be asked", at("b"), false, Call::GetFileInformationByHandle,
       ERROR_IO_DEVICE},
      {"its attributes cannot be read", at("b"), false, Call::GetFileAttributesExW,
       ERROR_IO_DEVICE},
  };
  const Dir dir(at("a"), nullptr);
  for (const Case& c : cases) {
    const std::size_t handles = winport::testing::openHandleCount();
    winport::testing::reset();
    // The other path is asked second: the fault strikes its query.
    if (c.failing != Call::kCount) failNthCall(c.failing, 2, c.error);
    EXPECT_EQ(dir.isDistinctFrom(c.other), c.distinct) << c.name;
    winport::testing::reset();
    EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name;
  }
  EXPECT_EQ(drive_.names(""), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(drive_.read("a\\f.txt"), "x");

  std::filesystem::remove_all(drive_.posix("a"));
  EXPECT_FALSE(dir.isDistinctFrom(at("b"))) << "a missing directory tells nothing";
}

TEST_F(DirTest, RelativeOperationsRefuseAbsolutePaths) {
  drive_.write("d\\f.txt", "x");
  drive_.mkdir("d\\e");
  Dir dir(at("d"), nullptr);
  struct Case {
    const char* name;
    std::function<bool(Dir&, const FilePath&)> refused;
  } cases[] = {
      {"createRelativeFile",
       [](Dir& d, const FilePath& rel) {
         bool created = true;
         PlatformFileError error = kPlatformFileExists;
         std::unique_ptr<File> file(
             d.createRelativeFile(rel, kPlatformFileOpenAlways, &created, &error));
         return file == nullptr && created && error == kPlatformFileExists;
       }},
      {"createRelativeDir",
       [](Dir& d, const FilePath& rel) {
         bool created = true;
         std::unique_ptr<Dir> made(d.createRelativeDir(rel, &created));
         return made == nullptr && created;
       }},
      {"deleteRelativeFile",
       [](Dir& d, const FilePath& rel) { return !d.deleteRelativeFile(rel); }},
      {"deleteRelativeDir",
       [](Dir& d, const FilePath& rel) { return !d.deleteRelativeDir(rel, true); }},
      {"isRelFileExist", [](Dir& d, const FilePath& rel) { return !d.isRelFileExist(rel); }},
      {"isRelDirExist", [](Dir& d, const FilePath& rel) { return !d.isRelDirExist(rel); }},
  };
  // Each names something that exists, the first a file and the second a directory.
  const FilePath absolute[] = {at("d\\f.txt"), at("d\\e")};
  for (const Case& c : cases) {
    for (const FilePath& rel : absolute) {
      winport::testing::reset();
      EXPECT_TRUE(c.refused(dir, rel)) << c.name;
      EXPECT_EQ(winport::testing::totalCallCount(), 0u) << c.name;
    }
  }
  EXPECT_TRUE(drive_.exists("d\\f.txt"));
  EXPECT_TRUE(drive_.isDir("d\\e"));
}

TEST_F(DirTest, RelativeFiles) {
  Dir dir(at("d"), nullptr);
  bool created = false;
  PlatformFileError error = kPlatformFileFailed;
  std::unique_ptr<File> file(dir.createRelativeFile(
      relative("f.txt"), kPlatformFileCreateAlways | kPlatformFileWrite, &created, &error));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->isValid());
  EXPECT_TRUE(created);
  EXPECT_EQ(error, kPlatformFileOk);
  EXPECT_EQ(file->path().value(), at("d\\f.txt").value());
  file->closeFile();
  EXPECT_TRUE(dir.isRelFileExist(relative("f.txt")));
  EXPECT_FALSE(dir.isRelDirExist(relative("f.txt")));

  // A relative path that cannot be opened still gives an object.
  std::unique_ptr<File> missing(dir.createRelativeFile(
      relative("missing\\f.txt"), kPlatformFileOpenExisting, &created, &error));
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->isValid());
  EXPECT_EQ(error, kPlatformFileFailed);

  EXPECT_TRUE(dir.deleteRelativeFile(relative("f.txt")));
  EXPECT_FALSE(drive_.exists("d\\f.txt"));
  EXPECT_FALSE(dir.isRelFileExist(relative("f.txt")));
}

TEST_F(DirTest, RelativeDirs) {
  Dir dir(at("d"), nullptr);
  bool created = false;
  std::unique_ptr<Dir> sub(dir.createRelativeDir(relative("e\\g"), &created));
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isValid());
  EXPECT_TRUE(created);
  EXPECT_EQ(sub->path().value(), at("d\\e\\g").value());
  EXPECT_TRUE(dir.isRelDirExist(relative("e")));
  EXPECT_FALSE(dir.isRelFileExist(relative("e")));

  // Creation that fails still gives an object.
  drive_.write("d\\f", "x");
  std::unique_ptr<Dir> blocked(dir.createRelativeDir(relative("f\\h"), &created));
  ASSERT_NE(blocked, nullptr);
  EXPECT_FALSE(blocked->isValid());
  EXPECT_FALSE(created);

  // The non-recursive file removal takes an empty directory too, not a full one.
  EXPECT_FALSE(dir.deleteRelativeFile(relative("e")));
  EXPECT_FALSE(dir.deleteRelativeDir(relative("e"), false));
  EXPECT_TRUE(dir.deleteRelativeFile(relative("e\\g")));
  EXPECT_TRUE(drive_.isDir("d\\e"));
  drive_.write("d\\e\\x\\y", "x");
  EXPECT_TRUE(dir.deleteRelativeDir(relative("e"), true));
  EXPECT_FALSE(drive_.exists("d\\e"));
}

TEST_F(DirTest, IsExist) {
  drive_.write("f", "x");
  drive_.mkdir("d");
  struct Case {
    const char* rel;
    bool exists;
  } cases[] = {{"d", true}, {"", true}, {"f", false}, {"missing", false}};
  for (const Case& c : cases) EXPECT_EQ(Dir::IsExist(at(c.rel)), c.exists) << c.rel;
  EXPECT_FALSE(Dir::IsExist(FilePath()));
}

}  // namespace
}  // namespace vellum
