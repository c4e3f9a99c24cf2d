// winport when the system refuses a call beneath it: each Win32 call fails with the error that
// the system's errno stands for and leaves the disk as it promises (a flush, a write-through
// move, a rename, a tree removal, a write, a truncation, an open, a folder made or removed).
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "winport/shellDelete.h"
#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

// The n-th following call of the POSIX function `call` fails with `error`.
struct Refusal {
  const char* call;
  unsigned long nth;
  int error;
};

void refuse(const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) winport::testing::failNthSystemCall(r.call, r.nth, r.error);
}

LONGLONG pointerOf(HANDLE handle) {
  LARGE_INTEGER position{};
  EXPECT_TRUE(winport::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT));
  return position.QuadPart;
}

class RefusedSystemCallTest : public ShellDeleteTest {
 protected:
  // Empties the drive, so that each row starts from the tree it makes.
  void emptyDrive() const {
    for (const std::string& name : drive_.names(""))
      std::filesystem::remove_all(drive_.posix(name));
  }
};

// A flush is as good as the system's fsync, on a file or on a folder: a failed one fails the call.
TEST_F(RefusedSystemCallTest, AFlushFailsWithItsSync) {
  struct Case {
    const char* name;
    bool directory;
    int error;  // what the fsync fails with
    BOOL ok;
    DWORD lastError;
  } cases[] = {
      {"an I/O error", false, EIO, FALSE, ERROR_IO_DEVICE},
      {"a full disk", false, ENOSPC, FALSE, ERROR_DISK_FULL},
      {"a full quota", false, EDQUOT, FALSE, ERROR_DISK_FULL},
      {"a folder's I/O error", true, EIO, FALSE, ERROR_IO_DEVICE},
      {"a folder on a full disk", true, ENOSPC, FALSE, ERROR_DISK_FULL},
      {"an interrupted sync, made again", false, EINTR, TRUE, ERROR_SUCCESS},
  };
  drive_.write("f.bin", "data");
  drive_.mkdir("dir");
  Handle file = open("f.bin", kRW, kShareRW, OPEN_EXISTING);
  Handle dir = open("dir", GENERIC_WRITE, kShareRW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(file.valid() && dir.valid());
  for (const Case& c : cases) {
    refuse({{"fsync", 1, c.error}});
    winport::SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(winport::FlushFileBuffers(c.directory ? dir.get() : file.get()), c.ok) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

// A write that the system refuses fails with its error and writes nothing; one that the system
// cuts short reports what it wrote, and the file pointer follows the bytes written.
TEST_F(RefusedSystemCallTest, AWriteFailsOrReportsWhatItWrote) {
  enum class At { kOffset, kPointer, kEnd };  // an OVERLAPPED offset, the pointer, the end (-1)
  struct Case {
    const char* name;
    At at;
    const char* call;
    int error;  // what `call` fails with; 0: it moves only `moves` bytes
    std::size_t moves;
    BOOL ok;
    DWORD lastError;
    DWORD written;
    const char* content;  // the file's afterwards
    LONGLONG pointer;     // after a write that succeeded
  } cases[] = {
      {"an I/O error", At::kOffset, "pwrite", EIO, 0, FALSE, ERROR_IO_DEVICE, 0, "0123456789", 0},
      {"a full disk", At::kOffset, "pwrite", ENOSPC, 0, FALSE, ERROR_DISK_FULL, 0, "0123456789", 0},
      {"a file too large", At::kOffset, "pwrite", EFBIG, 0, FALSE, ERROR_DISK_FULL, 0, "0123456789",
       0},
      {"a full disk at the pointer", At::kPointer, "write", ENOSPC, 0, FALSE, ERROR_DISK_FULL, 0,
       "0123456789", 0},
      {"an I/O error at the end", At::kEnd, "write", EIO, 0, FALSE, ERROR_IO_DEVICE, 0,
       "0123456789", 0},
      {"an end that cannot be found", At::kEnd, "lseek", EIO, 0, FALSE, ERROR_IO_DEVICE, 0,
       "0123456789", 0},
      {"an interrupted write, made again", At::kOffset, "pwrite", EINTR, 0, TRUE, 0, 6,
       "01abcdef89", 8},
      {"a short write at an offset", At::kOffset, "pwrite", 0, 2, TRUE, 0, 2, "01ab456789", 4},
      {"a short write at the pointer", At::kPointer, "write", 0, 3, TRUE, 0, 3, "01abc56789", 5},
      {"a short write at the end", At::kEnd, "write", 0, 1, TRUE, 0, 1, "0123456789a", 11},
  };
  for (const Case& c : cases) {
    drive_.write("f.bin", "0123456789");
    Handle file = open("f.bin", kRW, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(file.valid()) << c.name;
    ASSERT_EQ(winport::SetFilePointer(file.get(), 2, nullptr, FILE_BEGIN), 2u) << c.name;
    OVERLAPPED overlapped{};
    if (c.at == At::kEnd) overlapped.Offset = overlapped.OffsetHigh = 0xFFFFFFFF;
    if (c.at == At::kOffset) overlapped.Offset = 2;
    if (c.error != 0) {
      refuse({{c.call, 1, c.error}});
    } else {
      winport::testing::shortenNthSystemCall(c.call, 1, c.moves);
    }
    DWORD written = 99;
    EXPECT_EQ(winport::WriteFile(file.get(), "abcdef", 6, &written,
                                 c.at == At::kPointer ? nullptr : &overlapped),
              c.ok)
        << c.name;
    EXPECT_EQ(written, c.written) << c.name;
    if (c.ok) {
      EXPECT_EQ(pointerOf(file.get()), c.pointer) << c.name;
    } else {
      EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    }
    file.close();
    EXPECT_EQ(drive_.read("f.bin"), c.content) << c.name;
  }
}

// A new end that the system refuses fails with its error and leaves the file's size and pointer.
TEST_F(RefusedSystemCallTest, ATruncationFailsWithItsError) {
  struct Case {
    const char* name;
    LONG end;  // where the pointer stands for SetEndOfFile
    Refusal refusal;
    BOOL ok;
    DWORD lastError;
    LONGLONG size;
  } cases[] = {
      {"an I/O error", 4, {"ftruncate", 1, EIO}, FALSE, ERROR_IO_DEVICE, 10},
      {"a full disk", 1000, {"ftruncate", 1, ENOSPC}, FALSE, ERROR_DISK_FULL, 10},
      {"a file too large", 1000, {"ftruncate", 1, EFBIG}, FALSE, ERROR_DISK_FULL, 10},
      {"a pointer that cannot be read", 4, {"lseek", 1, EIO}, FALSE, ERROR_IO_DEVICE, 10},
      {"an interrupted truncation, made again", 4, {"ftruncate", 1, EINTR}, TRUE, 0, 4},
  };
  for (const Case& c : cases) {
    drive_.write("f.bin", "0123456789");
    Handle file = open("f.bin", kRW, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(file.valid()) << c.name;
    ASSERT_EQ(winport::SetFilePointer(file.get(), c.end, nullptr, FILE_BEGIN), DWORD(c.end))
        << c.name;
    refuse({c.refusal});
    EXPECT_EQ(winport::SetEndOfFile(file.get()), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    }
    LARGE_INTEGER size{};
    EXPECT_TRUE(winport::GetFileSizeEx(file.get(), &size)) << c.name;
    EXPECT_EQ(size.QuadPart, c.size) << c.name;
    EXPECT_EQ(pointerOf(file.get()), c.end) << c.name;
  }
}

// MOVEFILE_WRITE_THROUGH flushes the folders a move changed once it is made: a folder that cannot
// be written to the disk fails the call with the move made, as a rename cannot be taken back
// safely; a folder that cannot be opened refuses the move before it is made.
TEST_F(RefusedSystemCallTest, AWriteThroughMoveFailsWhenAFolderIsNotFlushed) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    Refusal refusal;
    BOOL ok;
    DWORD lastError;
    bool moved;
  } cases[] = {
      {"the one folder", "a.txt", "b.txt", {"fsync", 1, EIO}, FALSE, ERROR_IO_DEVICE, true},
      {"the folder moved into",
       "a.txt",
       "into\\a.txt",
       {"fsync", 1, EIO},
       FALSE,
       ERROR_IO_DEVICE,
       true},
      {"the folder moved out of",
       "a.txt",
       "into\\a.txt",
       {"fsync", 2, ENOSPC},
       FALSE,
       ERROR_DISK_FULL,
       true},
      {"a folder's move", "dir", "into\\dir", {"fsync", 2, EIO}, FALSE, ERROR_IO_DEVICE, true},
      {"an interrupted sync, made again",
       "a.txt",
       "into\\a.txt",
       {"fsync", 1, EINTR},
       TRUE,
       0,
       true},
      {"the folder moved into, not opened",
       "a.txt",
       "into\\a.txt",
       {"open", 1, EACCES},
       FALSE,
       ERROR_ACCESS_DENIED,
       false},
      {"the folder moved out of, not opened",
       "a.txt",
       "into\\a.txt",
       {"open", 2, EMFILE},
       FALSE,
       ERROR_TOO_MANY_OPEN_FILES,
       false},
  };
  for (const Case& c : cases) {
    emptyDrive();
    drive_.write("a.txt", "a");
    drive_.write("dir\\f.txt", "f");
    drive_.mkdir("into");
    refuse({c.refusal});
    EXPECT_EQ(
        winport::MoveFileExW(path(c.from).c_str(), path(c.to).c_str(), MOVEFILE_WRITE_THROUGH),
        c.ok)
        << c.name;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    }
    EXPECT_EQ(drive_.exists(c.from), !c.moved) << c.name;
    EXPECT_EQ(drive_.exists(c.to), c.moved) << c.name;
  }
}

// A rename that the system refuses moves nothing. Where the file system has no rename that keeps
// its destination (RENAME_NOREPLACE), a file moves by a second name instead, which goes again
// when the first cannot; where it cannot trade two names (RENAME_EXCHANGE), a folder replaces a
// file after it.
TEST_F(RefusedSystemCallTest, ARenameThatTheSystemRefusesMovesNothing) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    DWORD flags;
    std::vector<Refusal> refusals;
    BOOL ok;
    DWORD lastError;
    bool moved;
  } cases[] = {
      {"an I/O error", "a.txt", "b.txt", 0, {{"renameat2", 1, EIO}}, FALSE, ERROR_IO_DEVICE, false},
      {"a denied rename",
       "dir",
       "moved",
       0,
       {{"renameat2", 1, EACCES}},
       FALSE,
       ERROR_ACCESS_DENIED,
       false},
      {"no RENAME_NOREPLACE: a second name",
       "a.txt",
       "b.txt",
       0,
       {{"renameat2", 1, EINVAL}},
       TRUE,
       0,
       true},
      {"no RENAME_NOREPLACE, a first name that stays",
       "a.txt",
       "b.txt",
       0,
       {{"renameat2", 1, EINVAL}, {"unlink", 1, EPERM}},
       FALSE,
       ERROR_ACCESS_DENIED,
       false},
      {"no RENAME_NOREPLACE: a folder",
       "dir",
       "moved",
       0,
       {{"renameat2", 1, ENOSYS}},
       TRUE,
       0,
       true},
      {"no RENAME_NOREPLACE, a folder refused",
       "dir",
       "moved",
       0,
       {{"renameat2", 1, ENOSYS}, {"rename", 1, EIO}},
       FALSE,
       ERROR_IO_DEVICE,
       false},
      {"a file replaced, refused",
       "a.txt",
       "c.txt",
       MOVEFILE_REPLACE_EXISTING,
       {{"rename", 1, EIO}},
       FALSE,
       ERROR_IO_DEVICE,
       false},
      {"a folder over a file, refused",
       "dir",
       "c.txt",
       MOVEFILE_REPLACE_EXISTING,
       {{"renameat2", 1, EIO}},
       FALSE,
       ERROR_IO_DEVICE,
       false},
      {"no RENAME_EXCHANGE: a folder over a file",
       "dir",
       "c.txt",
       MOVEFILE_REPLACE_EXISTING,
       {{"renameat2", 1, EINVAL}},
       TRUE,
       0,
       true},
      {"a folder over a file whose old file cannot go",
       "dir",
       "c.txt",
       MOVEFILE_REPLACE_EXISTING,
       {{"unlink", 1, EIO}},
       FALSE,
       ERROR_IO_DEVICE,
       false},
  };
  for (const Case& c : cases) {
    emptyDrive();
    drive_.write("a.txt", "a");
    drive_.write("c.txt", "c");
    drive_.write("dir\\f.txt", "f");
    refuse(c.refusals);
    EXPECT_EQ(winport::MoveFileExW(path(c.from).c_str(), path(c.to).c_str(), c.flags), c.ok)
        << c.name;
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    }
    const std::string to = c.to;
    EXPECT_EQ(drive_.exists(c.from), !c.moved) << c.name;
    if (c.moved) {
      EXPECT_EQ(drive_.isDir(c.to), std::string(c.from) == "dir") << c.name;
    } else if (to == "c.txt") {
      EXPECT_EQ(drive_.read(to), "c") << c.name;  // the file meant to be replaced stays
    } else {
      EXPECT_FALSE(drive_.exists(to)) << c.name;
    }
    // No name made or lost on the way: a folder that replaced a file leaves two.
    const bool replaced = c.moved && (c.flags & MOVEFILE_REPLACE_EXISTING) != 0;
    EXPECT_EQ(drive_.names("").size(), replaced ? 2u : 3u) << c.name;
  }
}

