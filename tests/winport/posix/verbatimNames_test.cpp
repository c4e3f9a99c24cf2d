// Verbatim names on POSIX: only "\\?\X:\..." is taken, and the system's own limit on a path's
// length (PATH_MAX bytes), which a verbatim name can pass, refuses before anything is touched.
#include <winport/fileapi.h>

#include <climits>
#include <set>
#include <string>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class VerbatimNamesTest : public WinportTest {};

TEST_F(VerbatimNamesTest, OtherFormsOfTheDevicePrefixAreRefused) {
  drive_.write("a.txt", "x");
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {"\\\\?\\T:", ERROR_INVALID_NAME},  // the volume itself
      {"\\\\?\\T:a.txt", ERROR_INVALID_NAME},
      {"\\\\?\\T:/a.txt", ERROR_INVALID_NAME},
      {"\\\\?\\", ERROR_INVALID_NAME},
      {"\\\\?\\UNC\\server\\share\\a.txt", ERROR_INVALID_NAME},
      {"\\\\?\\Volume{0}\\a.txt", ERROR_INVALID_NAME},
      {"//?/T:/a.txt", ERROR_INVALID_NAME},
      {"\\\\.\\T:\\a.txt", ERROR_INVALID_NAME},
      {"\\\\?\\T:\\a.txt:stream", ERROR_INVALID_NAME},  // no named streams
      {"\\\\?\\Q:\\a.txt", ERROR_PATH_NOT_FOUND},       // an unmapped drive
  };
  for (const Case& c : cases) {
    winport::SetLastError(0);
    EXPECT_EQ(winport::GetFileAttributesW(W(c.name).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.name;
  }
}

TEST_F(VerbatimNamesTest, APathPastTheSystemsLimitIsRefusedBeforeAnythingHappens) {
  drive_.write("a.txt", "x");
  std::string rel = "deep";
  while (drive_.posix(rel).string().size() < PATH_MAX) rel += "\\" + std::string(200, 'd');
  const vcore::vx_wstring name = W("\\\\?\\") + path(rel);
  ASSERT_LE(name.size(), 32767u);
  EXPECT_FALSE(winport::CreateDirectoryW(name.c_str(), nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(winport::MoveFileExW(path("a.txt").c_str(), name.c_str(), 0));
  EXPECT_EQ(winport::GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(drive_.names(""), std::set<std::string>{"a.txt"});
}

}  // namespace
}  // namespace winport_test
