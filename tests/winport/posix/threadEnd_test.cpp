// The end of a thread on POSIX: winport's per-thread state goes before the thread's last
// objects, whose calls must still work.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <thread>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class ThreadEndTest : public WinportTest {};

// Closes its handle when its thread ends, and records what the calls on it answered then.
struct ClosedAtThreadEnd {
  ~ClosedAtThreadEnd() {
    char byte = 0;
    DWORD n = 0;
    readBeforeClose = winport::ReadFile(handle, &byte, 1, &n, nullptr) && n == 1 && byte == 'x';
    closed = winport::CloseHandle(handle);
    readAfterClose = winport::ReadFile(handle, &byte, 1, &n, nullptr);
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  static bool readBeforeClose;
  static bool closed;
  static bool readAfterClose;
};
bool ClosedAtThreadEnd::readBeforeClose = false;
bool ClosedAtThreadEnd::closed = false;
bool ClosedAtThreadEnd::readAfterClose = true;

// A thread's last objects, destroyed after what winport keeps for the thread (the thread-local
// object made first goes last), still read and close their handles as at any other time.
TEST_F(ThreadEndTest, HandlesUsedByAThreadsLastDestructorsStillWork) {
  drive_.write("late.bin", "xx");
  std::thread([this] {
    thread_local ClosedAtThreadEnd late;
    late.handle = winport::CreateFileW(path("late.bin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    char byte = 0;
    DWORD n = 0;
    winport::ReadFile(late.handle, &byte, 1, &n, nullptr);
  }).join();
  EXPECT_TRUE(ClosedAtThreadEnd::readBeforeClose);
  EXPECT_TRUE(ClosedAtThreadEnd::closed);
  EXPECT_FALSE(ClosedAtThreadEnd::readAfterClose);
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

}  // namespace
}  // namespace winport_test
