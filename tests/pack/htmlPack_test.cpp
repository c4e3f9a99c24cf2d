// Making a package: the main file, the main part and its key, the companion folder and its
// final name, over a path or over a host's stream.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include "packTestSupport.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using vellum::HtmlPack;
using vellum::HtmlPart;

class HtmlPackTest : public DriveTest {
 protected:
  void SetUp() override {
    drive_.mkdir("docs");
    drive_.mkdir("tmp");
  }
};

// Each row on a fresh drive, so that no row sees another's folders.
TEST(HtmlPackNamesTest, CreatePackNamesTheFolderAndTheMainPartFromBothStrings) {
  struct Case {
    std::string value, original;
    std::string mainFile, folder, key, packDir;
  } cases[] = {
      {"T:\\docs\\report.htm", "", "docs/report.htm", "docs/report.files", "../report.htm",
       "report.files"},
      {"T:\\docs\\report", "", "docs/report", "docs/report.files", "../report", "report.files"},
      {"T:\\docs\\a.b.htm", "", "docs/a.b.htm", "docs/a.b.files", "../a.b.htm", "a.b.files"},
      {"T:\\tmp\\x1.htm", "T:\\docs\\report.htm", "tmp/x1.htm", "tmp/x1.files", "../report.htm",
       "report.files"},
      {"T:\\docs\\x1.htm", "T:\\docs\\report", "docs/x1.htm", "docs/x1.files", "../report",
       "report.files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " | " + c.original);
    TempDrive drive;
    drive.mkdir("docs");
    drive.mkdir("tmp");
    HtmlPack pack;
    ASSERT_TRUE(pack.createPack(P(c.value, c.original), 0));
    EXPECT_TRUE(drive.exists(c.mainFile));
    EXPECT_TRUE(drive.isDir(c.folder));
    if (!c.original.empty()) {
      EXPECT_FALSE(drive.exists("docs/report.files")) << "nothing is made under the final name";
    }
    ASSERT_NE(pack.mainPart(), nullptr);
    EXPECT_EQ(Utf8(pack.mainPart()->path()), c.key);
    EXPECT_EQ(pack.findPart(P(c.key)), pack.mainPart());
    EXPECT_EQ(pack.size(), 1u);
    EXPECT_EQ(vcore::to_utf8(pack.getPackDir().value()), c.packDir);
    EXPECT_TRUE(pack.getPackDir().valueOriginal().empty());
    EXPECT_EQ(pack.path().value(), P(c.value).value());
    EXPECT_EQ(pack.path().valueOriginal(), P(c.original).value());
    EXPECT_TRUE(pack.isValid());
  }
}

TEST_F(HtmlPackTest, CreatePackTruncatesTheMainFileAndReusesTheFolderWithItsContents) {
  drive_.write("docs\\report.htm", "old page");
  drive_.write("docs\\report.files\\kept.css", "kept");
  HtmlPack pack(P("T:\\docs\\report.htm"), 0);
  ASSERT_TRUE(pack.isValid());
  EXPECT_EQ(drive_.read("docs\\report.htm"), "");
  EXPECT_EQ(drive_.read("docs\\report.files\\kept.css"), "kept");
  ASSERT_TRUE(WriteThroughStream(pack.mainPart(), "<html></html>"));
  EXPECT_EQ(drive_.read("docs\\report.htm"), "<html></html>");
}

TEST_F(HtmlPackTest, AFileInTheFoldersPlaceFailsTheFolderButKeepsTheMainPart) {
  drive_.write("docs\\report.files", "in the way");
  HtmlPack pack;
  EXPECT_FALSE(pack.createPack(P("T:\\docs\\report.htm"), 0));
  ASSERT_NE(pack.mainPart(), nullptr);
  EXPECT_TRUE(pack.mainPart()->isValid());
  EXPECT_EQ(pack.findPart(P("../report.htm")), pack.mainPart());
  EXPECT_FALSE(pack.isValid());
  EXPECT_EQ(vcore::to_utf8(pack.getPackDir().value()), "report.files");
  EXPECT_EQ(drive_.read("docs\\report.files"), "in the way");
}

TEST_F(HtmlPackTest, AMainFileThatCannotBeMadeLeavesThePackageWithoutAMainPart) {
  const std::size_t handles = OpenHandles();
  HtmlPack constructed(P("T:\\missing\\report.htm"), 0);
  EXPECT_EQ(constructed.mainPart(), nullptr);
  EXPECT_EQ(constructed.path().value(), P("T:\\missing\\report.htm").value());
  EXPECT_TRUE(constructed.empty());
  EXPECT_FALSE(constructed.isValid());
  EXPECT_FALSE(drive_.exists("missing"));
  EXPECT_EQ(OpenHandles(), handles);

  // A later failure leaves an earlier package as it was, but for its path.
  HtmlPack pack(P("T:\\docs\\report.htm"), 0);
  HtmlPart* main = pack.mainPart();
  EXPECT_FALSE(pack.createPack(P("T:\\missing\\other.htm"), 0));
  EXPECT_EQ(pack.mainPart(), main);
  EXPECT_EQ(pack.size(), 1u);
  EXPECT_EQ(vcore::to_utf8(pack.getPackDir().value()), "report.files");
  EXPECT_EQ(pack.path().value(), P("T:\\missing\\other.htm").value());
}

TEST_F(HtmlPackTest, SkipPackDirMakesAPackageOfTheMainPartAlone) {
  HtmlPack pack;
  EXPECT_TRUE(pack.createPack(P("T:\\docs\\report.htm", "T:\\docs\\final.htm"), 1));
  EXPECT_TRUE(drive_.exists("docs/report.htm"));
  EXPECT_FALSE(drive_.exists("docs/report.files"));
  EXPECT_FALSE(drive_.exists("docs/final.files"));
  EXPECT_TRUE(pack.mainPart()->isValid());
  EXPECT_EQ(Utf8(pack.mainPart()->path()), "../final.htm");
  EXPECT_TRUE(pack.getPackDir().empty());
  EXPECT_FALSE(pack.isValid());
}

TEST_F(HtmlPackTest, APackageOverAHostStreamHoldsOneReferenceUntilItGoes) {
  CountingStream stream;
  {
    HtmlPack pack;
    ASSERT_TRUE(pack.createPack(&stream, P("T:\\docs\\report.htm"), 0));
    EXPECT_EQ(stream.refs(), 2u);
    EXPECT_FALSE(drive_.exists("docs/report.htm"));
    EXPECT_TRUE(drive_.isDir("docs/report.files"));
    ASSERT_NE(pack.mainPart(), nullptr);
    EXPECT_EQ(pack.mainPart()->getStream(), &stream);
    EXPECT_EQ(stream.refs(), 2u) << "the stream is lent, not handed over";
    EXPECT_EQ(Utf8(pack.mainPart()->path()), "");
    EXPECT_TRUE(pack.empty());
    EXPECT_EQ(pack.findPart(P("../report.htm")), nullptr);
    EXPECT_EQ(pack.findPart(P("")), nullptr);
    EXPECT_FALSE(pack.isValid()) << "the main part has no handle";

    // A reset destroys the parts of the map; the stream's main part stays.
    pack.resetPartMap();
    ASSERT_NE(pack.mainPart(), nullptr);
    EXPECT_EQ(pack.mainPart()->getStream(), &stream);
    EXPECT_EQ(stream.refs(), 2u);
  }
  EXPECT_EQ(stream.refs(), 1u);
}

TEST_F(HtmlPackTest, ANullStreamChangesNothing) {
  HtmlPack pack(P("T:\\docs\\report.htm"), 0);
  HtmlPart* main = pack.mainPart();
  EXPECT_FALSE(pack.createPack(nullptr, P("T:\\tmp\\other.htm"), 0));
  EXPECT_EQ(pack.mainPart(), main);
  EXPECT_EQ(pack.path().value(), P("T:\\docs\\report.htm").value());
  EXPECT_EQ(vcore::to_utf8(pack.getPackDir().value()), "report.files");
  EXPECT_FALSE(drive_.exists("tmp/other.files"));
}

// An earlier main part stays usable, under its key when it has one, until the next reset.
TEST_F(HtmlPackTest, ASecondCreatePackKeepsTheEarlierMainPartUntilTheReset) {
  CountingStream stream;
  HtmlPack pack;
  ASSERT_TRUE(pack.createPack(&stream, P("T:\\docs\\host.htm"), 0));
  HtmlPart* streamMain = pack.mainPart();
  ASSERT_TRUE(pack.createPack(P("T:\\docs\\report.htm"), 0));
  HtmlPart* first = pack.mainPart();
  ASSERT_TRUE(pack.createPack(P("T:\\docs\\report.htm"), 0));
  HtmlPart* second = pack.mainPart();
  ASSERT_TRUE(pack.createPack(P("T:\\docs\\other.htm"), 0));

  EXPECT_EQ(streamMain->getStream(), &stream);
  EXPECT_EQ(stream.refs(), 2u);
  EXPECT_TRUE(first->isValid()) << "displaced from the map under the same key";
  EXPECT_EQ(pack.findPart(P("../report.htm")), second);
  EXPECT_EQ(Utf8(pack.mainPart()->path()), "../other.htm");
  EXPECT_EQ(pack.size(), 2u);

  const std::size_t handles = OpenHandles();
  pack.resetPartMap();
  EXPECT_EQ(OpenHandles(), handles - 3);
  EXPECT_EQ(stream.refs(), 1u);
  EXPECT_EQ(pack.mainPart(), nullptr);
  EXPECT_FALSE(pack.isValid());
}

}  // namespace
}  // namespace vellum_test
