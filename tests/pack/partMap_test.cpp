// The part map: supporting files made inside the companion folder, found by their exact keys,
// counted, walked, shared between parts and destroyed with the package.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "packTestSupport.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using vellum::HtmlPack;
using vellum::HtmlPart;

// The package makes and destroys parts; a host works with the pointers it lends.
static_assert(!std::is_destructible_v<HtmlPart>, "a host cannot destroy a part");
static_assert(!std::is_default_constructible_v<HtmlPart>, "a host cannot make a part");

// A package made from T:\docs\report.htm whose main file holds a page.
class PartMapTest : public DriveTest {
 protected:
  void SetUp() override {
    drive_.mkdir("docs");
    handlesBefore_ = OpenHandles();
    pack_ = std::make_unique<HtmlPack>(P("T:\\docs\\report.htm"), 0);
    ASSERT_TRUE(pack_->isValid());
    ASSERT_TRUE(WriteThroughStream(pack_->mainPart(), "<html>page</html>"));
  }

  HtmlPart* create(const std::string& rel) { return pack_->createPart(P(rel)); }

  std::size_t handlesBefore_ = 0;
  std::unique_ptr<HtmlPack> pack_;
};

TEST_F(PartMapTest, CreatePartMakesFilesInsideTheFolderAndNowhereElse) {
  drive_.mkdir("docs/report.files/sub");
  struct Case {
    std::string rel;
    bool made;
    std::string place;  // where the file is, or would have been, made
  } cases[] = {
      {"image001.png", true, "docs/report.files/image001.png"},
      {"sub\\b.png", true, "docs/report.files/sub/b.png"},
      {"sub/c.png", true, "docs/report.files/sub/c.png"},
      {"..b.png", true, "docs/report.files/..b.png"},
      {"images\\a.png", false, "docs/report.files/images"},  // no folder is made
      {"T:\\docs\\absolute.png", false, "docs/absolute.png"},
      {"\\\\server\\share\\x.png", false, "docs/report.files/server"},
      {"..\\x1.htm", false, "docs/x1.htm"},
      {"../x1.htm", false, "docs/x1.htm"},
      {"sub\\..\\..\\x2.htm", false, "docs/x2.htm"},
      {"sub\\..\\d.png", false, "docs/report.files/d.png"},  // no ".." at all, even inside
      {"..\\report.htm", false, ""},                         // the main file: checked below
      {"..", false, ""},
      {"", false, ""},
  };
  unsigned int size = pack_->size();
  for (const Case& c : cases) {
    SCOPED_TRACE("rel " + c.rel);
    HtmlPart* part = create(c.rel);
    EXPECT_EQ(part != nullptr, c.made);
    if (!c.place.empty()) {
      EXPECT_EQ(drive_.exists(c.place), c.made) << c.place;
    }
    if (part == nullptr) {
      EXPECT_EQ(pack_->size(), size);
      EXPECT_EQ(pack_->findPart(P(c.rel)), nullptr);
      continue;
    }
    EXPECT_EQ(pack_->size(), ++size);
    EXPECT_EQ(Utf8(part->path()), c.rel);
    EXPECT_EQ(pack_->findPart(P(c.rel)), part);
    EXPECT_TRUE(part->isValid());
  }
  EXPECT_EQ(drive_.read("docs/report.htm"), "<html>page</html>");
}

// On Windows a device's name opens the device in any folder; no part bears one, on any
// platform. Names that merely start like one are files.
TEST_F(PartMapTest, NoComponentOfAPartNamesADevice) {
  // A folder under a device's name can exist only where names are just names.
  std::error_code noFolderOnWindows;
  std::filesystem::create_directories(drive_.posix("docs/report.files/con"), noFolderOnWindows);
  drive_.mkdir("docs/report.files/sub");
  struct Case {
    std::string rel;
    bool made;
  } cases[] = {
      {"aux.png", false},
      {"CON", false},
      {"Nul", false},
      {"prn.tar.gz", false},
      {"com1.log", false},
      {"COM9", false},
      {"lpt1", false},
      {"LpT9.txt", false},
      {"con.", false},
      {"aux  ", false},
      {"nul .txt", false},
      {"nul. .png", false},
      {"con\\x.png", false},
      {"sub/aux.png", false},
      {"AUX\\", false},
      {"com0.png", true},
      {"com10.png", true},
      {"lpt.png", true},
      {"console.png", true},
      {"xnul.png", true},
      {"auxiliary.css", true},
      {"nul_.txt", true},
      {"sub\\con0.png", true},
      {"sub\\com.png", true},
      {"COM\xC2\xB9.png", false},
      {"lpt\xC2\xB3", false},
      {"com\xC2\xB9\xC2\xB9.png", true},
      {"lpt\xC2\xB4.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rel " + c.rel);
    const std::set<std::string> before = drive_.names("docs/report.files");
    const std::set<std::string> beforeCon = drive_.names("docs/report.files/con");
    const std::set<std::string> beforeSub = drive_.names("docs/report.files/sub");
    const unsigned int size = pack_->size();
    HtmlPart* part = create(c.rel);
    EXPECT_EQ(part != nullptr, c.made);
    EXPECT_EQ(pack_->size(), size + (c.made ? 1 : 0));
    if (!c.made) {
      EXPECT_EQ(drive_.names("docs/report.files"), before) << "nothing created";
      EXPECT_EQ(drive_.names("docs/report.files/con"), beforeCon) << "nothing created";
      EXPECT_EQ(drive_.names("docs/report.files/sub"), beforeSub) << "nothing created";
      EXPECT_EQ(pack_->findPart(P(c.rel)), nullptr);
    }
  }
}

