// CreateFileW: dispositions and their last errors, access and share rules, attributes kept at
// creation, delete-on-close, and the handle values it gives out.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

class CreateFileTest : public WinportTest {
 protected:
  // An open that must fail, and the last error it must leave.
  struct Refusal {
    std::string rel;
    DWORD disposition;
    DWORD access;
    DWORD error;
  };

  // Opens each case's name as it says and expects the refusal, naming the failing case.
  void expectRefused(const std::vector<Refusal>& cases) const {
    for (const Refusal& c : cases) {
      Handle h = open(c.rel, c.access, kShareRW, c.disposition);
      EXPECT_FALSE(h.valid()) << c.rel << " disposition " << c.disposition;
      EXPECT_EQ(winport::GetLastError(), c.error) << c.rel << " disposition " << c.disposition;
    }
  }

  void makeReadOnly(const std::string& rel) const {
    std::filesystem::permissions(drive_.posix(rel),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
};

TEST_F(CreateFileTest, DispositionsOpenCreateAndTruncate) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD lastError;
    std::string content;  // afterwards, when the file is there
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(drive_.posix("f.txt"));
    if (c.exists) drive_.write("f.txt", "old");
    winport::SetLastError(0xDEAD);
    Handle h = open("f.txt", kRW, kShareRW, c.disposition);
    EXPECT_EQ(h.valid(), c.opens) << c.disposition << " exists " << c.exists;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.disposition << " exists " << c.exists;
    EXPECT_EQ(drive_.exists("f.txt"), c.exists || c.opens) << c.disposition;
    if (drive_.exists("f.txt")) {
      EXPECT_EQ(drive_.read("f.txt"), c.content) << c.disposition;
    }
  }
}

TEST_F(CreateFileTest, FailuresNameTheirCause) {
  drive_.write("file.txt", "x");
  drive_.mkdir("dir");
  expectRefused({
      {"missing\\f.txt", CREATE_NEW, kRW, ERROR_PATH_NOT_FOUND},
      {"missing\\f.txt", CREATE_ALWAYS, kRW, ERROR_PATH_NOT_FOUND},
      {"missing\\f.txt", OPEN_EXISTING, kRW, ERROR_PATH_NOT_FOUND},
      {"missing\\f.txt", OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {"file.txt\\f.txt", OPEN_ALWAYS, kRW, ERROR_PATH_NOT_FOUND},
      {"file.txt\\", OPEN_EXISTING, GENERIC_READ, ERROR_INVALID_NAME},
      // A directory is never opened as a file, whatever the disposition.
      {"dir", CREATE_ALWAYS, kRW, ERROR_ACCESS_DENIED},
      {"dir", OPEN_EXISTING, GENERIC_READ, ERROR_ACCESS_DENIED},
      {"dir", OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"dir", TRUNCATE_EXISTING, kRW, ERROR_ACCESS_DENIED},
      {"", OPEN_EXISTING, GENERIC_READ, ERROR_ACCESS_DENIED},  // the drive's root
      {"file.txt", 0, kRW, ERROR_INVALID_PARAMETER},
      {"file.txt", 6, kRW, ERROR_INVALID_PARAMETER},
      // A missing name ending in a separator is not found by an open, and is no valid name for
      // a file that an open would create.
      {"missing\\", OPEN_EXISTING, GENERIC_READ, ERROR_FILE_NOT_FOUND},
      {"missing\\", TRUNCATE_EXISTING, kRW, ERROR_FILE_NOT_FOUND},
      {"missing\\", CREATE_NEW, kRW, ERROR_INVALID_NAME},
      {"missing\\", OPEN_ALWAYS, kRW, ERROR_INVALID_NAME},
      {"nowhere\\missing\\", OPEN_EXISTING, GENERIC_READ, ERROR_PATH_NOT_FOUND},
  });
  EXPECT_EQ(drive_.read("file.txt"), "x");
  EXPECT_TRUE(drive_.isDir("dir"));
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

TEST_F(CreateFileTest, ADirectoryIsNeitherCreatedOverNorOpenedThroughASeparator) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 80 for CREATE_NEW on a directory and 5 for a directory's name ending in a "
      "separator; Windows answers 5 and 3");
  drive_.mkdir("dir");
  expectRefused({
      {"dir", CREATE_NEW, kRW, ERROR_ACCESS_DENIED},
      {"dir\\", OPEN_EXISTING, GENERIC_READ, ERROR_PATH_NOT_FOUND},
  });
  EXPECT_TRUE(drive_.isDir("dir"));
}

