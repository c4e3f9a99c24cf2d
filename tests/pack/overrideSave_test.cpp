// A save over an existing document, end to end: the package is written under the working
// name T:\docs\x1.htm with the final name T:\docs\report.htm, then committed or abandoned.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <winport/errors.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "packTestSupport.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

using vellum::HtmlPack;
using vellum::HtmlPart;
using winport::testing::Call;
using Names = std::set<std::string>;

class OverrideSaveTest : public DriveTest {
 protected:
  void SetUp() override {
    writeOldDocument();
    handlesBefore_ = OpenHandles();
  }
  void TearDown() override { winport::testing::reset(); }

  // The document saved before: report.htm and its folder, with a file this save won't write.
  void writeOldDocument() {
    std::filesystem::remove_all(drive_.posix("docs/report.files"));
    drive_.write("docs/report.htm", "old page");
    drive_.write("docs/report.files/image001.png", "old png");
    drive_.write("docs/report.files/filelist.xml", "old list");
    drive_.write("docs/report.files/stale.css", "old css");
  }

  // Writes the new package under the working name: main file, picture and file list.
  void startSave() {
    pack_ = std::make_unique<HtmlPack>(P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
    ASSERT_TRUE(pack_->isValid());
    ASSERT_TRUE(WriteThroughStream(pack_->mainPart(), "new page"));
    ASSERT_TRUE(WriteThroughStream(pack_->createPart(P("image001.png")), "new png"));
    ASSERT_TRUE(WriteThroughStream(pack_->createPart(P("filelist.xml")), "new list"));
  }

  void expectOldFolderIntact() const {
    EXPECT_EQ(drive_.names("docs/report.files"),
              (Names{"filelist.xml", "image001.png", "stale.css"}));
    EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "old png");
    EXPECT_EQ(drive_.read("docs/report.files/filelist.xml"), "old list");
    EXPECT_EQ(drive_.read("docs/report.files/stale.css"), "old css");
  }

  void expectWrittenFolderIntact() const {
    EXPECT_EQ(drive_.names("docs/x1.files"), (Names{"filelist.xml", "image001.png"}));
    EXPECT_EQ(drive_.read("docs/x1.files/image001.png"), "new png");
  }

  // The package's parts are still open and reachable.
  void expectPartsOpen() const {
    EXPECT_EQ(pack_->size(), 3u);
    ASSERT_NE(pack_->mainPart(), nullptr);
    EXPECT_TRUE(pack_->mainPart()->isValid());
    ASSERT_NE(pack_->findPart(P("image001.png")), nullptr);
    EXPECT_TRUE(pack_->findPart(P("image001.png"))->isValid());
  }

  void expectPartsClosed() const {
    EXPECT_EQ(pack_->size(), 0u);
    EXPECT_EQ(pack_->mainPart(), nullptr);
    EXPECT_EQ(OpenHandles(), handlesBefore_);
  }

  std::size_t handlesBefore_ = 0;
  std::unique_ptr<HtmlPack> pack_;
};

TEST_F(OverrideSaveTest, TheWorkingCopyUsesTheFinalNamesForItsLinks) {
  startSave();
  EXPECT_EQ(vcore::to_utf8(pack_->getPackDir().value()), "report.files");
  EXPECT_EQ(Utf8(pack_->mainPart()->path()), "../report.htm");
  EXPECT_EQ(drive_.read("docs/x1.htm"), "new page");
  expectWrittenFolderIntact();
  expectOldFolderIntact();
  EXPECT_EQ(drive_.read("docs/report.htm"), "old page");
}

TEST_F(OverrideSaveTest, CommitPutsExactlyTheWrittenFilesUnderTheFinalName) {
  startSave();
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "new png");
  EXPECT_EQ(drive_.read("docs/report.files/filelist.xml"), "new list");
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "x1.htm"}))
      << "the working folder moved, no copy set aside is left, the main files are the host's";
  EXPECT_EQ(drive_.read("docs/x1.htm"), "new page");
  EXPECT_EQ(drive_.read("docs/report.htm"), "old page");
  expectPartsClosed();
  EXPECT_EQ(vcore::to_utf8(pack_->getPackDir().value()), "report.files");

  // The folder now bears its final name alone: there is nothing left to end.
  EXPECT_FALSE(pack_->endHandleOverrideSave(true));
  EXPECT_FALSE(pack_->endHandleOverrideSave(false));
  EXPECT_TRUE(drive_.isDir("docs/report.files"));
}

TEST_F(OverrideSaveTest, CommitWithoutAnOldFolderMovesTheWrittenOne) {
  std::filesystem::remove_all(drive_.posix("docs/report.files"));
  startSave();
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_FALSE(drive_.exists("docs/x1.files"));
  expectPartsClosed();
}

