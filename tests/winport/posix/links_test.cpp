// Symbolic links met by the calls that remove, change attributes or open a link itself: each acts
// on the link, never on what it names.
#include <winport/fileapi.h>

#include <filesystem>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class LinkTest : public WinportTest {};

// The file that was opened goes, whatever name reached it: a link stays, its target goes.
TEST_F(LinkTest, DeleteOnCloseRemovesTheFileNotTheNameItWasOpenedBy) {
  drive_.write("dir\\target.tmp", "t");
  std::filesystem::create_symlink(drive_.posix("dir/target.tmp"), drive_.posix("filelink"));
  std::filesystem::create_directory_symlink(drive_.posix("dir"), drive_.posix("dirlink"));
  struct Case {
    std::string opened;
  } cases[] = {{"filelink"}, {"dirlink\\target.tmp"}};
  for (const Case& c : cases) {
    drive_.write("dir\\target.tmp", "t");
    Handle h = open(c.opened, GENERIC_READ, kShareRW, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_TRUE(h.valid()) << c.opened;
    h.close();
    EXPECT_FALSE(drive_.exists("dir\\target.tmp")) << c.opened;
    EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("filelink"))) << c.opened;
  }
}

// A link to a file goes through DeleteFileW, a link to a directory through RemoveDirectoryW;
// either way the link goes and its target stays.
TEST_F(LinkTest, LinksAreRemovedAsLinks) {
  drive_.write("target.txt", "keep");
  drive_.write("dir\\inner.txt", "i");
  struct Case {
    std::string link;
    std::string target;
    bool directory;  // removed with RemoveDirectoryW, else DeleteFileW
    bool removed;
    DWORD error;
  } cases[] = {
      {"filelink", "target.txt", false, true, 0},
      {"dangling", "nowhere", false, true, 0},
      {"dirlink", "dir", false, false, ERROR_ACCESS_DENIED},
      {"dirlink", "dir", true, true, 0},
      {"filelink", "target.txt", true, false, ERROR_DIRECTORY},
      {"dangling", "nowhere", true, false, ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(drive_.posix(c.link));
    std::filesystem::create_symlink(drive_.posix(c.target), drive_.posix(c.link));
    const BOOL ok = c.directory ? winport::RemoveDirectoryW(path(c.link).c_str())
                                : winport::DeleteFileW(path(c.link).c_str());
    EXPECT_EQ(ok != FALSE, c.removed) << c.link << (c.directory ? " as directory" : "");
    if (!c.removed) {
      EXPECT_EQ(winport::GetLastError(), c.error) << c.link;
    }
    EXPECT_EQ(std::filesystem::is_symlink(drive_.posix(c.link)), !c.removed) << c.link;
  }
  EXPECT_EQ(drive_.read("target.txt"), "keep");
  EXPECT_EQ(drive_.read("dir\\inner.txt"), "i");
}

// A link keeps no attributes of its own, and a change of attributes never reaches its target.
TEST_F(LinkTest, AttributesOfALinkAreNotChangedThroughIt) {
  drive_.write("target.txt", "keep");
  ASSERT_TRUE(winport::SetFileAttributesW(path("target.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  std::filesystem::create_symlink(drive_.posix("target.txt"), drive_.posix("link"));
  EXPECT_TRUE(winport::SetFileAttributesW(path("link").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(winport::SetFileAttributesW(path("link").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(winport::GetFileAttributesW(path("target.txt").c_str()),
            DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
}

TEST_F(LinkTest, ADanglingLinkIsListedAsAFilesLink) {
  std::filesystem::create_symlink(drive_.posix("nowhere"), drive_.posix("dangling"));
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dangling").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << winport::GetLastError();
  winport::FindClose(search);
  EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(data.dwReserved0, DWORD(IO_REPARSE_TAG_SYMLINK));
}

// With FILE_FLAG_OPEN_REPARSE_POINT a link opens as itself: a handle that tells what it is and
// transfers nothing. A link to a folder is a folder's link, opened with backup semantics only.
TEST_F(LinkTest, ALinkOpensAsItselfWhenAsked) {
  drive_.write("target.txt", "12345");
  drive_.mkdir("dir");
  std::filesystem::create_symlink(drive_.posix("target.txt"), drive_.posix("filelink"));
  std::filesystem::create_symlink(drive_.posix("dir"), drive_.posix("dirlink"));
  std::filesystem::create_symlink(drive_.posix("nowhere"), drive_.posix("dangling"));
  constexpr DWORD kLinkItself = FILE_FLAG_OPEN_REPARSE_POINT;
  struct Case {
    std::string link;
    DWORD disposition, flags;
    DWORD error;       // 0: opens
    DWORD attributes;  // of the handle, when it opens
  } cases[] = {
      {"filelink", OPEN_EXISTING, kLinkItself, 0,
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {"filelink", OPEN_ALWAYS, kLinkItself, ERROR_ALREADY_EXISTS,
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {"dangling", OPEN_EXISTING, kLinkItself, 0,
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {"dirlink", OPEN_EXISTING, kLinkItself | FILE_FLAG_BACKUP_SEMANTICS, 0,
       FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"dirlink", OPEN_EXISTING, kLinkItself, ERROR_ACCESS_DENIED, 0},
      {"filelink", CREATE_ALWAYS, kLinkItself, ERROR_ACCESS_DENIED, 0},
      {"filelink", TRUNCATE_EXISTING, kLinkItself, ERROR_ACCESS_DENIED, 0},
      {"filelink", CREATE_NEW, kLinkItself, ERROR_FILE_EXISTS, 0},
      {"filelink", OPEN_EXISTING, 0, 0, FILE_ATTRIBUTE_ARCHIVE},  // the target, as ever
  };
  for (const Case& c : cases) {
    const std::string at = c.link + " disposition " + std::to_string(c.disposition);
    winport::SetLastError(0xDEAD);
    Handle h = open(c.link, GENERIC_READ | GENERIC_WRITE, kShareRW, c.disposition, c.flags);
    const bool opens = c.attributes != 0;
    EXPECT_EQ(h.valid(), opens) << at;
    EXPECT_EQ(winport::GetLastError(), c.error) << at;
    if (!opens) continue;
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(winport::GetFileInformationByHandle(h.get(), &info)) << at;
    EXPECT_EQ(info.dwFileAttributes, c.attributes) << at;
    if ((c.flags & kLinkItself) == 0) continue;
    char buffer[8];
    DWORD moved = 1;
    EXPECT_FALSE(winport::ReadFile(h.get(), buffer, sizeof buffer, &moved, nullptr)) << at;
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION) << at;
    EXPECT_FALSE(winport::WriteFile(h.get(), "x", 1, &moved, nullptr)) << at;
    EXPECT_FALSE(winport::FlushFileBuffers(h.get())) << at;
    EXPECT_EQ(winport::GetFileSize(h.get(), nullptr), 0u) << at;
  }
  EXPECT_EQ(drive_.read("target.txt"), "12345");
  EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("filelink")));
}

// The handle of a link itself is that link's: it keeps the link, not its target, from being
// deleted, and deleting it on close takes the link alone.
TEST_F(LinkTest, AHandleOfALinkItselfHoldsTheLink) {
  drive_.write("target.txt", "keep");
  std::filesystem::create_symlink(drive_.posix("target.txt"), drive_.posix("link"));
  Handle held = open("link", GENERIC_READ, kShareRW, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  ASSERT_TRUE(held.valid());
  EXPECT_FALSE(winport::DeleteFileW(path("link").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  Handle target =
      open("target.txt", GENERIC_READ | DELETE, kShareRW | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(target.valid()) << winport::GetLastError();
  target.close();
  held.close();
  Handle doomed = open("link", 0, kShareRW | FILE_SHARE_DELETE, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_TRUE(doomed.valid());
  doomed.close();
  EXPECT_FALSE(std::filesystem::is_symlink(drive_.posix("link")));
  EXPECT_EQ(drive_.read("target.txt"), "keep");
}

}  // namespace
}  // namespace winport_test
