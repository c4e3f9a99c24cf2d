// MoveFileExW: renames that never replace, and the handles that block them.
#include <winport/fileapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class MoveFileTest : public WinportTest {
 protected:
  // Removes everything the drive holds but its root and the scratch marker.
  void emptyDrive() const {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(drive_.root())) {
      if (entry.path().filename() == vellum_test::kScratchDriveMarker) continue;
      std::error_code ignored;
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      fs::remove_all(entry.path());
    }
  }
  BOOL move(const std::string& from, const std::string& to,
            DWORD flags = MOVEFILE_COPY_ALLOWED) const {
    return winport::MoveFileExW(path(from).c_str(), path(to).c_str(), flags);
  }
};

TEST_F(MoveFileTest, MovesNeverReplace) {
  struct Case {
    std::string from, to;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"a.txt", "b.txt", FALSE, ERROR_ALREADY_EXISTS},
      {"a.txt", "emptyDir", FALSE, ERROR_ALREADY_EXISTS},
      {"dir", "emptyDir", FALSE, ERROR_ALREADY_EXISTS},  // POSIX rename would replace it
      {"dir", "b.txt", FALSE, ERROR_ALREADY_EXISTS},
      {"missing", "x", FALSE, ERROR_FILE_NOT_FOUND},
      {"missing\\a", "x", FALSE, ERROR_PATH_NOT_FOUND},
      {"a.txt", "missing\\x", FALSE, ERROR_PATH_NOT_FOUND},
      {"a.txt", "bad?name", FALSE, ERROR_INVALID_NAME},
      {"dir", "dir\\sub\\inside", FALSE, ERROR_INVALID_PARAMETER},
      {"a.txt", "a.txt", TRUE, 0},
      {"a.txt", "c.txt", TRUE, 0},
      {"dir", "moved\\", TRUE, 0},
  };
  drive_.write("a.txt", "a");
  drive_.write("b.txt", "b");
  drive_.write("dir\\sub\\f.txt", "f");
  drive_.mkdir("emptyDir");
  for (const Case& c : cases) {
    EXPECT_EQ(move(c.from, c.to), c.ok) << c.from << " -> " << c.to;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.from << " -> " << c.to;
    }
  }
  EXPECT_EQ(drive_.read("b.txt"), "b");
  EXPECT_EQ(drive_.read("c.txt"), "a");
  EXPECT_TRUE(drive_.isDir("emptyDir"));
  EXPECT_EQ(drive_.read("moved\\sub\\f.txt"), "f");
  EXPECT_FALSE(drive_.exists("x.txt"));
}

