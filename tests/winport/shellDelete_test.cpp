// SHFileOperationW's delete: its result codes, trees, handles in use, read-only files and
// wildcards.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <set>
#include <string>

#include "shellDelete.h"
#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

TEST_F(ShellDeleteTest, ResultCodes) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's shell delete refuses a read-only file named directly (5) and removes what a "
      "drive's root holds; Windows deletes the file and refuses the root");
  drive_.write("f.txt", "x");
  drive_.write("tree\\a\\b\\c.txt", "c");
  drive_.write("tree\\d.txt", "d");
  drive_.mkdir("tree\\empty");
  drive_.write("ro.txt", "r");
  std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  drive_.write("named\\sub\\f.txt", "f");
  struct Case {
    std::string rel;
    FILEOP_FLAGS flags;
    int result;
    bool gone;
  } cases[] = {
      {"f.txt", kRecursive, 0, true},
      {"tree", kRecursive, 0, true},
      {"ro.txt", kFilesOnly, 0, true},  // the read-only attribute is cleared, not obeyed
      // Files-only and no recursion do nothing to a directory named explicitly.
      {"named", kFilesOnly, 0, true},
      {"missing.txt", kRecursive, ERROR_FILE_NOT_FOUND, true},
      {"missing\\f.txt", kRecursive, DE_INVALIDFILES, true},
      {"", kRecursive, ERROR_ACCESS_DENIED, false},  // never the drive's root
  };
  for (const Case& c : cases) {
    BOOL aborted = TRUE;
    EXPECT_EQ(remove(c.rel, c.flags, &aborted), c.result) << c.rel;
    EXPECT_FALSE(aborted) << c.rel;
    if (!c.rel.empty()) {
      EXPECT_EQ(!drive_.exists(c.rel), c.gone) << c.rel;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(drive_.root()));
}

