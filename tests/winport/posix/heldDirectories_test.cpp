// A directory held open without delete sharing keeps its name for winport's calls, as it does
// on Windows, even when another party renames it and puts a link in its place: every call by a
// name through it reaches the directory held, never what took its name.
#include <winport/fileapi.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class HeldDirectoriesTest : public WinportTest {
 protected:
  // Holds "tree\\held", then moves it to "parked" behind winport's back and puts a link to the
  // folder "outside" in its place.
  Handle holdAndSwap(DWORD share = kShareRW) {
    drive_.write("tree\\held\\inner.txt", "inner");
    drive_.write("outside\\inner.txt", "outside");
    Handle held = open("tree\\held", FILE_LIST_DIRECTORY, share, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    EXPECT_TRUE(held.valid()) << winport::GetLastError();
    std::filesystem::rename(drive_.posix("tree/held"), drive_.posix("parked"));
    std::filesystem::create_directory_symlink(drive_.posix("outside"), drive_.posix("tree/held"));
    return held;
  }
};

TEST_F(HeldDirectoriesTest, NamesThroughAHeldDirectoryReachItWhereverItStands) {
  Handle held = holdAndSwap();
  WIN32_FIND_DATAW found;
  const struct {
    const char* name;
    std::function<bool()> step;
  } steps[] = {
      {"GetFileAttributesW",
       [&] {
         return winport::GetFileAttributesW(path("tree\\held").c_str()) ==
                DWORD(FILE_ATTRIBUTE_DIRECTORY);
       }},
      {"FindFirstFileW",
       [&] {
         const HANDLE search =
             winport::FindFirstFileW(path("tree\\held\\inner.txt").c_str(), &found);
         return search != INVALID_HANDLE_VALUE && found.nFileSizeLow == 5 &&
                winport::FindClose(search);
       }},
      {"CreateFileW",
       [&] { return open("tree\\held\\made.txt", GENERIC_WRITE, kShareRW, CREATE_NEW).valid(); }},
      {"CreateDirectoryW",
       [&] { return winport::CreateDirectoryW(path("tree\\held\\sub").c_str(), nullptr); }},
      {"MoveFileExW",
       [&] {
         return winport::MoveFileExW(path("tree\\held\\made.txt").c_str(),
                                     path("tree\\held\\sub\\moved.txt").c_str(), 0);
       }},
      {"SetFileAttributesW",
       [&] {
         return winport::SetFileAttributesW(path("tree\\held\\inner.txt").c_str(),
                                            FILE_ATTRIBUTE_READONLY);
       }},
      {"DeleteFileW",
       [&] {
         return winport::SetFileAttributesW(path("tree\\held\\inner.txt").c_str(),
                                            FILE_ATTRIBUTE_NORMAL) &&
                winport::DeleteFileW(path("tree\\held\\inner.txt").c_str());
       }},
      {"RemoveDirectoryW",
       [&] {
         return winport::DeleteFileW(path("tree\\held\\sub\\moved.txt").c_str()) &&
                winport::RemoveDirectoryW(path("tree\\held\\sub").c_str());
       }},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(s.step()) << s.name << " error " << winport::GetLastError();
  }
  EXPECT_TRUE(drive_.names("parked").empty());
  EXPECT_EQ(drive_.names("outside"), std::set<std::string>{"inner.txt"});
  EXPECT_EQ(drive_.read("outside\\inner.txt"), "outside");
  // Once let go, the name leads where it now leads.
  held.close();
  EXPECT_EQ(winport::GetFileAttributesW(path("tree\\held\\inner.txt").c_str()),
            DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

// A handle that shares delete, or has no data access, holds no name: Windows lets such a
// directory be renamed.
TEST_F(HeldDirectoriesTest, AHandleThatLetsTheDirectoryGoHoldsNoName) {
  Handle held = holdAndSwap(kShareRW | FILE_SHARE_DELETE);
  EXPECT_TRUE(winport::DeleteFileW(path("tree\\held\\inner.txt").c_str()));
  EXPECT_FALSE(drive_.exists("outside\\inner.txt"));
  EXPECT_EQ(drive_.read("parked\\inner.txt"), "inner");
}

TEST_F(HeldDirectoriesTest, TheDeepestHeldDirectoryLeads) {
  drive_.write("a\\b\\f.txt", "f");
  Handle outer =
      open("a", FILE_LIST_DIRECTORY, kShareRW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  Handle inner =
      open("a\\b", FILE_LIST_DIRECTORY, kShareRW, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_TRUE(outer.valid() && inner.valid());
  std::filesystem::rename(drive_.posix("a/b"), drive_.posix("b-parked"));
  EXPECT_TRUE(winport::DeleteFileW(path("a\\b\\f.txt").c_str())) << winport::GetLastError();
  EXPECT_FALSE(drive_.exists("b-parked\\f.txt"));
}

}  // namespace
}  // namespace winport_test
