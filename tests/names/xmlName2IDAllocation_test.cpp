// The registry's use of memory, seen through the tests' failing allocator, which counts the
// allocations and releases and can refuse every allocation from a chosen one on.
#include <htmlwriter/xmlName2ID.h>

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "support/failingAllocator.h"

namespace {

using HtmlNS::XmlName2ID;
using NamePointers = std::pair<const unsigned short*, const unsigned short*>;

NamePointers resolve(unsigned int id) {
  const XmlName2ID::XmlNameStr name = XmlName2ID::mapInverse(id);
  return {name.nsUri, name.localName};
}

constexpr unsigned int kCounts[] = {199, 538, 80, 297, 4, 128, 1};

// Every identifier with the name it resolves to, and the identifier that name maps to.
struct Row {
  unsigned int id;
  NamePointers name;
  unsigned int mapped;
};

std::vector<Row> loadedRows() {
  XmlName2ID::term();
  XmlName2ID::init();
  std::vector<Row> rows;
  for (unsigned int n = 1; n <= 7; ++n) {
    for (unsigned int p = 1; p <= kCounts[n - 1]; ++p) {
      const unsigned int id = n << 24 | p;
      const NamePointers name = resolve(id);
      rows.push_back({id, name, XmlName2ID::map(name.first, name.second)});
    }
  }
  XmlName2ID::term();
  return rows;
}

// What the registry now answers for each row.
std::vector<Row> answersFor(const std::vector<Row>& rows) {
  std::vector<Row> got;
  got.reserve(rows.size());
  for (const Row& row : rows) {
    got.push_back({row.id, resolve(row.id), XmlName2ID::map(row.name.first, row.name.second)});
  }
  return got;
}

bool sameAnswers(const std::vector<Row>& a, const std::vector<Row>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].mapped != b[i].mapped) return false;
  }
  return a.size() == b.size();
}

class XmlName2IDAllocationTest : public ::testing::Test {
 protected:
  void TearDown() override { XmlName2ID::term(); }
  const std::vector<Row> rows_ = loadedRows();
};

TEST_F(XmlName2IDAllocationTest, LookupsAllocateNothing) {
  const unsigned short unknownUri[] = {'u', 'r', 'n', ':', 'x', 0};
  const unsigned short unknownName[] = {'n', 'o', 'n', 'e', 0};
  for (const bool loaded : {false, true}) {
    if (loaded) XmlName2ID::init();
    const unsigned long before = vellum_test::allocationCount();
    for (const Row& row : rows_) {
      XmlName2ID::mapInverse(row.id);
      XmlName2ID::map(row.name.first, row.name.second);
      XmlName2ID::map(row.name.first, unknownName);
    }
    XmlName2ID::map(unknownUri, unknownName);
    XmlName2ID::map(nullptr, nullptr);
    XmlName2ID::mapInverse(0);
    XmlName2ID::mapInverse(0x08000001);
    EXPECT_EQ(vellum_test::allocationCount() - before, 0u) << (loaded ? "loaded" : "empty");
  }
}

TEST_F(XmlName2IDAllocationTest, TermReleasesEverythingInitAllocated) {
  for (int cycle = 0; cycle < 2; ++cycle) {
    const unsigned long allocatedBefore = vellum_test::allocationCount();
    const unsigned long releasedBefore = vellum_test::releaseCount();
    XmlName2ID::init();
    XmlName2ID::term();
    const unsigned long allocations = vellum_test::allocationCount() - allocatedBefore;
    const unsigned long releases = vellum_test::releaseCount() - releasedBefore;
    EXPECT_GT(allocations, 0u) << "cycle " << cycle;
    EXPECT_EQ(releases, allocations) << "cycle " << cycle;
  }
}

bool answersNothing(const std::vector<Row>& answers) {
  for (const Row& row : answers) {
    if (row.name != NamePointers() || row.mapped != 0) return false;
  }
  return true;
}

// Whatever allocation fails, the failure reaches the caller and every name the registry still
// finds is right. A further init loads everything while the failure comes before the first
// namespace is registered, which leaves the registry answering nothing; from the first failure
// that comes after it, a further init changes nothing. term followed by init loads everything.
TEST_F(XmlName2IDAllocationTest, InitOutOfMemoryKeepsOnlyCorrectEntries) {
  long failFrom = 0;
  long firstKeptPartial = -1;  // the first failure after which a further init changes nothing
  for (;; ++failFrom) {
    XmlName2ID::term();
    bool failed = false;
    {
      // Allocations are counted from 0 here, from 1 by the allocator.
      const vellum_test::FailAllocationsFrom failing(static_cast<unsigned long>(failFrom) + 1,
                                                     vellum_test::Reach::kWholeProcess);
      try {
        XmlName2ID::init();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    if (!failed) break;

    const std::vector<Row> partial = answersFor(rows_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Row& got = partial[i];
      ASSERT_TRUE((got.name == rows_[i].name || got.name == NamePointers()))
          << "failing from allocation " << failFrom << ", identifier " << std::hex << got.id;
      ASSERT_TRUE(got.mapped == rows_[i].mapped || got.mapped == 0)
          << "failing from allocation " << failFrom << ", identifier " << std::hex << got.id;
    }
    XmlName2ID::init();
    const std::vector<Row> retried = answersFor(rows_);
    if (firstKeptPartial < 0 && sameAnswers(retried, rows_)) {
      ASSERT_TRUE(answersNothing(partial)) << "failing from allocation " << failFrom;
      continue;
    }
    if (firstKeptPartial < 0) firstKeptPartial = failFrom;
    ASSERT_TRUE(sameAnswers(retried, partial)) << "failing from allocation " << failFrom;
  }
  EXPECT_GT(firstKeptPartial, 0) << "some failures come before the first namespace";
  EXPECT_LT(firstKeptPartial, failFrom) << "and some after it";
  XmlName2ID::term();
  XmlName2ID::init();
  EXPECT_TRUE(sameAnswers(answersFor(rows_), rows_));
}

}  // namespace
