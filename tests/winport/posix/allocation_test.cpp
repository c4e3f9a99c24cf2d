// Memory running out inside a call never reaches the caller as an exception. A call that
// allocates returns its failure value with ERROR_NOT_ENOUGH_MEMORY (the shell's delete: that
// result code), having changed nothing on disk and left no handle open; a call that allocates
// nothing is not affected. The failing allocator reaches winport's own allocations here, which
// it spares in the library's tests.
#include <winport/drives.h>
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/failingAllocator.h"
#include "winport/posix/secondFileSystemDrive.h"
#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

// What a call that reports failure through the last error came to: ERROR_SUCCESS or that error.
DWORD reportOf(bool succeeded) { return succeeded ? ERROR_SUCCESS : winport::GetLastError(); }

class AllocationTest : public WinportTest {
 protected:
  struct Case {
    std::string name;
    std::function<void()> prepare;    // sets the disk up; runs with memory to spare
    std::function<DWORD()> call;      // the call that memory runs out in, and what it reported
    std::function<bool()> untouched;  // the disk is as prepare() left it
  };

  // Fails each allocation of the call in turn, until the call gets through without one; the call
  // then succeeds.
  void check(const Case& c) {
    unsigned long n = 1;
    for (;; ++n) {
      c.prepare();
      const std::size_t handles = winport::testing::openHandleCount();
      const std::size_t searches = winport::testing::openSearchCount();
      DWORD reported = ERROR_SUCCESS;
      const vellum_test::FaultRun run = vellum_test::runFailingAllocation(
          n, [&] { reported = c.call(); }, vellum_test::Reach::kWholeProcess);
      const std::string at = c.name + ", allocation " + std::to_string(n);
      EXPECT_FALSE(run.badAlloc || run.otherError) << at;
      if (run.fired && !run.firedNothrow) {
        EXPECT_EQ(reported, ERROR_NOT_ENOUGH_MEMORY) << at;
        EXPECT_TRUE(c.untouched()) << at;
        EXPECT_EQ(winport::testing::openHandleCount(), handles) << at;
        EXPECT_EQ(winport::testing::openSearchCount(), searches) << at;
      }
      closeAll();
      if (!run.fired) {
        EXPECT_EQ(reported, ERROR_SUCCESS) << at;
        break;
      }
    }
    EXPECT_GT(n, 1u) << c.name << ": no allocation was made to fail";
  }

  void closeAll() {
    for (HANDLE h : opened_) winport::CloseHandle(h);
    opened_.clear();
    for (HANDLE h : searches_) winport::FindClose(h);
    searches_.clear();
  }

  // FindFirstFileW on `name`, its search kept open until closeAll().
  DWORD search(const vcore::vx_wstring& name) {
    WIN32_FIND_DATAW data;
    const HANDLE h = winport::FindFirstFileW(name.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) searches_.push_back(h);
    return reportOf(h != INVALID_HANDLE_VALUE);
  }

  HANDLE openKept(const vcore::vx_wstring& name, DWORD disposition, DWORD share = kShareAll,
                  DWORD flags = 0) {
    HANDLE h = winport::CreateFileW(name.c_str(), kRW, share, nullptr, disposition, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) opened_.push_back(h);
    return h;
  }

  std::vector<HANDLE> opened_;
  std::vector<HANDLE> searches_;
};

