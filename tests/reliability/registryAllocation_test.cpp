// XmlName2ID::init under exhausted memory: each of its allocations fails in turn. The failure
// must reach the caller; what was registered before it stays (so a later failure never keeps
// less), and term releases all of it. (A failing nothrow allocation, the sorting buffer's,
// costs only speed: init then completes.)
#include <htmlwriter/xmlName2ID.h>

#include <gtest/gtest.h>

#include "support/failingAllocator.h"

namespace {

using HtmlNS::XmlName2ID;

// How many identifiers of the seven tables the registry resolves now.
int resolvedNames() {
  int found = 0;
  for (unsigned int table = 1; table <= 7; ++table) {
    for (unsigned int row = 1; row <= 600; ++row) {
      if (XmlName2ID::mapInverse(table << 24 | row).localName != nullptr) ++found;
    }
  }
  return found;
}

TEST(RegistryAllocationTest, FailedInitKeepsWhatItRegisteredAndTermReleasesIt) {
  // The maps exist from the first use on; only what init puts in them counts.
  XmlName2ID::init();
  const int all = resolvedNames();
  XmlName2ID::term();

  int keptByEarlierFailure = 0;
  unsigned long n = 1;
  for (;; ++n) {
    const long live = vellum_test::liveAllocations();
    const auto run = vellum_test::runFailingAllocation(n, [] { XmlName2ID::init(); });
    const int kept = resolvedNames();
    XmlName2ID::term();
    const long leaked = vellum_test::liveAllocations() - live;

    EXPECT_TRUE(run.passedOn()) << "allocation " << n;
    EXPECT_EQ(leaked, 0) << "allocation " << n;
    if (run.badAlloc) {
      EXPECT_GE(kept, keptByEarlierFailure) << "allocation " << n;
      keptByEarlierFailure = kept;
    } else {
      EXPECT_EQ(kept, all) << "allocation " << n;
    }
    if (!run.fired) break;
  }
  EXPECT_GT(n, 1u);
}

}  // namespace