TEST_F(MoveFileTest, NeitherAFileNameEndingInASeparatorNorTheRootIsMoved) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 267 for a file's new name that ends in a separator and 87 for moving a "
      "drive's root; Windows answers 123 and 5");
  struct Case {
    std::string from, to;
    DWORD error;
  } cases[] = {
      {"a.txt", "x.txt\\", ERROR_INVALID_NAME},
      {"", "x", ERROR_ACCESS_DENIED},
  };
  drive_.write("a.txt", "a");
  for (const Case& c : cases) {
    EXPECT_FALSE(move(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(drive_.read("a.txt"), "a");
  EXPECT_FALSE(drive_.exists("x.txt") || drive_.exists("x"));
}

// Each case starts from the same drive: a.txt, b.txt, read-only ro.txt, hidden hidden.txt,
// dir\f.txt and emptyDir.
struct ReplaceCase {
  std::string from, to;
  std::string heldOpen;  // a file held open while the move is tried; none when empty
  DWORD heldAccess, heldShare;
  DWORD error;             // 0: the move succeeds
  std::string afterwards;  // what `to` holds then: a file's content, or "<dir>"
};

class ReplaceExistingTest : public MoveFileTest {
 protected:
  void expectMoves(const std::vector<ReplaceCase>& cases) {
    for (const ReplaceCase& c : cases) {
      emptyDrive();
      drive_.write("a.txt", "a");
      drive_.write("b.txt", "b");
      drive_.write("ro.txt", "r");
      std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
      Handle hidden =
          open("hidden.txt", GENERIC_WRITE, kShareRW, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
      hidden.close();
      drive_.write("dir\\f.txt", "f");
      drive_.mkdir("emptyDir");
      const std::string at =
          c.from + " -> " + c.to + (c.heldOpen.empty() ? "" : " holding ") + c.heldOpen;
      Handle held(c.heldOpen.empty()
                      ? INVALID_HANDLE_VALUE
                      : winport::CreateFileW(path(c.heldOpen).c_str(), c.heldAccess, c.heldShare,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_EQ(held.valid(), !c.heldOpen.empty()) << at;
      winport::SetLastError(0);
      const BOOL moved = move(c.from, c.to, MOVEFILE_REPLACE_EXISTING);
      EXPECT_EQ(moved ? 0 : winport::GetLastError(), c.error) << at;
      std::string target = c.to;
      if (!target.empty() && target.back() == '\\') target.pop_back();
      if (c.afterwards == "<dir>") {
        EXPECT_TRUE(drive_.isDir(target)) << at;
      } else if (!c.afterwards.empty()) {
        EXPECT_EQ(drive_.read(target), c.afterwards) << at;
      }
      const bool sourceStays = c.error != 0 || c.from == c.to;
      EXPECT_EQ(drive_.exists(c.from), sourceStays && c.from != "missing") << at;
      if (c.from == "dir" && !sourceStays) {
        EXPECT_EQ(drive_.read(c.to + "\\f.txt"), "f") << at;
      }
    }
  }
};

// MOVEFILE_REPLACE_EXISTING puts the source in the place of an existing file in one step; a
// directory, a read-only file or an open file at the destination is refused, and then nothing
// changes.
TEST_F(ReplaceExistingTest, ReplacesOnlyAFileThatIsFreeToGo) {
  expectMoves({
      {"a.txt", "new.txt", "", 0, 0, 0, "a"},
      {"a.txt", "b.txt", "", 0, 0, 0, "a"},
      {"a.txt", "a.txt", "", 0, 0, 0, "a"},
      {"a.txt", "hidden.txt", "", 0, 0, 0, "a"},
      {"a.txt", "emptyDir", "", 0, 0, ERROR_ACCESS_DENIED, "<dir>"},
      {"a.txt", "dir", "", 0, 0, ERROR_ACCESS_DENIED, "<dir>"},
      {"a.txt", "", "", 0, 0, ERROR_ACCESS_DENIED, "<dir>"},
      {"dir", "emptyDir", "", 0, 0, ERROR_ACCESS_DENIED, "<dir>"},
      {"dir", "b.txt", "", 0, 0, 0, "<dir>"},
      // Whoever holds the destination open, whatever it shares, keeps it.
      {"a.txt", "b.txt", "b.txt", GENERIC_READ, kShareRW, ERROR_ACCESS_DENIED, "b"},
      {"a.txt", "b.txt", "b.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, ERROR_ACCESS_DENIED,
       "b"},
      {"a.txt", "b.txt", "b.txt", 0, 0, ERROR_ACCESS_DENIED, "b"},
      // The source follows the rules of every move.
      {"a.txt", "b.txt", "a.txt", GENERIC_READ, kShareRW, ERROR_SHARING_VIOLATION, "b"},
      {"a.txt", "b.txt", "a.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, 0, "a"},
      {"missing", "b.txt", "", 0, 0, ERROR_FILE_NOT_FOUND, "b"},
      {"a.txt", "missing\\b.txt", "", 0, 0, ERROR_PATH_NOT_FOUND, ""},
  });
}

TEST_F(ReplaceExistingTest, RefusesAReadOnlyFileAndANameEndingInASeparator) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's MOVEFILE_REPLACE_EXISTING replaces a read-only destination and answers 267 for a new "
      "name ending in a separator; Windows answers 5 and 123");
  expectMoves({
      {"a.txt", "ro.txt", "", 0, 0, ERROR_ACCESS_DENIED, "r"},
      {"a.txt", "b.txt\\", "", 0, 0, ERROR_INVALID_NAME, "b"},
  });
}

// The name now holds the moved file, with its own attributes and identity.
TEST_F(MoveFileTest, AReplacedNameHoldsTheMovedFile) {
  Handle hidden = open("old.txt", GENERIC_WRITE, kShareRW, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
  hidden.close();
  drive_.write("new.txt", "new");
  BY_HANDLE_FILE_INFORMATION before{}, after{};
  {
    Handle h = open("new.txt", 0, 0, OPEN_EXISTING);
    ASSERT_TRUE(winport::GetFileInformationByHandle(h.get(), &before));
  }
  ASSERT_TRUE(move("new.txt", "old.txt", MOVEFILE_REPLACE_EXISTING));
  Handle h = open("old.txt", 0, 0, OPEN_EXISTING);
  ASSERT_TRUE(winport::GetFileInformationByHandle(h.get(), &after));
  EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow);
  EXPECT_EQ(after.nFileIndexHigh, before.nFileIndexHigh);
  EXPECT_EQ(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(drive_.read("old.txt"), "new");
  EXPECT_FALSE(drive_.exists("new.txt"));
}

TEST_F(MoveFileTest, OpenHandlesBlockMoves) {
  VELLUM_SKIP_UNDER_WINE("Wine renames a folder that holds an open file; Windows refuses with 5");
  struct Case {
    std::string open;  // the file held open
    DWORD access, share;
    std::string from;
    bool moves;
    DWORD error;
  } cases[] = {
      {"d\\f.txt", GENERIC_READ, kShareRW, "d\\f.txt", false, ERROR_SHARING_VIOLATION},
      {"d\\f.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, "d\\f.txt", true, 0},
      {"d\\f.txt", 0, 0, "d\\f.txt", true, 0},
      // A directory holding an open file does not move, whatever the file shares.
      {"d\\f.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, "d", false, ERROR_ACCESS_DENIED},
      {"d\\deep\\g.txt", 0, 0, "d", false, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(drive_.posix("d"));
    std::filesystem::remove_all(drive_.posix("to"));
    drive_.write("d\\f.txt", "f");
    drive_.write("d\\deep\\g.txt", "g");
    Handle h = open(c.open, c.access, c.share, OPEN_EXISTING);
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(move(c.from, "to") != FALSE, c.moves) << c.open << " moving " << c.from;
    if (!c.moves) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.from;
    }
    EXPECT_EQ(drive_.exists(c.from), !c.moves) << c.from;
  }
}

TEST_F(MoveFileTest, AMovedOpenFileIsStillTrackedUnderItsNewName) {
  VELLUM_SKIP_UNDER_WINE("Wine renames a folder that holds an open file; Windows refuses with 5");
  drive_.write("a.txt", "a");
  Handle h = open("a.txt", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_TRUE(move("a.txt", "b.txt"));
  drive_.mkdir("dir");
  ASSERT_TRUE(move("b.txt", "dir\\b.txt"));
  EXPECT_FALSE(move("dir", "dir2"));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  h.close();
  EXPECT_TRUE(move("dir", "dir2"));
}

// MOVEFILE_WRITE_THROUGH moves as the other flags say and then writes the folders whose entries
// changed to the disk, the source's and the destination's, before the call returns.
TEST_F(MoveFileTest, AWriteThroughMoveMovesAsWithoutAndThenWritesItsFoldersOut) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine accepts MOVEFILE_CREATE_HARDLINK and makes the link; Windows refuses it with 87");
  struct Case {
    std::string from, to;
    DWORD flags;
    DWORD error;             // 0: the move succeeds
    std::string afterwards;  // what `to` holds then: a file's content, or "<dir>"
  } cases[] = {
      {"a.txt", "renamed.txt", 0, 0, "a"},
      {"a.txt", "sub\\a.txt", MOVEFILE_COPY_ALLOWED, 0, "a"},
      {"dir", "dir2", MOVEFILE_COPY_ALLOWED, 0, "<dir>"},
      {"a.txt", "b.txt", MOVEFILE_REPLACE_EXISTING, 0, "a"},
      {"a.txt", "b.txt", 0, ERROR_ALREADY_EXISTS, "b"},
      {"missing", "x.txt", 0, ERROR_FILE_NOT_FOUND, ""},
      {"a.txt", "x.txt", 0x10, ERROR_INVALID_PARAMETER, ""},
  };
  for (const Case& c : cases) {
    const std::string row = c.from + " -> " + c.to + " with flags " + std::to_string(c.flags);
    for (const char* name : {"a.txt", "b.txt", "renamed.txt", "x.txt", "dir", "dir2", "sub"}) {
      std::filesystem::remove_all(drive_.posix(name));
    }
    drive_.mkdir("sub");
    drive_.write("a.txt", "a");
    drive_.write("b.txt", "b");
    drive_.write("dir\\f.txt", "f");
    winport::testing::reset();
    const BOOL moved = move(c.from, c.to, c.flags | MOVEFILE_WRITE_THROUGH);
#if !defined(_WIN32)
    const unsigned long systemCalls = winport::testing::systemCallCount();
#endif
    EXPECT_EQ(moved != FALSE, c.error == 0) << row;
    if (c.error != 0) {
      EXPECT_EQ(winport::GetLastError(), c.error) << row;
    } else {
      EXPECT_FALSE(drive_.exists(c.from)) << row;
#if !defined(_WIN32)
      // The same move again without the flag, for the count of system calls it needs (POSIX
      // counts them).
      ASSERT_TRUE(move(c.to, c.from, c.flags)) << row;
      winport::testing::reset();
      ASSERT_TRUE(move(c.from, c.to, c.flags)) << row;
      EXPECT_GT(systemCalls, winport::testing::systemCallCount()) << row;
#endif
    }
    if (c.afterwards == "<dir>") {
      EXPECT_TRUE(drive_.isDir(c.to)) << row;
    } else if (!c.afterwards.empty()) {
      EXPECT_EQ(drive_.read(c.to), c.afterwards) << row;
    } else {
      EXPECT_FALSE(drive_.exists(c.to)) << row;
    }
  }
}

TEST_F(MoveFileTest, ReadOnlyFilesMove) {
  drive_.write("ro.txt", "r");
  std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(move("ro.txt", "moved.txt"));
  EXPECT_EQ(drive_.read("moved.txt"), "r");
}
}  // namespace
}  // namespace winport_test
