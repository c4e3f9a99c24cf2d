// The parts of the seam that POSIX alone has: the count of system calls a call costs, and the
// hook into the shell's tree removal.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class SystemCallTest : public WinportTest {};

TEST_F(SystemCallTest, AnAttributeQueryIsOneSystemCallOrTwo) {
  drive_.write("f.txt", "x");
  winport::testing::reset();
  winport::GetFileAttributesW(path("f.txt").c_str());
  // The status, and the kept attributes.
  EXPECT_LE(winport::testing::systemCallCount(), 2u);
}

// A flush reaches the disk: it is one fsync of the handle's descriptor, a directory's too.
TEST_F(SystemCallTest, AFlushIsOneSyncOfTheDescriptor) {
  drive_.write("f.bin", "data");
  Handle file = open("f.bin", GENERIC_READ | GENERIC_WRITE, kShareRW, OPEN_EXISTING);
  drive_.mkdir("dir");
  Handle dir = open("dir", GENERIC_WRITE, kShareRW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(dir.valid());
  for (HANDLE h : {file.get(), dir.get()}) {
    winport::testing::reset();
    EXPECT_TRUE(winport::FlushFileBuffers(h));
    EXPECT_EQ(winport::testing::systemCallCount(), 1u);
  }
}

// The thread is inside the platform only while a call that the seam passed on runs there: in
// the shell's tree removal, its hook is.
TEST_F(SystemCallTest, InsideAPlatformCallOnlyWhileOneRuns) {
  drive_.mkdir("dir");
  drive_.write("dir\\a.txt", "x");
  bool insideHook = false;
  winport::testing::setRemovalHook(
      [](const char*, void* seen) {
        *static_cast<bool*>(seen) = winport::testing::insidePlatformCall();
      },
      &insideHook);
  EXPECT_FALSE(winport::testing::insidePlatformCall());
  const vcore::vx_wstring list = path("dir") + vcore::vx_wstring(2, 0);
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = sdkString(list);
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  EXPECT_EQ(winport::SHFileOperationW(&op), 0);
  EXPECT_TRUE(insideHook);
  EXPECT_FALSE(winport::testing::insidePlatformCall());
  EXPECT_FALSE(drive_.exists("dir"));
}

}  // namespace
}  // namespace winport_test
