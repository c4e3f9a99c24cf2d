// MoveFileExW between two POSIX file systems: files are copied then removed.
#include <winport/drives.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "winport/posix/secondFileSystemDrive.h"
#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::string readPosix(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drive S: on a second file system, when the machine has one beside the temporary directory.
class CrossDeviceMoveTest : public WinportTest {
 protected:
  void SetUp() override {
    WinportTest::SetUp();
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
      {"T:\\dir", "S:\\dir", 0, FALSE, ERROR_NOT_SAME_DEVICE},
      {"T:\\dir", "S:\\dir", MOVEFILE_COPY_ALLOWED, FALSE, ERROR_ACCESS_DENIED},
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

// A read-only file cannot be deleted once copied: the copy, read-only too, stands at the
// destination and the source stays, and the move still succeeds.
TEST_F(CrossDeviceMoveTest, AReadOnlyFileIsCopiedAndStays) {
  for (DWORD flags : {MOVEFILE_COPY_ALLOWED, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING}) {
    std::filesystem::remove(other_.root() / "ro.txt");
    drive_.write("ro.txt", "r");
    std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_TRUE(winport::MoveFileExW(path("ro.txt").c_str(), W("S:\\ro.txt").c_str(), flags))
        << flags;
    EXPECT_EQ(readPosix(other_.root() / "ro.txt"), "r") << flags;
    EXPECT_TRUE(winport::GetFileAttributesW(W("S:\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY)
        << flags;
    EXPECT_EQ(drive_.read("ro.txt"), "r") << flags;
    std::filesystem::permissions(drive_.posix("ro.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(other_.root() / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// Across file systems a replacing move copies over the destination, then removes the source;
// a destination that a copy may not overwrite stays as it was.
TEST_F(CrossDeviceMoveTest, ReplacingAcrossFileSystemsCopiesOverAPlainFile) {
  struct Case {
    std::string from, to;
    DWORD flags;
    DWORD error;
    std::string afterwards;  // the destination's content
  } cases[] = {
      {"T:\\a.txt", "S:\\b.txt", MOVEFILE_REPLACE_EXISTING, ERROR_NOT_SAME_DEVICE, "b"},
      {"T:\\a.txt", "S:\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, 0, "a"},
      {"T:\\a.txt", "S:\\new.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, 0, "a"},
      {"T:\\a.txt", "S:\\ro.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED,
       ERROR_ACCESS_DENIED, "r"},
      {"T:\\a.txt", "S:\\dir", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED,
       ERROR_ACCESS_DENIED, ""},
      {"T:\\dir", "S:\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED,
       ERROR_ACCESS_DENIED, "b"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(other_.root());
    std::filesystem::create_directory(other_.root());
    std::ofstream(other_.root() / "b.txt") << "b";
    std::ofstream(other_.root() / "ro.txt") << "r";
    std::filesystem::permissions(other_.root() / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(other_.root() / "dir");
    drive_.write("a.txt", "a");
    drive_.write("dir\\f.txt", "f");
    const std::string at = c.from + " -> " + c.to + " flags " + std::to_string(c.flags);
    const BOOL moved = winport::MoveFileExW(W(c.from).c_str(), W(c.to).c_str(), c.flags);
    EXPECT_EQ(moved ? 0 : winport::GetLastError(), c.error) << at;
    const std::filesystem::path to = other_.root() / c.to.substr(3);
    if (!c.afterwards.empty()) {
      EXPECT_EQ(readPosix(to), c.afterwards) << at;
    }
    EXPECT_EQ(drive_.exists(c.from.substr(3)), c.error != 0) << at;
    // Nothing is left beside the destination but what the table above put there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other_.root()),
                            std::filesystem::directory_iterator()),
              c.to == "S:\\new.txt" && c.error == 0 ? 4 : 3)
        << at;
    std::filesystem::permissions(other_.root() / "ro.txt", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// A copy that the system refuses at any step fails with its error, leaves the destination as it
// was and nothing beside it, and the source stays; one that the system writes in pieces is whole.
TEST_F(CrossDeviceMoveTest, ACopyThatTheSystemRefusesLeavesNoTrace) {
  struct Case {
    const char* name;
    const char* to;  // S:\b.txt holds "b" and is replaced; S:\new.txt is new
    const char* call;
    unsigned long nth;
    int error;  // what `call` fails with; 0: the write moves one byte only
    DWORD lastError;
  } cases[] = {
      {"the copy's file", "S:\\new.txt", "open", 2, ENOSPC, ERROR_DISK_FULL},
      {"a read", "S:\\new.txt", "read", 1, EIO, ERROR_IO_DEVICE},
      {"a write", "S:\\new.txt", "write", 1, ENOSPC, ERROR_DISK_FULL},
      {"the times", "S:\\b.txt", "futimens", 1, EPERM, ERROR_ACCESS_DENIED},
      {"the flush", "S:\\b.txt", "fsync", 1, EIO, ERROR_IO_DEVICE},
      {"the copy's new name", "S:\\new.txt", "renameat2", 2, EIO, ERROR_IO_DEVICE},
      {"the copy's name over a file", "S:\\b.txt", "rename", 2, EIO, ERROR_IO_DEVICE},
      {"a write in pieces", "S:\\new.txt", "write", 1, 0, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(other_.root());
    std::filesystem::create_directory(other_.root());
    std::ofstream(other_.root() / "b.txt") << "b";
    drive_.write("a.txt", "data");
    if (c.error != 0) {
      winport::testing::failNthSystemCall(c.call, c.nth, c.error);
    } else {
      winport::testing::shortenNthSystemCall(c.call, c.nth, 1);
    }
    const BOOL moved = winport::MoveFileExW(path("a.txt").c_str(), W(c.to).c_str(),
                                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
    EXPECT_EQ(moved ? ERROR_SUCCESS : winport::GetLastError(), c.lastError) << c.name;
    const std::string to = std::string(c.to).substr(3);
    const bool replacing = to == "b.txt";
    EXPECT_EQ(readPosix(other_.root() / to), moved ? "data" : replacing ? "b" : "") << c.name;
    EXPECT_EQ(drive_.exists("a.txt"), !moved) << c.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other_.root()),
                            std::filesystem::directory_iterator()),
              moved && !replacing ? 2 : 1)
        << c.name;
  }
}

TEST_F(CrossDeviceMoveTest, ReplacingAcrossFileSystemsLeavesAHiddenDestination) {
  Handle made(winport::CreateFileW(W("S:\\h.txt").c_str(), GENERIC_WRITE, kShareRW, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
  ASSERT_TRUE(made.valid());
  made.close();
  if (!(winport::GetFileAttributesW(W("S:\\h.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN)) {
    GTEST_SKIP() << "the second file system keeps no extended attributes";
  }
  drive_.write("a.txt", "a");
  EXPECT_FALSE(winport::MoveFileExW(path("a.txt").c_str(), W("S:\\h.txt").c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(readPosix(other_.root() / "h.txt"), "");
  EXPECT_EQ(drive_.read("a.txt"), "a");
}

}  // namespace
}  // namespace winport_test