TEST_F(OverrideSaveTest, AbandonDeletesTheWrittenFolderAlone) {
  startSave();
  EXPECT_TRUE(pack_->endHandleOverrideSave(false));
  EXPECT_FALSE(drive_.exists("docs/x1.files"));
  EXPECT_EQ(drive_.read("docs/x1.htm"), "new page");
  expectOldFolderIntact();
  EXPECT_EQ(drive_.read("docs/report.htm"), "old page");
  expectPartsClosed();
}

TEST_F(OverrideSaveTest, WithoutTwoDifferentNamesOrAWrittenFolderThereIsNothingToEnd) {
  struct Case {
    const char* name;
    std::string value, original;
    int skipPackDir;
    std::string removeBefore;  // a folder taken away before the save ends
  } cases[] = {
    {"no final name", "T:\\docs\\new.htm", "", 0, ""},
    {"names equal but for case", "T:\\docs\\New.htm", "T:\\docs\\new.htm", 0, ""},
    {"no folder recorded", "T:\\docs\\x1.htm", "T:\\docs\\report.htm", 1, ""},
#if !defined(_WIN32)
    // Only POSIX lets a folder go while the package holds a file in it open.
    {"written folder gone", "T:\\docs\\x2.htm", "T:\\docs\\report.htm", 0, "docs/x2.files"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HtmlPack pack(P(c.value, c.original), c.skipPackDir);
    ASSERT_NE(pack.mainPart(), nullptr);
    HtmlPart* part = pack.createPart(P("image001.png"));
    if (!c.removeBefore.empty()) std::filesystem::remove_all(drive_.posix(c.removeBefore));
    const unsigned int size = pack.size();
    for (bool commit : {true, false}) {
      EXPECT_FALSE(pack.endHandleOverrideSave(commit)) << "commit " << commit;
      EXPECT_EQ(pack.size(), size);
      EXPECT_TRUE(pack.mainPart()->isValid());
      if (part != nullptr) {
        EXPECT_TRUE(part->isValid());
      }
    }
    expectOldFolderIntact();
  }
  EXPECT_TRUE(drive_.isDir("docs/new.files"));
  EXPECT_TRUE(drive_.isDir("docs/New.files"));
}

// A save written under its final name, spelled another way: the written folder is the
// document's own, with the files this save did not rewrite. Neither ending touches it.
TEST_F(OverrideSaveTest, AWorkingNameThatSpellsTheFinalFolderAnotherWayEndsNothing) {
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"slashes", "T:/docs/report.htm"},
      {"a . component", "T:\\docs\\.\\report.htm"},
      {"doubled separators", "T:\\docs\\\\report.htm"},
      {"a .. component", "T:\\docs\\sub\\..\\report.htm"},
      {"all at once", "T://docs/.//report.htm"},
  };
  for (const auto& c : cases) {
    for (const bool commit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (commit ? ", commit" : ", abandon"));
      writeOldDocument();
      {
        HtmlPack pack(P(c.value, "T:\\docs\\report.htm"), 0);
        ASSERT_TRUE(pack.isValid());
        HtmlPart* image = pack.createPart(P("image001.png"));
        ASSERT_TRUE(WriteThroughStream(image, "new png"));
        const std::size_t handles = OpenHandles();
        EXPECT_FALSE(pack.endHandleOverrideSave(commit));
        EXPECT_EQ(pack.size(), 2u);
        EXPECT_TRUE(image->isValid());
        EXPECT_TRUE(pack.mainPart()->isValid());
        EXPECT_EQ(OpenHandles(), handles);
      }
      EXPECT_EQ(drive_.names("docs/report.files"),
                (Names{"filelist.xml", "image001.png", "stale.css"}));
      EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "new png");
      EXPECT_EQ(drive_.read("docs/report.files/stale.css"), "old css");
      EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
    }
  }
}

TEST_F(OverrideSaveTest, AFileUnderTheFinalFolderNameStopsTheCommitWithNothingClosed) {
  std::filesystem::remove_all(drive_.posix("docs/report.files"));
  drive_.write("docs/report.files", "a file");
  startSave();
  EXPECT_FALSE(pack_->endHandleOverrideSave(true));
  expectPartsOpen();
  expectWrittenFolderIntact();
  EXPECT_EQ(drive_.read("docs/report.files"), "a file");
}

