// The POSIX system calls that a winport call costs.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class SystemCallTest : public WinportTest {};

TEST_F(SystemCallTest, AnAttributeQueryIsOneSystemCallOrTwo) {
  drive_.write("f.txt", "x");
  winport::testing::reset();
  winport::GetFileAttributesW(path("f.txt").c_str());
  // The status, and the kept attributes.
  EXPECT_LE(winport::testing::systemCallCount(), 2u);
}

}  // namespace
}  // namespace winport_test
