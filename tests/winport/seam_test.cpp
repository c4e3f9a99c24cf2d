// The test seam: scheduled failures, counters and the open-handle count.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>
#include <winport/winbase.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;
using winport::testing::Call;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

class SeamTest : public WinportTest {};

TEST_F(SeamTest, TheNthCallFailsWithoutDoingAnything) {
  winport::testing::failNthCall(Call::CreateFileW, 2, ERROR_DISK_FULL);
  Handle first = open("a.txt", kRW, kShareRW, CREATE_NEW);
  EXPECT_TRUE(first.valid());
  Handle second = open("b.txt", kRW, kShareRW, CREATE_NEW);
  EXPECT_FALSE(second.valid());
  EXPECT_EQ(winport::GetLastError(), ERROR_DISK_FULL);
  EXPECT_FALSE(drive_.exists("b.txt"));
  Handle third = open("b.txt", kRW, kShareRW, CREATE_NEW);
  EXPECT_TRUE(third.valid());
  EXPECT_EQ(winport::testing::callCount(Call::CreateFileW), 3u);
}

TEST_F(SeamTest, EachCallReportsItsFailureValue) {
  drive_.write("f.txt", "0123");
  drive_.mkdir("dir");
  Handle h = open("f.txt", kRW, kShareRW, OPEN_EXISTING);
  ASSERT_TRUE(h.valid());
  char buffer[4];
  DWORD n = 3;
  LARGE_INTEGER li{};
  WIN32_FILE_ATTRIBUTE_DATA data;
  BY_HANDLE_FILE_INFORMATION identity;
  SHFILEOPSTRUCTW op{};
  const vcore::vx_wstring list = path("dir") + vcore::vx_wstring(2, 0);
  op.wFunc = FO_DELETE;
  op.pFrom = sdkString(list);
  const auto f = path("f.txt");
  const auto d = path("dir");
  WIN32_FIND_DATAW found;
  const HANDLE search = winport::FindFirstFileW(path("*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Every call in turn: scheduled to fail next, it returns its failure value, sets the last
  // error (the shell returns it) and leaves the file and the directory as they were.
  const struct {
    Call call;
    std::function<bool()> failed;
  } cases[] = {
      {Call::CreateFileW, [&] { return !open("g.txt", kRW, 0, CREATE_NEW).valid(); }},
      {Call::ReadFile,
       [&] { return !winport::ReadFile(h.get(), buffer, 4, &n, nullptr) && n == 0; }},
      {Call::WriteFile,
       [&] { return !winport::WriteFile(h.get(), "xx", 2, &n, nullptr) && n == 0; }},
      {Call::SetFilePointer,
       [&] {
         return winport::SetFilePointer(h.get(), 1, nullptr, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER;
       }},
      {Call::SetFilePointerEx,
       [&] { return !winport::SetFilePointerEx(h.get(), li, &li, FILE_END); }},
      {Call::SetEndOfFile, [&] { return !winport::SetEndOfFile(h.get()); }},
      {Call::FlushFileBuffers, [&] { return !winport::FlushFileBuffers(h.get()); }},
      {Call::GetFileSize,
       [&] { return winport::GetFileSize(h.get(), nullptr) == INVALID_FILE_SIZE; }},
      {Call::GetFileSizeEx, [&] { return !winport::GetFileSizeEx(h.get(), &li); }},
      {Call::GetFileInformationByHandle,
       [&] { return !winport::GetFileInformationByHandle(h.get(), &identity); }},
      {Call::CloseHandle, [&] { return !winport::CloseHandle(h.get()); }},
      {Call::GetFileAttributesW,
       [&] { return winport::GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES; }},
      {Call::GetFileAttributesExW,
       [&] { return !winport::GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &data); }},
      {Call::CreateDirectoryW,
       [&] { return !winport::CreateDirectoryW(path("new").c_str(), nullptr); }},
      {Call::RemoveDirectoryW, [&] { return !winport::RemoveDirectoryW(d.c_str()); }},
      {Call::DeleteFileW, [&] { return !winport::DeleteFileW(path("dir2").c_str()); }},
      {Call::MoveFileExW,
       [&] { return !winport::MoveFileExW(d.c_str(), path("moved").c_str(), 0); }},
      {Call::SHFileOperationW, [&] { return winport::SHFileOperationW(&op) == 0x4242; }},
      {Call::SetFileAttributesW,
       [&] { return !winport::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY); }},
      {Call::FindFirstFileW,
       [&] { return winport::FindFirstFileW(f.c_str(), &found) == INVALID_HANDLE_VALUE; }},
      {Call::FindNextFileW, [&] { return !winport::FindNextFileW(search, &found); }},
      {Call::FindClose, [&] { return !winport::FindClose(search); }},
  };
  for (const auto& c : cases) {
    const unsigned long before = winport::testing::callCount(c.call);
    winport::testing::failNthCall(c.call, 1, 0x4242);
    winport::SetLastError(0);
    EXPECT_TRUE(c.failed()) << static_cast<int>(c.call);
    if (c.call != Call::SHFileOperationW) {
      EXPECT_EQ(winport::GetLastError(), 0x4242u) << static_cast<int>(c.call);
    }
    EXPECT_EQ(winport::testing::callCount(c.call), before + 1) << static_cast<int>(c.call);
  }
  EXPECT_EQ(winport::testing::openHandleCount(), 1u);  // the failed close closed nothing
  EXPECT_EQ(winport::testing::openSearchCount(), 1u);
  EXPECT_TRUE(winport::FindClose(search));
  EXPECT_EQ(drive_.read("f.txt"), "0123");
  EXPECT_EQ(winport::GetFileAttributesW(f.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(drive_.isDir("dir"));
  EXPECT_FALSE(drive_.exists("g.txt") || drive_.exists("new") || drive_.exists("moved"));
}

TEST_F(SeamTest, FromTheNthCallOnEverythingFailsButClosesStillClose) {
  drive_.write("f.txt", "x");
  Handle a = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  Handle b = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  winport::testing::failAllCallsFrom(2, ERROR_IO_DEVICE);
  EXPECT_NE(winport::GetFileAttributesW(path("f.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);  // the 1st
  EXPECT_EQ(winport::GetFileAttributesW(path("f.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_IO_DEVICE);
  EXPECT_FALSE(open("g.txt", kRW, 0, CREATE_NEW).valid());
  EXPECT_FALSE(winport::CloseHandle(a.get()));
  EXPECT_EQ(winport::testing::openHandleCount(), 1u);
  winport::testing::reset();
  EXPECT_TRUE(winport::CloseHandle(b.get()));
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
  EXPECT_FALSE(drive_.exists("g.txt"));
}

// The seam counts the handles that pass through it: each open it saw succeed, less each close it
// saw succeed, whatever else happens on the way.
TEST_F(SeamTest, TheOpenHandleCountFollowsWhatPassedThrough) {
  drive_.write("f.txt", "x");
  const auto name = path("f.txt");
  Handle kept = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING);
  ASSERT_TRUE(kept.valid());
#if !defined(_WIN32)
  // A value winport never gives out again; Windows reuses values, and closing a stale one there
  // may close another object.
  const HANDLE closedBefore = open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING).get();
#endif
  HANDLE extra = INVALID_HANDLE_VALUE;
  const struct {
    const char* name;
    std::function<void()> step;
    std::size_t open;  // the count after the step
  } steps[] = {
    {"an open",
     [&] {
       extra = winport::CreateFileW(name.c_str(), GENERIC_READ, kShareRW, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
       EXPECT_NE(extra, INVALID_HANDLE_VALUE);
     },
     2},
    {"an open of a missing file",
     [&] { EXPECT_FALSE(open("missing.txt", GENERIC_READ, 0, OPEN_EXISTING).valid()); }, 2},
    {"an open failed by the seam",
     [&] {
       winport::testing::failNthCall(Call::CreateFileW, 1, ERROR_TOO_MANY_OPEN_FILES);
       EXPECT_FALSE(open("f.txt", GENERIC_READ, kShareRW, OPEN_EXISTING).valid());
     },
     2},
    {"a close failed by the seam",
     [&] {
       winport::testing::failNthCall(Call::CloseHandle, 1, ERROR_IO_DEVICE);
       EXPECT_FALSE(winport::CloseHandle(kept.get()));
     },
     2},
#if !defined(_WIN32)
    {"a close of a handle closed before", [&] { EXPECT_FALSE(winport::CloseHandle(closedBefore)); },
     2},
#endif
    {"a close of the process pseudo-handle",
     [&] { EXPECT_TRUE(winport::CloseHandle(INVALID_HANDLE_VALUE)); }, 2},
    {"a reset", [&] { winport::testing::reset(); }, 2},
    {"a close", [&] { kept.close(); }, 1},
    {"a close once the process counts as stopped",
     [&] {
       winport::testing::failAllCallsFrom(1, ERROR_IO_DEVICE);
       EXPECT_FALSE(winport::CloseHandle(extra));
       winport::testing::reset();
     },
     0},
  };
  for (const auto& s : steps) {
    s.step();
    EXPECT_EQ(winport::testing::openHandleCount(), s.open) << s.name;
  }
}

TEST_F(SeamTest, CountersAndReset) {
  drive_.write("f.txt", "x");
  winport::GetFileAttributesW(path("f.txt").c_str());
  winport::GetFileAttributesW(path("f.txt").c_str());
  winport::DeleteFileW(path("missing").c_str());
  EXPECT_EQ(winport::testing::callCount(Call::GetFileAttributesW), 2u);
  EXPECT_EQ(winport::testing::callCount(Call::DeleteFileW), 1u);
  EXPECT_EQ(winport::testing::totalCallCount(), 3u);
#if !defined(_WIN32)
  EXPECT_GT(winport::testing::systemCallCount(), 0u);  // counted on POSIX only
#endif
  winport::testing::failNthCall(Call::DeleteFileW, 1, ERROR_DISK_FULL);
  winport::testing::reset();
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);
#if !defined(_WIN32)
  EXPECT_EQ(winport::testing::systemCallCount(), 0u);
#endif
  EXPECT_TRUE(winport::DeleteFileW(path("f.txt").c_str()));  // the schedule went with the reset
}

TEST_F(SeamTest, CallsOutsideTheListAreIgnored) {
  drive_.write("f.txt", "x");
  winport::GetFileAttributesW(path("f.txt").c_str());
  for (Call call : {Call::kCount, static_cast<Call>(1000)}) {
    winport::testing::failNthCall(call, 1, ERROR_DISK_FULL);
    EXPECT_EQ(winport::testing::callCount(call), 0u) << static_cast<int>(call);
  }
  EXPECT_EQ(winport::testing::totalCallCount(), 1u);
  EXPECT_NE(winport::GetFileAttributesW(path("f.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::testing::totalCallCount(), 2u);
}

// The hook runs before each call, even one that a schedule fails, and may change the disk then.
TEST_F(SeamTest, TheCallHookRunsBeforeEachCall) {
  struct Heard {
    std::vector<Call> calls;
    std::filesystem::path makeHere;
  } heard;
  heard.makeHere = drive_.posix("made.txt");
  winport::testing::setCallHook(
      [](Call call, void* context) {
        auto* h = static_cast<Heard*>(context);
        if (h->calls.empty()) std::ofstream(h->makeHere) << "made";
        h->calls.push_back(call);
      },
      &heard);
  EXPECT_NE(winport::GetFileAttributesW(path("made.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  winport::testing::failNthCall(Call::DeleteFileW, 1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(winport::DeleteFileW(path("made.txt").c_str()));
  winport::testing::setCallHook(nullptr, nullptr);
  EXPECT_TRUE(winport::DeleteFileW(path("made.txt").c_str()));
  EXPECT_EQ(heard.calls, (std::vector<Call>{Call::GetFileAttributesW, Call::DeleteFileW}));
}

// FormatMessageW reads no file: the seam passes it on, neither counted nor failed.
TEST_F(SeamTest, MessagesPassThrough) {
  winport::testing::failAllCallsFrom(1, ERROR_IO_DEVICE);
  unsigned short buffer[128];
  EXPECT_GT(winport::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, ERROR_ACCESS_DENIED, 0, buffer, 128, nullptr),
            0u);
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);
}

TEST_F(SeamTest, LastErrorIsPerThread) {
  winport::SetLastError(11);
  DWORD seen = 0;
  std::thread([&] {
    winport::SetLastError(22);
    winport::GetFileAttributesW(path("missing").c_str());
    seen = winport::GetLastError();
  }).join();
  EXPECT_EQ(seen, ERROR_FILE_NOT_FOUND);
#if !defined(_WIN32)
  // On Windows, starting and joining the thread are system calls that may set this thread's
  // last error themselves.
  EXPECT_EQ(winport::GetLastError(), 11u);
#endif
}

}  // namespace
}  // namespace winport_test