TEST_F(ShellDeleteTest, PathsOutsideAnyDriveAndBadRequests) {
  EXPECT_EQ(shellDelete({W("Q:\\x")}, kRecursive), DE_INVALIDFILES);
  EXPECT_EQ(shellDelete({W("\\\\server\\share\\x")}, kRecursive), int(ERROR_BAD_NETPATH));
  EXPECT_EQ(shellDelete({}, kRecursive), DE_INVALIDFILES);
  EXPECT_EQ(winport::SHFileOperationW(nullptr), int(ERROR_INVALID_PARAMETER));
  SHFILEOPSTRUCTW copy{};
  copy.wFunc = FO_COPY;
  const vcore::vx_wstring from = path("x") + vcore::vx_wstring(2, 0);
  copy.pFrom = sdkString(from);
  drive_.write("x", "x");
  EXPECT_EQ(winport::SHFileOperationW(&copy), int(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(drive_.exists("x"));
}

// A wildcard in the last name deletes what it matches in that folder: files, and folders with
// everything in them unless FOF_FILESONLY is given.
TEST_F(ShellDeleteTest, WildcardsInTheLastNameDeleteWhatTheyMatch) {
  using Names = std::set<std::string>;
  const Names all = {"a.txt", "b.txt", "ab.log", "sub", "sub2"};
  struct Case {
    std::string rel;
    FILEOP_FLAGS flags;
    int result;
    Names left;  // what stays in d
  } cases[] = {
      {"d\\*", kRecursive, 0, {}},
      {"d\\*", kFilesOnly, 0, {"sub", "sub2"}},
      {"d\\*.*", kFilesOnly, 0, {"sub", "sub2"}},
      {"d\\*.txt", kRecursive, 0, {"ab.log", "sub", "sub2"}},
      {"d\\?.txt", kRecursive, 0, {"ab.log", "sub", "sub2"}},
      {"d\\a?.*", kRecursive, 0, {"a.txt", "b.txt", "sub", "sub2"}},
      {"d\\s*", kRecursive, 0, {"a.txt", "b.txt", "ab.log"}},
      {"d\\sub?", kFilesOnly, 0, all},
      {"d/*.log", kRecursive, 0, {"a.txt", "b.txt", "sub", "sub2"}},
      {"missing\\*", kRecursive, DE_INVALIDFILES, all},
      {"d*\\a.txt", kRecursive, int(ERROR_INVALID_NAME), all},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(drive_.posix("d"));
    drive_.write("d\\a.txt", "a");
    drive_.write("d\\b.txt", "b");
    drive_.write("d\\ab.log", "l");
    drive_.write("d\\sub\\c.txt", "c");
    drive_.mkdir("d\\sub2");
    EXPECT_EQ(remove(c.rel, c.flags), c.result) << c.rel << " flags " << c.flags;
    EXPECT_EQ(drive_.names("d"), c.left) << c.rel << " flags " << c.flags;
    if (c.left.count("sub") != 0) {
      EXPECT_EQ(drive_.read("d\\sub\\c.txt"), "c") << c.rel;
    }
  }
}

TEST_F(ShellDeleteTest, APatternAmongNamesGoesInItsTurn) {
  drive_.write("a.txt", "a");
  drive_.write("d\\x.txt", "x");
  drive_.write("d\\keep.log", "k");
  EXPECT_EQ(shellDelete({path("a.txt"), path("d\\*.txt")}, kRecursive), 0);
  EXPECT_FALSE(drive_.exists("a.txt"));
  EXPECT_EQ(drive_.names("d"), std::set<std::string>{"keep.log"});
}

TEST_F(ShellDeleteTest, EveryNameOfTheListGoes) {
  drive_.write("a.txt", "a");
  drive_.write("d\\b.txt", "b");
  EXPECT_EQ(shellDelete({path("a.txt"), path("d")}, kRecursive), 0);
  EXPECT_FALSE(drive_.exists("a.txt") || drive_.exists("d"));
}

TEST_F(ShellDeleteTest, AFileInUseStopsTheRemovalAndTheTreeStays) {
  drive_.write("tree\\a.txt", "a");
  drive_.write("tree\\sub\\busy.txt", "b");
  drive_.write("tree\\z.txt", "z");
  struct Case {
    std::string target;
  } cases[] = {{"tree"}, {"tree\\sub\\busy.txt"}};
  for (const Case& c : cases) {
    Handle h = open("tree\\sub\\busy.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(remove(c.target), int(ERROR_SHARING_VIOLATION)) << c.target;
    EXPECT_TRUE(drive_.exists("tree\\a.txt") && drive_.exists("tree\\z.txt")) << c.target;
    EXPECT_EQ(drive_.read("tree\\sub\\busy.txt"), "b") << c.target;
  }
  Handle shared =
      open("tree\\sub\\busy.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_EQ(remove("tree"), 0);
  EXPECT_FALSE(drive_.exists("tree"));
}

TEST_F(ShellDeleteTest, ATreeHoldingTheCurrentDirectoryStays) {
  drive_.write("tree\\a.txt", "a");
  drive_.mkdir("tree\\cwd");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(drive_.posix("tree/cwd"));
  EXPECT_EQ(remove("tree"), int(ERROR_SHARING_VIOLATION));
  std::filesystem::current_path(before);
  EXPECT_TRUE(drive_.exists("tree\\a.txt"));
}

// A file in use is found by what it is, not by the name it was opened with: the tree stays
// whole even when the handle reached the file through another name.
TEST_F(ShellDeleteTest, AFileInUseUnderAnotherNameKeepsTheWholeTree) {
  struct Case {
    std::string opened;  // the name the busy file is opened with
  } cases[] = {{"busy.txt"}, {"treelink\\busy.txt"}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(drive_.posix("tree"));
    std::filesystem::remove(drive_.posix("busy.txt"));
    std::filesystem::remove(drive_.posix("treelink"));
    for (const char* name : {"a.txt", "b.txt", "sub\\c.txt", "d.txt", "e.txt"}) {
      drive_.write(std::string("tree\\") + name, "x");
    }
    drive_.write("tree\\busy.txt", "b");
    std::filesystem::create_hard_link(drive_.posix("tree/busy.txt"), drive_.posix("busy.txt"));
    std::filesystem::create_directory_symlink(drive_.posix("tree"), drive_.posix("treelink"));
    Handle h = open(c.opened, GENERIC_READ, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(h.valid()) << c.opened;
    EXPECT_EQ(remove("tree"), int(ERROR_SHARING_VIOLATION)) << c.opened;
    for (const char* name : {"a.txt", "b.txt", "sub\\c.txt", "d.txt", "e.txt", "busy.txt"}) {
      EXPECT_TRUE(drive_.exists(std::string("tree\\") + name)) << c.opened << ": " << name;
    }
  }
}

TEST_F(ShellDeleteTest, ReadOnlyEntriesInsideATreeGo) {
  drive_.write("tree\\ro\\f.txt", "f");
  drive_.write("tree\\g.txt", "g");
  namespace fs = std::filesystem;
  fs::permissions(drive_.posix("tree/g.txt"), fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(drive_.posix("tree/ro"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(remove("tree"), 0);
  EXPECT_FALSE(drive_.exists("tree"));
}

}  // namespace
}  // namespace winport_test
