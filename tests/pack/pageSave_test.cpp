// A page saved as one: new pages under their final names, saves over a page under working names,
// commits, abandons, the refusals before anything moves, refused moves undone, and the record
// that is the only ground on which a name is moved or removed.
#include <htmlwriter/pageSave.h>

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

using vellum::PageRecovery;
using vellum::PageSave;
using winport::testing::Call;
using Names = std::set<std::string>;

constexpr char kPage[] = "T:\\docs\\report.htm";

class PageSaveTest : public DriveTest {
 protected:
  void SetUp() override {
    drive_.mkdir("docs");
    handlesBefore_ = OpenHandles();
  }
  void TearDown() override { winport::testing::reset(); }

  // The page saved before: its main file and its folder, with a file this save won't write.
  void writeOldPage() const {
    drive_.write("docs/report.htm", "old page");
    drive_.write("docs/report.files/image001.png", "old png");
    drive_.write("docs/report.files/stale.css", "old css");
  }

  // Begins a save of the page and writes its main file and a picture.
  void writeSave(PageSave& save, const std::string& text) const {
    ASSERT_TRUE(save.begin(P(kPage))) << winport::GetLastError();
    ASSERT_TRUE(WriteThroughStream(save.pack().mainPart(), text + " page"));
    ASSERT_TRUE(WriteThroughStream(save.pack().createPart(P("image001.png")), text + " png"));
  }

  // Commits a probe save over the old page, with the seam counting what the commit calls, and
  // leaves the counts standing.
  void probeCommit() const {
    writeOldPage();
    PageSave probe;
    writeSave(probe, "probe");
    winport::testing::reset();
    ASSERT_TRUE(probe.commit());
  }

  // The old page afresh, and a save over it written and ready to commit.
  void startOver(PageSave& save) const {
    std::filesystem::remove_all(drive_.posix("docs"));
    drive_.mkdir("docs");
    writeOldPage();
    writeSave(save, "new");
  }

  void expectPage(const std::string& text) const {
    EXPECT_EQ(drive_.read("docs/report.htm"), text + " page");
    EXPECT_EQ(drive_.names("docs/report.files"), Names{"image001.png"});
    EXPECT_EQ(drive_.read("docs/report.files/image001.png"), text + " png");
  }

  void expectOldPage() const {
    EXPECT_EQ(drive_.read("docs/report.htm"), "old page");
    EXPECT_EQ(drive_.names("docs/report.files"), (Names{"image001.png", "stale.css"}));
    EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "old png");
  }

  std::size_t handlesBefore_ = 0;
};

TEST_F(PageSaveTest, ANewPageIsWrittenUnderItsOwnNamesAndCommitted) {
  PageSave save;
  writeSave(save, "new");
  EXPECT_FALSE(save.replacesPage());
  EXPECT_EQ(Utf8(save.workingFile().value().c_str()), kPage);
  EXPECT_EQ(Utf8(save.pack().mainPart()->path()), "../report.htm");
  EXPECT_EQ(vcore::to_utf8(save.pack().getPackDir().value()), "report.files");
  EXPECT_TRUE(drive_.exists("docs/report.~save")) << "the record stands while the save runs";

  EXPECT_TRUE(save.commit());
  EXPECT_FALSE(save.isOpen());
  expectPage("new");
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
  EXPECT_EQ(OpenHandles(), handlesBefore_);
}

TEST_F(PageSaveTest, ASaveOverAPageIsWrittenBesideItAndPutInItsPlace) {
  writeOldPage();
  PageSave save;
  writeSave(save, "new");
  EXPECT_TRUE(save.replacesPage());
  EXPECT_EQ(Utf8(save.workingFile().value().c_str()), "T:\\docs\\report~1.htm");
  EXPECT_EQ(Utf8(save.pack().mainPart()->path()), "../report.htm");
  EXPECT_EQ(vcore::to_utf8(save.pack().getPackDir().value()), "report.files");
  EXPECT_EQ(drive_.read("docs/report~1.htm"), "new page");
  expectOldPage();

  EXPECT_TRUE(save.commit());
  expectPage("new");
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
  EXPECT_EQ(OpenHandles(), handlesBefore_);
}

