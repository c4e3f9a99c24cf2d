// removeTree: a file, a link or a whole folder tree goes, at any depth, read-only entries
// included, never through a link (not even one put in a folder's place while the walk runs);
// what it cannot remove stays and says why.
#include "file/treeRemoval.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include "file/platformFileLayer.h"
#include "fileFixture.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows
using winport::testing::Call;

namespace fs = std::filesystem;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class TreeRemovalTest : public vellum_test::FileFixture {
 protected:
  void TearDown() override {
    winport::testing::setCallHook(nullptr, nullptr);
    FileFixture::TearDown();
  }

  // "\\?\T:\" followed by `rel`.
  vcore::vx_wstring verbatim(const std::string& rel) const {
    return vcore::from_utf8("\\\\?\\") + drive_.win(rel);
  }

  // A file of `content` made by its verbatim name, with `attributes`.
  void makeFile(const std::string& rel, const std::string& content, DWORD attributes = 0) const {
    const HANDLE h = winport::CreateFileW(verbatim(rel).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, attributes, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << rel << ": " << winport::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(winport::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written,
                                   nullptr));
    winport::CloseHandle(h);
  }
  void makeFolder(const std::string& rel) const {
    ASSERT_TRUE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr))
        << rel << ": " << winport::GetLastError();
  }

  // The folders "tree\aaa...\bbb...", ten names of 60 units each, a file in each folder; the
  // deepest name passes MAX_PATH by far. Returns the deepest folder.
  std::string makeDeepTree() const {
    std::string rel = "tree";
    makeFolder(rel);
    for (char c = 'a'; c < 'k'; ++c) {
      rel += "\\" + std::string(60, c);
      makeFolder(rel);
      makeFile(rel + "\\file.txt", std::string(1, c));
    }
    return rel;
  }

  // Whether nothing is left at `rel` and nothing of the walk stays open.
  void expectGone(const std::string& rel) const {
    EXPECT_EQ(winport::GetFileAttributesW(verbatim(rel).c_str()), INVALID_FILE_ATTRIBUTES) << rel;
    EXPECT_FALSE(fs::exists(fs::symlink_status(drive_.posix(rel)))) << rel;
    EXPECT_EQ(winport::testing::openHandleCount(), 0u) << rel;
    EXPECT_EQ(winport::testing::openSearchCount(), 0u) << rel;
  }
};

