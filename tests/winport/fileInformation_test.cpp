// Directory handles (CreateFileW with FILE_FLAG_BACKUP_SEMANTICS) and GetFileInformationByHandle:
// which opens of a directory succeed, what such a handle answers, and a file's identity (volume
// serial number and file index), equal for one file or folder under every spelling.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareRW | FILE_SHARE_DELETE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kBackup = FILE_FLAG_BACKUP_SEMANTICS;

struct Identity {
  DWORD serial, high, low;
  bool operator==(const Identity& o) const {
    return serial == o.serial && high == o.high && low == o.low;
  }
};

class FileInformationTest : public WinportTest {
 protected:
  // The identity of what `rel` names, opened for attributes only; fails the test when the open or
  // the query fails.
  Identity identityOf(const std::string& rel) const {
    Handle h = open(rel, 0, 0, OPEN_EXISTING, kBackup);
    EXPECT_TRUE(h.valid()) << rel << ": " << winport::GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(winport::GetFileInformationByHandle(h.get(), &info))
        << rel << ": " << winport::GetLastError();
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  }
};

// Each case opens a name on a drive holding dir and file.txt.
struct BackupOpenCase {
  std::string rel;
  DWORD access, share, disposition, flags;
  bool opens;
  DWORD lastError;
};

class BackupOpenTest : public FileInformationTest {
 protected:
  void expectOpens(const std::vector<BackupOpenCase>& cases) {
    drive_.mkdir("dir");
    drive_.write("file.txt", "x");
    for (const BackupOpenCase& c : cases) {
      winport::SetLastError(0xDEAD);
      Handle h = open(c.rel, c.access, c.share, c.disposition, c.flags);
      const std::string at = "'" + c.rel + "' disposition " + std::to_string(c.disposition) +
                             " flags " + std::to_string(c.flags);
      EXPECT_EQ(h.valid(), c.opens) << at;
      EXPECT_EQ(winport::GetLastError(), c.lastError) << at;
    }
    EXPECT_TRUE(drive_.isDir("dir"));
    EXPECT_EQ(drive_.read("file.txt"), "x");
    EXPECT_EQ(winport::testing::openHandleCount(), 0u);
  }
};

