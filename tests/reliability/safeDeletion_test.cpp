// Recursive removal under attack, through every route the library takes to the shell's delete:
// the shell call itself, Dir::deleteDir(true) and an abandoned override save. A symbolic link
// inside the tree goes as a link, its target untouched; and directories swapped for links to
// an outside folder while the removal runs, at any step of the walk, never lead it outside.
#include <htmlwriter/dir.h>
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <winport/shellapi.h>
#include <winport/testing.h>

#include "pack/packTestSupport.h"
#include "support/sdkString.h"
#include "support/tempDrive.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

namespace fs = std::filesystem;
using vellum::Dir;
using vellum::HtmlPack;

void shellDelete(const vcore::vx_wstring& path) {
  using namespace winport;
  vcore::vx_wstring list = path;
  list.push_back(0);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = sdkString(list);
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
  winport::SHFileOperationW(&operation);
}

// A tree to remove, set up in a folder of its own on drive T:, and the route that removes it.
// The tree is the written folder of an override save, so that every route can take it.
class Removal {
 public:
  enum class Route { kShell, kDir, kAbandon };

  Removal(const TempDrive& drive, const std::string& folder, Route route)
      : drive_(drive), folder_(folder), route_(route) {
    drive_.mkdir(folder_);
    const std::string base = "T:\\" + folder_ + "\\";
    pack_ = std::make_unique<HtmlPack>(P(base + "x1.htm", base + "report.htm"), 0);
    EXPECT_TRUE(pack_->isValid()) << folder_;
    pack_->createPart(P("image001.png"));
    drive_.write(tree("sub/deeper/a.txt"), "a");
    drive_.write(tree("sub/b.txt"), "b");
    drive_.write(tree("other/c.txt"), "c");
  }

  // The POSIX path of `rel` inside the tree.
  std::string tree(const std::string& rel = "") const {
    return folder_ + "/x1.files" + (rel.empty() ? "" : "/" + rel);
  }

  void run() {
    const vcore::vx_wstring path = vcore::from_utf8("T:\\" + folder_ + "\\x1.files");
    switch (route_) {
      case Route::kShell:
        pack_->resetPartMap();
        shellDelete(path);
        break;
      case Route::kDir:
        pack_->resetPartMap();
        Dir(vellum::FilePath(path, {}), nullptr).deleteDir(true);
        break;
      case Route::kAbandon:
        pack_->endHandleOverrideSave(false);
        break;
    }
  }

 private:
  const TempDrive& drive_;
  std::string folder_;
  Route route_;
  std::unique_ptr<HtmlPack> pack_;
};

const struct {
  const char* name;
  const char* folder;
  Removal::Route route;
} kRoutes[] = {
    {"SHFileOperationW", "shell", Removal::Route::kShell},
    {"Dir::deleteDir", "dir", Removal::Route::kDir},
    {"abandoned save", "abandon", Removal::Route::kAbandon},
};

class SafeDeletionTest : public DriveTest {
 protected:
  void SetUp() override {
    outside_.write("precious.txt", "precious");
    outside_.write("folder/inner.txt", "inner");
    drive_.write("beside/keep.txt", "keep");
    outsideBefore_ = snapshot(outside_.root());
  }
  void TearDown() override { winport::testing::setRemovalHook(nullptr, nullptr); }

  void expectNothingOutsideTouched(const std::string& context) const {
    EXPECT_EQ(snapshot(outside_.root()), outsideBefore_) << context;
    EXPECT_EQ(drive_.read("beside/keep.txt"), "keep") << context;
  }

  TempDrive outside_{'U'};
  std::optional<Tree> outsideBefore_;
};

TEST_F(SafeDeletionTest, LinksInsideTheTreeGoAsLinks) {
  for (const auto& route : kRoutes) {
    Removal removal(drive_, route.folder, route.route);
    fs::create_symlink(outside_.root(), drive_.posix(removal.tree("sub/to-outside")));
    fs::create_symlink(outside_.posix("folder"), drive_.posix(removal.tree("to-folder")));
    fs::create_symlink(outside_.posix("precious.txt"), drive_.posix(removal.tree("to-file")));
    fs::create_symlink(drive_.posix("nowhere"), drive_.posix(removal.tree("dangling")));
    removal.run();
    EXPECT_FALSE(drive_.exists(removal.tree())) << route.name;
    expectNothingOutsideTouched(route.name);
  }
}

TEST_F(SafeDeletionTest, ATreeThatIsALinkGoesAsALink) {
  for (const auto& route : kRoutes) {
    Removal removal(drive_, route.folder, route.route);
    const fs::path tree = drive_.posix(removal.tree());
    fs::rename(tree, drive_.posix(std::string(route.folder) + "/parked"));
    fs::create_symlink(outside_.root(), tree);
    removal.run();
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree))) << route.name;
    expectNothingOutsideTouched(route.name);
  }
}

// At the chosen step of the walk every directory still in the tree is swapped for a link to
// the outside folder, the real one parked beside it under another name.
struct Attack {
  fs::path tree;
  fs::path outside;
  unsigned step = 0;
  unsigned calls = 0;
  unsigned swapped = 0;
};

void swapEveryDirectory(const char*, void* context) {
  auto* attack = static_cast<Attack*>(context);
  if (++attack->calls != attack->step) return;
  std::vector<fs::path> directories;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(attack->tree, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) directories.push_back(it->path());
  }
  // Deepest first, so that every path stays good until its own turn.
  for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
    fs::rename(*it, it->string() + ".parked", error);
    fs::create_symlink(attack->outside, *it, error);
    if (!error) ++attack->swapped;
  }
}

TEST_F(SafeDeletionTest, DirectoriesSwappedForLinksMidWalkLeadNowhere) {
  for (const auto& route : kRoutes) {
    unsigned steps = 0;
    {
      Removal probe(drive_, std::string(route.folder) + "-probe", route.route);
      Attack count{drive_.posix(probe.tree()), outside_.root()};
      winport::testing::setRemovalHook(&swapEveryDirectory, &count);
      probe.run();
      winport::testing::setRemovalHook(nullptr, nullptr);
      steps = count.calls;
    }
    EXPECT_GT(steps, 5u) << route.name;
    unsigned swapped = 0;
    for (unsigned step = 1; step <= steps; ++step) {
      const std::string context =
          std::string(route.name) + ", swapped at step " + std::to_string(step);
      Removal removal(drive_, std::string(route.folder) + "-" + std::to_string(step), route.route);
      Attack attack{drive_.posix(removal.tree()), outside_.root(), step};
      winport::testing::setRemovalHook(&swapEveryDirectory, &attack);
      removal.run();
      winport::testing::setRemovalHook(nullptr, nullptr);
      expectNothingOutsideTouched(context);
      swapped += attack.swapped;
    }
    EXPECT_GT(swapped, steps) << route.name;
  }
}

}  // namespace
}  // namespace vellum_test