TEST_F(TreeRemovalTest, RemovesWhatThePathNames) {
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a file", [this] { makeFile("target", "x"); }},
      {"a read-only file", [this] { makeFile("target", "x", FILE_ATTRIBUTE_READONLY); }},
      {"an empty folder", [this] { makeFolder("target"); }},
      {"a tree",
       [this] {
         makeFolder("target");
         makeFile("target\\a.txt", "a");
         makeFolder("target\\sub");
         makeFolder("target\\sub\\empty");
         makeFile("target\\sub\\b.txt", "b");
         makeFolder("target\\sub\\deeper");
         makeFile("target\\sub\\deeper\\c.txt", "c");
       }},
      {"read-only, hidden and system files",
       [this] {
         makeFolder("target");
         makeFile("target\\ro.txt", "r", FILE_ATTRIBUTE_READONLY);
         makeFile("target\\hidden.txt", "h", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
         makeFolder("target\\sub");
         makeFile("target\\sub\\ro.txt", "r", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
       }},
      {"read-only folders",
       [this] {
         makeFolder("target");
         makeFolder("target\\sub");
         makeFile("target\\sub\\f.txt", "f");
         winport::SetFileAttributesW(verbatim("target\\sub").c_str(), FILE_ATTRIBUTE_READONLY);
         winport::SetFileAttributesW(verbatim("target").c_str(), FILE_ATTRIBUTE_READONLY);
       }},
      // Names that only their verbatim form reaches: the plain one would name another entry.
      {"names ending in dots and spaces",
       [this] {
         makeFolder("target");
         makeFolder("target\\dir.");
         makeFile("target\\dir.\\file ", "f");
         makeFile("target\\file.", "f");
         makeFolder("target\\dir. .");
       }},
  };
  for (const auto& c : cases) {
    makeFile("beside.txt", "beside");
    c.make();
    winport::testing::reset();
    EXPECT_TRUE(removeTree(at("target"))) << c.name << ": " << winport::GetLastError();
    expectGone("target");
    EXPECT_EQ(drive_.names(""), std::set<std::string>{"beside.txt"}) << c.name;
    EXPECT_EQ(drive_.read("beside.txt"), "beside") << c.name;
    ASSERT_TRUE(winport::DeleteFileW(verbatim("beside.txt").c_str()));
  }
}

TEST_F(TreeRemovalTest, ATreeDeeperThanMaxPathGoesWhole) {
  const std::string deepest = makeDeepTree();
  ASSERT_GT(drive_.win(deepest + "\\file.txt").size(), std::size_t{MAX_PATH} * 2);
  EXPECT_TRUE(removeTree(at("tree"))) << winport::GetLastError();
  expectGone("tree");
  EXPECT_TRUE(drive_.names("").empty());
}

#if defined(_WIN32)
// The shell's delete, which the host's removals use, stops at MAX_PATH: a copy set aside with
// such a tree stays after it, until removeTree takes it.
TEST_F(TreeRemovalTest, TheShellLeavesADeepTreeThatRemoveTreeRemoves) {
  makeDeepTree();
  removePath(at("tree"), true);
  ASSERT_NE(winport::GetFileAttributesW(verbatim("tree").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the shell's delete removed the whole tree";
  EXPECT_TRUE(removeTree(at("tree"))) << winport::GetLastError();
  expectGone("tree");
}
#endif

TEST_F(TreeRemovalTest, NothingThereIsNothingToRemove) {
  makeFolder("dir");
  for (const char* rel : {"missing", "dir\\missing", "missing\\deeper\\name"}) {
    EXPECT_TRUE(removeTree(at(rel))) << rel << ": " << winport::GetLastError();
  }
  EXPECT_EQ(drive_.names(""), std::set<std::string>{"dir"});
}

TEST_F(TreeRemovalTest, NothingStandsBelowAFile) {
  VELLUM_SKIP_UNDER_WINE("Wine answers 123 for a search below a file (Windows 267)");
  makeFile("file.txt", "f");
  EXPECT_TRUE(removeTree(at("file.txt\\x"))) << winport::GetLastError();
  EXPECT_EQ(drive_.read("file.txt"), "f");
}

TEST_F(TreeRemovalTest, PathsItDoesNotTakeTouchNothing) {
  makeFile("a.txt", "a");
  const std::string drive(1, drive_.letter());
  const struct {
    std::string value;
  } cases[] = {
      {drive + ":\\"}, {drive + ":a.txt"}, {"a.txt"},
      {"\\a.txt"},     {drive + ":\\*"},   {drive + ":\\a.tx?"},
  };
  for (const auto& c : cases) {
    winport::testing::reset();
    winport::SetLastError(0);
    EXPECT_FALSE(removeTree(FilePath(vcore::from_utf8(c.value), {}))) << c.value;
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_NAME) << c.value;
    EXPECT_EQ(winport::testing::totalCallCount(), 0u) << c.value;
  }
  EXPECT_EQ(drive_.read("a.txt"), "a");
}

// A file open without delete sharing stops the walk: false with the system's cause; the file and
// the folders holding it stay, with the attributes they had, and a later call, once the file is
// let go, removes the rest.
TEST_F(TreeRemovalTest, AFileInUseStopsTheWalk) {
  makeFolder("tree");
  makeFolder("tree\\sub");
  makeFile("tree\\sub\\busy.txt", "busy");
  makeFile("tree\\sub\\ro.txt", "ro", FILE_ATTRIBUTE_READONLY);
  makeFile("tree\\other.txt", "other");
  const HANDLE busy = winport::CreateFileW(verbatim("tree\\sub\\busy.txt").c_str(), GENERIC_READ,
                                           kShareRW, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  winport::testing::reset();
  EXPECT_FALSE(removeTree(at("tree")));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(drive_.read("tree\\sub\\busy.txt"), "busy");
  if (drive_.exists("tree\\sub\\ro.txt")) {
    EXPECT_NE(winport::GetFileAttributesW(verbatim("tree\\sub\\ro.txt").c_str()) &
                  FILE_ATTRIBUTE_READONLY,
              0u);
  }
  EXPECT_EQ(winport::testing::openHandleCount(), 1u);
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
  winport::CloseHandle(busy);
  EXPECT_TRUE(removeTree(at("tree"))) << winport::GetLastError();
  expectGone("tree");
}

TEST_F(TreeRemovalTest, AFolderThatStaysKeepsItsReadOnlyAttribute) {
  VELLUM_SKIP_UNDER_WINE("Wine keeps no read-only attribute on a folder");
  makeFolder("tree");
  makeFolder("tree\\sub");
  makeFile("tree\\sub\\busy.txt", "busy");
  ASSERT_TRUE(winport::SetFileAttributesW(verbatim("tree\\sub").c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE busy = winport::CreateFileW(verbatim("tree\\sub\\busy.txt").c_str(), GENERIC_READ,
                                           kShareRW, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(removeTree(at("tree")));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_NE(winport::GetFileAttributesW(verbatim("tree\\sub").c_str()) & FILE_ATTRIBUTE_READONLY,
            0u);
  winport::CloseHandle(busy);
  EXPECT_TRUE(removeTree(at("tree"))) << winport::GetLastError();
}

// An entry that another party changes between its listing and its removal is taken as what it
// then is: a folder that became a file goes as a file; a file that became a folder stops the
// walk, and nothing in that folder is touched.
TEST_F(TreeRemovalTest, AnEntryChangedBehindTheListingIsTakenAsWhatItIs) {
  struct Change {
    Call before;          // the call that acts on the entry
    unsigned long skips;  // how many calls of that kind come before it
    fs::path entry;
    bool becomesFolder;
    bool done = false;
  };
  const auto change = [](Call call, void* context) {
    auto* c = static_cast<Change*>(context);
    if (c->done || call != c->before || c->skips-- > 0) return;
    c->done = true;
    fs::remove_all(c->entry);
    if (c->becomesFolder) {
      fs::create_directory(c->entry);
      std::ofstream(c->entry / "inner.txt") << "inner";
    } else {
      std::ofstream(c->entry) << "file";
    }
  };
  const struct {
    const char* name;
    std::string entry;
    Call before;
    unsigned long skips;  // the tree itself is opened first
    bool becomesFolder;
  } cases[] = {
      {"a folder that became a file", "tree\\sub", Call::CreateFileW, 1, false},
      {"a file that became a folder", "tree\\f.txt", Call::DeleteFileW, 0, true},
  };
  for (const auto& c : cases) {
    makeFolder("tree");
    if (c.becomesFolder) {
      makeFile(c.entry, "f");
    } else {
      makeFolder(c.entry);
    }
    Change changed{c.before, c.skips, drive_.posix(c.entry), c.becomesFolder};
    winport::testing::setCallHook(change, &changed);
    const bool removed = removeTree(at("tree"));
    const DWORD error = winport::GetLastError();
    winport::testing::setCallHook(nullptr, nullptr);
    EXPECT_TRUE(changed.done) << c.name;
    EXPECT_EQ(removed, !c.becomesFolder) << c.name << ": " << error;
    if (removed) {
      expectGone("tree");
      continue;
    }
    EXPECT_EQ(error, ERROR_ACCESS_DENIED) << c.name;
    EXPECT_EQ(drive_.read(c.entry + "\\inner.txt"), "inner") << c.name;
    EXPECT_TRUE(removeTree(at("tree"))) << c.name << ": " << winport::GetLastError();
  }
}

class TreeRemovalLinkTest : public TreeRemovalTest {
 protected:
  void SetUp() override {
    TreeRemovalTest::SetUp();
    if (vellum_test::runningUnderWine()) GTEST_SKIP() << "Wine has no symbolic links";
    outside_.write("dir\\keep.txt", "keep");
    outside_.write("file.txt", "file");
    ASSERT_TRUE(
        winport::SetFileAttributesW(outside_.win("file.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  }

  // Everything outside is as it was.
  void expectOutsideUntouched() const {
    EXPECT_EQ(outside_.read("dir\\keep.txt"), "keep");
    EXPECT_EQ(outside_.read("file.txt"), "file");
    EXPECT_NE(
        winport::GetFileAttributesW(outside_.win("file.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
        0u);
  }

  vellum_test::TempDrive outside_{'O'};
};

TEST_F(TreeRemovalLinkTest, LinksGoAsThemselves) {
  const struct {
    const char* name;
    std::string link;  // in the tree, or the tree itself
    fs::path target;
    bool directory;
  } cases[] = {
      {"a link to a folder outside", "tree\\dirlink", outside_.posix("dir"), true},
      {"a link to a read-only file outside", "tree\\filelink", outside_.posix("file.txt"), false},
      {"a link to nothing", "tree\\dangling", drive_.posix("nowhere"), false},
      {"a link deeper in", "tree\\sub\\dirlink", outside_.posix("dir"), true},
      {"the path itself a link to a folder", "tree", outside_.posix("dir"), true},
  };
  for (const auto& c : cases) {
    if (c.link != "tree") {
      makeFolder("tree");
      makeFolder("tree\\sub");
      makeFile("tree\\sub\\f.txt", "f");
    }
    if (c.directory) {
      fs::create_directory_symlink(c.target, drive_.posix(c.link));
    } else {
      fs::create_symlink(c.target, drive_.posix(c.link));
    }
    winport::testing::reset();
    EXPECT_TRUE(removeTree(at("tree"))) << c.name << ": " << winport::GetLastError();
    expectGone("tree");
    expectOutsideUntouched();
  }
}

// A folder of the tree swapped for a link to a folder outside while the walk runs, by another
// party (behind winport's back), before each call the walk makes in turn: whether the walk then
// meets the folder, the link or the folder held, it never reaches what the link leads to.
TEST_F(TreeRemovalLinkTest, AFolderSwappedForALinkMidWalkLeadsNowhere) {
  struct Swap {
    fs::path victim, parking, target;
    unsigned long before = 0;  // the call of the walk before which to swap
    unsigned long heard = 0;
    bool done = false;
  };
  const auto swapper = [](winport::testing::Call, void* context) {
    auto* swap = static_cast<Swap*>(context);
    if (swap->done || ++swap->heard != swap->before) return;
    std::error_code error;
    fs::rename(swap->victim, swap->parking, error);
    if (error) return;  // a folder held on Windows keeps its name
    fs::create_directory_symlink(swap->target, swap->victim, error);
    swap->done = !error;
  };
  for (const char* victim : {"tree\\sub", "tree\\sub\\deeper"}) {
    unsigned long swaps = 0;
    for (unsigned long before = 1;; ++before) {
      makeFolder("tree");
      makeFile("tree\\a.txt", "a");
      makeFolder("tree\\sub");
      makeFile("tree\\sub\\b.txt", "b");
      makeFolder("tree\\sub\\deeper");
      makeFile("tree\\sub\\deeper\\c.txt", "c");
      makeFolder("parking");
      Swap swap{drive_.posix(victim), drive_.posix("parking/moved"), outside_.posix("dir"), before};
      winport::testing::reset();
      winport::testing::setCallHook(swapper, &swap);
      const bool removed = removeTree(at("tree"));
      winport::testing::setCallHook(nullptr, nullptr);
      const std::string step = std::string(victim) + " before call " + std::to_string(before);
      EXPECT_TRUE(removed) << step << ": " << winport::GetLastError();
      expectGone("tree");
      expectOutsideUntouched();
      fs::remove_all(drive_.posix("parking"));
      swaps += swap.done;
      if (swap.heard < before) break;  // the walk made fewer calls: every step was tried
    }
    EXPECT_GT(swaps, 0u) << victim << " was never swapped";
  }
}

}  // namespace
}  // namespace vellum