// Names beside the folder that no record of the library's covers are never taken for its own,
// however like its set-aside names they look: the old folder goes aside under the first name
// free, then away, and they stay. A written folder may even lie inside one of them.
TEST_F(OverrideSaveTest, NamesThatNoRecordCoversAreNeverTouched) {
  drive_.write("docs/report.~1", "a file");
  drive_.write("docs/report.~2/left.png", "the user's own");
  startSave();
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_EQ(drive_.read("docs/report.~1"), "a file");
  EXPECT_EQ(drive_.read("docs/report.~2/left.png"), "the user's own");
  EXPECT_EQ(drive_.names("docs"),
            (Names{"report.files", "report.htm", "report.~1", "report.~2", "x1.htm"}));
  expectPartsClosed();

  pack_ = std::make_unique<HtmlPack>(P("T:\\docs\\report.~2\\x2.htm", "T:\\docs\\report.htm"), 0);
  ASSERT_TRUE(WriteThroughStream(pack_->createPart(P("image001.png")), "newer png"));
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "newer png");
  EXPECT_EQ(drive_.names("docs/report.~2"), (Names{"left.png", "x2.htm"}));
  EXPECT_EQ(drive_.read("docs/report.~2/left.png"), "the user's own");
}

// A link to nothing, which neither existence test sees, still bears its name: the old folder
// goes aside under the next one, and the link stays.
TEST_F(OverrideSaveTest, ALinkToNothingUnderASetAsideNameIsPassedOver) {
  VELLUM_SKIP_UNDER_WINE("Wine makes no symbolic links");
  std::filesystem::create_symlink(drive_.posix("docs/nowhere"), drive_.posix("docs/report.~1"));
  startSave();
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("docs/report.~1")));
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "report.~1", "x1.htm"}));
  expectPartsClosed();
}

// A name the move finds taken passes the turn to the next one, whatever the existence tests
// said of it.
TEST_F(OverrideSaveTest, ASetAsideNameTheMoveFindsTakenGivesWayToTheNext) {
  using namespace winport;
  startSave();
  winport::testing::failNthCall(Call::MoveFileExW, 1, ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(winport::testing::callCount(Call::MoveFileExW), 3u)
      << "two tries to set the old folder aside and the move of the written one";
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "x1.htm"}));
  expectPartsClosed();
}

// With every set-aside name taken the commit gives up before it closes or moves anything.
TEST_F(OverrideSaveTest, WhenEverySetAsideNameIsTakenTheCommitChangesNothing) {
  for (unsigned n = 1; n <= 999; ++n) drive_.write("docs/report.~" + std::to_string(n), "");
  startSave();
  EXPECT_FALSE(pack_->endHandleOverrideSave(true));
  expectPartsOpen();
  expectOldFolderIntact();
  expectWrittenFolderIntact();
  EXPECT_EQ(drive_.names("docs").size(), 4u + 999u);
}

// A folder's final name may take the longest path the system takes: its set-aside name is never
// longer, so each later save over the document commits as the first did, also beside folders
// that merely look like set-aside copies, which stay. The files of a set-aside copy lie beyond
// MAX_PATH, where Windows' shell cannot reach them; the library's own removal does, so no copy,
// and no record, stays after any of the saves.
TEST_F(OverrideSaveTest, AFolderWhoseFinalNameIsAsLongAsAPathMayBeIsSavedOverAgain) {
  const std::string dir = "long";  // T:\long\ is 8 units
  const std::string stem(259 - 8 - std::string(".files").size(), 's');
  const std::string mainName = "T:\\" + dir + "\\" + stem + ".htm";
  const std::string finalFolder = dir + "/" + stem + ".files";
  ASSERT_EQ(drive_.win(dir + "\\" + stem + ".files").size(), 259u);
  const struct {
    const char* name;
    unsigned leftovers;  // folders of no record's under the first set-aside names
  } cases[] = {{"nothing beside it", 0}, {"ten folders named like set-aside copies", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(drive_.posix(dir));
    drive_.mkdir(dir);
    for (unsigned n = 1; n <= c.leftovers; ++n) {
      drive_.write(dir + "/" + stem + ".~" + std::to_string(n) + "/kept.png", "left behind");
    }
    for (const char* contents : {"first", "second", "third", "fourth", "fifth"}) {
      SCOPED_TRACE(contents);
      {
        HtmlPack pack(P("T:\\" + dir + "\\x1.htm", mainName), 0);
        ASSERT_TRUE(pack.isValid());
        ASSERT_TRUE(WriteThroughStream(pack.mainPart(), contents));
        ASSERT_TRUE(WriteThroughStream(pack.createPart(P("image001.png")), contents));
        EXPECT_TRUE(pack.endHandleOverrideSave(true));
      }
      EXPECT_EQ(drive_.names(finalFolder), Names{"image001.png"});
      EXPECT_EQ(drive_.read(finalFolder + "/image001.png"), contents);
      Names expected{stem + ".files", "x1.htm"};
      for (unsigned n = 1; n <= c.leftovers; ++n) expected.insert(stem + ".~" + std::to_string(n));
      EXPECT_EQ(drive_.names(dir), expected);
    }
  }
}

// A commit cut short at any of its calls (every call from there on failing, as when the
// process dies) leaves the old folder or the new one in place, or the old one aside under its
// record; the next commit over the document sets that right and commits, leaving nothing of the
// first beside the page but its working copy.
TEST_F(OverrideSaveTest, ACommitCutShortAnywhereIsSetRightByTheNextOne) {
  using namespace winport;
  startSave();
  winport::testing::reset();
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  const unsigned long calls = winport::testing::totalCallCount();
  for (unsigned long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("cut short at call " + std::to_string(n));
    std::filesystem::remove_all(drive_.posix("docs"));
    writeOldDocument();
    startSave();
    winport::testing::failAllCallsFrom(n, ERROR_IO_DEVICE);
    pack_->endHandleOverrideSave(true);
    pack_.reset();
    winport::testing::reset();

    pack_ = std::make_unique<HtmlPack>(P("T:\\docs\\x2.htm", "T:\\docs\\report.htm"), 0);
    ASSERT_TRUE(WriteThroughStream(pack_->createPart(P("image001.png")), "second png"));
    EXPECT_TRUE(pack_->endHandleOverrideSave(true));
    EXPECT_EQ(drive_.names("docs/report.files"), Names{"image001.png"});
    EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "second png");
    for (const std::string& name : drive_.names("docs")) {
      EXPECT_TRUE(name == "report.files" || name == "report.htm" || name.rfind('x', 0) == 0)
          << name << " is left";
    }
    pack_.reset();
  }
}

