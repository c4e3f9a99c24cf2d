// Positions beyond 32 bits through the platform file layer. A 32-bit Windows build passes them
// to the system in two halves (and its long is 32 bits there, as on 64-bit Windows), so these
// rows are where such a build differs from a 64-bit one. The file is sparse: nothing but the
// written units take room.
#include "file/platformFileLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <htmlwriter/ownedHandle.h>
#include <winport/types.h>

#include "fileFixture.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

static_assert(sizeof(winport::DWORD) == 4 && sizeof(winport::LONG) == 4,
              "DWORD and LONG are 32 bits on every target");
static_assert(sizeof(winport::HANDLE) == sizeof(void*), "a handle is pointer-sized");
static_assert(sizeof(winport::LARGE_INTEGER) == 8, "LARGE_INTEGER holds 64 bits");
#if defined(_WIN32)
static_assert(sizeof(long) == 4, "long is 32 bits on Windows, whatever the pointer size");
#endif

class LargeOffsetsTest : public vellum_test::FileFixture {};

TEST_F(LargeOffsetsTest, TransfersAndLengthsPastThirtyTwoBits) {
  struct Case {
    const char* name;
    long long offset;
  } cases[] = {
      {"the largest LONG", 0x7FFFFFFF},  {"2 GiB, negative as a LONG", 0x80000000},
      {"the largest DWORD", 0xFFFFFFFF}, {"4 GiB, a high part of 1", 0x100000000},
      {"past 4 GiB", 0x100000005},       {"a high part of 3", 0x300000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedHandle handle;
    handle.set(openFileHandle(at("sparse.bin").value(),
                              kPlatformFileCreateAlways | kPlatformFileRead | kPlatformFileWrite,
                              nullptr, nullptr));
    ASSERT_TRUE(handle.isValid());
    vellum_test::makeSparse(handle.get());
    char data[] = {'h', 'i'};
    ASSERT_EQ(writeFileAt(handle.get(), c.offset, data, 2), 2);
    EXPECT_EQ(getFileHandleSize(handle.get()), c.offset + 2);

    char back[4] = {};
    EXPECT_EQ(readFileAt(handle.get(), c.offset - 1, back, 4), 3) << "up to the end";
    EXPECT_EQ(std::string(back, 3), std::string("\0hi", 3));
    const long long lowHalf = c.offset & 0xFFFFFFFF;
    if (lowHalf != c.offset) {
      EXPECT_EQ(readFileAt(handle.get(), lowHalf, back, 1), 1);
      EXPECT_EQ(back[0], '\0') << "the low half alone is another place in the file";
    }

    ASSERT_TRUE(seekTo(handle.get(), 7));
    EXPECT_TRUE(truncateFileHandle(handle.get(), c.offset + 1));
    EXPECT_EQ(getFileHandleSize(handle.get()), c.offset + 1);
    EXPECT_EQ(positionOf(handle.get()), 7) << "truncating leaves the position";
    EXPECT_EQ(readFileAt(handle.get(), c.offset, back, 4), 1);
    EXPECT_EQ(back[0], 'h');
    EXPECT_TRUE(truncateFileHandle(handle.get(), 0));
  }
}

}  // namespace
}  // namespace vellum
