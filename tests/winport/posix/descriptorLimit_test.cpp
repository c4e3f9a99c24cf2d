// The room for open descriptors: winport takes all that the hard limit allows at its first
// open, and an open that finds no descriptor free fails with ERROR_TOO_MANY_OPEN_FILES having
// created nothing. The tests start under a plain shell's soft limit (support/plainShellMain.cpp);
// the second lowers it further itself and puts it back afterwards.
#include <winport/fileapi.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

rlimit descriptorLimit() {
  rlimit limit{};
  EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  return limit;
}

class DescriptorLimitTest : public WinportTest {
 protected:
  void SetUp() override {
    WinportTest::SetUp();
    // The first open of the process, if no earlier test made it.
    Handle first = open("first.txt", kRW, kShareRW, CREATE_ALWAYS);
    ASSERT_TRUE(first.valid());
    saved_ = descriptorLimit();
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_NOFILE, &saved_);
    WinportTest::TearDown();
  }
  rlimit saved_{};
};

TEST_F(DescriptorLimitTest, TheFirstOpenTakesAllTheRoomTheHardLimitAllows) {
  if (saved_.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "no hard limit to raise the soft one to";
  EXPECT_EQ(saved_.rlim_cur, saved_.rlim_max);
}

TEST_F(DescriptorLimitTest, AnOpenWithoutAFreeDescriptorFailsAndCreatesNothing) {
  // Room for a few more descriptors than are open now.
  rlimit tight = saved_;
  const int lowestFree = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  tight.rlim_cur = static_cast<rlim_t>(lowestFree) + 3;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Later opens leave the lowered limit as it is.
  const DWORD dispositions[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS};
  std::vector<Handle> held;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    Handle h = open(name, kRW, kShareRW, dispositions[i % 3]);
    if (!h.valid()) {
      EXPECT_EQ(winport::GetLastError(), ERROR_TOO_MANY_OPEN_FILES) << name;
      EXPECT_FALSE(drive_.exists(name)) << name;
      break;
    }
    held.push_back(std::move(h));
  }
  EXPECT_GE(held.size(), 1u);
  EXPECT_LT(held.size(), 8u);
  EXPECT_EQ(descriptorLimit().rlim_cur, tight.rlim_cur);
  held.clear();
  Handle again = open("again.txt", kRW, kShareRW, CREATE_NEW);
  EXPECT_TRUE(again.valid());
}

}  // namespace
}  // namespace winport_test
