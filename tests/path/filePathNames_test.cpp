// FilePath's name operations. Every receiver carries a valueOriginal, so each table also
// checks which results carry it on (only the copies of the receiver) and which leave it empty.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <string_view>

#include "support/unitStrings.h"

namespace {

using vellum::FilePath;
using vellum_test::P;
using vellum_test::Show;
using vellum_test::W;

constexpr std::u16string_view kOriginal = u"C:\\final\\report.htm";

struct PathCase {
  std::u16string_view value, expected;
};

TEST(FilePathNamesTest, DirName) {
  const PathCase cases[] = {
      {u"C:\\a\\b", u"C:\\a"},
      {u"C:\\a", u"C:\\"},
      {u"C:\\", u"C:\\"},
      {u"C:\\\\", u"C:\\\\"},
      {u"C:", u"C:"},
      {u"\\", u"\\"},
      {u"\\\\", u"\\\\"},
      {u".", u"."},
      {u"C:a", u"C:"},
      {u"C:.", u"C:"},
      {u"C:\\\\a", u"C:\\\\"},
      {u"a\\b\\", u"a"},
      {u"a", u"."},
      {u"..", u"."},
      {u"", u"."},
      {u".\\a", u"."},
      {u"\\a", u"\\"},
      {u"\\\\a", u"\\\\"},
      {u"\\\\\\a", u"\\\\"},
      {u"\\\\\\\\a", u"\\"},
      {u"/\\/a", u"/\\"},
      {u"\\\\server\\share", u"\\\\server"},
      {u"a\\\\b", u"a"},
      {u"a/b", u"a"},
      {u"a\\b\\\\\\c\\", u"a\\b"},
      {u"1:\\a", u"1:"},
      {u"\u00e9:\\a", u"\u00e9:"},
      {u"\xd800\\\xdc00", u"\xd800"},
  };
  for (const PathCase& c : cases) {
    const FilePath dir = P(c.value, kOriginal).DirName();
    EXPECT_EQ(dir.value(), W(c.expected)) << Show(c.value);
    EXPECT_TRUE(dir.valueOriginal().empty()) << Show(c.value);
  }
}

TEST(FilePathNamesTest, BaseName) {
  const PathCase cases[] = {
      {u"C:\\a\\b", u"b"},
      {u"a/b/", u"b"},
      {u"a\\\\b\\\\", u"b"},
      {u"C:", u""},
      {u"C:a", u"a"},
      {u"C:.", u"."},
      {u"C:\\", u"\\"},
      {u"\\", u"\\"},
      {u"C:/", u"/"},
      {u"C:\\\\", u"\\\\"},
      {u"\\\\", u"\\\\"},
      {u"/\\", u"/\\"},
      {u"\\\\\\", u"\\"},
      {u"\\\\server", u"server"},
      {u".", u"."},
      {u"..", u".."},
      {u"", u""},
      {u"1:\\a", u"a"},
      {u"1:", u"1:"},
      {u"a\\..", u".."},
  };
  for (const PathCase& c : cases) {
    const FilePath base = P(c.value, kOriginal).BaseName();
    EXPECT_EQ(base.value(), W(c.expected)) << Show(c.value);
    EXPECT_TRUE(base.valueOriginal().empty()) << Show(c.value);
  }
}

TEST(FilePathNamesTest, Extension) {
  const PathCase cases[] = {
      {u"a.txt", u".txt"},
      {u"a.tar.gz", u".gz"},
      {u"a.", u"."},
      {u".txt", u".txt"},
      {u"...", u"."},
      {u"a", u""},
      {u".", u""},
      {u"..", u""},
      {u"a\\..", u""},
      {u"a.b\\c", u""},
      {u"dir.x\\", u".x"},
      {u"C:.x", u".x"},
      {u"C:", u""},
      {u"", u""},
      {u"\u00e9.\u00e8", u".\u00e8"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(P(c.value, kOriginal).Extension(), W(c.expected)) << Show(c.value);
  }
}

TEST(FilePathNamesTest, RemoveExtensionHandsBackTheReceiverWhenThereIsNone) {
  const struct {
    std::u16string_view value, expected;
    bool isReceiver;
  } cases[] = {
      {u"a.txt", u"a", false},      {u"a.tar.gz", u"a.tar", false},
      {u"a.", u"a", false},         {u".txt", u"", false},
      {u"dir.x\\", u"dir", false},  {u"C:\\a.b\\c.d", u"C:\\a.b\\c", false},
      {u"a.b\\c", u"a.b\\c", true}, {u"..", u"..", true},
      {u".", u".", true},           {u"a\\..", u"a\\..", true},
      {u"C:", u"C:", true},         {u"", u"", true},
  };
  for (const auto& c : cases) {
    const FilePath removed = P(c.value, kOriginal).RemoveExtension();
    EXPECT_EQ(removed.value(), W(c.expected)) << Show(c.value);
    EXPECT_EQ(removed.valueOriginal(), c.isReceiver ? W(kOriginal) : W(u"")) << Show(c.value);
  }
}

// The Original variants read valueOriginal alone; the value is deliberately another name.
TEST(FilePathNamesTest, OriginalVariantsReadValueOriginal) {
  const struct {
    std::u16string_view original, baseName, extension, withoutExtension;
  } cases[] = {
      {u"C:\\d\\report.htm", u"report.htm", u".htm", u"C:\\d\\report"},
      {u"C:\\d\\report", u"report", u"", u"C:\\d\\report"},
      {u"C:\\d.x\\", u"d.x", u".x", u"C:\\d"},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    const FilePath path = P(u"t\\x.js", c.original);
    const FilePath base = path.BaseNameOriginal();
    const FilePath removed = path.RemoveExtensionOriginal();
    EXPECT_EQ(base.value(), W(c.baseName)) << Show(c.original);
    EXPECT_TRUE(base.valueOriginal().empty()) << Show(c.original);
    EXPECT_EQ(path.ExtensionOriginal(), W(c.extension)) << Show(c.original);
    EXPECT_EQ(removed.value(), W(c.withoutExtension)) << Show(c.original);
    EXPECT_TRUE(removed.valueOriginal().empty()) << Show(c.original);
  }
}

TEST(FilePathNamesTest, InsertBeforeExtension) {
  const struct {
    std::u16string_view value, suffix, expected;
  } cases[] = {
      {u"x.txt", u"_1", u"x_1.txt"},
      {u"x", u"_1", u"x_1"},
      {u"x.", u"_1", u"x_1."},
      {u".txt", u"_1", u"_1.txt"},
      {u"dir.x\\", u"_1", u"dir_1.x"},
      {u"a\\", u"_1", u"a\\_1"},
      {u"C:\\", u"_1", u"C:\\_1"},
      {u"C:\\a.b\\c", u"_1", u"C:\\a.b\\c_1"},
      {u".", u"_1", u""},
      {u"..", u"_1", u""},
      {u"a\\..", u"_1", u""},
      {u"C:", u"_1", u""},
      {u"", u"_1", u""},
      // The empty suffix gives the value back as it stands, even where a suffix would not go.
      {u"x.txt", u"", u"x.txt"},
      {u"..", u"", u".."},
      {u"C:", u"", u"C:"},
      {u"a\\", u"", u"a\\"},
  };
  for (const auto& c : cases) {
    const FilePath inserted = P(c.value, kOriginal).InsertBeforeExtension(W(c.suffix));
    EXPECT_EQ(inserted.value(), W(c.expected)) << Show(c.value) << " + " << Show(c.suffix);
    EXPECT_TRUE(inserted.valueOriginal().empty()) << Show(c.value) << " + " << Show(c.suffix);
  }
}

TEST(FilePathNamesTest, ReplaceExtension) {
  const struct {
    std::u16string_view value, extension, expected;
    bool isReceiver;
  } cases[] = {
      {u"x.txt", u"htm", u"x.htm", false},
      {u"x.txt", u".htm", u"x.htm", false},
      {u"x", u"htm", u"x.htm", false},
      {u"x.txt", u"", u"x", false},
      {u"x.txt", u".", u"x", false},
      {u"x", u"", u"x", true},
      {u"x", u".", u"x", true},
      {u"x.tar.gz", u"zip", u"x.tar.zip", false},
      {u"x.txt", u"..x", u"x..x", false},
      {u"dir.x\\", u"htm", u"dir.htm", false},
      {u"a\\", u"htm", u"a\\.htm", false},
      {u"C:\\", u"htm", u"C:\\.htm", false},
      {u".", u"htm", u"", false},
      {u"..", u"htm", u"", false},
      {u"a\\..", u"", u"", false},
      {u"C:", u"htm", u"", false},
      {u"", u"htm", u"", false},
  };
  for (const auto& c : cases) {
    const FilePath replaced = P(c.value, kOriginal).ReplaceExtension(W(c.extension));
    EXPECT_EQ(replaced.value(), W(c.expected)) << Show(c.value) << " with " << Show(c.extension);
    EXPECT_EQ(replaced.valueOriginal(), c.isReceiver ? W(kOriginal) : W(u""))
        << Show(c.value) << " with " << Show(c.extension);
  }
}

TEST(FilePathNamesTest, MatchesExtension) {
  const struct {
    std::u16string_view value, extension;
    bool expected;
  } cases[] = {
      {u"a.txt", u".txt", true}, {u"a.txt", u".TXT", true}, {u"A.TxT", u".tXt", true},
      {u"a.txt", u"txt", false}, {u"a.txt", u".tx", false}, {u"a.txt", u".txtx", false},
      {u"a", u"", true},         {u"a.", u".", true},       {u"a.txt", u"", false},
      {u"a", u".", false},       {u"..", u"", true},        {u"a.b_", u".bA", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P(c.value).MatchesExtension(W(c.extension)), c.expected)
        << Show(c.value) << " ~ " << Show(c.extension);
  }
}

TEST(FilePathNamesTest, AppendTakesTheComponentUnexamined) {
  const struct {
    std::u16string_view value, component, expected;
  } cases[] = {
      {u"a", u"b", u"a\\b"},     {u"a\\", u"b", u"a\\b"},
      {u"a\\\\", u"b", u"a\\b"}, {u"a/", u"b", u"a\\b"},
      {u"C:", u"b", u"C:b"},     {u"C:\\", u"b", u"C:\\b"},
      {u"C:/", u"b", u"C:/b"},   {u"C:\\\\", u"b", u"C:\\\\b"},
      {u"\\", u"b", u"\\b"},     {u"\\\\", u"b", u"\\\\b"},
      {u"\\\\\\", u"b", u"\\b"}, {u"1:", u"b", u"1:\\b"},
      {u"", u"b", u"b"},         {u".", u"b", u"b"},
      {u"./", u"b", u".\\b"},    {u"..", u"b", u"..\\b"},
      {u"a\\", u"", u"a"},       {u".", u"", u""},
      {u"", u"", u""},           {u".", u"\\b", u"\\b"},
      {u"a", u"\\b", u"a\\\\b"}, {u"a", u"C:\\b", u"a\\C:\\b"},
      {u"a", u"..", u"a\\.."},   {u"a", u"b\\", u"a\\b\\"},
  };
  for (const auto& c : cases) {
    const FilePath receiver = P(c.value, kOriginal);
    const FilePath byString = receiver.Append(W(c.component));
    const FilePath byPath = receiver.Append(P(c.component, u"ignored"));
    EXPECT_EQ(byString.value(), W(c.expected)) << Show(c.value) << " + " << Show(c.component);
    EXPECT_EQ(byPath.value(), W(c.expected)) << Show(c.value) << " + " << Show(c.component);
    EXPECT_TRUE(byString.valueOriginal().empty()) << Show(c.value) << " + " << Show(c.component);
    EXPECT_TRUE(byPath.valueOriginal().empty()) << Show(c.value) << " + " << Show(c.component);
  }
}

}  // namespace
