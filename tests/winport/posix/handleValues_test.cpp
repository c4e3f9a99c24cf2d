// Handle values on POSIX: winport never gives a closed handle's value out again, so a call on a
// handle closed meanwhile fails and never reaches another file. Windows reuses values.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class HandleValueTest : public WinportTest {};

// A handle closed while other threads read it: a read that was under way keeps the file it
// started on (its descriptor is not closed and given to the next open beneath it), and a read
// that starts once CloseHandle has returned fails, on threads that used the handle before too.
TEST_F(HandleValueTest, ReadsOfAHandleClosedMeanwhileKeepTheirFileOrFail) {
  constexpr int kRounds = 50;
  constexpr int kReaders = 3;
  constexpr DWORD kSize = 4096;
  drive_.write("first.bin", std::string(kSize, 'a'));
  drive_.write("second.bin", std::string(kSize, 'b'));
  std::atomic<int> wrongBytes{0};
  std::atomic<int> readsAfterClose{0};
  std::atomic<int> otherErrors{0};
  for (int round = 0; round < kRounds; ++round) {
    Handle file = open("first.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(file.valid());
    const HANDLE h = file.get();
    std::atomic<bool> closed{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    readers.reserve(kReaders);
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&] {
        std::string buffer(kSize, 0);
        for (;;) {
          const bool afterClose = closed.load(std::memory_order_acquire);
          OVERLAPPED at{};
          DWORD n = 0;
          if (!winport::ReadFile(h, buffer.data(), kSize, &n, &at)) {
            if (winport::GetLastError() != ERROR_INVALID_HANDLE) ++otherErrors;
            return;
          }
          if (afterClose) ++readsAfterClose;
          if (n != kSize || buffer != std::string(kSize, 'a')) ++wrongBytes;
          ++reads;
        }
      });
    }
    while (reads.load() < kReaders) std::this_thread::yield();
    file.close();
    closed.store(true, std::memory_order_release);
    // Opens that would take the closed descriptor's number if it were free.
    std::vector<Handle> others;
    others.reserve(4);
    for (int i = 0; i < 4; ++i) {
      others.push_back(open("second.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    }
    for (std::thread& reader : readers) reader.join();
  }
  EXPECT_EQ(wrongBytes.load(), 0);
  EXPECT_EQ(readsAfterClose.load(), 0);
  EXPECT_EQ(otherErrors.load(), 0);
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

}  // namespace
}  // namespace winport_test
