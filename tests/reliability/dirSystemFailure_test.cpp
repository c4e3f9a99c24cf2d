// Dir::createDir when the system fails: each system call of a creation that climbs three
// missing levels fails in turn. The result must say whether the directory stands, *created
// whether any level was made, and what was made stays a directory that a later creation
// completes.
#include <htmlwriter/dir.h>

#include <gtest/gtest.h>

#include <string>

#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"

namespace vellum_test {
namespace {

using vellum::Dir;

class DirSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

TEST_F(DirSystemFailureTest, CreateDirThroughMissingLevels) {
  const auto levels = [](std::size_t run) {
    const std::string top = "run" + std::to_string(run);
    return std::vector<std::string>{top, top + "/outer", top + "/outer/middle",
                                    top + "/outer/middle/inner"};
  };
  const auto winPath = [](const std::string& rel) {
    std::string path = "T:\\" + rel;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
  };
  std::size_t run = 0;
  const std::string probe = levels(run++).back();
  const CallCounts counts = countCalls([&] { Dir(P(winPath(probe)), nullptr); });
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    const std::vector<std::string> path = levels(run++);
    bool created = false;
    Dir dir;
    inject(fault);
    const bool made = dir.createDir(P(winPath(path.back())), &created);
    winport::testing::reset();
    EXPECT_EQ(made, drive_.isDir(path.back())) << describe(fault);
    bool anyMade = false;
    for (const std::string& level : path) anyMade = anyMade || drive_.exists(level);
    EXPECT_EQ(created, anyMade) << describe(fault);
    for (const std::string& level : path) {
      EXPECT_TRUE(!drive_.exists(level) || drive_.isDir(level)) << level << ", " << describe(fault);
    }
    EXPECT_TRUE(Dir(P(winPath(path.back())), nullptr).isValid()) << describe(fault);
  }
}

}  // namespace
}  // namespace vellum_test
