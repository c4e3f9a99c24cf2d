// The registry's use of memory, seen through replaced global allocation functions that count,
// and can refuse, the allocations made while a probe is armed.
#include <htmlwriter/xmlName2ID.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace {

struct Probe {
  bool armed = false;
  long allocations = 0;
  long releases = 0;
  long failFrom = -1;  // allocations from this number on fail; -1: none does
};

Probe probe;

// Arms the probe for its lifetime.
class Armed {
 public:
  explicit Armed(long failFrom = -1) { probe = {true, 0, 0, failFrom}; }
  ~Armed() { probe.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

void release(void* p) {
  if (p != nullptr && probe.armed) ++probe.releases;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (probe.armed) {
    if (probe.allocations == probe.failFrom) throw std::bad_alloc();
    ++probe.allocations;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// The nothrow form must come from here too (std::stable_sort asks for its buffer through it),
// or its blocks would reach the replaced delete from another allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { release(p); }

void operator delete(void* p, std::size_t) noexcept { release(p); }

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
    Armed armed;
    for (const Row& row : rows_) {
      XmlName2ID::mapInverse(row.id);
      XmlName2ID::map(row.name.first, row.name.second);
      XmlName2ID::map(row.name.first, unknownName);
    }
    XmlName2ID::map(unknownUri, unknownName);
    XmlName2ID::map(nullptr, nullptr);
    XmlName2ID::mapInverse(0);
    XmlName2ID::mapInverse(0x08000001);
    EXPECT_EQ(probe.allocations, 0) << (loaded ? "loaded" : "empty");
  }
}

TEST_F(XmlName2IDAllocationTest, TermReleasesEverythingInitAllocated) {
  for (int cycle = 0; cycle < 2; ++cycle) {
    Armed armed;
    XmlName2ID::init();
    XmlName2ID::term();
    EXPECT_GT(probe.allocations, 0) << "cycle " << cycle;
    EXPECT_EQ(probe.releases, probe.allocations) << "cycle " << cycle;
  }
}

// Whatever allocation fails, the failure reaches the caller, every name the registry still
// finds is right, a further init either changes nothing or completes it, and term followed by
// init loads everything.
TEST_F(XmlName2IDAllocationTest, InitOutOfMemoryKeepsOnlyCorrectEntries) {
  long failFrom = 0;
  for (;; ++failFrom) {
    XmlName2ID::term();
    bool failed = false;
    {
      Armed armed(failFrom);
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
    ASSERT_TRUE(sameAnswers(retried, partial) || sameAnswers(retried, rows_))
        << "failing from allocation " << failFrom;
  }
  EXPECT_GT(failFrom, 0);
  XmlName2ID::term();
  XmlName2ID::init();
  EXPECT_TRUE(sameAnswers(answersFor(rows_), rows_));
}

}  // namespace
