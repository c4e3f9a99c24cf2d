// What winport's searches do where Windows leaves a choice or has no such case: the patterns it
// takes, a file on the way, names that no Windows name can hold, entries gone before they are
// read, and search handles kept apart from file handles.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class SearchesTest : public WinportTest {
 protected:
  // Every name a listing of `rel` gives, "." and ".." included.
  std::set<std::string> listed(const std::string& rel) const {
    std::set<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE search = winport::FindFirstFileW(path(rel + "\\*").c_str(), &data);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << winport::GetLastError();
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      names.insert(vcore::to_utf8(vcore::make_view(data.cFileName)));
    } while (winport::FindNextFileW(search, &data));
    winport::FindClose(search);
    return names;
  }
};

TEST_F(SearchesTest, OnlyAStarOrStarDotStarIsTakenAsAPattern) {
  drive_.write("dir\\a.txt", "x");
  for (const char* name : {"dir\\*.txt", "dir\\a?txt", "dir\\a*", "dir\\*\\a.txt", "dir\\**"}) {
    WIN32_FIND_DATAW data;
    winport::SetLastError(0);
    EXPECT_EQ(winport::FindFirstFileW(path(name).c_str(), &data), INVALID_HANDLE_VALUE) << name;
    const DWORD expected =
        std::string(name) == "dir\\*\\a.txt" ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER;
    EXPECT_EQ(winport::GetLastError(), expected) << name;
  }
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
}

TEST_F(SearchesTest, AFileOnTheWayIsNoDirectory) {
  drive_.write("file.txt", "x");
  for (const char* name : {"file.txt\\*", "file.txt\\x"}) {
    WIN32_FIND_DATAW data;
    EXPECT_EQ(winport::FindFirstFileW(path(name).c_str(), &data), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(winport::GetLastError(), ERROR_DIRECTORY) << name;
  }
}

// A POSIX name may hold a backslash, which would read as a separator in any Windows name made
// from it, so that a removal by that name would reach another file.
TEST_F(SearchesTest, ANameHoldingABackslashIsNotListed) {
  drive_.write("dir\\plain", "p");
  drive_.write("dir\\a\\b", "elsewhere");
  std::ofstream(drive_.root() / "dir" / "a\\b") << "strange";
  EXPECT_EQ(listed("dir"), (std::set<std::string>{".", "..", "a", "plain"}));
}

TEST_F(SearchesTest, AnEntryRemovedBeforeItIsReadIsNotListed) {
  for (int i = 0; i < 20; ++i) drive_.write("dir\\f" + std::to_string(i), "x");
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dir\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::filesystem::remove_all(drive_.posix("dir"));
  std::filesystem::create_directory(drive_.posix("dir"));
  std::set<std::string> after;
  while (winport::FindNextFileW(search, &data)) {
    after.insert(vcore::to_utf8(vcore::make_view(data.cFileName)));
  }
  EXPECT_EQ(winport::GetLastError(), ERROR_NO_MORE_FILES);
  winport::FindClose(search);
  after.erase("..");
  EXPECT_TRUE(after.empty()) << *after.begin();
}

TEST_F(SearchesTest, SearchHandlesAndFileHandlesAreKeptApart) {
  drive_.write("f.txt", "x");
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("f.txt").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  Handle file = open("f.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(file.valid());
  EXPECT_NE(search, file.get());
  EXPECT_FALSE(winport::CloseHandle(search));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(winport::FindClose(file.get()));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(winport::FindNextFileW(file.get(), &data));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(winport::FindClose(search));
  EXPECT_FALSE(winport::FindClose(search));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
}

}  // namespace
}  // namespace winport_test