// A link that leads nowhere is a missing file, yet its name is taken; a loop cannot be resolved.
TEST_F(CreateFileTest, LinksThatLeadNowhereFailByWhereTheyLead) {
  VELLUM_SKIP_UNDER_WINE("Wine has no symbolic links");
  std::filesystem::create_symlink(drive_.posix("nowhere"), drive_.posix("dangling"));
  std::filesystem::create_symlink(drive_.posix("loop"), drive_.posix("loop"));
  expectRefused({
      {"dangling", OPEN_EXISTING, GENERIC_READ, ERROR_FILE_NOT_FOUND},
      {"dangling", CREATE_ALWAYS, kRW, ERROR_FILE_NOT_FOUND},
      {"dangling", CREATE_NEW, kRW, ERROR_FILE_EXISTS},
      {"loop", OPEN_EXISTING, GENERIC_READ, ERROR_CANT_RESOLVE_FILENAME},
  });
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

// TRUNCATE_EXISTING without GENERIC_WRITE is a bad parameter, whatever the name names: the
// request is refused before the name is looked at, and nothing is truncated.
TEST_F(CreateFileTest, TruncateExistingWithoutGenericWriteIsAnInvalidParameter) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine truncates without GENERIC_WRITE and checks the name before the access; Windows refuses "
      "first with 87 and truncates nothing");
  drive_.write("file.txt", "keep");
  drive_.mkdir("dir");
  const DWORD accesses[] = {GENERIC_READ, 0, FILE_WRITE_DATA, FILE_WRITE_DATA | FILE_READ_DATA};
  const std::string names[] = {"file.txt", "dir", "missing", "nowhere\\missing", "bad?name"};
  for (DWORD access : accesses) {
    for (const std::string& name : names) {
      Handle h = open(name, access, kShareRW, TRUNCATE_EXISTING);
      EXPECT_FALSE(h.valid()) << name << " access " << std::hex << access;
      EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER)
          << name << " access " << std::hex << access;
    }
  }
  EXPECT_EQ(drive_.read("file.txt"), "keep");
  Handle written = open("file.txt", GENERIC_WRITE, kShareRW, TRUNCATE_EXISTING);
  EXPECT_TRUE(written.valid());
  EXPECT_EQ(drive_.read("file.txt"), "");
}

