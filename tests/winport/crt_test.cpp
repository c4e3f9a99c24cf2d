#include <winport/crt.h>

#include <gtest/gtest.h>

#include <vcore/vx_wstring.h>

namespace {

using namespace vcore::literals;

TEST(CrtTest, TowupperMapsAsciiLettersAndKeepsTheRest) {
  struct Case {
    unsigned short in, out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'},      {'_', '_'},
               {'0', '0'}, {0, 0},     {0xD800, 0xD800}};
  for (const Case& c : cases) EXPECT_EQ(winport::towupper(c.in), c.out) << c.in;
}

TEST(CrtTest, TolowerMapsAsciiLettersAndKeepsTheRest) {
  struct Case {
    int in, out;
  } cases[] = {{'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {'1', '1'}};
  for (const Case& c : cases) EXPECT_EQ(winport::tolower(c.in), c.out) << c.in;
}

TEST(CrtTest, WcsicmpFoldsToLowerCaseAndReturnsTheDifference) {
  struct Case {
    vcore::vx_wstring a, b;
    int expected;
  } cases[] = {
      {u"_"_vx, u"a"_vx, '_' - 'a'},  // the underscore sorts before letters here
      {u"abc"_vx, u"abd"_vx, -1},
      {u"ab"_vx, u"abc"_vx, -'c'},
      {u"["_vx, u"a"_vx, '[' - 'a'},
      {u"C:\\Docs\\Report.files"_vx, u"c:\\docs\\report.FILES"_vx, 0},
      {u""_vx, u""_vx, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winport::_wcsicmp(c.a.c_str(), c.b.c_str()), c.expected)
        << vcore::to_utf8(c.a) << " vs " << vcore::to_utf8(c.b);
  }
}

TEST(CrtTest, WcsicmpAnswersANullStringWithTheErrorValue) {
  using namespace winport;  // the value is a macro on Windows
  const vcore::vx_wstring a = u"a"_vx;
  EXPECT_EQ(winport::_wcsicmp(nullptr, a.c_str()), _NLSCMPERROR);
  EXPECT_EQ(winport::_wcsicmp(a.c_str(), nullptr), _NLSCMPERROR);
  EXPECT_EQ(winport::_wcsicmp(nullptr, nullptr), _NLSCMPERROR);
}

}  // namespace
