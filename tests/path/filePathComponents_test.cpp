// FilePath's components and relative paths, on tables and against the plain walk of
// componentsReference.h on generated paths.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "componentsReference.h"
#include "support/unitStrings.h"

namespace {

using vcore::vx_wstring;
using vellum::FilePath;
using vellum_test::P;
using vellum_test::Show;
using vellum_test::W;
namespace reference = vellum_test::reference;

std::vector<vx_wstring> Components(const FilePath& path) {
  std::vector<vx_wstring> components = {W(u"left over")};
  path.GetComponents(&components);
  return components;
}

TEST(FilePathComponentsTest, GetComponents) {
  const struct {
    std::u16string_view value;
    std::vector<std::u16string_view> expected;
  } cases[] = {
      {u"C:\\a\\b", {u"C:", u"\\", u"a", u"b"}},
      {u"C:/a/b.txt", {u"C:", u"/", u"a", u"b.txt"}},
      {u"c:\\A", {u"c:", u"\\", u"A"}},
      {u"\\\\server\\share\\x", {u"\\\\", u"server", u"share", u"x"}},
      {u"a\\b\\", {u"a", u"b"}},
      {u"a\\\\b", {u"a", u"b"}},
      {u"C:a\\b", {u"C:", u"a", u"b"}},
      {u"C:.", {u"C:", u"."}},
      {u"C:", {u"C:"}},
      {u"C:\\", {u"C:", u"\\"}},
      {u"C:\\\\", {u"C:", u"\\\\"}},
      {u"C:\\\\\\", {u"C:", u"\\"}},
      {u"\\", {u"\\"}},
      {u"\\\\", {u"\\\\"}},
      {u"\\\\\\", {u"\\"}},
      {u"\\\\\\a", {u"\\\\", u"a"}},
      {u"\\\\\\\\a", {u"\\", u"a"}},
      {u"/\\/a", {u"/\\", u"a"}},
      {u".", {}},
      {u"", {}},
      {u".\\a", {u"a"}},
      {u"a\\.\\b", {u"a", u".", u"b"}},
      {u"..", {u".."}},
      {u"..\\a", {u"..", u"a"}},
      {u"a\\..\\b", {u"a", u"..", u"b"}},
      {u"1:\\a", {u"1:", u"a"}},
      {u"\xd800\\\xdc00", {u"\xd800", u"\xdc00"}},
  };
  for (const auto& c : cases) {
    std::vector<vx_wstring> expected;
    for (std::u16string_view e : c.expected) expected.push_back(W(e));
    const FilePath path = P(c.value);
    EXPECT_EQ(Components(path), expected) << Show(c.value);
    EXPECT_EQ(reference::GetComponents(path), expected) << Show(c.value);
  }
}

TEST(FilePathComponentsTest, AppendRelativePathAndIsParent) {
  const struct {
    std::u16string_view parent, child;
    bool expected;
    // What the child's remaining components make of "base" and of an empty path or ".".
    std::u16string_view fromBase, fromEmpty;
  } cases[] = {
      {u"C:\\a", u"c:\\a\\b\\c", true, u"base\\b\\c", u"b\\c"},
      {u"c:\\a", u"C:\\a\\b", true, u"base\\b", u"b"},
      {u"a", u"a\\b", true, u"base\\b", u"b"},
      {u"C:\\a\\", u"C:\\a\\b", true, u"base\\b", u"b"},
      {u"\\\\srv", u"\\\\srv\\x", true, u"base\\x", u"x"},
      {u"C:\\", u"C:\\x", true, u"base\\x", u"x"},
      {u"C:", u"C:\\a", true, u"base\\a", u"\\a"},  // the root is appended, then stripped
      {u"C:", u"C:a", true, u"base\\a", u"a"},
      {u"1:\\a", u"1:\\a\\b", true, u"base\\b", u"b"},
      {u"a", u"a\\..\\b", true, u"base\\..\\b", u"..\\b"},  // lexical: ".." is just a name
      // A name spelt like a drive (the "C:" of ".\C:") is compared as a name, and never
      // matches a drive prefix.
      {u".\\C:", u".\\C:\\x", true, u"base\\x", u"x"},
      {u".\\C:x", u".\\c:y\\z", false, u"", u""},
      {u".\\C:x", u"C:\\a", false, u"", u""},
      {u".\\C:", u"c:\\a", false, u"", u""},
      {u"C:", u".\\C:\\a", false, u"", u""},
      {u"C:\\a", u"C:\\A\\b", false, u"", u""},
      {u"C:\\a", u"C:/a/b", false, u"", u""},
      {u"D:\\a", u"C:\\a\\b", false, u"", u""},
      {u"\\a", u"C:\\a\\b", false, u"", u""},
      {u"C:\\a", u"C:\\a", false, u"", u""},
      {u"C:\\a", u"c:\\a\\", false, u"", u""},
      {u"a\\b", u"a\\bc", false, u"", u""},
      {u"a\\b", u"a", false, u"", u""},
      {u"", u"a", false, u"", u""},
      {u".", u"a", false, u"", u""},
      {u".", u".\\a", false, u"", u""},
      {u"", u"", false, u"", u""},
  };
  for (const auto& c : cases) {
    const FilePath parent = P(c.parent);
    const FilePath child = P(c.child, u"child original");
    EXPECT_EQ(parent.IsParent(child), c.expected) << Show(c.parent) << " / " << Show(c.child);
    EXPECT_EQ(parent.AppendRelativePath(child, nullptr), c.expected)
        << Show(c.parent) << " / " << Show(c.child);

    const struct {
      std::u16string_view start, extended;
    } extensions[] = {{u"base", c.fromBase}, {u"", c.fromEmpty}, {u".", c.fromEmpty}};
    for (const auto& e : extensions) {
      FilePath path = P(e.start, u"kept unless extended");
      EXPECT_EQ(parent.AppendRelativePath(child, &path), c.expected)
          << Show(c.parent) << " / " << Show(c.child) << " onto " << Show(e.start);
      const FilePath expected = c.expected ? P(e.extended) : P(e.start, u"kept unless extended");
      EXPECT_EQ(path.value(), expected.value())
          << Show(c.parent) << " / " << Show(c.child) << " onto " << Show(e.start);
      EXPECT_EQ(path.valueOriginal(), expected.valueOriginal())
          << Show(c.parent) << " / " << Show(c.child) << " onto " << Show(e.start);
    }
  }
}

TEST(FilePathComponentsTest, ReferencesParent) {
  const struct {
    std::u16string_view value;
    bool expected;
  } cases[] = {
      {u"..", true},      {u"a\\..", true},  {u"..\\a", true},   {u"C:\\a\\..\\b", true},
      {u"C:..", true},    {u"\\..\\", true}, {u"a\\..b", false}, {u"a\\...", false},
      {u"..a\\b", false}, {u".\\a", false},  {u".", false},      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P(c.value).ReferencesParent(), c.expected) << Show(c.value);
  }
}