// The shell's delete stops at the first removal that the system refuses and returns its error:
// what went before is gone, the rest stays.
TEST_F(RefusedSystemCallTest, ATreeRemovalStopsAtTheFirstRefusal) {
  struct Case {
    const char* name;
    std::vector<std::string> names;  // to delete
    Refusal refusal;
    int result;
    std::vector<std::string> left;  // what stays, the deepest of each branch
    std::vector<std::string> gone;
  } cases[] = {
      {"a file of the tree",
       {"tree"},
       {"unlinkat", 1, EIO},
       int(ERROR_IO_DEVICE),
       {"tree\\sub\\f.txt"},
       {}},
      {"a write-protected file",
       {"tree"},
       {"unlinkat", 1, EROFS},
       int(ERROR_WRITE_PROTECT),
       {"tree\\sub\\f.txt"},
       {}},
      {"a busy file",
       {"tree"},
       {"unlinkat", 1, EBUSY},
       int(ERROR_SHARING_VIOLATION),
       {"tree\\sub\\f.txt"},
       {}},
      {"a folder of the tree",
       {"tree"},
       {"unlinkat", 2, EIO},
       int(ERROR_IO_DEVICE),
       {"tree\\sub"},
       {"tree\\sub\\f.txt"}},
      {"a folder filled meanwhile",
       {"tree"},
       {"unlinkat", 2, ENOTEMPTY},
       int(ERROR_DIR_NOT_EMPTY),
       {"tree\\sub"},
       {"tree\\sub\\f.txt"}},
      {"the named folder",
       {"tree"},
       {"unlinkat", 3, EACCES},
       int(ERROR_ACCESS_DENIED),
       {"tree"},
       {"tree\\sub"}},
      {"a folder that cannot be read",
       {"tree"},
       {"readdir", 1, EIO},
       int(ERROR_IO_DEVICE),
       {"tree\\sub\\f.txt"},
       {}},
      {"a folder that cannot be opened",
       {"tree"},
       {"openat", 2, EACCES},
       int(ERROR_ACCESS_DENIED),
       {"tree\\sub\\f.txt"},
       {}},
      {"a folder that cannot be listed",
       {"tree"},
       {"fdopendir", 1, ENOMEM},
       int(ERROR_NOT_ENOUGH_MEMORY),
       {"tree\\sub\\f.txt"},
       {}},
      {"a named file", {"g.txt"}, {"unlinkat", 1, EACCES}, int(ERROR_ACCESS_DENIED), {"g.txt"}, {}},
      {"the first of two names",
       {"g.txt", "h.txt"},
       {"unlinkat", 1, EIO},
       int(ERROR_IO_DEVICE),
       {"g.txt", "h.txt"},
       {}},
      {"the second of two names",
       {"g.txt", "h.txt"},
       {"unlinkat", 2, EIO},
       int(ERROR_IO_DEVICE),
       {"h.txt"},
       {"g.txt"}},
  };
  for (const Case& c : cases) {
    emptyDrive();
    drive_.write("tree\\sub\\f.txt", "f");
    drive_.write("g.txt", "g");
    drive_.write("h.txt", "h");
    std::vector<vcore::vx_wstring> names;
    for (const std::string& name : c.names) names.push_back(path(name));
    refuse({c.refusal});
    BOOL aborted = TRUE;
    EXPECT_EQ(shellDelete(names, kRecursive, &aborted), c.result) << c.name;
    EXPECT_FALSE(aborted) << c.name;
    for (const std::string& left : c.left) EXPECT_TRUE(drive_.exists(left)) << c.name << left;
    for (const std::string& gone : c.gone) EXPECT_FALSE(drive_.exists(gone)) << c.name << gone;
  }
}

