// What the operations that change a caller's object leave behind when memory runs out, seen
// through the tests' failing allocator refusing every allocation from a chosen one on.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <new>
#include <string_view>
#include <vector>

#include "support/failingAllocator.h"
#include "support/unitStrings.h"

namespace {

using vcore::vx_wstring;
using vellum::FilePath;
using vellum_test::P;
using vellum_test::W;

// Refuses every allocation of the process once `count` more have succeeded, for its lifetime.
class FailAfter : public vellum_test::FailAllocationsFrom {
 public:
  explicit FailAfter(long count)
      : FailAllocationsFrom(static_cast<unsigned long>(count) + 1,
                            vellum_test::Reach::kWholeProcess) {}
};

// Names long enough that each component's copy allocates.
constexpr std::u16string_view kDeep = u"C:\\first directory\\second directory\\third file.txt";

TEST(FilePathAllocationTest, GetComponentsLeavesTheVectorEmptyOrComplete) {
  const FilePath path = P(kDeep);
  std::vector<vx_wstring> expected;
  path.GetComponents(&expected);
  for (long allowed = 0;; ++allowed) {
    std::vector<vx_wstring> components = {W(u"held before the call, long enough to allocate")};
    components.reserve(8);
    bool failed = false;
    {
      FailAfter refusing(allowed);
      try {
        path.GetComponents(&components);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    if (!failed) {
      EXPECT_EQ(components, expected);
      EXPECT_GT(allowed, 0);
      break;
    }
    EXPECT_TRUE(components.empty())
        << "after " << allowed << " allocations, " << components.size() << " components";
  }
}

// A null vector is left alone: no component is made, so the call needs no memory at all, and
// the path stays as it was.
TEST(FilePathAllocationTest, GetComponentsIgnoresANullVector) {
  const FilePath path(W(kDeep), W(u"C:\\final directory\\final file.txt"));
  {
    FailAfter refusing(0);
    EXPECT_NO_THROW(path.GetComponents(nullptr));
  }
  EXPECT_EQ(path.value(), W(kDeep));
  EXPECT_EQ(path.valueOriginal(), W(u"C:\\final directory\\final file.txt"));
}

TEST(FilePathAllocationTest, AppendRelativePathLeavesThePathToExtendUntouched) {
  const FilePath parent = P(u"C:\\first directory");
  const FilePath child = P(kDeep);
  for (long allowed = 0;; ++allowed) {
    FilePath path = P(u"a base long enough to allocate", u"its own original");
    bool failed = false;
    {
      FailAfter refusing(allowed);
      try {
        EXPECT_TRUE(parent.AppendRelativePath(child, &path));
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
    if (!failed) {
      EXPECT_EQ(path.value(),
                W(u"a base long enough to allocate\\second directory\\third file.txt"));
      EXPECT_TRUE(path.valueOriginal().empty());
      break;
    }
    EXPECT_EQ(path.value(), W(u"a base long enough to allocate")) << "after " << allowed;
    EXPECT_EQ(path.valueOriginal(), W(u"its own original")) << "after " << allowed;
  }
}

}  // namespace