// Paths made of the pieces the rules react to: separators and runs of them, drive prefixes
// and look-alikes, ".", "..", names with full stops, non-ASCII and lone surrogate units.
// Seeded, so a failing path comes back on every run.
class PathGenerator {
 public:
  vx_wstring Next(std::size_t maxPieces) {
    static constexpr std::u16string_view kSeparatorRuns[] = {u"\\", u"/", u"\\\\", u"/\\",
                                                             u"\\\\\\"};
    static constexpr std::u16string_view kNames[] = {
        u".",  u"..", u"...", u"a",  u"B",  u"bc",     u"x.y",    u"C:",     u"c:",      u"D:",
        u"1:", u":",  u" ",   u".a", u"a.", u"\u00e9", u"\xd800", u"\xdc00", u"\u00c9:",
    };
    std::bernoulli_distribution separator(0.4);
    vx_wstring path;
    for (std::size_t n = Pick(maxPieces + 1); n > 0; --n) {
      path += separator(random_) ? W(kSeparatorRuns[Pick(std::size(kSeparatorRuns))])
                                 : W(kNames[Pick(std::size(kNames))]);
    }
    return path;
  }
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  // The same paths in every run, so that a failure repeats.
  std::mt19937 random_{20240611};  // NOLINT(cert-msc51-cpp)
};

// A path below `parent` more often than chance would give: the parent itself, extended,
// perhaps with its drive letter in the other case.
vx_wstring ChildOf(const vx_wstring& parent, PathGenerator& generator) {
  vx_wstring child = parent;
  switch (generator.Pick(4)) {
    case 0:
      return generator.Next(8);
    case 1:
      if (!child.empty() && child[0] >= 'A' && child[0] <= 'Z') child[0] += 'a' - 'A';
      [[fallthrough]];
    default:
      return child + W(generator.Pick(2) ? u"\\" : u"/") + generator.Next(4);
  }
}

TEST(FilePathComponentsTest, SingleWalkMatchesThePlainWalkOnGeneratedPaths) {
  PathGenerator generator;
  const std::u16string_view starts[] = {u"", u".", u"base", u"base\\", u"C:", u"\\\\", u"x/."};
  for (int i = 0; i < 4000; ++i) {
    const FilePath parent = P(vcore::to_u16(generator.Next(10)));
    const FilePath child(ChildOf(parent.value(), generator), W(u"child original"));
    const std::string row = Show(parent.value()) + " / " + Show(child.value());

    EXPECT_EQ(Components(parent), reference::GetComponents(parent)) << Show(parent.value());
    EXPECT_EQ(parent.ReferencesParent(), reference::ReferencesParent(parent))
        << Show(parent.value());
    EXPECT_EQ(parent.IsParent(child), reference::AppendRelativePath(parent, child, nullptr)) << row;

    const FilePath start = P(starts[generator.Pick(std::size(starts))], u"start original");
    FilePath extended = start;
    FilePath expected = start;
    EXPECT_EQ(parent.AppendRelativePath(child, &extended),
              reference::AppendRelativePath(parent, child, &expected))
        << row;
    EXPECT_EQ(extended.value(), expected.value()) << row << " onto " << Show(start.value());
    EXPECT_EQ(extended.valueOriginal(), expected.valueOriginal()) << row;
  }
}

}  // namespace
