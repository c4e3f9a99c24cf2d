// The check a crash state of a save over a document must pass, on trees made by hand.
#include "pageInvariant.h"

#include <gtest/gtest.h>

#include <string>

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
  const struct {
    const char* name;
    const Page& page;
    Tree drive;
    bool committed;
    bool keeps;
  } cases[] = {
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
    EXPECT_EQ(wrong.empty(), c.keeps) << c.name << ": " << wrong;
  }
}

}  // namespace
}  // namespace vellum_test