// A removal or a new folder that the system refuses fails with its error and changes nothing.
TEST_F(RefusedSystemCallTest, ARemovalOrNewFolderThatTheSystemRefusesChangesNothing) {
  enum class Op { kDeleteFile, kRemoveDirectory, kCreateDirectory };
  struct Case {
    const char* name;
    Op op;
    Refusal refusal;
    DWORD lastError;
  } cases[] = {
      {"a file, an I/O error", Op::kDeleteFile, {"unlink", 1, EIO}, ERROR_IO_DEVICE},
      {"a file, write-protected", Op::kDeleteFile, {"unlink", 1, EROFS}, ERROR_WRITE_PROTECT},
      {"a folder, an I/O error", Op::kRemoveDirectory, {"rmdir", 1, EIO}, ERROR_IO_DEVICE},
      {"a folder, busy", Op::kRemoveDirectory, {"rmdir", 1, EBUSY}, ERROR_SHARING_VIOLATION},
      {"a folder filled meanwhile",
       Op::kRemoveDirectory,
       {"rmdir", 1, ENOTEMPTY},
       ERROR_DIR_NOT_EMPTY},
      {"a new folder, a full disk", Op::kCreateDirectory, {"mkdir", 1, ENOSPC}, ERROR_DISK_FULL},
      {"a new folder, write-protected",
       Op::kCreateDirectory,
       {"mkdir", 1, EROFS},
       ERROR_WRITE_PROTECT},
  };
  for (const Case& c : cases) {
    emptyDrive();
    drive_.write("f.txt", "f");
    drive_.mkdir("dir");
    const std::set<std::string> before = drive_.names("");
    refuse({c.refusal});
    BOOL ok = TRUE;
    switch (c.op) {
      case Op::kDeleteFile:
        ok = winport::DeleteFileW(path("f.txt").c_str());
        break;
      case Op::kRemoveDirectory:
        ok = winport::RemoveDirectoryW(path("dir").c_str());
        break;
      case Op::kCreateDirectory:
        ok = winport::CreateDirectoryW(path("new").c_str(), nullptr);
        break;
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    EXPECT_EQ(drive_.names(""), before) << c.name;
  }
}

// An open that the system refuses at any step gives no handle, leaves an existing file as it
// was and takes away a file it made.
TEST_F(RefusedSystemCallTest, AnOpenThatTheSystemRefusesLeavesNothing) {
  struct Case {
    const char* name;
    DWORD disposition;
    bool exists;  // before the open
    Refusal refusal;
    DWORD lastError;
  } cases[] = {
      {"a new file, a full disk", CREATE_NEW, false, {"open", 1, ENOSPC}, ERROR_DISK_FULL},
      {"a new file, not looked at", CREATE_NEW, false, {"fstat", 1, EIO}, ERROR_IO_DEVICE},
      {"a file made always, not looked at",
       CREATE_ALWAYS,
       false,
       {"fstat", 1, EIO},
       ERROR_IO_DEVICE},
      {"a file overwritten, not truncated",
       CREATE_ALWAYS,
       true,
       {"ftruncate", 1, EIO},
       ERROR_IO_DEVICE},
      {"a file truncated, refused",
       TRUNCATE_EXISTING,
       true,
       {"ftruncate", 1, EROFS},
       ERROR_WRITE_PROTECT},
      {"an existing file, no descriptor left",
       OPEN_EXISTING,
       true,
       {"open", 1, EMFILE},
       ERROR_TOO_MANY_OPEN_FILES},
  };
  for (const Case& c : cases) {
    emptyDrive();
    if (c.exists) drive_.write("f.txt", "data");
    const std::size_t handles = winport::testing::openHandleCount();
    refuse({c.refusal});
    Handle file = open("f.txt", kRW, kShareRW, c.disposition);
    EXPECT_FALSE(file.valid()) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
    EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name;
    EXPECT_EQ(drive_.exists("f.txt"), c.exists) << c.name;
    if (c.exists) {
      EXPECT_EQ(drive_.read("f.txt"), "data") << c.name;
    }
  }
}

}  // namespace
}  // namespace winport_test