TEST_F(PartMapTest, KeysMatchExactlyAndTheMainPartHasItsOwn) {
  drive_.mkdir("docs/report.files/a");
  HtmlPart* image = create("image001.png");
  HtmlPart* nested = create("a/b.png");
  ASSERT_NE(image, nullptr);
  ASSERT_NE(nested, nullptr);
  struct Case {
    std::string key;
    HtmlPart* expected;
  } cases[] = {
      {"image001.png", image},     {"IMAGE001.PNG", nullptr},  {"./image001.png", nullptr},
      {"a/b.png", nested},         {"a\\b.png", nullptr},      {"../report.htm", pack_->mainPart()},
      {"..\\report.htm", nullptr}, {"../REPORT.HTM", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(pack_->findPart(P(c.key)), c.expected) << c.key;
}

TEST_F(PartMapTest, IterationVisitsEveryEntryOnceAndSizeCountsThem) {
  ASSERT_NE(create("image001.png"), nullptr);
  ASSERT_NE(create("filelist.xml"), nullptr);
  std::multiset<std::string> keys;
  for (const auto& entry : *pack_) {
    keys.insert(vcore::to_utf8(entry.first));
    EXPECT_EQ(Utf8(entry.second->path()), vcore::to_utf8(entry.first));
  }
  EXPECT_EQ(keys, (std::multiset<std::string>{"../report.htm", "image001.png", "filelist.xml"}));
  EXPECT_EQ(pack_->size(), 3u);
  EXPECT_FALSE(pack_->empty());

  CountingStream stream;
  HtmlPack overStream;
  ASSERT_TRUE(overStream.createPack(&stream, P("T:\\docs\\host.htm"), 0));
  ASSERT_NE(overStream.createPart(P("image001.png")), nullptr);
  ASSERT_NE(overStream.createPart(P("filelist.xml")), nullptr);
  EXPECT_EQ(overStream.size(), 2u);
}

TEST_F(PartMapTest, ASecondPartUnderAKeyTakesTheEntryAndTheFirstLivesUntilTheReset) {
  HtmlPart* first = create("image001.png");
  ASSERT_TRUE(WriteThroughStream(first, "first"));
  HtmlPart* second = create("image001.png");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(pack_->size(), 2u);
  EXPECT_EQ(pack_->findPart(P("image001.png")), second);
  EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "") << "opened again, truncated";
  EXPECT_TRUE(first->isValid());
  EXPECT_EQ(Utf8(first->path()), "image001.png");
  EXPECT_EQ(OpenHandles(), handlesBefore_ + 3);

  pack_->resetPartMap();
  EXPECT_EQ(OpenHandles(), handlesBefore_);
}

TEST_F(PartMapTest, AResetDestroysEveryPartAndThePackageStaysUsable) {
  ASSERT_TRUE(WriteThroughStream(create("image001.png"), "png"));
  pack_->resetPartMap();
  EXPECT_EQ(pack_->size(), 0u);
  EXPECT_TRUE(pack_->empty());
  EXPECT_TRUE(pack_->begin() == pack_->end());
  for (const char* key : {"image001.png", "../report.htm"}) {
    EXPECT_EQ(pack_->findPart(P(key)), nullptr) << key;
  }
  EXPECT_EQ(pack_->mainPart(), nullptr);
  EXPECT_FALSE(pack_->isValid());
  EXPECT_EQ(OpenHandles(), handlesBefore_);
  EXPECT_EQ(drive_.read("docs/report.htm"), "<html>page</html>");
  EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "png");

  HtmlPart* again = create("filelist.xml");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pack_->size(), 1u);
  EXPECT_EQ(pack_->findPart(P("filelist.xml")), again);
}

