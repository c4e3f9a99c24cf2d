// The checks a crash state of a save must pass, as it stands and once recovered, on trees made
// by hand: a package's commit of its folder, and a page saved with its main file.
#include "pageInvariant.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vellum_test {
namespace {

const Tree kOld = {{"a.png", "old a"}, {"stale.css", "old css"}};
const Tree kNew = {{"a.png", "new a"}, {"list.xml", "new list"}};

// The drive holding `folders`, each a name in doc/ with its contents.
Tree drive(const std::vector<std::pair<std::string, Tree>>& folders) {
  Tree tree = {{"doc", "<dir>"}};
  for (const auto& [name, contents] : folders) {
    tree["doc/" + name] = "<dir>";
    for (const auto& [path, bytes] : contents) tree["doc/" + name + "/" + path] = bytes;
  }
  return tree;
}

// A drive that a check is asked about, and whether the check passes.
struct InvariantCase {
  const char* name;
  const Page& page;
  Tree drive;
  bool committed;
  bool holds;
};

// `tree` without its last entry.
Tree partOf(Tree tree) {
  tree.erase(std::prev(tree.end()));
  return tree;
}

// A package's commit over doc/report.files of the folder it wrote in doc/x1.files.
Page folderCommit(std::optional<Tree> old, const std::string& mainBytes = "") {
  Page page;
  page.folder = "doc/report.files";
  page.workingFile = "doc/x1.htm";
  page.workingFolder = "doc/x1.files";
  page.old.folder = std::move(old);
  page.written.folder = kNew;
  if (!mainBytes.empty()) page.written.mainFile = mainBytes;
  return page;
}

TEST(PageInvariantTest, TheFinalNameHoldsOnePageWholeAndTheOldSurvivesUntilTheNewIsIn) {
  const Page withOld = folderCommit(kOld);
  const Page withoutOld = folderCommit(std::nullopt);
  const Page withMain = folderCommit(kOld, "page");
  const auto withMainFile = [](Tree tree, const std::string& bytes) {
    tree["doc/x1.htm"] = bytes;
    return tree;
  };
  const Tree shortNew = {{"a.png", "new"}, {"list.xml", "new list"}};
  const Tree emptyNew = {{"a.png", ""}, {"list.xml", "new list"}};
  const Tree partNew = {{"a.png", "new a"}};
  const Tree mixed = {{"a.png", "new a"}, {"list.xml", "new list"}, {"stale.css", "old css"}};
  const Tree partOld = {{"stale.css", "old css"}};
  const InvariantCase cases[] = {
      {"the new folder in place", withOld, drive({{"report.files", kNew}}), false, true},
      {"the new folder in place, committed", withOld, drive({{"report.files", kNew}}), true, true},
      {"the new in place beside a half-removed old one", withOld,
       drive({{"report.files", kNew}, {"report.~1", partOld}}), true, true},
      {"the old folder in place", withOld, drive({{"report.files", kOld}, {"x1.files", kNew}}),
       false, true},
      {"the old folder set aside", withOld, drive({{"report.~1", kOld}, {"x1.files", kNew}}), false,
       true},
      {"the old folder under a name not the save's", withOld,
       drive({{"report~1", kOld}, {"x1.files", kNew}}), false, false},
      {"nothing yet, without an old folder", withoutOld, drive({{"x1.files", partNew}}), false,
       true},
      {"a short part under the final name", withOld, drive({{"report.files", shortNew}}), false,
       false},
      {"an empty part under the final name", withoutOld, drive({{"report.files", emptyNew}}), false,
       false},
      {"a part missing under the final name", withOld,
       drive({{"report.files", partNew}, {"report.~1", kOld}}), false, false},
      {"old and new parts mixed", withOld, drive({{"report.files", mixed}}), false, false},
      {"the old folder half removed under the final name", withOld,
       drive({{"report.files", partOld}}), false, false},
      {"the old folder gone before the new is in", withOld,
       drive({{"report.~1", partOld}, {"x1.files", kNew}}), false, false},
      {"the old folder in place after a reported success", withOld, drive({{"report.files", kOld}}),
       true, false},
      {"nothing in place after a reported success", withoutOld, drive({{"x1.files", kNew}}), true,
       false},
      {"the whole main file beside the new folder, committed", withMain,
       withMainFile(drive({{"report.files", kNew}}), "page"), true, true},
      {"a short main file beside the new folder, committed", withMain,
       withMainFile(drive({{"report.files", kNew}}), "pa"), true, false},
      {"no main file beside the new folder, committed", withMain, drive({{"report.files", kNew}}),
       true, false},
      {"a short main file before the commit reported", withMain,
       withMainFile(drive({{"report.files", kOld}}), ""), false, true},
  };
  for (const auto& c : cases) {
    const std::string wrong = pageViolation(c.drive, c.page, c.committed);
    EXPECT_EQ(wrong.empty(), c.holds) << c.name << ": " << wrong;
  }
}

// A page's save over doc/report.htm with report.files, written under report~1.htm and
// report~1.files, beside someone's report.~1 and notes.txt; or, as a new page, under the final
// names.
Page pageSave(bool over) {
  Page page;
  page.mainFile = "doc/report.htm";
  page.folder = "doc/report.files";
  page.workingFile = over ? "doc/report~1.htm" : page.mainFile;
  page.workingFolder = over ? "doc/report~1.files" : page.folder;
  if (over) page.old = {std::string("old page"), kOld};
  page.written = {std::string("new page"), kNew};
  page.beside = {{"doc/notes.txt", "notes"}, {"doc/report.~1", "<dir>"}};
  return page;
}

// The drive holding `folders` in doc/ as drive() does, and the files `files` there.
Tree pageDrive(const std::vector<std::pair<std::string, Tree>>& folders,
               const std::vector<std::pair<std::string, std::string>>& files) {
  Tree tree = drive(folders);
  tree["doc/notes.txt"] = "notes";
  tree["doc/report.~1"] = "<dir>";
  for (const auto& [name, bytes] : files) tree["doc/" + name] = bytes;
  return tree;
}

TEST(PageInvariantTest, APageKeepsOneVersionWholeWhereRecoveryTakesItFrom) {
  const Page over = pageSave(true);
  const Page fresh = pageSave(false);
  const InvariantCase cases[] = {
      {"the old page in place, the working copy beside it", over,
       pageDrive({{"report.files", kOld}, {"report~1.files", kNew}},
                 {{"report.htm", "old page"}, {"report~1.htm", "new page"}}),
       false, true},
      {"the old folder set aside, the written one in place", over,
       pageDrive({{"report.~2", kOld}, {"report.files", kNew}},
                 {{"report.htm", "old page"}, {"report~1.htm", "new page"}}),
       false, true},
      {"the new main file in place, the written folder under its working name", over,
       pageDrive({{"report.files", kOld}, {"report~1.files", kNew}}, {{"report.htm", "new page"}}),
       false, true},
      {"the new main file in place, the old folder aside and no folder in place", over,
       pageDrive({{"report.~2", kOld}, {"report~1.files", kNew}}, {{"report.htm", "new page"}}),
       false, true},
      {"the old folder under someone else's name", over,
       pageDrive({{"report.~1", kOld}, {"report~1.files", partOf(kNew)}},
                 {{"report.htm", "old page"}}),
       false, false},
      {"a short main file under the final name", over,
       pageDrive({{"report.files", kOld}, {"report~1.files", kNew}},
                 {{"report.htm", "old"}, {"report~1.htm", "new page"}}),
       false, false},
      {"the old main file gone, the written folder short", over,
       pageDrive({{"report.~2", kOld}, {"report~1.files", partOf(kNew)}},
                 {{"report~1.htm", "new page"}}),
       false, false},
      {"the new page in place once committed", over,
       pageDrive({{"report.files", kNew}, {"report.~2", partOf(kOld)}},
                 {{"report.htm", "new page"}}),
       true, true},
      {"the old main file in place once committed", over,
       pageDrive({{"report.files", kNew}}, {{"report.htm", "old page"}}), true, false},
      {"a new page half written under its final names", fresh,
       pageDrive({{"report.files", partOf(kNew)}}, {{"report.htm", "new"}}), false, true},
      {"a new page half written once committed", fresh,
       pageDrive({{"report.files", partOf(kNew)}}, {{"report.htm", "new page"}}), true, false},
  };
  for (const auto& c : cases) {
    const std::string wrong = pageViolation(c.drive, c.page, c.committed);
    EXPECT_EQ(wrong.empty(), c.holds) << c.name << ": " << wrong;
  }
}

TEST(PageInvariantTest, ASettledPageIsOneVersionWithNothingOfTheSaveBesideIt) {
  const Page over = pageSave(true);
  const Page fresh = pageSave(false);
  const Tree oldPage = pageDrive({{"report.files", kOld}}, {{"report.htm", "old page"}});
  const Tree newPage = pageDrive({{"report.files", kNew}}, {{"report.htm", "new page"}});
  const auto with = [](Tree tree, const std::string& path, const std::string& contents) {
    tree[path] = contents;
    return tree;
  };
  const auto without = [](Tree tree, const std::string& path) {
    tree.erase(path);
    return tree;
  };
  const InvariantCase cases[] = {
      {"the old page", over, oldPage, false, true},
      {"the new page", over, newPage, false, true},
      {"the new page once committed", over, newPage, true, true},
      {"the old page once committed", over, oldPage, true, false},
      {"the old main file beside the new folder", over,
       pageDrive({{"report.files", kNew}}, {{"report.htm", "old page"}}), false, false},
      {"the working main file left", over, with(newPage, "doc/report~1.htm", "new page"), false,
       false},
      {"the working folder left", over, with(newPage, "doc/report~1.files", "<dir>"), false, false},
      {"the set-aside copy left", over, with(newPage, "doc/report.~2", "<dir>"), false, false},
      {"the record left", over, with(oldPage, "doc/report.~save", "vellum-save\t1 ..."), false,
       false},
      {"a record the crash garbled left", over, with(oldPage, "doc/report.~save", "\xA5\xA5"),
       false, true},
      {"someone's report.~1 gone", over, without(oldPage, "doc/report.~1"), false, false},
      {"someone's notes changed", over, with(newPage, "doc/notes.txt", "other notes"), false,
       false},
      {"a new page rolled back", fresh, pageDrive({}, {}), false, true},
      {"a new page rolled back but for its main file", fresh,
       pageDrive({}, {{"report.htm", "new"}}), false, false},
      {"a new page committed", fresh, newPage, true, true},
  };
  for (const auto& c : cases) {
    const std::string wrong = settledPageViolation(c.drive, c.page, c.committed);
    EXPECT_EQ(wrong.empty(), c.holds) << c.name << ": " << wrong;
  }
}

}  // namespace
}  // namespace vellum_test
