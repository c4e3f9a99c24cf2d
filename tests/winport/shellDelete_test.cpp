// SHFileOperationW's delete: its result codes, trees, handles in use, read-only files and
// wildcards.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

TEST_F(ShellDeleteTest, PathsOutsideAnyDrive) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 2 for a name on a missing drive and 66 for a server it cannot reach; "
      "Windows takes the missing drive for a missing folder (124) and answers 53 for the server");
  EXPECT_EQ(shellDelete({W("Q:\\x")}, kRecursive), DE_INVALIDFILES);
  EXPECT_EQ(shellDelete({W("\\\\server\\share\\x")}, kRecursive), int(ERROR_BAD_NETPATH));
}

TEST_F(ShellDeleteTest, NoRequestIsRefused) {
  EXPECT_EQ(winport::SHFileOperationW(nullptr), int(ERROR_INVALID_PARAMETER));
}

TEST_F(ShellDeleteTest, AnEmptyListNamesNoValidFile) {
  VELLUM_SKIP_UNDER_WINE("Wine answers 5 for an empty list of names; Windows answers 124");
  EXPECT_EQ(shellDelete({}, kRecursive), DE_INVALIDFILES);
}

using Names = std::set<std::string>;

// Folder d of the drive holds kAllNames; each case deletes a pattern and names what stays in d.
struct WildcardCase {
  std::string rel;
  FILEOP_FLAGS flags;
  int result;
  Names left;
};
const Names kAllNames = {"a.txt", "b.txt", "ab.log", "sub", "sub2"};

class ShellDeleteWildcardTest : public ShellDeleteTest {
 protected:
  void expectDeletes(const std::vector<WildcardCase>& cases) {
    for (const WildcardCase& c : cases) {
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
};

// A wildcard in the last name deletes what it matches in that folder: files, and folders with
// everything in them unless FOF_FILESONLY is given.
TEST_F(ShellDeleteWildcardTest, WildcardsInTheLastNameDeleteWhatTheyMatch) {
  expectDeletes({
      {"d\\*", kRecursive, 0, {}},
      {"d\\*", kFilesOnly, 0, {"sub", "sub2"}},
      {"d\\*.*", kFilesOnly, 0, {"sub", "sub2"}},
      {"d\\*.txt", kRecursive, 0, {"ab.log", "sub", "sub2"}},
      {"d\\?.txt", kRecursive, 0, {"ab.log", "sub", "sub2"}},
      {"d\\a?.*", kRecursive, 0, {"a.txt", "b.txt", "sub", "sub2"}},
      {"d\\s*", kRecursive, 0, {"a.txt", "b.txt", "ab.log"}},
      {"d\\sub?", kFilesOnly, 0, kAllNames},
      {"d/*.log", kRecursive, 0, {"a.txt", "b.txt", "sub", "sub2"}},
  });
}

// A pattern whose folder is missing matches nothing there, and one in a folder's name is no name.
TEST_F(ShellDeleteWildcardTest, PatternsOutsideTheLastNameOrUnderAMissingFolderFail) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 0 for a pattern under a missing folder and for a pattern in a folder's "
      "name; Windows answers 124 and 123");
  expectDeletes({
      {"missing\\*", kRecursive, DE_INVALIDFILES, kAllNames},
      {"d*\\a.txt", kRecursive, int(ERROR_INVALID_NAME), kAllNames},
  });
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
  VELLUM_SKIP_UNDER_WINE(
      "Wine deletes the tree's other files before it meets the one in use, and keeps a "
      "delete-pending file's name so its folder cannot go (145); Windows leaves the tree whole "
      "and removes the pending name at once");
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
  VELLUM_SKIP_UNDER_WINE(
      "Wine deletes the tree's files before it meets the current directory; Windows leaves "
      "the tree whole");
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
  VELLUM_SKIP_UNDER_WINE(
      "Wine has no symbolic links, and deletes the tree's other files before it meets the one "
      "in use; Windows leaves the tree whole");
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
