// A main for tests that start as a host started from a plain shell would: with the soft limit
// on open descriptors at Linux's usual 1,024, below the hard limit, so that what lets many files
// stay open is winport raising it, not the test.
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

constexpr rlim_t kPlainShellSoftLimit = 1024;

void lowerSoftDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= kPlainShellSoftLimit) return;
  limit.rlim_cur = kPlainShellSoftLimit;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  lowerSoftDescriptorLimit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
