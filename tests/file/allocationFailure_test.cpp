// File, Dir and the tree removal under exhausted memory: each allocation of an operation fails
// in turn. The
// failure must reach the caller and leave no memory or handle behind, and a path is taken whole
// or not at all: an object never ends with half of a new path, nor a moved Dir with the name
// its directory left.
#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <support/failingAllocator.h>
#include <support/unitStrings.h>
#include <winport/com.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "fakeStream.h"
#include "file/treeRemoval.h"
#include "fileFixture.h"

namespace vellum {
namespace {

using vellum_test::runFailingAllocation;
using vellum_test::SameStrings;

constexpr int kCreate = kPlatformFileCreateAlways | kPlatformFileRead | kPlatformFileWrite;

class AllocationFailureTest : public vellum_test::FileFixture {
 protected:
  // T:\rel with a final name long enough to live on the heap.
  FilePath withOriginal(const std::string& rel) const {
    return FilePath(drive_.win(rel), drive_.win("final\\" + rel + ".original"));
  }
};

TEST_F(AllocationFailureTest, CreateFileKeepsTheFileWhenThePathCannotBeTaken) {
  const FilePath first = withOriginal("first-file.txt");
  const FilePath second = withOriginal("second-file.txt");
  for (unsigned long n = 1;; ++n) {
    File file(first, kCreate, nullptr, nullptr);
    void* const handle = file.handle();
    bool created = false;
    PlatformFileError error = kPlatformFileExists;
    winport::testing::reset();
    const vellum_test::FaultRun run =
        runFailingAllocation(n, [&] { file.createFile(second, kCreate, &created, &error); });
    ASSERT_TRUE(run.passedOn()) << n;
    if (!run.fired) break;
    if (winport::testing::totalCallCount() != 0) continue;  // struck inside the system call
    EXPECT_TRUE(SameStrings(file.path(), first)) << n;
    EXPECT_EQ(file.handle(), handle) << n;
    EXPECT_FALSE(created) << n;
    EXPECT_EQ(error, kPlatformFileExists) << n;
  }
}

TEST_F(AllocationFailureTest, CreateDirKeepsTheDirWhenThePathCannotBeTaken) {
  const FilePath first = withOriginal("first-folder");
  const FilePath second = withOriginal("second-folder");
  for (unsigned long n = 1;; ++n) {
    Dir dir(first, nullptr);
    bool created = true;
    winport::testing::reset();
    const vellum_test::FaultRun run =
        runFailingAllocation(n, [&] { dir.createDir(second, &created); });
    ASSERT_TRUE(run.passedOn()) << n;
    if (!run.fired) break;
    if (winport::testing::totalCallCount() != 0) continue;
    // Either nothing changed, or the path was taken whole before the creation began.
    EXPECT_TRUE(SameStrings(dir.path(), created ? first : second)) << n;
  }
}

TEST_F(AllocationFailureTest, MoveDirNamesWhereTheDirectoryStands) {
  const FilePath source = withOriginal("source-folder");
  const FilePath dest = withOriginal("destination-folder");
  for (unsigned long n = 1;; ++n) {
    drive_.write("source-folder\\f.txt", "x");
    Dir dir(source, nullptr);
    const vellum_test::FaultRun run = runFailingAllocation(n, [&] { dir.moveDir(dest); });
    ASSERT_TRUE(run.passedOn()) << n;
    EXPECT_TRUE(SameStrings(dir.path(), source) || SameStrings(dir.path(), dest)) << n;
    EXPECT_TRUE(dir.isValid()) << n;
    EXPECT_EQ(drive_.exists("destination-folder"), SameStrings(dir.path(), dest)) << n;
    std::filesystem::remove_all(drive_.posix("source-folder"));
    std::filesystem::remove_all(drive_.posix("destination-folder"));
    if (!run.fired) break;
  }
}

TEST_F(AllocationFailureTest, FactoriesAndStreamsLeaveNothingBehind) {
  drive_.mkdir("d");
  const FilePath file(vcore::from_utf8("inner-file.txt"), vcore::vx_wstring());
  const FilePath folder(vcore::from_utf8("inner-folder\\deeper"), vcore::vx_wstring());
  struct Case {
    const char* name;
    std::function<void(Dir&)> op;
  } cases[] = {
      {"createRelativeFile",
       [&](Dir& dir) {
         std::unique_ptr<File> made(dir.createRelativeFile(file, kCreate, nullptr, nullptr));
         EXPECT_TRUE(made->isValid());
       }},
      {"createRelativeDir",
       [&](Dir& dir) {
         std::unique_ptr<Dir> made(dir.createRelativeDir(folder, nullptr));
         EXPECT_TRUE(made->isValid());
       }},
      {"stream",
       [&](Dir& dir) {
         File opened(dir.path().Append(vcore::from_utf8("stream-file.txt")), kCreate, nullptr,
                     nullptr);
         opened.stream()->Release();
       }},
  };
  for (const Case& c : cases) {
    Dir dir(at("d"), nullptr);
    auto runWithFailure = [&](unsigned long n) {
      const vellum_test::FaultRun run = runFailingAllocation(n, [&] { c.op(dir); });
      std::filesystem::remove_all(drive_.posix("d\\inner-folder"));
      return run;
    };
    runWithFailure(0);  // once beforehand, so that lasting allocations of the system are made
    const long live = vellum_test::liveAllocations();
    const size_t handles = winport::testing::openHandleCount();
    for (unsigned long n = 1;; ++n) {
      const vellum_test::FaultRun run = runWithFailure(n);
      ASSERT_TRUE(run.passedOn()) << c.name << " " << n;
      EXPECT_EQ(vellum_test::liveAllocations(), live) << c.name << " " << n;
      EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name << " " << n;
      if (!run.fired) break;
    }
  }
}

// A tree deep enough that the walk's records of its levels need more memory on the way: a
// shortage passes on as std::bad_alloc, leaves nothing open and no memory taken, keeps what was
// not removed as it was (the read-only file still read-only), and a later call removes the rest.
TEST_F(AllocationFailureTest, RemoveTreePassesAShortageOnAndKeepsWhatItDidNotRemove) {
  using namespace winport;  // the SDK's constants are macros on Windows
  std::string deepest = "tree";
  for (int level = 0; level < 40; ++level) deepest += "\\d" + std::to_string(level);
  const auto arrange = [&] {
    drive_.write(deepest + "\\f.txt", "f");
    drive_.write("tree\\ro.txt", "ro");
    ASSERT_TRUE(
        winport::SetFileAttributesW(drive_.win("tree\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    drive_.write("beside.txt", "beside");
  };
  arrange();
  ASSERT_TRUE(removeTree(at("tree")));  // once beforehand, so that lasting allocations are made
  const long live = vellum_test::liveAllocations();
  for (unsigned long n = 1;; ++n) {
    arrange();
    winport::testing::reset();
    bool removed = false;
    const vellum_test::FaultRun run =
        runFailingAllocation(n, [&] { removed = removeTree(at("tree")); });
    ASSERT_TRUE(run.passedOn()) << n;
    EXPECT_EQ(winport::testing::openHandleCount(), 0u) << n;
    EXPECT_EQ(winport::testing::openSearchCount(), 0u) << n;
    EXPECT_EQ(vellum_test::liveAllocations(), live) << n;
    EXPECT_EQ(drive_.read("beside.txt"), "beside") << n;
    if (!run.fired) {
      EXPECT_TRUE(removed) << n;
      EXPECT_FALSE(drive_.exists("tree")) << n;
      EXPECT_GT(n, 3u) << "the walk needs memory only for its start";
      break;
    }
    if (drive_.exists("tree\\ro.txt")) {
      EXPECT_NE(
          winport::GetFileAttributesW(drive_.win("tree\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
          0u)
          << n;
    }
    EXPECT_TRUE(removeTree(at("tree"))) << n;
  }
}

// Letting the handle go revokes the stream made over it without taking memory, however often
// the File made one before; so does the File's destruction.
TEST_F(AllocationFailureTest, RevokingTheOwnStreamTakesNoMemory) {
  using namespace winport;
  vellum_test::FakeStream attached;
  struct Case {
    const char* name;
    std::function<void(File&)> letGo;
    int cycles;  // streams made and revoked in turn
  } cases[] = {
      {"closed", [](File& f) { f.closeFile(); }, 5},
      {"released", [](File& f) { winport::CloseHandle(f.release()); }, 5},
      {"another handle adopted", [](File& f) { f.createFile(nullptr); }, 5},
      {"a stream attached", [&](File& f) { f.attachStream(&attached); }, 1},
  };
  for (const Case& c : cases) {
    File file;
    for (int cycle = 0; cycle < c.cycles; ++cycle) {
      ASSERT_TRUE(file.createFile(at("a.txt"), kCreate, nullptr, nullptr)) << c.name;
      IStream* stream = file.stream();
      {
        const vellum_test::FailAllocationsFrom exhausted(1);
        c.letGo(file);
      }
      EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_REVERTED) << c.name << " " << cycle;
      stream->Release();
    }
  }
  auto file = std::make_unique<File>(at("a.txt"), kCreate, nullptr, nullptr);
  IStream* stream = file->stream();
  {
    const vellum_test::FailAllocationsFrom exhausted(1);
    file.reset();
  }
  EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_REVERTED);
  EXPECT_EQ(stream->Release(), 0u);
}

}  // namespace
}  // namespace vellum
