// removeTree when the system fails: each call that the removal of a tree makes fails in turn,
// with each error the call can meet. False must carry that error and leave a part of the tree
// as it was (read-only entries still read-only); true, nothing left; nothing beside the tree
// is touched, nothing stays open, and a later call removes whatever is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <winport/fileapi.h>
#include <winport/testing.h>

#include "file/treeRemoval.h"
#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

using namespace winport;

class TreeRemovalSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }

  // The tree in a folder of its own, beside a file that must stay: files, a read-only file, a
  // read-only folder, an empty folder and a few levels.
  std::string arrange(std::size_t n) const {
    const std::string folder = "run-" + std::to_string(n);
    drive_.write(folder + "/beside.txt", "beside");
    drive_.write(folder + "/tree/a.txt", "a");
    drive_.write(folder + "/tree/ro.txt", "ro");
    drive_.write(folder + "/tree/sub/b.txt", "b");
    drive_.write(folder + "/tree/sub/deeper/c.txt", "c");
    drive_.mkdir(folder + "/tree/empty");
    EXPECT_TRUE(winport::SetFileAttributesW(drive_.win(folder + "\\tree\\ro.txt").c_str(),
                                            FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(winport::SetFileAttributesW(drive_.win(folder + "\\tree\\sub").c_str(),
                                            FILE_ATTRIBUTE_READONLY));
    return folder;
  }

  vellum::FilePath tree(const std::string& folder) const {
    return P(vcore::to_utf8(drive_.win(folder + "\\tree")));
  }

  bool readOnly(const std::string& rel) const {
    const DWORD attributes = winport::GetFileAttributesW(drive_.win(rel).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
};

TEST_F(TreeRemovalSystemFailureTest, EachRefusalStopsTheWalkAndALaterCallEndsIt) {
  std::size_t run = 0;
  const std::string probe = arrange(run++);
  const CallCounts counts = countCalls([&] { EXPECT_TRUE(vellum::removeTree(tree(probe))); });
  const auto faults = faultsFor(counts);
  EXPECT_GT(counts[static_cast<std::size_t>(Call::FindNextFileW)], 0u);
  EXPECT_EQ(counts[static_cast<std::size_t>(Call::SHFileOperationW)], 0u);
  for (const CallFault& fault : faults) {
    const std::string folder = arrange(run++);
    const std::string at = describe(fault);
    const auto before = snapshot(drive_.posix(folder + "/tree"));
    // The read-only entries as arranged (Wine keeps no read-only attribute on a folder).
    std::vector<std::string> readOnlyEntries;
    for (const char* rel : {"\\tree\\ro.txt", "\\tree\\sub"}) {
      if (readOnly(folder + rel)) readOnlyEntries.push_back(folder + rel);
    }
    inject(fault);
    const bool removed = vellum::removeTree(tree(folder));
    const DWORD error = winport::GetLastError();
    winport::testing::reset();
    EXPECT_EQ(winport::testing::openHandleCount(), 0u) << at;
    EXPECT_EQ(winport::testing::openSearchCount(), 0u) << at;
    EXPECT_EQ(drive_.read(folder + "/beside.txt"), "beside") << at;
    const auto after = snapshot(drive_.posix(folder + "/tree"));
    if (removed) {
      EXPECT_FALSE(after.has_value()) << at;
      continue;
    }
    EXPECT_EQ(error, fault.error) << at;
    ASSERT_TRUE(after.has_value()) << at;
    for (const auto& entry : *after) {
      const auto was = before->find(entry.first);
      EXPECT_TRUE(was != before->end() && was->second == entry.second) << at << ": " << entry.first;
    }
    for (const std::string& rel : readOnlyEntries) {
      EXPECT_TRUE(!drive_.exists(rel) || readOnly(rel)) << at << ": " << rel;
    }
    EXPECT_TRUE(vellum::removeTree(tree(folder))) << at << ": " << winport::GetLastError();
    EXPECT_FALSE(drive_.exists(folder + "/tree")) << at;
  }
}

}  // namespace
}  // namespace vellum_test