TEST_F(BackupOpenTest, DirectoriesOpenOnlyWithBackupSemantics) {
  expectOpens({
      {"dir", 0, 0, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      {"dir", FILE_READ_ATTRIBUTES, 0, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      {"dir", GENERIC_READ, kShareRW, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      {"dir", kRW, kShareRW, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      {"dir", GENERIC_READ, kShareRW, OPEN_ALWAYS, kBackup, true, ERROR_ALREADY_EXISTS},
      {"dir\\", GENERIC_READ, kShareRW, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      {"", 0, kShareRW, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},  // the drive's root
      {"file.txt", GENERIC_READ, kShareRW, OPEN_EXISTING, kBackup, true, ERROR_SUCCESS},
      // A directory is never created, truncated or replaced by an open.
      {"dir", kRW, kShareRW, CREATE_NEW, kBackup, false, ERROR_FILE_EXISTS},
      // Without the flag a directory does not open, whatever the access.
      {"dir", 0, 0, OPEN_EXISTING, 0, false, ERROR_ACCESS_DENIED},
      {"dir", GENERIC_READ, kShareRW, OPEN_EXISTING, 0, false, ERROR_ACCESS_DENIED},
      {"missing", 0, kShareRW, OPEN_EXISTING, kBackup, false, ERROR_FILE_NOT_FOUND},
      {"missing\\dir", 0, kShareRW, OPEN_EXISTING, kBackup, false, ERROR_PATH_NOT_FOUND},
      {"file.txt\\", 0, kShareRW, OPEN_EXISTING, kBackup, false, ERROR_INVALID_NAME},
  });
}

// A directory is never replaced or truncated by an open.
TEST_F(BackupOpenTest, ADirectoryIsNeitherReplacedNorTruncated) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 80 for an existing directory opened with CREATE_ALWAYS or TRUNCATE_EXISTING "
      "and backup semantics; Windows answers 5, or 87 without write access");
  expectOpens({
      {"dir", kRW, kShareRW, CREATE_ALWAYS, kBackup, false, ERROR_ACCESS_DENIED},
      {"dir", kRW, kShareRW, TRUNCATE_EXISTING, kBackup, false, ERROR_ACCESS_DENIED},
      {"dir", GENERIC_READ, kShareRW, TRUNCATE_EXISTING, kBackup, false, ERROR_INVALID_PARAMETER},
  });
}

// A directory has no data: transfers fail, its size is 0, and only a handle that may write can
// flush it.
TEST_F(FileInformationTest, ADirectoryHandleTransfersNoData) {
  VELLUM_SKIP_UNDER_WINE("Wine answers 6 for WriteFile on a directory's handle; Windows answers 1");
  drive_.mkdir("dir");
  Handle reader = open("dir", GENERIC_READ, kShareRW, OPEN_EXISTING, kBackup);
  Handle writer = open("dir", kRW, kShareRW, OPEN_EXISTING, kBackup);
  Handle none = open("dir", 0, kShareRW, OPEN_EXISTING, kBackup);
  ASSERT_TRUE(reader.valid() && writer.valid() && none.valid());
  char buffer[8];
  DWORD done = 7;
  LARGE_INTEGER size{};
  size.QuadPart = 99;
  // A transfer sets its count to 0 before it fails; the other calls leave it alone.
  const struct {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;  // 0: the call succeeds
    DWORD doneAfter;
  } cases[] = {
      {"ReadFile",
       [&] { return winport::ReadFile(reader.get(), buffer, sizeof buffer, &done, nullptr); },
       ERROR_INVALID_FUNCTION, 0},
      {"ReadFile without read access",
       [&] { return winport::ReadFile(none.get(), buffer, sizeof buffer, &done, nullptr); },
       ERROR_ACCESS_DENIED, 0},
      {"WriteFile", [&] { return winport::WriteFile(writer.get(), "x", 1, &done, nullptr); },
       ERROR_INVALID_FUNCTION, 0},
      {"WriteFile without write access",
       [&] { return winport::WriteFile(reader.get(), "x", 1, &done, nullptr); },
       ERROR_ACCESS_DENIED, 0},
      {"SetEndOfFile", [&] { return winport::SetEndOfFile(writer.get()); }, ERROR_INVALID_PARAMETER,
       7},
      {"FlushFileBuffers without write access",
       [&] { return winport::FlushFileBuffers(reader.get()); }, ERROR_ACCESS_DENIED, 7},
      {"FlushFileBuffers", [&] { return winport::FlushFileBuffers(writer.get()); }, 0, 7},
      {"GetFileSizeEx", [&] { return winport::GetFileSizeEx(none.get(), &size); }, 0, 7},
  };
  for (const auto& c : cases) {
    winport::SetLastError(0xDEAD);
    done = 7;
    EXPECT_EQ(c.call() != FALSE, c.error == 0) << c.name;
    if (c.error != 0) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(done, c.doneAfter) << c.name;
  }
  EXPECT_EQ(size.QuadPart, 0);
  EXPECT_EQ(winport::GetFileSize(none.get(), nullptr), 0u);
  EXPECT_TRUE(drive_.isDir("dir"));
}

// Handles of a directory follow the share rules of files, and keep the directory from being
// removed or moved unless they share delete.
TEST_F(FileInformationTest, DirectoryHandlesShareAndBlockAsFilesDo) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine keeps a removed directory's name while a handle to it is open; Windows removes the "
      "name at once");
  struct Case {
    DWORD access, share;
    bool secondReaderOpens;  // GENERIC_READ sharing read and write
    bool removable;          // RemoveDirectoryW, MoveFileExW and the shell's delete
  } cases[] = {
      {0, 0, true, true},
      {FILE_READ_ATTRIBUTES, 0, true, true},
      {GENERIC_READ, 0, false, false},
      {GENERIC_READ, kShareRW, true, false},
      {GENERIC_READ, kShareAll, true, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(drive_.posix("moved"));
    drive_.mkdir("d\\empty");
    const std::string at = std::to_string(c.access) + "/" + std::to_string(c.share);
    Handle held = open("d\\empty", c.access, c.share, OPEN_EXISTING, kBackup);
    ASSERT_TRUE(held.valid()) << at;
    Handle second = open("d\\empty", GENERIC_READ, kShareRW, OPEN_EXISTING, kBackup);
    EXPECT_EQ(second.valid(), c.secondReaderOpens) << at;
    second.close();
    const DWORD refusal = c.removable ? 0 : ERROR_SHARING_VIOLATION;
    if (!c.removable) {
      const vcore::vx_wstring tree = path("d") + vcore::vx_wstring(2, 0);
      SHFILEOPSTRUCTW op{};
      op.wFunc = FO_DELETE;
      op.pFrom = sdkString(tree);
      op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
      EXPECT_EQ(winport::SHFileOperationW(&op), static_cast<int>(ERROR_SHARING_VIOLATION)) << at;
    }
    EXPECT_EQ(winport::MoveFileExW(path("d\\empty").c_str(), path("moved").c_str(), 0)
                  ? 0
                  : winport::GetLastError(),
              refusal)
        << at;
    const std::string left = c.removable ? "moved" : "d\\empty";
    EXPECT_EQ(winport::RemoveDirectoryW(path(left).c_str()) ? 0 : winport::GetLastError(), refusal)
        << at;
    EXPECT_EQ(drive_.isDir(left), !c.removable) << at;
  }
}

// Asking to open a reparse point itself changes nothing for a name that is none: a folder held
// so is a plain folder, and keeps its name while held.
TEST_F(FileInformationTest, AFolderOpenedAsAReparsePointIsAPlainFolder) {
  drive_.write("dir\\f.txt", "x");
  Handle held = open("dir", FILE_LIST_DIRECTORY, kShareRW, OPEN_EXISTING,
                     kBackup | FILE_FLAG_OPEN_REPARSE_POINT);
  ASSERT_TRUE(held.valid()) << winport::GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(winport::GetFileInformationByHandle(held.get(), &info));
  EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(winport::MoveFileExW(path("dir").c_str(), path("moved").c_str(), 0));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(winport::DeleteFileW(path("dir\\f.txt").c_str())) << winport::GetLastError();
  Handle file = open("dir2.txt", GENERIC_WRITE, kShareRW, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  EXPECT_TRUE(file.valid()) << winport::GetLastError();
  DWORD written = 0;
  EXPECT_TRUE(winport::WriteFile(file.get(), "x", 1, &written, nullptr));
}

TEST_F(FileInformationTest, ADirectoryOpenedToBeDeletedGoesWithItsLastHandle) {
  drive_.mkdir("doomed");
  Handle first = open("doomed", 0, kShareAll, OPEN_EXISTING, kBackup | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_TRUE(first.valid());
  Handle second = open("doomed", 0, kShareAll, OPEN_EXISTING, kBackup);
  ASSERT_TRUE(second.valid());
  first.close();
  EXPECT_TRUE(drive_.isDir("doomed"));
  second.close();
  EXPECT_FALSE(drive_.exists("doomed"));
}

TEST_F(FileInformationTest, OneFolderHasOneIdentityUnderEverySpelling) {
  drive_.mkdir("docs\\report_files");
  drive_.mkdir("docs\\other");
  const Identity folder = identityOf("docs\\report_files");
  EXPECT_NE(folder.serial, 0u);
  EXPECT_NE(folder.high | folder.low, 0u);
  const std::string same[] = {
      "docs/report_files",
      "docs\\report_files\\",
      "docs\\.\\report_files",
      "docs\\\\report_files",
      "docs\\other\\..\\report_files",
      "docs\\report_files.",
      ".\\docs//.\\report_files\\",
      "docs\\report_files\\..\\report_files",
  };
  for (const std::string& spelling : same) {
    EXPECT_EQ(identityOf(spelling), folder) << spelling;
  }
  const std::string others[] = {"docs", "docs\\other", ""};
  for (const std::string& other : others) {
    const Identity identity = identityOf(other);
    EXPECT_EQ(identity.serial, folder.serial) << other;
    EXPECT_FALSE(identity == folder) << other;
  }
}

TEST_F(FileInformationTest, AFileIsDescribedAsWindowsDescribesIt) {
  Handle made = open("f.txt", kRW, kShareRW, CREATE_NEW);
  ASSERT_TRUE(made.valid());
  DWORD done = 0;
  ASSERT_TRUE(winport::WriteFile(made.get(), "hello", 5, &done, nullptr));
  BY_HANDLE_FILE_INFORMATION file{};
  ASSERT_TRUE(winport::GetFileInformationByHandle(made.get(), &file));
  EXPECT_TRUE(file.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(file.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(file.nFileSizeHigh, 0u);
  EXPECT_EQ(file.nFileSizeLow, 5u);
  EXPECT_EQ(file.nNumberOfLinks, 1u);
  EXPECT_NE(file.nFileIndexHigh | file.nFileIndexLow, 0u);
  EXPECT_NE(file.ftLastWriteTime.dwHighDateTime, 0u);
  // Another handle of the same file, and the folder holding it.
  Handle again = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION second{};
  ASSERT_TRUE(winport::GetFileInformationByHandle(again.get(), &second));
  EXPECT_EQ(second.dwVolumeSerialNumber, file.dwVolumeSerialNumber);
  EXPECT_EQ(second.nFileIndexHigh, file.nFileIndexHigh);
  EXPECT_EQ(second.nFileIndexLow, file.nFileIndexLow);
  Handle root = open("", 0, kShareRW, OPEN_EXISTING, kBackup);
  BY_HANDLE_FILE_INFORMATION folder{};
  ASSERT_TRUE(winport::GetFileInformationByHandle(root.get(), &folder));
  EXPECT_TRUE(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(folder.nFileSizeLow, 0u);
  EXPECT_EQ(folder.dwVolumeSerialNumber, file.dwVolumeSerialNumber);
  EXPECT_NE(folder.nFileIndexLow, file.nFileIndexLow);
}

// A rename keeps the file's identity.
TEST_F(FileInformationTest, AMovedFileKeepsItsIdentity) {
  drive_.write("a.txt", "a");
  drive_.mkdir("dir\\sub");
  const Identity file = identityOf("a.txt");
  const Identity folder = identityOf("dir");
  ASSERT_TRUE(winport::MoveFileExW(path("a.txt").c_str(), path("b.txt").c_str(), 0));
  ASSERT_TRUE(winport::MoveFileExW(path("dir").c_str(), path("moved").c_str(), 0));
  EXPECT_EQ(identityOf("b.txt"), file);
  EXPECT_EQ(identityOf("moved"), folder);
}

TEST_F(FileInformationTest, OnlyOpenHandlesAreDescribed) {
  drive_.write("f.txt", "x");
  Handle h = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  const HANDLE closed = h.get();
  h.close();
  BY_HANDLE_FILE_INFORMATION info{};
  for (HANDLE handle : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, closed}) {
    winport::SetLastError(0);
    EXPECT_FALSE(winport::GetFileInformationByHandle(handle, &info)) << handle;
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE) << handle;
  }
}

}  // namespace
}  // namespace winport_test
