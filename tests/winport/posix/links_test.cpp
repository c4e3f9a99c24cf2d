// Symbolic links met by the calls that remove: the link goes, never what it names.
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

}  // namespace
}  // namespace winport_test