// Windows' compatibility rule between an open handle and a second open of the same file.
TEST_F(CreateFileTest, ShareModesFollowTheCompatibilityMatrix) {
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {kRW, FILE_SHARE_READ, GENERIC_WRITE, kShareRW, false},
      {kRW, FILE_SHARE_READ, GENERIC_READ, kShareRW, true},
      {kRW, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // the first one writes
      {GENERIC_READ, 0, GENERIC_READ, kShareRW, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
      {kRW, kShareRW, kRW, kShareRW, true},
      // Handles without data access neither block nor are blocked.
      {GENERIC_READ, 0, 0, 0, true},
      {0, 0, kRW, 0, true},
      {kRW, 0, FILE_WRITE_ATTRIBUTES, 0, true},
      {FILE_READ_ATTRIBUTES, 0, kRW, 0, true},
      // Delete access needs FILE_SHARE_DELETE from the other side, and the other way round.
      {DELETE, kShareRW, GENERIC_READ, kShareRW, false},
      {DELETE, kShareRW, GENERIC_READ, kShareRW | FILE_SHARE_DELETE, true},
      {GENERIC_READ, kShareRW, DELETE, kShareRW, false},
      {GENERIC_READ, kShareRW | FILE_SHARE_DELETE, DELETE, kShareRW, true},
  };
  drive_.write("f.txt", "x");
  for (const Case& c : cases) {
    Handle first = open("f.txt", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_TRUE(first.valid());
    Handle second = open("f.txt", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(second.valid(), c.second)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (!c.second) {
      EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
}

TEST_F(CreateFileTest, SharingIsKeyedByTheFileNotTheName) {
  drive_.write("f.txt", "x");
  std::filesystem::create_hard_link(drive_.posix("f.txt"), drive_.posix("link.txt"));
  Handle first = open("f.txt", kRW, 0, OPEN_EXISTING);
  ASSERT_TRUE(first.valid());
  EXPECT_FALSE(open("link.txt", GENERIC_READ, kShareRW, OPEN_EXISTING).valid());
  EXPECT_FALSE(open(".\\f.txt.", GENERIC_READ, kShareRW, OPEN_EXISTING).valid());
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(CreateFileTest, ASharingViolationTruncatesNothing) {
  drive_.write("f.txt", "keep");
  Handle first = open("f.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(open("f.txt", kRW, kShareRW, CREATE_ALWAYS).valid());
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(drive_.read("f.txt"), "keep");
}

TEST_F(CreateFileTest, ReadOnlyFilesOpenOnlyForReading) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine running as root opens a read-only file for writing and replaces it; Windows refuses "
      "with 5");
  drive_.write("ro.txt", "keep");
  makeReadOnly("ro.txt");
  struct Case {
    DWORD access;
    DWORD disposition;
    DWORD flags;
    bool opens;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING, 0, true},
      {GENERIC_READ, OPEN_ALWAYS, 0, true},
      {FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, 0, true},
      {GENERIC_WRITE, OPEN_EXISTING, 0, false},
      {kRW, OPEN_ALWAYS, 0, false},
      {GENERIC_READ, CREATE_ALWAYS, 0, false},
      {kRW, TRUNCATE_EXISTING, 0, false},
      {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, false},
  };
  for (const Case& c : cases) {
    Handle h = open("ro.txt", c.access, kShareRW, c.disposition, c.flags);
    EXPECT_EQ(h.valid(), c.opens) << std::hex << c.access << " " << c.disposition;
    if (!c.opens) {
      EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
  EXPECT_EQ(drive_.read("ro.txt"), "keep");
  EXPECT_TRUE(winport::GetFileAttributesW(path("ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(CreateFileTest, AFileCreatedReadOnlyIsWritableThroughItsOwnHandle) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine running as root opens a read-only file for writing by name; Windows refuses with 5");
  Handle h = open("ro.txt", kRW, kShareRW, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(h.valid());
  DWORD n = 0;
  EXPECT_TRUE(winport::WriteFile(h.get(), "data", 4, &n, nullptr));
  h.close();
  EXPECT_EQ(drive_.read("ro.txt"), "data");
  EXPECT_EQ(winport::GetFileAttributesW(path("ro.txt").c_str()),
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(open("ro.txt", GENERIC_WRITE, kShareRW, OPEN_EXISTING).valid());
}

TEST_F(CreateFileTest, HiddenAndSystemFilesRefuseCreateAlwaysWithoutTheirBits) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine replaces a hidden or system file by CREATE_ALWAYS without their bits; Windows refuses "
      "with 5 and keeps the file");
  Handle made = open("h.txt", kRW, kShareRW, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(made.valid());
  made.close();
  if (!(winport::GetFileAttributesW(path("h.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN)) {
    GTEST_SKIP() << "the file system keeps no extended attributes";
  }
  drive_.write("h.txt", "keep");
  struct Case {
    DWORD disposition;
    DWORD flags;
    bool opens;
  } cases[] = {
      {CREATE_ALWAYS, 0, false},
      {CREATE_ALWAYS, FILE_ATTRIBUTE_SYSTEM, false},
      {OPEN_EXISTING, 0, true},
      {TRUNCATE_EXISTING, 0, true},
      {CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, true},
  };
  for (const Case& c : cases) {
    Handle h = open("h.txt", kRW, kShareRW, c.disposition, c.flags);
    EXPECT_EQ(h.valid(), c.opens) << c.disposition << " flags " << c.flags;
    if (!c.opens) {
      EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
      EXPECT_EQ(drive_.read("h.txt"), "keep");
    }
  }
}

TEST_F(CreateFileTest, CreateAlwaysReplacesTheKeptAttributes) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine does not keep FILE_ATTRIBUTE_TEMPORARY on a new file; Windows keeps it");
  open("a.txt", kRW, kShareRW, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  const DWORD before = winport::GetFileAttributesW(path("a.txt").c_str());
  if (!(before & FILE_ATTRIBUTE_HIDDEN)) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(before, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  open("a.txt", kRW, kShareRW, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(winport::GetFileAttributesW(path("a.txt").c_str()),
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(CreateFileTest, DeleteOnCloseRemovesAtTheLastClose) {
  Handle h =
      open("t.tmp", kRW, kShareRW | FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_TRUE(h.valid());
  // Opens that do not share delete are refused while the file is marked.
  EXPECT_FALSE(open("t.tmp", GENERIC_READ, kShareRW, OPEN_EXISTING).valid());
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  Handle second = open("t.tmp", GENERIC_READ, kShareRW | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_TRUE(second.valid());
  h.close();
  EXPECT_TRUE(drive_.exists("t.tmp"));
  second.close();
  EXPECT_FALSE(drive_.exists("t.tmp"));
}

TEST_F(CreateFileTest, DeleteOnCloseSparesAFileThatReplacedTheName) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine deletes by name when a delete-on-close handle closes, so a file that took the name "
      "meanwhile goes; Windows deletes only the file the handle was opened on");
  Handle h =
      open("t.tmp", kRW, kShareRW | FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_TRUE(h.valid());
  std::filesystem::remove(drive_.posix("t.tmp"));
  drive_.write("t.tmp", "other");
  h.close();
  EXPECT_EQ(drive_.read("t.tmp"), "other");
}

TEST_F(CreateFileTest, HandlesAreOpaqueAndCloseOnce) {
  drive_.write("f.txt", "x");
  Handle a = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  Handle b = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_NE(a.get(), nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(winport::testing::openHandleCount(), 2u);

  HANDLE value = a.get();
  EXPECT_TRUE(winport::CloseHandle(value));
  EXPECT_FALSE(winport::CloseHandle(value));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(winport::testing::openHandleCount(), 1u);
  EXPECT_FALSE(winport::CloseHandle(nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(winport::CloseHandle(reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_TRUE(winport::CloseHandle(INVALID_HANDLE_VALUE));  // the process pseudo-handle
  EXPECT_EQ(winport::testing::openHandleCount(), 1u);
#if !defined(_WIN32)
  // A reopen never gets the closed value back from winport (Windows reuses values).
  Handle c = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  EXPECT_NE(c.get(), value);
#endif
}

}  // namespace
}  // namespace winport_test
