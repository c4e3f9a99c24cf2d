// MoveFileExW: renames that never replace, the handles that block them, and moves across file
// systems.
#include <winport/drives.h>
#include <winport/fileapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::string readPosix(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MoveFileTest : public WinportTest {
 protected:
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
      {"a.txt", "x.txt\\", FALSE, ERROR_INVALID_NAME},  // a separator after a file's name
      {"dir", "dir\\sub\\inside", FALSE, ERROR_INVALID_PARAMETER},
      {"", "x", FALSE, ERROR_ACCESS_DENIED},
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

TEST_F(MoveFileTest, ReplaceExistingIsNotOffered) {
  drive_.write("a.txt", "a");
  drive_.write("b.txt", "b");
  EXPECT_FALSE(move("a.txt", "b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(drive_.read("b.txt"), "b");
}

TEST_F(MoveFileTest, OpenHandlesBlockMoves) {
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

TEST_F(MoveFileTest, ReadOnlyFilesMove) {
  drive_.write("ro.txt", "r");
  std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(move("ro.txt", "moved.txt"));
  EXPECT_EQ(drive_.read("moved.txt"), "r");
}

// Drive S: on a second file system, when the machine has one beside the temporary directory.
class CrossDeviceMoveTest : public MoveFileTest {
 protected:
  void SetUp() override {
    MoveFileTest::SetUp();
    if (!SecondFileSystemDrive::availableBeside(drive_)) {
      GTEST_SKIP() << "no second file system beside the temporary directory";
    }
    ASSERT_TRUE(other_.map());
  }
  SecondFileSystemDrive other_;
};

TEST_F(CrossDeviceMoveTest, FilesAreCopiedThenRemovedDirectoriesStay) {
  drive_.write("a.txt", "data");
  const auto written =
      std::filesystem::last_write_time(drive_.posix("a.txt")) - std::chrono::hours(48);
  std::filesystem::last_write_time(drive_.posix("a.txt"), written);
  drive_.write("dir\\f.txt", "f");
  struct Case {
    std::string from, to;
    DWORD flags;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"T:\\a.txt", "S:\\a.txt", 0, FALSE, ERROR_NOT_SAME_DEVICE},
      {"T:\\dir", "S:\\dir", MOVEFILE_COPY_ALLOWED, FALSE, ERROR_NOT_SAME_DEVICE},
      {"T:\\a.txt", "S:\\a.txt", MOVEFILE_COPY_ALLOWED, TRUE, 0},
      {"S:\\a.txt", "T:\\dir\\f.txt", MOVEFILE_COPY_ALLOWED, FALSE, ERROR_ALREADY_EXISTS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winport::MoveFileExW(W(c.from).c_str(), W(c.to).c_str(), c.flags), c.ok) << c.from;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.from;
    }
  }
  EXPECT_FALSE(drive_.exists("a.txt"));
  EXPECT_EQ(readPosix(other_.root() / "a.txt"), "data");
  EXPECT_EQ(std::filesystem::last_write_time(other_.root() / "a.txt"),
            written);  // the copy keeps it
  EXPECT_EQ(drive_.read("dir\\f.txt"), "f");
  EXPECT_FALSE(std::filesystem::exists(other_.root() / "dir"));
}

}  // namespace
}  // namespace winport_test
