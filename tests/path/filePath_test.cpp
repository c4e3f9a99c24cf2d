// FilePath as a value: constants, the two strings, comparison, classification, stripping.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "support/unitStrings.h"

namespace {

using vellum::FilePath;
using vellum_test::P;
using vellum_test::Show;
using vellum_test::W;

TEST(FilePathTest, ConstantsHoldTheirUnits) {
  EXPECT_EQ(FilePath::kSeparators[0], 0x5C);
  EXPECT_EQ(FilePath::kSeparators[1], 0x2F);
  EXPECT_EQ(FilePath::kSeparators[2], 0);
  EXPECT_EQ(vcore::make_wstring(FilePath::kCurrentDirectory), W(u"."));
  EXPECT_EQ(vcore::make_wstring(FilePath::kParentDirectory), W(u".."));
  EXPECT_EQ(FilePath::kParentDirectory[2], 0);
  EXPECT_EQ(FilePath::kExtensionSeparator, 0x2E);
}

TEST(FilePathTest, IsSeparatorAcceptsBackslashAndSlashOnly) {
  const struct {
    unsigned short unit;
    bool expected;
  } cases[] = {
      {'\\', true},    {'/', true},  {0, false},
      {':', false},    {'.', false}, {0xFF3C, false},  // full-width reverse solidus
      {0x015C, false},                                 // low byte of a backslash
      {0x2F2F, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePath::IsSeparator(c.unit), c.expected) << "unit " << c.unit;
  }
}

TEST(FilePathTest, CarriesBothStringsThroughCopiesAndMoves) {
  const FilePath source = P(u"t\\x1.htm", u"C:\\docs\\report.htm");

  const FilePath copied(source);
  FilePath assigned = P(u"old", u"old original");
  assigned = source;
  FilePath movedFrom = source;
  const FilePath moved(std::move(movedFrom));
  FilePath moveAssigned;
  FilePath moveSource = source;
  moveAssigned = std::move(moveSource);

  const FilePath* const results[] = {&copied, &assigned, &moved, &moveAssigned};
  for (const FilePath* path : results) {
    EXPECT_EQ(path->value(), W(u"t\\x1.htm"));
    EXPECT_EQ(path->valueOriginal(), W(u"C:\\docs\\report.htm"));
  }
  EXPECT_EQ(source.ToWStringHack(), W(u"t\\x1.htm"));
}

TEST(FilePathTest, EmptyLooksAtTheValueAndClearEmptiesBoth) {
  EXPECT_TRUE(FilePath().empty());
  EXPECT_TRUE(FilePath().valueOriginal().empty());

  FilePath onlyOriginal = P(u"", u"C:\\a");
  EXPECT_TRUE(onlyOriginal.empty());
  EXPECT_FALSE(P(u"a").empty());

  FilePath path = P(u"a", u"b");
  path.clear();
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(path.valueOriginal().empty());
}

TEST(FilePathTest, EqualityFoldsOnlyDriveLettersAndOrderIsPlain) {
  const struct {
    std::u16string_view a, b;
    bool equal, less;
  } cases[] = {
      {u"C:\\a", u"c:\\a", true, true},  // equal, yet 'C' orders before 'c'
      {u"c:\\a", u"C:\\a", true, false},
      {u"C:", u"c:", true, true},
      {u"C:\\a", u"C:/a", false, false},
      {u"C:\\a", u"C:\\A", false, false},
      {u"a", u"A", false, false},
      {u"a:", u"A", false, false},  // a drive prefix on one side only
      {u"1:\\a", u"1:\\a", true, false},
      {u"\u00e9:\\a", u"\u00c9:\\a", false, false},  // not an ASCII letter: no drive prefix
      {u"ab", u"abc", false, true},
      {u"", u"a", false, true},
      {u"", u"", true, false},
      {u"a", u"\uffff", false, true},  // units compare unsigned
      {u"\xd800", u"\xd800", true, false},
  };
  for (const auto& c : cases) {
    const FilePath a = P(c.a, u"one original");
    const FilePath b = P(c.b, u"another original");
    EXPECT_EQ(a == b, c.equal) << Show(c.a) << " == " << Show(c.b);
    EXPECT_EQ(a != b, !c.equal) << Show(c.a) << " != " << Show(c.b);
    EXPECT_EQ(a < b, c.less) << Show(c.a) << " < " << Show(c.b);
  }
}

TEST(FilePathTest, CompareIgnoreCaseFoldsToUpperCase) {
  const struct {
    std::u16string_view a, b;
    int expected;
  } cases[] = {
      {u"abc", u"ABD", -1},
      {u"ab", u"AB", 0},
      {u"abc", u"AB", 1},
      {u"", u"a", -1},
      {u"", u"", 0},
      {u"a", u"", 1},
      {u"_", u"a", 1},
      {u"_", u"Z", 1},  // '_' sorts after every letter
      {u"\uffff", u"a", 1},
      {u"a", u"\uffff", -1},  // unsigned, not sign-extended
      {u"\xd800x", u"\xd800X", 0},
      {u"\xd800", u"\xdc00", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePath::CompareIgnoreCase(W(c.a), W(c.b)), c.expected)
        << Show(c.a) << " vs " << Show(c.b);
  }
}

TEST(FilePathTest, IsAbsoluteNeedsARootedDriveOrTwoLeadingSeparators) {
  const struct {
    std::u16string_view value;
    bool expected;
  } cases[] = {
      {u"", false},    {u"\\", false},    {u"\\a", false}, {u"/a", false},    {u"C:", false},
      {u"C:a", false}, {u"1:\\a", false}, {u"\\\\", true}, {u"\\\\a", true},  {u"//a", true},
      {u"/\\", true},  {u"C:\\", true},   {u"c:/a", true}, {u"z:\\\\", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P(c.value).IsAbsolute(), c.expected) << Show(c.value);
  }
}

TEST(FilePathTest, StripTrailingSeparatorsKeepsRoots) {
  const struct {
    std::u16string_view value, expected;
  } cases[] = {
      {u"a\\b\\\\", u"a\\b"}, {u"a\\", u"a"},
      {u"a/\\/", u"a"},       {u"\\", u"\\"},
      {u"\\\\", u"\\\\"},     {u"/\\", u"/\\"},
      {u"\\\\\\", u"\\"},     {u"\\\\\\\\", u"\\"},
      {u"C:\\", u"C:\\"},     {u"C:\\\\", u"C:\\\\"},
      {u"C:\\\\\\", u"C:\\"}, {u"C:a\\", u"C:a"},
      {u"C:", u"C:"},         {u"", u""},
      {u"1:\\\\", u"1:"},     {u"a\\\\b", u"a\\\\b"},
  };
  for (const auto& c : cases) {
    const FilePath stripped = P(c.value, u"C:\\original").StripTrailingSeparators();
    EXPECT_EQ(stripped.value(), W(c.expected)) << Show(c.value);
    EXPECT_TRUE(stripped.valueOriginal().empty()) << Show(c.value);
  }
}

TEST(FilePathTest, NormalizeWindowsPathSeparatorsTurnsSlashesOnly) {
  const struct {
    std::u16string_view value, expected;
  } cases[] = {
      {u"C:/a//b/", u"C:\\a\\\\b\\"},
      {u"C:\\a\\b", u"C:\\a\\b"},
      {u"", u""},
      {u"\u2215x\uff0f", u"\u2215x\uff0f"},  // look-alike slashes stay
  };
  for (const auto& c : cases) {
    const FilePath normalized = P(c.value, u"C:/original").NormalizeWindowsPathSeparators();
    EXPECT_EQ(normalized.value(), W(c.expected)) << Show(c.value);
    EXPECT_TRUE(normalized.valueOriginal().empty()) << Show(c.value);
  }
}

}  // namespace
