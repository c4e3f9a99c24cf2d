// SetFileAttributesW: read-only, hidden, system and temporary set and cleared as a whole word,
// seen again by every call that reads or obeys them; the other bits are not changed by it.
#include <winport/fileapi.h>

#include <string>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kChangeable =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

class SetFileAttributesTest : public WinportTest {
 protected:
  DWORD changeable(const std::string& rel) const {
    return winport::GetFileAttributesW(path(rel).c_str()) & kChangeable;
  }
};

TEST_F(SetFileAttributesTest, TheWordGivenIsTheWordKept) {
  drive_.write("f.txt", "x");
  const struct {
    DWORD set;
    DWORD kept;
  } cases[] = {
      {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, kChangeable},
      {FILE_ATTRIBUTE_NORMAL, 0},
      {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_SYSTEM},
      {0, 0},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(winport::SetFileAttributesW(path("f.txt").c_str(), c.set))
        << std::hex << c.set << ": " << winport::GetLastError();
    EXPECT_EQ(changeable("f.txt"), c.kept) << std::hex << c.set;
    EXPECT_EQ(winport::GetFileAttributesW(path("f.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  }
}

TEST_F(SetFileAttributesTest, ReadOnlyKeepsAFileFromDeletionUntilCleared) {
  drive_.write("f.txt", "x");
  ASSERT_TRUE(winport::SetFileAttributesW(path("f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(winport::DeleteFileW(path("f.txt").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(winport::SetFileAttributesW(path("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(open("f.txt", GENERIC_WRITE, kShareRW, OPEN_EXISTING).valid());
  EXPECT_TRUE(winport::DeleteFileW(path("f.txt").c_str())) << winport::GetLastError();
}

TEST_F(SetFileAttributesTest, AHiddenFileRefusesCreateAlwaysWithoutItsBit) {
  VELLUM_SKIP_UNDER_WINE("Wine replaces a hidden file with CREATE_ALWAYS and no attributes");
  drive_.write("f.txt", "x");
  ASSERT_TRUE(winport::SetFileAttributesW(path("f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(open("f.txt", GENERIC_WRITE, kShareRW, CREATE_ALWAYS).valid());
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(open("f.txt", GENERIC_WRITE, kShareRW, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN).valid());
}

TEST_F(SetFileAttributesTest, AFolderTakesHiddenAndStaysAFolder) {
  drive_.mkdir("dir");
  constexpr DWORD kSeen = kChangeable | FILE_ATTRIBUTE_DIRECTORY;
  ASSERT_TRUE(winport::SetFileAttributesW(path("dir").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(winport::GetFileAttributesW(path("dir").c_str()) & kSeen,
            DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(winport::SetFileAttributesW(path("dir").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(winport::GetFileAttributesW(path("dir").c_str()) & kSeen,
            DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(SetFileAttributesTest, AReadOnlyFolderCannotBeRemovedUntilCleared) {
  VELLUM_SKIP_UNDER_WINE("Wine keeps no read-only attribute on a folder");
  drive_.mkdir("dir");
  ASSERT_TRUE(winport::SetFileAttributesW(path("dir").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(changeable("dir"), DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(winport::RemoveDirectoryW(path("dir").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(winport::SetFileAttributesW(path("dir").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(winport::RemoveDirectoryW(path("dir").c_str()));
}

// A change of attributes takes no part in the share rules, as a query does not.
TEST_F(SetFileAttributesTest, AnExclusiveOpenDoesNotStopIt) {
  drive_.write("f.txt", "x");
  Handle held = open("f.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(winport::SetFileAttributesW(path("f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN))
      << winport::GetLastError();
  EXPECT_EQ(changeable("f.txt"), DWORD(FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(SetFileAttributesTest, NamesThatLeadNowhereFailByWhereTheyLead) {
  drive_.write("f.txt", "x");
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {"missing.txt", ERROR_FILE_NOT_FOUND},
      {"missing\\f.txt", ERROR_PATH_NOT_FOUND},
      {"a*b", ERROR_INVALID_NAME},
      {"a|b", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    winport::SetLastError(0);
    EXPECT_FALSE(winport::SetFileAttributesW(path(c.name).c_str(), FILE_ATTRIBUTE_READONLY))
        << c.name;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(changeable("f.txt"), 0u);
}

}  // namespace
}  // namespace winport_test
