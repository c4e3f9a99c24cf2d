#include <vcore/vx_wstring.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using vcore::vx_wstring;
using namespace vcore::literals;

TEST(VxWstringTest, OrdersUnitsAsUnsignedWithPrefixFirst) {
  struct Case {
    vx_wstring a, b;
    int sign;
  } cases[] = {
      {u""_vx, u"a"_vx, -1},
      {u"ab"_vx, u"abc"_vx, -1},
      {u"abc"_vx, u"abd"_vx, -1},
      {u"B"_vx, u"a"_vx, -1},
      {u"a"_vx, u"\u00e9"_vx, -1},
      {u"\u7fff"_vx, u"\u8000"_vx, -1},  // no sign trouble above 0x7FFF
      {u"\uffff"_vx, u"\u0001"_vx, 1},
      {u"same"_vx, u"same"_vx, 0},
  };
  for (const Case& c : cases) {
    const int got = c.a.compare(c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign)
        << vcore::to_utf8(c.a) << " vs " << vcore::to_utf8(c.b);
    EXPECT_EQ(c.a < c.b, c.sign < 0);
  }
}

TEST(VxWstringTest, NullPointerGivesEmptyString) {
  EXPECT_TRUE(vcore::make_wstring(nullptr).empty());
  EXPECT_TRUE(vcore::make_view(nullptr).empty());
  const unsigned short units[] = {'h', 'i', 0};
  EXPECT_EQ(vcore::make_wstring(units), u"hi"_vx);
}

TEST(VxWstringTest, RaisesTheStandardExceptions) {
  vx_wstring s = u"abc"_vx;
  EXPECT_THROW(s.at(3), std::out_of_range);
  EXPECT_THROW(s.substr(4), std::out_of_range);
  EXPECT_THROW(s.resize(s.max_size() + 1), std::length_error);
}

TEST(VxWstringTest, Utf8RoundTripKeepsEveryUnit) {
  const vx_wstring cases[] = {
      u""_vx,
      u"plain ascii"_vx,
      u"caf\u00e9 \u4e2d\u6587"_vx,
      u"pair \U0001F600 end"_vx,
      vx_wstring{0xD800},                  // lone high surrogate
      vx_wstring{0xDC00, 'x'},             // lone low surrogate
      vx_wstring{0xDBFF, 0xDBFF, 0xDFFF},  // high, then a pair
      vx_wstring{0xDFFF, 0xD800},          // reversed pair: two lone surrogates
      vx_wstring{0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
  };
  for (const vx_wstring& s : cases) {
    EXPECT_EQ(vcore::from_utf8(vcore::to_utf8(s)), s) << vcore::to_utf8(s);
  }
}

TEST(VxWstringTest, Utf8EncodingIsStandardForWellFormedText) {
  EXPECT_EQ(vcore::to_utf8(u"\u00e9"_vx), "\xC3\xA9");
  EXPECT_EQ(vcore::to_utf8(u"\U0001F600"_vx), "\xF0\x9F\x98\x80");
  EXPECT_EQ(vcore::to_utf8(vx_wstring{0xD800}), "\xED\xA0\x80");
}

TEST(VxWstringTest, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    vx_wstring expected;
  } cases[] = {
      {"\xFF", vx_wstring{0xFFFD}},
      {"\xC0\xAF", vx_wstring{0xFFFD, 0xFFFD}},  // overlong
      {"a\xE2\x82", vx_wstring{'a', 0xFFFD, 0xFFFD}},
      {"\xF4\x90\x80\x80", vx_wstring{0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(vcore::from_utf8(c.bytes), c.expected) << c.bytes;
}

TEST(VxWstringTest, HashesByContent) {
  std::hash<vx_wstring> h;
  EXPECT_EQ(h(u"report.htm"_vx), h(vx_wstring(u"report.htm"_vx)));
  EXPECT_NE(h(u"a/b.png"_vx), h(u"a\\b.png"_vx));
}

}  // namespace
