// File construction and Dir creation under exhausted memory: each allocation fails in turn.
// The failure must reach the caller, a handle already opened must be closed on the way out,
// and nothing may leak. A Dir whose creation failed part-way leaves the folders it made, and
// a later creation of the same path completes them. The stream, a COM object, answers with an
// HRESULT instead.
#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>

#include <winport/com.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pack/packTestSupport.h"
#include "support/failingAllocator.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using vellum::Dir;
using vellum::File;
using vellum::FilePath;
using vellum::PlatformFileError;

constexpr int kCreateReadWrite =
    vellum::kPlatformFileCreateAlways | vellum::kPlatformFileRead | vellum::kPlatformFileWrite;

class FileAllocationTest : public DriveTest {
 protected:
  // winport's tables of handles and open files keep the room they once grew to, as the
  // system's do.
  void SetUp() override {
    drive_.mkdir("warm-up");
    File warmUp(P("T:\\warm-up\\file"), kCreateReadWrite, nullptr, nullptr);
  }
};

TEST_F(FileAllocationTest, FileConstructionClosesWhatItOpened) {
  drive_.mkdir("documents");
  const FilePath path = P("T:\\documents\\a-file-with-a-long-name.htm");
  const vcore::vx_wstring units = path.value();
  const struct {
    const char* name;
    std::function<void(bool*, PlatformFileError*)> construct;
  } cases[] = {
      {"from a path",
       [&](bool* c, PlatformFileError* e) { File file(path, kCreateReadWrite, c, e); }},
      {"from a string",
       [&](bool* c, PlatformFileError* e) { File file(units.c_str(), kCreateReadWrite, c, e); }},
  };
  for (const auto& c : cases) {
    unsigned long n = 1;
    for (;; ++n) {
      const long live = liveAllocations();
      const std::size_t handles = OpenHandles();
      bool created = false;
      PlatformFileError error = vellum::kPlatformFileOk;
      const FaultRun run = runFailingAllocation(n, [&] { c.construct(&created, &error); });
      EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
      EXPECT_EQ(OpenHandles(), handles) << c.name << ", allocation " << n;
      EXPECT_EQ(liveAllocations() - live, 0) << c.name << ", allocation " << n;
      if (!run.fired) break;
    }
    EXPECT_GT(n, 1u) << c.name;
  }
}

TEST_F(FileAllocationTest, DirCreationKeepsTheFoldersItMade) {
  const std::string nested = "\\first-level-folder\\second-level-folder\\third-level-folder";
  unsigned long n = 1;
  for (;; ++n) {
    const std::string run = "run" + std::to_string(n);
    const FilePath path = P("T:\\" + run + nested);
    const long live = liveAllocations();
    bool created = false;
    const FaultRun fault = runFailingAllocation(n, [&] { Dir dir(path, &created); });
    EXPECT_TRUE(fault.passedOn()) << "allocation " << n;
    EXPECT_EQ(liveAllocations() - live, 0) << "allocation " << n;
    if (!fault.badAlloc) {
      EXPECT_TRUE(Dir::IsExist(path)) << "allocation " << n;
      EXPECT_TRUE(created) << "allocation " << n;
      break;
    }
    bool again = false;
    EXPECT_TRUE(Dir(path, &again).isValid()) << "allocation " << n;
  }
  EXPECT_GT(n, 1u);
}

// A move either happens, and the Dir names the new place, or it fails and changes nothing: an
// allocation failure never reports a move that has been made.
TEST_F(FileAllocationTest, DirMoveIsWholeOrNotAtAll) {
  unsigned long n = 1;
  for (;; ++n) {
    const std::string from = "from" + std::to_string(n);
    const std::string to = "moved-to-a-longer-name" + std::to_string(n);
    drive_.write(from + "/inside.txt", "inside");
    Dir dir(P("T:\\" + from), nullptr);
    const FilePath dest = P("T:\\" + to);
    const long live = liveAllocations();
    bool moved = false;
    const FaultRun run = runFailingAllocation(n, [&] { moved = dir.moveDir(dest); });
    EXPECT_TRUE(run.passedOn()) << "allocation " << n;
    EXPECT_EQ(liveAllocations() - live, 0) << "allocation " << n;
    const bool atDest = drive_.exists(to + "/inside.txt");
    EXPECT_EQ(atDest, !drive_.exists(from)) << "allocation " << n;
    EXPECT_EQ(vcore::to_utf8(dir.path().value()), "T:\\" + (atDest ? to : from))
        << "allocation " << n;
    EXPECT_EQ(moved, atDest) << "allocation " << n;
    if (!run.fired) break;
  }
  EXPECT_GT(n, 1u);
}

// No exception may leave a COM method: without memory for its buffer, CopyTo answers
// E_OUTOFMEMORY and copies nothing.
TEST_F(FileAllocationTest, StreamCopyToWithoutABuffer) {
  using namespace winport;
  drive_.write("from.bin", std::string(5000, 's'));
  File from(P("T:\\from.bin"), vellum::kPlatformFileOpenExisting | vellum::kPlatformFileRead,
            nullptr, nullptr);
  File to(P("T:\\to.bin"), kCreateReadWrite, nullptr, nullptr);
  IStream* source = from.stream();
  IStream* destination = to.stream();
  ULARGE_INTEGER count{};
  count.QuadPart = 5000;
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  read.QuadPart = written.QuadPart = 7;
  HRESULT result = S_OK;
  const FaultRun run = runFailingAllocation(
      1, [&] { result = source->CopyTo(destination, count, &read, &written); });
  EXPECT_TRUE(run.fired);
  EXPECT_TRUE(run.passedOn());
  EXPECT_EQ(result, E_OUTOFMEMORY);
  EXPECT_EQ(read.QuadPart, 0u);
  EXPECT_EQ(written.QuadPart, 0u);
  EXPECT_EQ(drive_.read("to.bin"), "");
  source->Release();
  destination->Release();
}

}  // namespace
}  // namespace vellum_test