// A page is there when either of its names is; the working names are the first pair free.
TEST_F(PageSaveTest, TheWorkingNamesAreTheFirstPairThatNothingBears) {
  const struct {
    const char* name;
    const char* existing;  // what stands beside the page before the save
    const char* working;
    bool others;  // what stands there is someone else's, not the page's
  } cases[] = {
      {"the main file alone", "report.htm", "report~1.htm", false},
      {"the folder alone", "report.files/a.png", "report~1.htm", false},
      {"a first working main file taken", "report~1.htm", "report~2.htm", true},
      {"a first working folder taken", "report~1.files/a.png", "report~2.htm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(drive_.posix("docs"));
    drive_.write(std::string("docs/") + c.existing, "someone's");
    if (c.others) drive_.write("docs/report.htm", "old page");
    PageSave save;
    ASSERT_TRUE(save.begin(P(kPage)));
    EXPECT_EQ(Utf8(save.workingFile().value().c_str()), std::string("T:\\docs\\") + c.working);
    EXPECT_TRUE(save.commit());
    if (c.others) {
      EXPECT_EQ(drive_.read(std::string("docs/") + c.existing), "someone's");
    }
  }
}

TEST_F(PageSaveTest, AbandoningRemovesTheSavesOwnNamesAndNothingElse) {
  using namespace winport;
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "over a page" : "a new page");
    std::filesystem::remove_all(drive_.posix("docs"));
    drive_.mkdir("docs");
    drive_.write("docs/other.htm", "another page");
    if (over) writeOldPage();
    {
      PageSave save;
      writeSave(save, "new");
      EXPECT_TRUE(save.abandon());
      EXPECT_FALSE(save.isOpen());
      EXPECT_FALSE(save.commit()) << "an ended save commits nothing";
      EXPECT_EQ(winport::GetLastError(), static_cast<unsigned long>(ERROR_INVALID_FUNCTION));
    }
    if (over) {
      expectOldPage();
      EXPECT_EQ(drive_.names("docs"), (Names{"other.htm", "report.files", "report.htm"}));
    } else {
      EXPECT_EQ(drive_.names("docs"), Names{"other.htm"});
    }
    EXPECT_EQ(OpenHandles(), handlesBefore_);
  }
}

TEST_F(PageSaveTest, ASaveStillOpenWhenItGoesIsAbandoned) {
  writeOldPage();
  {
    PageSave save;
    writeSave(save, "new");
  }
  expectOldPage();
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
  EXPECT_EQ(OpenHandles(), handlesBefore_);
}

