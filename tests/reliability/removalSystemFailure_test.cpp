// removePath when the system fails: each system call of removing a file, an empty folder, a
// read-only file (which the shell removes once DeleteFileW refuses) and a whole tree fails in
// turn. True must mean the path is gone; false, for a single file or folder, that it is there
// as before; and nothing beside the path is ever touched.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "file/platformFileLayer.h"
#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

class RemovalSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

enum class Target { kFile, kEmptyFolder, kReadOnlyFile, kTree };

TEST_F(RemovalSystemFailureTest, RemovePath) {
  const struct {
    const char* name;
    Target target;
    bool recursive;
  } cases[] = {
      {"file", Target::kFile, false},
      {"empty folder", Target::kEmptyFolder, false},
      {"read-only file", Target::kReadOnlyFile, false},
      {"tree", Target::kTree, true},
  };
  for (const auto& c : cases) {
    std::size_t run = 0;
    // The target in a folder of its own, beside a file that must stay.
    const auto arrange = [&](std::size_t n) {
      const std::string folder = std::string(c.name) + "-" + std::to_string(n);
      drive_.write(folder + "/beside.txt", "beside");
      const std::string target = folder + "/target";
      switch (c.target) {
        case Target::kFile:
        case Target::kReadOnlyFile:
          drive_.write(target, "contents");
          if (c.target == Target::kReadOnlyFile) {
            std::filesystem::permissions(drive_.posix(target),
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
          }
          break;
        case Target::kEmptyFolder:
          drive_.mkdir(target);
          break;
        case Target::kTree:
          drive_.write(target + "/a/b/deep.txt", "deep");
          drive_.write(target + "/top.txt", "top");
          break;
      }
      return folder;
    };
    const auto path = [](const std::string& folder) { return P("T:\\" + folder + "\\target"); };
    const std::string probe = arrange(run++);
    const CallCounts counts = countCalls([&] { vellum::removePath(path(probe), c.recursive); });
    const auto faults = faultsFor(counts);
    EXPECT_FALSE(faults.empty()) << c.name;
    // Only a file that DeleteFileW refuses, and a tree, go through the shell.
    const bool throughShell = c.target == Target::kReadOnlyFile || c.target == Target::kTree;
    EXPECT_EQ(counts[static_cast<std::size_t>(Call::SHFileOperationW)], throughShell ? 1u : 0u)
        << c.name;
    for (const CallFault& fault : faults) {
      const std::string folder = arrange(run++);
      const auto before = snapshot(drive_.posix(folder));
      inject(fault);
      const bool removed = vellum::removePath(path(folder), c.recursive);
      winport::testing::reset();
      EXPECT_EQ(removed, !drive_.exists(folder + "/target")) << c.name << ", " << describe(fault);
      EXPECT_EQ(drive_.read(folder + "/beside.txt"), "beside") << c.name << ", " << describe(fault);
      if (!removed && c.target != Target::kTree) {
        EXPECT_EQ(snapshot(drive_.posix(folder)), before) << c.name << ", " << describe(fault);
      }
    }
  }
}

}  // namespace
}  // namespace vellum_test
