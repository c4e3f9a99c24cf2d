// Memory running out inside a call: the failure reaches the caller as std::bad_alloc, and the
// call has then changed nothing on disk and left no handle open; or the call completes.
#include <winport/drives.h>
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "failingAllocator.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

class AllocationTest : public WinportTest {
 protected:
  struct Case {
    std::string name;
    std::function<void()> prepare;  // sets the disk up; runs with memory to spare
    std::function<void()> call;     // the call that memory runs out in
    std::function<bool()> untouched;
  };

  // Fails each allocation of the call in turn, until the call gets through without one.
  void check(const Case& c) {
    for (unsigned long n = 1;; ++n) {
      c.prepare();
      const std::size_t handles = winport::testing::openHandleCount();
      const vellum_test::FaultRun run = vellum_test::runFailingAllocation(n, c.call);
      EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
      if (run.badAlloc) {
        EXPECT_TRUE(c.untouched()) << c.name << ", allocation " << n;
        EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name << ", allocation " << n;
      }
      closeAll();
      if (!run.fired) break;
    }
  }

  void closeAll() {
    for (HANDLE h : opened_) CloseHandle(h);
    opened_.clear();
  }

  HANDLE openKept(const vcore::vx_wstring& name, DWORD disposition, DWORD share = kShareAll) {
    HANDLE h = CreateFileW(name.c_str(), kRW, share, nullptr, disposition, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) opened_.push_back(h);
    return h;
  }

  std::vector<HANDLE> opened_;
};

TEST_F(AllocationTest, CallsThatFailOnMemoryChangeNothing) {
  const vcore::vx_wstring fresh = path("dir\\fresh.txt");
  const vcore::vx_wstring old = path("dir\\old.txt");
  const vcore::vx_wstring moved = path("dir\\moved.txt");
  const vcore::vx_wstring sub = path("dir\\sub");
  const vcore::vx_wstring list = path("dir\\old.txt") + vcore::vx_wstring(2, 0);
  opened_.reserve(4);
  const auto reset = [this] {
    closeAll();
    std::filesystem::remove_all(drive_.posix("dir"));
    drive_.write("dir\\old.txt", "old");
  };
  const auto oldOnly = [this] {
    return drive_.read("dir\\old.txt") == "old" && !drive_.exists("dir\\fresh.txt") &&
           !drive_.exists("dir\\moved.txt") && !drive_.exists("dir\\sub");
  };
  HANDLE marked = INVALID_HANDLE_VALUE;
  const Case cases[] = {
      {"CREATE_NEW", reset, [&] { openKept(fresh, CREATE_NEW); }, oldOnly},
      {"CREATE_ALWAYS over a file", reset, [&] { openKept(old, CREATE_ALWAYS); }, oldOnly},
      {"OPEN_ALWAYS of a new file", reset, [&] { openKept(fresh, OPEN_ALWAYS); }, oldOnly},
      {"CreateDirectoryW", reset, [&] { CreateDirectoryW(sub.c_str(), nullptr); }, oldOnly},
      {"DeleteFileW", reset, [&] { DeleteFileW(old.c_str()); }, oldOnly},
      {"MoveFileExW", reset,
       [&] { MoveFileExW(old.c_str(), moved.c_str(), MOVEFILE_COPY_ALLOWED); }, oldOnly},
      // The move keeps the handle's record of the name current.
      {"MoveFileExW of an open file",
       [&] {
         reset();
         openKept(old, OPEN_EXISTING);
       },
       [&] { MoveFileExW(old.c_str(), moved.c_str(), MOVEFILE_COPY_ALLOWED); }, oldOnly},
      // A close allocates nothing, so it never fails this way.
      {"CloseHandle of a file deleted on close",
       [&] {
         reset();
         marked = CreateFileW(old.c_str(), kRW, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
       },
       [&] { CloseHandle(marked); }, [] { return false; }},
      {"SHFileOperationW", reset,
       [&] {
         SHFILEOPSTRUCTW op{};
         op.wFunc = FO_DELETE;
         op.pFrom = list.c_str();
         SHFileOperationW(&op);
       },
       oldOnly},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(AllocationTest, AMoveAcrossFileSystemsThatFailsOnMemoryLeavesNoCopy) {
  struct stat tmp, shm;
  if (::stat(drive_.root().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      tmp.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system beside the temporary directory";
  }
  std::string pattern = "/dev/shm/vellum-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path other = pattern;
  ASSERT_TRUE(mapDrive('S', other.c_str()));
  const vcore::vx_wstring from = path("a.txt");
  const vcore::vx_wstring to = W("S:\\a.txt");
  check({"MoveFileExW across file systems",
         [&] {
           std::filesystem::remove(other / "a.txt");
           drive_.write("a.txt", "data");
         },
         [&] { MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED); },
         [&] {
           return drive_.read("a.txt") == "data" && !std::filesystem::exists(other / "a.txt");
         }});
  unmapDrive('S');
  std::filesystem::remove_all(other);
}

}  // namespace
}  // namespace winport_test