// What would refuse the page's replacement is found before anything is written or moved.
TEST_F(PageSaveTest, APageThatCannotBeReplacedIsRefusedWithItsCause) {
  using namespace winport;
  const struct {
    const char* name;
    const char* folderAt;  // a folder made at this name, or a file when `file`
    bool file;
    DWORD error;
  } cases[] = {
      {"a folder under the main file's name", "docs/report.htm/x", false, ERROR_ACCESS_DENIED},
      {"a file under the folder's name", "docs/report.files", true, ERROR_ALREADY_EXISTS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(drive_.posix("docs"));
    drive_.mkdir("docs");
    drive_.write(c.folderAt, "in the way");
    const Names before = drive_.names("docs");
    PageSave save;
    EXPECT_FALSE(save.begin(P(kPage)));
    EXPECT_EQ(winport::GetLastError(), c.error);
    EXPECT_FALSE(save.isOpen());
    EXPECT_EQ(drive_.names("docs"), before);
  }
}

TEST_F(PageSaveTest, APageWhoseFolderIsMissingOrWhoseWorkingNamesAreAllTakenIsRefused) {
  using namespace winport;
  PageSave save;
  EXPECT_FALSE(save.begin(P("T:\\missing\\report.htm")));
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(drive_.names(""), Names{"docs"});

  writeOldPage();
  for (unsigned n = 1; n <= 999; ++n) drive_.write("docs/report~" + std::to_string(n) + ".htm", "");
  EXPECT_FALSE(save.begin(P(kPage)));
  EXPECT_EQ(winport::GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(drive_.names("docs").size(), 2u + 999u);
  expectOldPage();
}

TEST_F(PageSaveTest, AReadOnlyMainFileStopsTheCommitWithEverythingAsItWas) {
  using namespace winport;
  writeOldPage();
  PageSave save;
  writeSave(save, "new");
  std::filesystem::permissions(drive_.posix("docs/report.htm"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(save.commit());
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(save.isOpen());
  EXPECT_TRUE(save.pack().mainPart()->isValid()) << "the parts stay open";
  expectOldPage();
  EXPECT_EQ(drive_.read("docs/report~1.htm"), "new page");

  std::filesystem::permissions(drive_.posix("docs/report.htm"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(save.commit());
  expectPage("new");
}

// A main file that another program holds open cannot be replaced; only the move tells. The moves
// made before are undone, and the save can be committed once the file is free.
TEST_F(PageSaveTest, AMainFileHeldOpenUndoesTheMovesAndTheSaveCanBeCommittedLater) {
  using namespace winport;
  writeOldPage();
  PageSave save;
  writeSave(save, "new");
  const vcore::vx_wstring main = drive_.win("docs\\report.htm");
  HANDLE handle = winport::CreateFileW(main.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(save.commit());
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  expectOldPage();
  EXPECT_EQ(drive_.read("docs/report~1.htm"), "new page");
  EXPECT_EQ(drive_.read("docs/report~1.files/image001.png"), "new png");
  ASSERT_TRUE(winport::CloseHandle(handle));

  EXPECT_TRUE(save.commit());
  expectPage("new");
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
}

// The moves: the old folder aside, the written folder in its place, the main file over the old.
TEST_F(PageSaveTest, AnyRefusedMoveLeavesTheOldPageWholeAndTheWorkingCopyToCommitAgain) {
  using namespace winport;
  for (unsigned long move = 1; move <= 3; ++move) {
    SCOPED_TRACE("move " + std::to_string(move) + " refused");
    PageSave save;
    startOver(save);
    winport::testing::failNthCall(Call::MoveFileExW, move, ERROR_IO_DEVICE);
    EXPECT_FALSE(save.commit());
    EXPECT_EQ(winport::GetLastError(), ERROR_IO_DEVICE) << "the move's cause, not the undoing's";
    winport::testing::reset();
    expectOldPage();
    EXPECT_EQ(drive_.names("docs/report~1.files"), Names{"image001.png"});
    EXPECT_EQ(drive_.read("docs/report~1.htm"), "new page");

    EXPECT_TRUE(save.commit());
    expectPage("new");
    EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
  }
}

// Before the moves a failed flush leaves everything as it was, the parts open; the flush after
// them leaves the new page in place under its record, which a second commit finishes and an
// abandon cannot undo.
TEST_F(PageSaveTest, AFailedFlushLeavesTheOldPageOrTheNewOneToMakeSureOf) {
  using namespace winport;
  probeCommit();
  const unsigned long flushes = winport::testing::callCount(Call::FlushFileBuffers);
  for (unsigned long nth = 1; nth <= flushes; ++nth) {
    for (const bool thenAbandon : {false, true}) {
      SCOPED_TRACE("flush " + std::to_string(nth) + (thenAbandon ? ", then abandoned" : ""));
      PageSave save;
      startOver(save);
      winport::testing::failNthCall(Call::FlushFileBuffers, nth, ERROR_DISK_FULL);
      const bool done = save.commit();
      winport::testing::reset();
      if (done) {
        // The flush was the old folder's removal's: the commit is done, and recovery only tidies.
        expectPage("new");
        EXPECT_NE(PageSave::recover(P(kPage)), PageRecovery::kRolledBack);
        expectPage("new");
      } else if (drive_.exists("docs/report~1.htm")) {
        EXPECT_EQ(winport::GetLastError(), ERROR_DISK_FULL);
        expectOldPage();
        EXPECT_TRUE(save.pack().mainPart()->isValid()) << "the parts stay open";
        EXPECT_TRUE(thenAbandon ? save.abandon() : save.commit());
        if (thenAbandon) {
          expectOldPage();
        } else {
          expectPage("new");
        }
      } else {
        expectPage("new");
        EXPECT_TRUE(drive_.exists("docs/report.~save"));
        if (thenAbandon) {
          EXPECT_FALSE(save.abandon());
          EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);
        } else {
          EXPECT_TRUE(save.commit());
        }
        expectPage("new");
      }
      EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
    }
  }
}

// A commit cut short at any of its calls (every call from there on refused, its undoing's too)
// can be committed again or abandoned once the system answers again: abandoning gives back the
// old page unless the main file had already been replaced, and then says so.
TEST_F(PageSaveTest, ACommitCutShortAnywhereCanBeCommittedAgainOrAbandoned) {
  using namespace winport;
  probeCommit();
  const unsigned long calls = winport::testing::totalCallCount();
  for (unsigned long n = 1; n <= calls; ++n) {
    for (const bool thenAbandon : {false, true}) {
      SCOPED_TRACE("cut short at call " + std::to_string(n) + (thenAbandon ? ", abandoned" : ""));
      PageSave save;
      startOver(save);
      winport::testing::failAllCallsFrom(n, ERROR_IO_DEVICE);
      const bool done = save.commit();
      winport::testing::reset();
      if (!done && !thenAbandon) {
        EXPECT_TRUE(save.commit());
      } else if (!done && !save.abandon()) {
        EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);
        EXPECT_FALSE(drive_.exists("docs/report~1.htm")) << "only a replaced page stays new";
      } else if (!done) {
        expectOldPage();
        EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
        continue;
      }
      expectPage("new");
      // What a commit that was done left behind, recovery tidies, and never undoes the page.
      const PageRecovery tidied = PageSave::recover(P(kPage));
      EXPECT_TRUE(tidied == PageRecovery::kNothing || tidied == PageRecovery::kCompleted);
      expectPage("new");
      EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));
    }
  }
}

TEST_F(PageSaveTest, ASecondSaveOfAPageBeingSavedIsRefused) {
  using namespace winport;
  writeOldPage();
  PageSave first;
  writeSave(first, "first");
  PageSave second;
  EXPECT_FALSE(second.begin(P(kPage)));
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(PageSave::recover(P(kPage)), PageRecovery::kFailed);
  EXPECT_EQ(winport::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(first.commit());
  expectPage("first");
}

// Windows opens the device for such a name; on every platform nothing is made. A page save also
// refuses to climb out of a folder.
TEST_F(PageSaveTest, APageNamedForADeviceIsRefused) {
  using namespace winport;
  const struct {
    const char* page;
    bool device;
  } cases[] = {
      {"T:\\docs\\CON.htm", true},         {"T:\\docs\\nul.htm", true},
      {"T:\\docs\\COM1.htm", true},        {"T:\\docs\\AUX.txt.htm", true},
      {"T:\\docs\\CON .htm", true},        {"T:\\LPT\xc2\xb9\\a.htm", true},
      {"T:\\docs\\..\\report.htm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    PageSave save;
    EXPECT_FALSE(save.begin(P(c.page)));
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_NAME);
    if (c.device) {
      vellum::HtmlPack pack;
      EXPECT_FALSE(pack.createPack(P(c.page), 0));
      EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_NAME);
      vellum::HtmlPack folderOnly;
      EXPECT_FALSE(folderOnly.createPack(P("T:\\docs\\x1.htm", c.page), 0));
    }
    EXPECT_EQ(drive_.names("docs"), Names{});
    EXPECT_EQ(drive_.names(""), Names{"docs"});
  }
}

// Names beside the page that no record covers stay, a link to nothing among them, however many
// saves go by; the old folder goes aside past them.
TEST_F(PageSaveTest, NamesBesideThePageThatNoRecordCoversSurviveEverySave) {
  writeOldPage();
  drive_.write("docs/report.~1/mine.png", "the user's own");
  const bool links = !runningUnderWine();  // Wine makes no symbolic links
  if (links) {
    std::filesystem::create_symlink(drive_.posix("docs/nowhere"), drive_.posix("docs/report.~2"));
  }
  for (const char* text : {"first", "second", "third"}) {
    SCOPED_TRACE(text);
    PageSave save;
    writeSave(save, text);
    EXPECT_TRUE(save.commit());
    expectPage(text);
    EXPECT_EQ(drive_.read("docs/report.~1/mine.png"), "the user's own");
    if (links) {
      EXPECT_TRUE(std::filesystem::is_symlink(drive_.posix("docs/report.~2")));
    }
    Names expected{"report.files", "report.htm", "report.~1"};
    if (links) expected.insert("report.~2");
    EXPECT_EQ(drive_.names("docs"), expected);
  }
}

// Once the new page stands, an old folder that cannot be removed stays under the record, which
// the next save of the page carries on; it removes the copy then, and nothing that has since
// come to bear the name.
TEST_F(PageSaveTest, AnOldFolderThatResistsRemovalIsRemovedByALaterSave) {
  using namespace winport;
  writeOldPage();
  {
    PageSave save;
    writeSave(save, "first");
    winport::testing::failNthCall(Call::DeleteFileW, 1, ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(save.commit());
    winport::testing::reset();
  }
  expectPage("first");
  EXPECT_EQ(drive_.names("docs"),
            (Names{"report.files", "report.htm", "report.~1", "report.~save"}));
  EXPECT_EQ(PageSave::recover(P(kPage)), PageRecovery::kNothing);
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm"}));

  // The same again, but the copy's name comes to hold another folder before the next save.
  {
    PageSave save;
    writeSave(save, "second");
    winport::testing::failNthCall(Call::DeleteFileW, 1, ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(save.commit());
    winport::testing::reset();
  }
  std::filesystem::remove_all(drive_.posix("docs/report.~1"));
  drive_.write("docs/report.~1/mine.png", "the user's own");
  PageSave save;
  writeSave(save, "third");
  EXPECT_TRUE(save.commit());
  expectPage("third");
  EXPECT_EQ(drive_.read("docs/report.~1/mine.png"), "the user's own");
  EXPECT_EQ(drive_.names("docs"), (Names{"report.files", "report.htm", "report.~1"}));
}

TEST_F(PageSaveTest, RecoveryReadsOnlyItsOwnRecords) {
  using namespace winport;
  const struct {
    const char* name;
    std::string record;  // what stands under report.~save; "<dir>" for a folder
    PageRecovery outcome;
    bool removed;
  } cases[] = {
      {"nothing", "<none>", PageRecovery::kNothing, true},
      {"a record whose first line a crash kept from the disk", "", PageRecovery::kRolledBack, true},
      {"a record whose first line a crash zeroed", std::string(74, '\0'), PageRecovery::kRolledBack,
       true},
      {"someone's file", "some notes", PageRecovery::kFailed, false},
      {"someone's folder", "<dir>", PageRecovery::kFailed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(drive_.posix("docs"));
    writeOldPage();
    if (c.record == "<dir>") {
      drive_.mkdir("docs/report.~save");
    } else if (c.record != "<none>") {
      drive_.write("docs/report.~save", c.record);
    }
    EXPECT_EQ(PageSave::recover(P(kPage)), c.outcome);
    if (c.outcome == PageRecovery::kFailed) {
      EXPECT_EQ(winport::GetLastError(), ERROR_FILE_EXISTS);
    }
    EXPECT_EQ(drive_.exists("docs/report.~save"), !c.removed);
    expectOldPage();

    PageSave save;
    EXPECT_EQ(save.begin(P(kPage)), c.removed) << "a name holding no record blocks the save";
    if (!c.removed) {
      EXPECT_EQ(winport::GetLastError(), ERROR_FILE_EXISTS);
    }
  }
}

TEST_F(PageSaveTest, CallsOutOfTurnAreRefused) {
  using namespace winport;
  PageSave save;
  EXPECT_FALSE(save.commit());
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_FALSE(save.abandon());
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);
  writeSave(save, "new");
  EXPECT_FALSE(save.begin(P("T:\\docs\\other.htm")));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_TRUE(save.commit());
  writeSave(save, "newer");  // an ended save begins again
  EXPECT_TRUE(save.commit());
  expectPage("newer");
}

}  // namespace
}  // namespace vellum_test
