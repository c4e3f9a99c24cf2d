// winport's tables used from several threads at once, as two packages saved on two threads use
// them.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

class ConcurrencyTest : public WinportTest {};

TEST_F(ConcurrencyTest, ThreadsOpeningWritingAndRemovingKeepTheTablesConsistent) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const vcore::vx_wstring dir = path("t" + std::to_string(t));
      if (!winport::CreateDirectoryW(dir.c_str(), nullptr)) ++failures;
      for (int i = 0; i < kRounds; ++i) {
        const vcore::vx_wstring file = dir + W("\\f" + std::to_string(i));
        HANDLE h = winport::CreateFileW(file.c_str(), kRW, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD n = 0;
        if (h == INVALID_HANDLE_VALUE || !winport::WriteFile(h, "x", 1, &n, nullptr)) ++failures;
        // The exclusive handle keeps every other thread's open of the same file out.
        HANDLE again = winport::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        if (again != INVALID_HANDLE_VALUE || winport::GetLastError() != ERROR_SHARING_VIOLATION) {
          ++failures;
        }
        if (!winport::CloseHandle(h)) ++failures;
      }
      const vcore::vx_wstring list = dir + vcore::vx_wstring(2, 0);
      SHFILEOPSTRUCTW op{};
      op.wFunc = FO_DELETE;
      op.pFrom = sdkString(list);
      op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;  // no dialog on Windows
      if (winport::SHFileOperationW(&op) != 0) ++failures;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
  EXPECT_EQ(winport::testing::callCount(winport::testing::Call::CreateFileW),
            2u * kThreads * kRounds);
  for (int t = 0; t < kThreads; ++t) EXPECT_FALSE(drive_.exists("t" + std::to_string(t)));
}

TEST_F(ConcurrencyTest, OnlyOneOfManyExclusiveOpensOfOneFileWins) {
  drive_.write("shared.txt", "x");
  constexpr int kThreads = 8;
  std::atomic<int> opened{0};
  std::vector<HANDLE> handles(kThreads, INVALID_HANDLE_VALUE);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      handles[t] = winport::CreateFileW(path("shared.txt").c_str(), kRW, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr);
      if (handles[t] != INVALID_HANDLE_VALUE) ++opened;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(opened.load(), 1);
  for (HANDLE h : handles) winport::CloseHandle(h);
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

}  // namespace
}  // namespace winport_test
