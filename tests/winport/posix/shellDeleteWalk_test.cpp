// The shell's tree removal on POSIX: mounts are not entered, links go as links, a tree changed
// under the walk leads nowhere outside it, and deletion is the only operation provided.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "winport/shellDelete.h"
#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class ShellDeleteWalkTest : public ShellDeleteTest {};

// A directory of the tree swapped for a link to somewhere else while the walk runs.
struct Swap {
  std::filesystem::path victim;  // the directory to swap, once it is about to be handled
  std::filesystem::path target;  // where the link points
  std::filesystem::path parked;  // where the real directory goes
  bool done = false;
};

void swapForLink(const char* posixPath, void* context) {
  auto* swap = static_cast<Swap*>(context);
  if (swap->done || swap->victim != posixPath) return;
  swap->done = true;
  std::filesystem::rename(swap->victim, swap->parked);
  std::filesystem::create_symlink(swap->target, swap->victim);
}

// A link on the way to the named entry may lead anywhere; the removal does not follow it.
TEST_F(ShellDeleteWalkTest, ALinkOnTheWayToTheNameIsNotFollowed) {
  vellum_test::TempDrive outside('O');
  outside.write("dir\\victim\\v.txt", "v");
  outside.write("dir\\f.txt", "f");
  std::filesystem::create_directory_symlink(outside.root(), drive_.posix("link"));
  drive_.mkdir("real");
  std::filesystem::create_directory_symlink(outside.posix("dir"), drive_.posix("real/deeper"));
  struct Case {
    std::string rel;
  } cases[] = {{"link\\dir\\victim"},
               {"link\\dir\\f.txt"},
               {"link\\dir"},
               {"real\\deeper\\victim"},
               {"real\\deeper\\missing.txt"}};
  for (const Case& c : cases) {
    EXPECT_EQ(remove(c.rel), int(ERROR_ACCESS_DENIED)) << c.rel;
  }
  EXPECT_EQ(outside.read("dir\\victim\\v.txt"), "v");
  EXPECT_EQ(outside.read("dir\\f.txt"), "f");
  EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("link")));
}

// A mount inside the tree, of another file system or of another view of this one, is not
// entered: what it shows lives elsewhere.
TEST_F(ShellDeleteWalkTest, MountsInsideATreeAreNotEntered) {
  vellum_test::TempDrive outside('O');
  outside.write("precious.txt", "p");
  drive_.write("tree\\f.txt", "f");
  drive_.mkdir("tree\\fs");
  drive_.mkdir("tree\\view");
  struct Mount {
    std::filesystem::path at;
    bool mounted;
    Mount(const char* source, const std::filesystem::path& target, const char* type,
          unsigned long flags)
        : at(target), mounted(::mount(source, target.c_str(), type, flags, nullptr) == 0) {}
    ~Mount() {
      if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
  };
  const Mount fs("none", drive_.posix("tree/fs"), "tmpfs", 0);
  if (!fs.mounted) GTEST_SKIP() << "mounting is not allowed here";
  const Mount view(outside.root().c_str(), drive_.posix("tree/view"), nullptr, MS_BIND);
  ASSERT_TRUE(view.mounted);
  drive_.write("tree\\fs\\other.txt", "o");
  struct Case {
    std::string rel;
  } cases[] = {{"tree\\fs"}, {"tree\\view"}, {"tree"}};
  for (const Case& c : cases) {
    EXPECT_EQ(remove(c.rel), int(ERROR_ACCESS_DENIED)) << c.rel;
    EXPECT_EQ(drive_.read("tree\\fs\\other.txt"), "o") << c.rel;
    EXPECT_EQ(outside.read("precious.txt"), "p") << c.rel;
  }
}

TEST_F(ShellDeleteWalkTest, LinksInsideTheTreeGoAsLinks) {
  vellum_test::TempDrive outside('O');
  outside.write("keep.txt", "k");
  outside.write("dir\\inner.txt", "i");
  drive_.write("tree\\f.txt", "f");
  std::filesystem::create_symlink(outside.posix("dir"), drive_.posix("tree/dirlink"));
  std::filesystem::create_symlink(outside.posix("keep.txt"), drive_.posix("tree/filelink"));
  std::filesystem::create_symlink(drive_.posix("nowhere"), drive_.posix("tree/dangling"));
  EXPECT_EQ(remove("tree"), 0);
  EXPECT_FALSE(drive_.exists("tree"));
  EXPECT_EQ(outside.read("keep.txt"), "k");
  EXPECT_EQ(outside.read("dir\\inner.txt"), "i");
}

TEST_F(ShellDeleteWalkTest, ANamedLinkGoesAsALink) {
  vellum_test::TempDrive outside('O');
  outside.write("dir\\inner.txt", "i");
  std::filesystem::create_symlink(outside.posix("dir"), drive_.posix("dirlink"));
  EXPECT_EQ(remove("dirlink"), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(drive_.posix("dirlink")));
  EXPECT_EQ(outside.read("dir\\inner.txt"), "i");
}

TEST_F(ShellDeleteWalkTest, ADirectorySwappedForALinkMidWalkLeadsNowhere) {
  vellum_test::TempDrive outside('O');
  outside.write("precious.txt", "p");
  drive_.write("tree\\sub\\f.txt", "f");
  drive_.mkdir("parking");
  Swap swap{drive_.posix("tree/sub"), outside.root(), drive_.posix("parking/sub")};
  winport::testing::setRemovalHook(&swapForLink, &swap);
  EXPECT_EQ(remove("tree"), 0);
  winport::testing::setRemovalHook(nullptr, nullptr);
  EXPECT_TRUE(swap.done);
  EXPECT_FALSE(drive_.exists("tree"));
  EXPECT_EQ(outside.read("precious.txt"), "p");
  EXPECT_EQ(drive_.read("parking\\sub\\f.txt"), "f");
}

// The stand-in provides only deletion: another operation is refused and touches nothing.
TEST_F(ShellDeleteWalkTest, AnOperationOtherThanDeleteIsRefused) {
  SHFILEOPSTRUCTW copy{};
  copy.wFunc = FO_COPY;
  const vcore::vx_wstring from = path("x") + vcore::vx_wstring(2, 0);
  copy.pFrom = sdkString(from);
  drive_.write("x", "x");
  EXPECT_EQ(winport::SHFileOperationW(&copy), int(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(drive_.exists("x"));
}

}  // namespace
}  // namespace winport_test
