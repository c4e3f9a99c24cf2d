// Attributes, directory creation and removal, and file deletion.
#include <winport/fileapi.h>

#include <unistd.h>

#include <filesystem>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

class RemovalTest : public WinportTest {
 protected:
  void makeReadOnly(const std::string& rel) const {
    std::filesystem::permissions(drive_.posix(rel), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
};

// A symbolic link answers with what it leads to.
TEST_F(RemovalTest, AttributesFollowLinks) {
  VELLUM_SKIP_UNDER_WINE("Wine has no symbolic links");
  drive_.write("f.txt", "12345");
  std::filesystem::create_symlink(drive_.posix("f.txt"), drive_.posix("link"));
  EXPECT_EQ(winport::GetFileAttributesW(path("link").c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(winport::GetFileAttributesExW(path("link").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
}

TEST_F(RemovalTest, AttributesTellDirectoriesReadOnlyFilesAndSizes) {
  drive_.write("f.txt", "12345");
  drive_.write("ro.txt", "1");
  makeReadOnly("ro.txt");
  drive_.mkdir("dir");
  struct Case {
    std::string rel;
    DWORD attributes;
    DWORD size;
  } cases[] = {
      {"f.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
      {"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 1},
      {"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"dir\\", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winport::GetFileAttributesW(path(c.rel).c_str()), c.attributes) << c.rel;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(winport::GetFileAttributesExW(path(c.rel).c_str(), GetFileExInfoStandard, &data))
        << c.rel;
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.rel;
    EXPECT_EQ(data.nFileSizeLow, c.size) << c.rel;
    EXPECT_EQ(data.nFileSizeHigh, 0u) << c.rel;
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u) << c.rel;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_FALSE(winport::GetFileAttributesExW(path("f.txt").c_str(), GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(
      winport::GetFileAttributesExW(path("missing").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(winport::GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RemovalTest, AttributeQueriesIgnoreExclusiveOpens) {
  drive_.write("f.txt", "x");
  Handle h = open("f.txt", kRW, 0, OPEN_EXISTING);
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(winport::GetFileAttributesW(path("f.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(RemovalTest, CreateDirectoryErrors) {
  drive_.write("file", "x");
  drive_.mkdir("dir");
  struct Case {
    std::string rel;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"new", TRUE, 0},
      {"new2\\", TRUE, 0},
      {"dir", FALSE, ERROR_ALREADY_EXISTS},
      {"file", FALSE, ERROR_ALREADY_EXISTS},
      {"", FALSE, ERROR_ALREADY_EXISTS},  // the drive's root
      {".", FALSE, ERROR_ALREADY_EXISTS},
      {"missing\\new", FALSE, ERROR_PATH_NOT_FOUND},
      {"file\\new", FALSE, ERROR_PATH_NOT_FOUND},
      {"a*b", FALSE, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    winport::SetLastError(0xAA);
    EXPECT_EQ(winport::CreateDirectoryW(path(c.rel).c_str(), nullptr), c.ok) << c.rel;
    EXPECT_EQ(winport::GetLastError(), c.ok ? 0xAAu : c.error) << c.rel;
  }
  EXPECT_TRUE(drive_.isDir("new") && drive_.isDir("new2"));
}

TEST_F(RemovalTest, RemoveDirectoryErrors) {
  drive_.write("full\\f.txt", "x");
  drive_.write("file", "x");
  drive_.mkdir("empty");
  struct Case {
    std::string rel;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {"full", FALSE, ERROR_DIR_NOT_EMPTY},
      {"file", FALSE, ERROR_DIRECTORY},
      {"missing", FALSE, ERROR_FILE_NOT_FOUND},
      {"missing\\sub", FALSE, ERROR_PATH_NOT_FOUND},
      {"empty", TRUE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winport::RemoveDirectoryW(path(c.rel).c_str()), c.ok) << c.rel;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.rel;
    }
  }
  EXPECT_TRUE(drive_.exists("full\\f.txt"));
  EXPECT_TRUE(drive_.exists("file"));
  EXPECT_FALSE(drive_.exists("empty"));
}

TEST_F(RemovalTest, AReadOnlyDirectoryStays) {
  VELLUM_SKIP_UNDER_WINE("Wine removes a read-only directory; Windows refuses with 5");
  drive_.mkdir("ro");
  makeReadOnly("ro");
  EXPECT_FALSE(winport::RemoveDirectoryW(path("ro").c_str()));
  EXPECT_EQ(winport::GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(drive_.isDir("ro"));
}

TEST_F(RemovalTest, TheCurrentDirectoryIsInUse) {
  drive_.mkdir("cwd");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(drive_.posix("cwd"));
  EXPECT_FALSE(winport::RemoveDirectoryW(path("cwd").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  std::filesystem::current_path(before);
  EXPECT_TRUE(drive_.isDir("cwd"));
}

TEST_F(RemovalTest, DeleteFileErrors) {
  drive_.write("ro.txt", "x");
  makeReadOnly("ro.txt");
  drive_.mkdir("dir");
  drive_.write("f.txt", "x");
  struct Case {
    std::string rel;
    DWORD error;
  } cases[] = {
      {"ro.txt", ERROR_ACCESS_DENIED},   {"dir", ERROR_ACCESS_DENIED},
      {"missing", ERROR_FILE_NOT_FOUND}, {"missing\\f.txt", ERROR_PATH_NOT_FOUND},
      {"f.txt\\", ERROR_INVALID_NAME},   {"", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(winport::DeleteFileW(path(c.rel).c_str())) << c.rel;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.rel;
  }
  EXPECT_TRUE(drive_.exists("ro.txt") && drive_.isDir("dir") && drive_.exists("f.txt"));
  EXPECT_FALSE(winport::DeleteFileW(W("").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(RemovalTest, OpenFilesCanBeDeletedOnlyWhenTheyShareDelete) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine keeps a deleted file's name while a handle to it is open; Windows removes the name at "
      "once");
  drive_.write("f.txt", "x");
  struct Case {
    DWORD access;
    DWORD share;
    bool deletes;
  } cases[] = {
      {GENERIC_READ, kShareRW, false},
      {GENERIC_WRITE, kShareRW, false},
      {GENERIC_READ, kShareRW | FILE_SHARE_DELETE, true},
      {0, 0, true},  // a handle without data access is no obstacle
      {FILE_READ_ATTRIBUTES, 0, true},
  };
  for (const Case& c : cases) {
    drive_.write("f.txt", "x");
    Handle h = open("f.txt", c.access, c.share, OPEN_EXISTING);
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(winport::DeleteFileW(path("f.txt").c_str()) != FALSE, c.deletes)
        << std::hex << c.access;
    if (!c.deletes) {
      EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(drive_.exists("f.txt"), !c.deletes);
  }
}

}  // namespace
}  // namespace winport_test