// Without share-delete access, an open file pins its folder: the old folder cannot be set aside,
// and the save may be committed again once the file is closed.
TEST_F(OverrideSaveTest, AFileInUseInTheOldFolderStopsTheCommitWithNothingClosed) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine renames a folder that holds a file open without delete sharing; Windows refuses");
  using namespace winport;
  startSave();
  const vcore::vx_wstring inUse = drive_.win("docs\\report.files\\image001.png");
  HANDLE handle =
      winport::CreateFileW(inUse.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);

  EXPECT_FALSE(pack_->endHandleOverrideSave(true));
  expectPartsOpen();
  expectOldFolderIntact();
  expectWrittenFolderIntact();
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "x1.files", "x1.htm"}));

  ASSERT_TRUE(winport::CloseHandle(handle));
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
}

// The first move sets the old folder aside, the second puts the written one in its place.
TEST_F(OverrideSaveTest, AFailedMoveKeepsTheOldFolderAndTheSaveCanBeCommittedAgain) {
  using namespace winport;
  struct Case {
    unsigned long failingMove;
    bool partsClosed;
  } cases[] = {{1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("failing move " + std::to_string(c.failingMove));
    writeOldDocument();
    startSave();
    winport::testing::failNthCall(Call::MoveFileExW, c.failingMove, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(pack_->endHandleOverrideSave(true));
    expectOldFolderIntact();
    expectWrittenFolderIntact();
    EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "x1.files", "x1.htm"}));
    if (c.partsClosed) {
      expectPartsClosed();
    } else {
      expectPartsOpen();
    }

    winport::testing::reset();
    EXPECT_TRUE(pack_->endHandleOverrideSave(true));
    EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
    pack_.reset();
  }
}

// Once the written folder is in place the save is done; an old copy that resists removal stays
// under its record, and the next commit over the document removes it.
TEST_F(OverrideSaveTest, ASetAsideCopyThatCannotBeRemovedDoesNotUndoTheCommit) {
  using namespace winport;
  startSave();
  winport::testing::failNthCall(Call::DeleteFileW, 1, ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs/report.files"), (Names{"filelist.xml", "image001.png"}));
  EXPECT_EQ(drive_.names("docs/report.~1"), (Names{"filelist.xml", "image001.png", "stale.css"}));
  EXPECT_EQ(drive_.read("docs/report.~1/stale.css"), "old css");
  EXPECT_TRUE(drive_.exists("docs/report.~save"));
  expectPartsClosed();

  pack_ = std::make_unique<HtmlPack>(P("T:\\docs\\x2.htm", "T:\\docs\\report.htm"), 0);
  ASSERT_TRUE(WriteThroughStream(pack_->createPart(P("image001.png")), "second png"));
  EXPECT_TRUE(pack_->endHandleOverrideSave(true));
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "x1.htm", "x2.htm"}));
}

}  // namespace
}  // namespace vellum_test
