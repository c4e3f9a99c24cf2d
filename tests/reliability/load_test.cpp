// The package at scale and at the edges of what a path may hold: ten thousand parts created,
// found, walked and committed; paths at and just past the system's length limits; and names
// with non-ASCII units and unpaired surrogates carried from the host to the disk and back.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

using vellum::FilePath;
using vellum::HtmlPack;
using vellum::HtmlPart;

class LoadTest : public DriveTest {};

std::string partName(int i) {
  std::string digits = std::to_string(i);
  return "part" + std::string(5 - digits.size(), '0') + digits + ".bin";
}

TEST_F(LoadTest, TenThousandPartsAreCreatedFoundWalkedAndCommitted) {
  constexpr int kParts = 10000;
  // Every part stays open until the commit, as the package keeps them. The test starts under
  // a plain shell's soft limit (support/plainShellMain.cpp) and never raises it: winport does.
  const OpenFileLimit atStart = openFileLimit();
  if (atStart.hard < kParts + 100) GTEST_SKIP() << "the hard limit leaves too little room";
  drive_.write("docs/report.files/old.css", "old");
  const std::size_t handles = OpenHandles();
  HtmlPack pack(P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
  ASSERT_TRUE(pack.isValid());
  for (int i = 0; i < kParts; ++i) {
    HtmlPart* part = pack.createPart(P(partName(i)));
    ASSERT_NE(part, nullptr) << partName(i);
    ASSERT_TRUE(WriteThroughStream(part, partName(i))) << partName(i);
  }
  EXPECT_EQ(pack.size(), kParts + 1u);
  EXPECT_EQ(OpenHandles(), handles + kParts + 1);

  for (int i = 0; i < kParts; ++i) {
    HtmlPart* part = pack.findPart(P(partName(i)));
    ASSERT_NE(part, nullptr) << partName(i);
    EXPECT_EQ(Utf8(part->path()), partName(i));
  }
  std::set<std::string> walked;
  for (const auto& entry : pack) walked.insert(vcore::to_utf8(entry.first));
  EXPECT_EQ(walked.size(), kParts + 1u);
  EXPECT_EQ(walked.count("../report.htm"), 1u);

  ASSERT_TRUE(pack.endHandleOverrideSave(true));
  EXPECT_EQ(OpenHandles(), handles);
  EXPECT_EQ(openFileLimit().soft, atStart.hard);
  const auto committed = snapshot(drive_.posix("docs/report.files"));
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(committed->size(), static_cast<std::size_t>(kParts));
  for (int i = 0; i < kParts; i += 997) EXPECT_EQ(committed->at(partName(i)), partName(i));
  EXPECT_FALSE(drive_.exists("docs/x1.files"));
}

// A companion folder is made while its path leaves room for an 8.3 name (247 units); a part's
// path, like any file's, may be 259 units long. Folder "T:\<pad>\x.files" is pad + 11 units.
TEST_F(LoadTest, PathsAtTheLengthLimits) {
  VELLUM_SKIP_UNDER_WINE("Wine enforces neither MAX_PATH nor the 248-unit folder limit");
  const struct {
    const char* name;
    std::size_t pad;   // the padding folder's name length
    std::size_t part;  // the part name's length, 0 for none
    bool folderMade;
    bool partMade;
  } cases[] = {
      {"folder of 247 units", 236, 0, true, false},
      {"folder of 248 units", 237, 0, false, false},
      {"part path of 259 units", 200, 47, true, true},
      {"part path of 260 units", 200, 48, true, false},
  };
  for (const auto& c : cases) {
    const std::string pad = std::string(c.pad - 1, 'p') + std::to_string(&c - cases);
    drive_.mkdir(pad);
    HtmlPack pack(P("T:\\" + pad + "\\x.htm"), 0);
    ASSERT_NE(pack.mainPart(), nullptr) << c.name;
    EXPECT_EQ(pack.isValid(), c.folderMade) << c.name;
    EXPECT_EQ(drive_.isDir(pad + "/x.files"), c.folderMade) << c.name;
    if (c.part == 0) continue;
    const std::string part = std::string(c.part - 4, 'n') + ".png";
    EXPECT_EQ(pack.createPart(P(part)) != nullptr, c.partMade) << c.name;
    EXPECT_EQ(drive_.exists(pad + "/x.files/" + part), c.partMade) << c.name;
  }
}

TEST_F(LoadTest, ACommitIntoAFinalFolderOf247Units) {
  const std::string pad(200, 'q');
  const std::string finalName(37, 'f');
  drive_.mkdir(pad);
  drive_.write(pad + "/" + finalName + ".files/old.css", "old");
  HtmlPack pack(P("T:\\" + pad + "\\x1.htm", "T:\\" + pad + "\\" + finalName + ".htm"), 0);
  ASSERT_TRUE(pack.isValid());
  ASSERT_TRUE(WriteThroughStream(pack.createPart(P("a.png")), "new"));
  EXPECT_TRUE(pack.endHandleOverrideSave(true));
  EXPECT_EQ(snapshot(drive_.posix(pad + "/" + finalName + ".files")), (Tree{{"a.png", "new"}}));
}

// Units beyond ASCII, a surrogate pair and unpaired surrogates of both kinds, in the working
// name, the final name and the parts' names, reach the disk unchanged (as WTF-8 on this
// system) and come back unchanged through the package's names and keys.
TEST_F(LoadTest, NonAsciiAndUnpairedSurrogateNamesEndToEnd) {
  VELLUM_SKIP_UNDER_WINE("Wine fails names that hold a lone surrogate");
  using vcore::from_u16;
  using vcore::to_utf8;
  const vcore::vx_wstring folder = from_u16(u"r\u00e9sum\u00e9\\\u65e5\u672c");
  const vcore::vx_wstring working = from_u16(u"x\xD800\u00f1");
  const vcore::vx_wstring finalName = from_u16(u"\u6700\u7d42\xDC00");
  const vcore::vx_wstring parts[] = {from_u16(u"\xD83D\xDE00.png"), from_u16(u"\xDFFF-lone.css"),
                                     from_u16(u"\xDBFF\xDBFF.xml")};
  const auto posix = [&](const vcore::vx_wstring& rel) {
    std::string path = to_utf8(rel);
    for (char& c : path) c = c == '\\' ? '/' : c;
    return path;
  };
  const vcore::vx_wstring root = from_u16(u"T:\\") + folder + from_u16(u"\\");
  drive_.mkdir(posix(folder));
  drive_.write(posix(folder + from_u16(u"\\") + finalName + from_u16(u".files\\old.css")), "old");

  HtmlPack pack(FilePath(root + working + from_u16(u".htm"), root + finalName + from_u16(u".htm")),
                0);
  ASSERT_TRUE(pack.isValid());
  EXPECT_EQ(pack.getPackDir().value(), finalName + from_u16(u".files"));
  EXPECT_EQ(pack.findPart(FilePath(from_u16(u"../") + finalName + from_u16(u".htm"), {})),
            pack.mainPart());
  for (const vcore::vx_wstring& name : parts) {
    ASSERT_TRUE(WriteThroughStream(pack.createPart(FilePath(name, {})), to_utf8(name)))
        << to_utf8(name);
  }
  for (const vcore::vx_wstring& name : parts) {
    HtmlPart* part = pack.findPart(FilePath(name, {}));
    ASSERT_NE(part, nullptr) << to_utf8(name);
    EXPECT_EQ(vcore::make_wstring(part->path()), name);
  }
  // An unpaired surrogate is a unit like any other: a different one is a different name.
  EXPECT_EQ(pack.findPart(FilePath(from_u16(u"\xDFFE-lone.css"), {})), nullptr);

  ASSERT_TRUE(pack.endHandleOverrideSave(true));
  Tree expected;
  for (const vcore::vx_wstring& name : parts) expected[to_utf8(name)] = to_utf8(name);
  EXPECT_EQ(
      snapshot(drive_.posix(posix(folder + from_u16(u"\\") + finalName + from_u16(u".files")))),
      expected);
}

}  // namespace
}  // namespace vellum_test