TEST_F(AllocationTest, CallsThatRunOutOfMemoryFailAndChangeNothing) {
  const vcore::vx_wstring fresh = path("dir\\fresh.txt");
  const vcore::vx_wstring old = path("dir\\old.txt");
  const vcore::vx_wstring moved = path("dir\\moved");
  const vcore::vx_wstring made = path("dir\\made");
  const vcore::vx_wstring madeVerbatim = W("\\\\?\\") + made;
  const vcore::vx_wstring treeEntries = path("dir\\tree\\*");
  const vcore::vx_wstring empty = path("dir\\empty");
  const vcore::vx_wstring tree = path("dir\\tree");
  const vcore::vx_wstring treeFile = path("dir\\tree\\a.txt");
  const vcore::vx_wstring oldList = old + vcore::vx_wstring(2, 0);
  const vcore::vx_wstring treeList = tree + vcore::vx_wstring(2, 0);
  const vcore::vx_wstring patternList = path("dir\\tree\\*") + vcore::vx_wstring(2, 0);
  const vcore::vx_wstring bothList = old + vcore::vx_wstring(1, 0) + treeList;
  const std::string dir = drive_.posix("dir").string();
  const std::string treeDir = drive_.posix("dir/tree").string();
  opened_.reserve(4);
  searches_.reserve(4);
  const auto reset = [this] {
    closeAll();
    std::filesystem::remove_all(drive_.posix("dir"));
    drive_.write("dir\\old.txt", "old");
    drive_.mkdir("dir\\empty");
    drive_.write("dir\\tree\\a.txt", "a");
    drive_.write("dir\\tree\\sub\\b.txt", "b");
  };
  const auto asPrepared = [this] {
    return drive_.read("dir\\old.txt") == "old" && drive_.isDir("dir\\empty") &&
           drive_.read("dir\\tree\\a.txt") == "a" && drive_.read("dir\\tree\\sub\\b.txt") == "b" &&
           !drive_.exists("dir\\fresh.txt") && !drive_.exists("dir\\moved") &&
           !drive_.exists("dir\\made");
  };
  const auto shellDelete = [](const vcore::vx_wstring& list) {
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = sdkString(list);
    return static_cast<DWORD>(winport::SHFileOperationW(&op));
  };
  const auto open = [&](const vcore::vx_wstring& name, DWORD disposition) {
    return reportOf(openKept(name, disposition) != INVALID_HANDLE_VALUE);
  };
  WIN32_FILE_ATTRIBUTE_DATA data;
  const Case cases[] = {
      {"CREATE_NEW", reset, [&] { return open(fresh, CREATE_NEW); }, asPrepared},
      {"CREATE_ALWAYS over a file", reset, [&] { return open(old, CREATE_ALWAYS); }, asPrepared},
      {"OPEN_ALWAYS of a new file", reset, [&] { return open(fresh, OPEN_ALWAYS); }, asPrepared},
      {"TRUNCATE_EXISTING", reset, [&] { return open(old, TRUNCATE_EXISTING); }, asPrepared},
      {"OPEN_EXISTING of a directory with backup semantics", reset,
       [&] {
         return reportOf(openKept(tree, OPEN_EXISTING, kShareAll, FILE_FLAG_BACKUP_SEMANTICS) !=
                         INVALID_HANDLE_VALUE);
       },
       asPrepared},
      {"GetFileAttributesW", reset,
       [&] {
         return reportOf(winport::GetFileAttributesW(old.c_str()) != INVALID_FILE_ATTRIBUTES);
       },
       asPrepared},
      {"GetFileAttributesExW", reset,
       [&] {
         return reportOf(winport::GetFileAttributesExW(old.c_str(), GetFileExInfoStandard, &data));
       },
       asPrepared},
      {"CreateDirectoryW", reset,
       [&] { return reportOf(winport::CreateDirectoryW(made.c_str(), nullptr)); }, asPrepared},
      {"RemoveDirectoryW", reset,
       [&] { return reportOf(winport::RemoveDirectoryW(empty.c_str())); }, asPrepared},
      {"DeleteFileW", reset, [&] { return reportOf(winport::DeleteFileW(old.c_str())); },
       asPrepared},
      {"MoveFileExW of a file", reset,
       [&] {
         return reportOf(winport::MoveFileExW(old.c_str(), moved.c_str(), MOVEFILE_COPY_ALLOWED));
       },
       asPrepared},
      // The move keeps the handle's record of the name current.
      {"MoveFileExW of an open file",
       [&] {
         reset();
         openKept(old, OPEN_EXISTING);
       },
       [&] { return reportOf(winport::MoveFileExW(old.c_str(), moved.c_str(), 0)); }, asPrepared},
      {"MoveFileExW writing through", reset,
       [&] {
         return reportOf(winport::MoveFileExW(old.c_str(), moved.c_str(), MOVEFILE_WRITE_THROUGH));
       },
       asPrepared},
      {"MoveFileExW replacing a file", reset,
       [&] {
         return reportOf(
             winport::MoveFileExW(old.c_str(), treeFile.c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       asPrepared},
      {"MoveFileExW of a directory", reset,
       [&] { return reportOf(winport::MoveFileExW(tree.c_str(), moved.c_str(), 0)); }, asPrepared},
      {"CreateDirectoryW of a verbatim name", reset,
       [&] { return reportOf(winport::CreateDirectoryW(madeVerbatim.c_str(), nullptr)); },
       asPrepared},
      {"SetFileAttributesW", reset,
       [&] { return reportOf(winport::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_HIDDEN)); },
       [&] {
         return asPrepared() &&
                (winport::GetFileAttributesW(old.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0;
       }},
      {"FindFirstFileW of a folder's entries", reset, [&] { return search(treeEntries); },
       asPrepared},
      {"FindFirstFileW of a name", reset, [&] { return search(old); }, asPrepared},
      {"SHFileOperationW of a file", reset, [&] { return shellDelete(oldList); }, asPrepared},
      {"SHFileOperationW of a tree", reset, [&] { return shellDelete(treeList); }, asPrepared},
      {"SHFileOperationW of a pattern", reset, [&] { return shellDelete(patternList); },
       asPrepared},
      // A file kept from deletion makes the shell look through the tree before removing it.
      {"SHFileOperationW of a tree while a file is kept open",
       [&] {
         reset();
         openKept(old, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
       },
       [&] { return shellDelete(treeList); }, asPrepared},
      // The second name needs memory too: it is taken before the first name goes.
      {"SHFileOperationW of two names", reset, [&] { return shellDelete(bothList); }, asPrepared},
      {"mapDrive over an earlier mapping",
       [&] {
         reset();
         ASSERT_TRUE(mapDrive('S', treeDir.c_str()));
       },
       [&] { return reportOf(mapDrive('S', dir.c_str())); },
       [&] {
         return asPrepared() &&
                winport::GetFileAttributesW(W("S:\\a.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
       }},
  };
  for (const Case& c : cases) check(c);
  unmapDrive('S');
}

TEST_F(AllocationTest, AMoveAcrossFileSystemsThatRunsOutOfMemoryLeavesNoCopy) {
  if (!SecondFileSystemDrive::availableBeside(drive_)) {
    GTEST_SKIP() << "no second file system beside the temporary directory";
  }
  SecondFileSystemDrive second;
  ASSERT_TRUE(second.map());
  const std::filesystem::path& other = second.root();
  const vcore::vx_wstring from = path("a.txt");
  const vcore::vx_wstring to = W("S:\\a.txt");
  const std::string source = drive_.posix("a.txt").string();
  const auto entriesThere = [&] {
    return std::distance(std::filesystem::directory_iterator(other),
                         std::filesystem::directory_iterator());
  };
  const auto prepare = [&](bool withDestination) {
    std::filesystem::remove(other / "a.txt");
    if (withDestination) std::ofstream(other / "a.txt") << "old";
    drive_.write("a.txt", "data");
    // A kept value as long as the buffer that reads it, which the copy takes over.
    ::setxattr(source.c_str(), "user.winport.attrib", "0x00000000000002", 16, 0);
  };
  check({"MoveFileExW across file systems", [&] { prepare(false); },
         [&] {
           return reportOf(winport::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED));
         },
         [&] { return drive_.read("a.txt") == "data" && entriesThere() == 0; }});
  check({"MoveFileExW across file systems replacing a file", [&] { prepare(true); },
         [&] {
           return reportOf(winport::MoveFileExW(from.c_str(), to.c_str(),
                                                MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
         },
         [&] {
           std::ifstream in(other / "a.txt");
           std::string kept;
           in >> kept;
           return drive_.read("a.txt") == "data" && kept == "old" && entriesThere() == 1;
         }});
}

TEST_F(AllocationTest, CallsThatAllocateNothingGetThroughWithAllocationsFailing) {
  drive_.write("f.txt", "data");
  Handle file = open("f.txt", kRW, kShareAll, OPEN_EXISTING);
  ASSERT_TRUE(file.valid());
  const HANDLE h = file.get();
  const HANDLE doomed = winport::CreateFileW(path("doomed.txt").c_str(), kRW, kShareAll, nullptr,
                                             CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(doomed, INVALID_HANDLE_VALUE);
  drive_.write("dir\\a name long enough to be kept apart from its string.txt", "x");
  WIN32_FIND_DATAW found;
  const HANDLE search = winport::FindFirstFileW(path("dir\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  char buffer[4];
  DWORD done = 0;
  LARGE_INTEGER position{}, size{};
  BY_HANDLE_FILE_INFORMATION information;
  const struct {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"ReadFile",
       [&] { return winport::ReadFile(h, buffer, sizeof buffer, &done, nullptr) == TRUE; }},
      {"WriteFile", [&] { return winport::WriteFile(h, "more", 4, &done, nullptr) == TRUE; }},
      {"SetFilePointer", [&] { return winport::SetFilePointer(h, 2, nullptr, FILE_BEGIN) == 2; }},
      {"SetFilePointerEx",
       [&] { return winport::SetFilePointerEx(h, position, nullptr, FILE_END) == TRUE; }},
      {"SetEndOfFile", [&] { return winport::SetEndOfFile(h) == TRUE; }},
      {"FlushFileBuffers", [&] { return winport::FlushFileBuffers(h) == TRUE; }},
      {"GetFileSize", [&] { return winport::GetFileSize(h, nullptr) != INVALID_FILE_SIZE; }},
      {"GetFileSizeEx", [&] { return winport::GetFileSizeEx(h, &size) == TRUE; }},
      {"GetFileInformationByHandle",
       [&] { return winport::GetFileInformationByHandle(h, &information) == TRUE; }},
      {"CloseHandle of a file deleted on close",
       [&] { return winport::CloseHandle(doomed) == TRUE; }},
      {"FindNextFileW of \"..\"", [&] { return winport::FindNextFileW(search, &found) == TRUE; }},
      {"FindNextFileW of a long name",
       [&] { return winport::FindNextFileW(search, &found) == TRUE; }},
      {"FindNextFileW at the end",
       [&] {
         return winport::FindNextFileW(search, &found) == FALSE &&
                winport::GetLastError() == ERROR_NO_MORE_FILES;
       }},
      {"FindClose", [&] { return winport::FindClose(search) == TRUE; }},
      {"unmapDrive",
       [&] {
         unmapDrive('S');
         return true;
       }},
  };
  for (const auto& c : cases) {
    bool succeeded = false;
    const vellum_test::FaultRun run = vellum_test::runFailingAllocation(
        1, [&] { succeeded = c.call(); }, vellum_test::Reach::kWholeProcess);
    EXPECT_FALSE(run.fired) << c.name;
    EXPECT_TRUE(succeeded) << c.name;
  }
  EXPECT_FALSE(drive_.exists("doomed.txt"));
}

}  // namespace
}  // namespace winport_test