TEST_F(PartMapTest, IsValidTurnsFalseWhenTheFolderIsRemoved) {
  std::filesystem::remove_all(drive_.posix("docs/report.files"));
  EXPECT_TRUE(pack_->mainPart()->isValid());
  EXPECT_FALSE(pack_->isValid());
}

TEST_F(PartMapTest, APackageWithoutAFolderCreatesNoParts) {
  HtmlPack mainOnly(P("T:\\docs\\alone.htm"), 1);
  ASSERT_NE(mainOnly.mainPart(), nullptr);
  EXPECT_EQ(mainOnly.createPart(P("stray.png")), nullptr);
  EXPECT_EQ(mainOnly.size(), 1u);
  EXPECT_FALSE(drive_.exists("stray.png"));
  EXPECT_FALSE(drive_.exists("docs/stray.png"));
  EXPECT_FALSE(std::filesystem::exists("stray.png")) << "nothing beside the current directory";
}

// A File stays open while any part shares it, and closes with its last share.
TEST_F(PartMapTest, AssignedPartsShareTheirFile) {
  HtmlPart* a = create("a.png");
  HtmlPart* b = create("b.png");
  ASSERT_EQ(OpenHandles(), handlesBefore_ + 3);

  *a = *b;
  EXPECT_EQ(OpenHandles(), handlesBefore_ + 2) << "a.png went with its last share";
  EXPECT_EQ(Utf8(a->path()), "b.png");
  EXPECT_TRUE(WriteThroughStream(a, "shared"));
  EXPECT_EQ(drive_.read("docs/report.files/b.png"), "shared");

  *b = *pack_->mainPart();
  EXPECT_EQ(OpenHandles(), handlesBefore_ + 2) << "b.png is still a's";
  EXPECT_TRUE(a->isValid());
  EXPECT_EQ(Utf8(b->path()), "../report.htm");

  const HtmlPart& itself = *a;
  *a = itself;
  EXPECT_TRUE(a->isValid());
  EXPECT_EQ(OpenHandles(), handlesBefore_ + 2);

  pack_->resetPartMap();
  EXPECT_EQ(OpenHandles(), handlesBefore_);
}

// The first request makes the stream and hands over a reference; later ones, and parts that
// share the File, get the same stream.
TEST_F(PartMapTest, APartAndItsSharersHandOutOneStream) {
  using namespace winport;
  HtmlPart* a = create("a.png");
  HtmlPart* b = create("b.png");
  IStream* stream = b->getStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(b->getStream(), stream);
  *a = *b;
  EXPECT_EQ(a->getStream(), stream);
  ULONG written = 0;
  EXPECT_EQ(a->getStream()->Write("b", 1, &written), S_OK);
  stream->Release();
  pack_->resetPartMap();
  EXPECT_EQ(OpenHandles(), handlesBefore_);
  EXPECT_EQ(drive_.read("docs/report.files/b.png"), "b");
}

// A stream the host holds past its part's end reaches no file: the handle it was made over is
// closed, and its value may name another file already.
TEST_F(PartMapTest, AStreamHeldPastItsPartReachesNoFile) {
  using namespace winport;
  IStream* stream = create("a.png")->getStream();
  ASSERT_NE(stream, nullptr);
  pack_->resetPartMap();
  EXPECT_EQ(OpenHandles(), handlesBefore_);
  ULONG written = 7;
  EXPECT_EQ(stream->Write("late", 4, &written), STG_E_REVERTED);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(drive_.read("docs/report.files/a.png"), "");
}

TEST_F(PartMapTest, DestroyingThePackageClosesEveryFileAndDeletesNothing) {
  drive_.mkdir("docs/report.files/sub");
  ASSERT_TRUE(WriteThroughStream(create("image001.png"), "png"));
  ASSERT_TRUE(WriteThroughStream(create("sub\\filelist.xml"), "<xml/>"));
  pack_.reset();
  EXPECT_EQ(OpenHandles(), handlesBefore_);
  EXPECT_EQ(drive_.read("docs/report.htm"), "<html>page</html>");
  EXPECT_EQ(drive_.read("docs/report.files/image001.png"), "png");
  EXPECT_EQ(drive_.read("docs/report.files/sub/filelist.xml"), "<xml/>");
}

}  // namespace
}  // namespace vellum_test
