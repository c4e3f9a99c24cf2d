// The parts of the seam that POSIX alone has: the count of system calls a call costs, and the
// hook into the shell's tree removal.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <string>
#include <vector>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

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

// A flush first starts the write-back of what the other open handles wrote and have not had
// started, one call each, so that their own flushes find it done; their data stays as written.
TEST_F(SystemCallTest, AFlushStartsTheWriteBackOfWhatOtherHandlesWrote) {
  // What becomes of one other handle before the flush.
  enum class Other { kWritten, kOnlyOpened, kWrittenAndFlushed, kWrittenAndClosed };
  struct Case {
    const char* name;
    bool flushedWrote;
    std::vector<Other> others;
    unsigned long started;  // write-backs the first flush starts, one system call each
  } cases[] = {
      {"nothing written", false, {}, 0},
      {"only the flushed handle wrote", true, {}, 0},
      {"two others wrote", true, {Other::kWritten, Other::kWritten}, 2},
      {"one wrote, one only opened", false, {Other::kWritten, Other::kOnlyOpened}, 1},
      {"another wrote and flushed", false, {Other::kWrittenAndFlushed}, 0},
      {"another wrote and closed", false, {Other::kWrittenAndClosed}, 0},
      // More than one look at the handle table takes.
      {"forty others wrote", false, std::vector<Other>(40, Other::kWritten), 40},
  };
  for (const Case& c : cases) {
    drive_.write("f.bin", "");
    Handle flushed = open("f.bin", kRW, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(flushed.valid()) << c.name;
    if (c.flushedWrote) {
      ASSERT_TRUE(winport::WriteFile(flushed.get(), "f", 1, nullptr, nullptr)) << c.name;
    }
    std::vector<Handle> others;
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      const std::string name = "other" + std::to_string(i);
      others.push_back(open(name, kRW, kShareRW, CREATE_ALWAYS));
      ASSERT_TRUE(others.back().valid()) << c.name;
      if (c.others[i] == Other::kOnlyOpened) continue;
      ASSERT_TRUE(winport::WriteFile(others.back().get(), name.data(),
                                     static_cast<DWORD>(name.size()), nullptr, nullptr))
          << c.name;
      if (c.others[i] == Other::kWrittenAndFlushed) {
        ASSERT_TRUE(winport::FlushFileBuffers(others.back().get())) << c.name;
      }
      if (c.others[i] == Other::kWrittenAndClosed) others.back().close();
    }
    winport::testing::reset();
    EXPECT_TRUE(winport::FlushFileBuffers(flushed.get())) << c.name;
    EXPECT_EQ(winport::testing::writeBackCount(), c.started) << c.name;
    EXPECT_EQ(winport::testing::systemCallCount(), 1 + c.started) << c.name;  // and the fsync
    // Each write-back is started once, until the handle writes again.
    winport::testing::reset();
    EXPECT_TRUE(winport::FlushFileBuffers(flushed.get())) << c.name;
    EXPECT_EQ(winport::testing::systemCallCount(), 1u) << c.name;
    if (!c.others.empty() && c.others[0] == Other::kWritten) {
      OVERLAPPED again{};  // the same bytes over the first ones
      ASSERT_TRUE(winport::WriteFile(others[0].get(), "other0", 6, nullptr, &again)) << c.name;
      winport::testing::reset();
      EXPECT_TRUE(winport::FlushFileBuffers(flushed.get())) << c.name;
      EXPECT_EQ(winport::testing::writeBackCount(), 1u) << c.name;
    }
    others.clear();
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      const std::string name = "other" + std::to_string(i);
      EXPECT_EQ(drive_.read(name), c.others[i] == Other::kOnlyOpened ? "" : name) << c.name;
    }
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
