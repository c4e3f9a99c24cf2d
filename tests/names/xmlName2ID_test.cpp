#include <htmlwriter/xmlName2ID.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <vcore/vx_wstring.h>

namespace {

using HtmlNS::XmlName2ID;
using XmlNameStr = XmlName2ID::XmlNameStr;
// The two pointers of a resolved name, comparable and printable.
using NamePointers = std::pair<const unsigned short*, const unsigned short*>;

NamePointers pointersOf(const XmlNameStr& name) { return {name.nsUri, name.localName}; }

constexpr char16_t kHtml40[] = u"http://www.w3.org/TR/REC-html40";
constexpr char16_t kOffice[] = u"urn:schemas-microsoft-com:office:office";
constexpr char16_t kExcel[] = u"urn:schemas-microsoft-com:office:excel";
constexpr char16_t kVml[] = u"urn:schemas-microsoft-com:vml";
constexpr char16_t kDataType[] = u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";

// Rows per table, tables 1 to 7.
constexpr unsigned int kCounts[] = {199, 538, 80, 297, 4, 128, 1};

// The zero-terminated units of a char16_t string, or a null pointer for a null one.
class Units {
 public:
  explicit Units(const char16_t* s)
      : null_(s == nullptr), units_(s ? vcore::from_u16(s) : vcore::vx_wstring()) {}
  const unsigned short* get() const { return null_ ? nullptr : units_.c_str(); }

 private:
  bool null_;
  vcore::vx_wstring units_;
};

unsigned int mapName(const char16_t* nsUri, const char16_t* localName) {
  return XmlName2ID::map(Units(nsUri).get(), Units(localName).get());
}

std::string utf8(const unsigned short* s) {
  return s ? vcore::to_utf8(vcore::make_view(s)) : "(null)";
}
std::string utf8(const char16_t* s) { return s ? vcore::to_utf8(vcore::from_u16(s)) : "(null)"; }

// Every identifier of the tables, in order.
std::vector<unsigned int> allIdentifiers() {
  std::vector<unsigned int> ids;
  for (unsigned int n = 1; n <= 7; ++n) {
    for (unsigned int p = 1; p <= kCounts[n - 1]; ++p) ids.push_back(n << 24 | p);
  }
  return ids;
}

// What every identifier resolves to.
std::vector<NamePointers> resolvedNames() {
  std::vector<NamePointers> names;
  for (unsigned int id : allIdentifiers()) names.push_back(pointersOf(XmlName2ID::mapInverse(id)));
  return names;
}

// What the registry answers for every identifier, and for each of the given names.
struct Answers {
  std::vector<NamePointers> names;
  std::vector<unsigned int> ids;
};

Answers answers(const std::vector<NamePointers>& names) {
  Answers a{resolvedNames(), {}};
  for (const NamePointers& name : names) a.ids.push_back(XmlName2ID::map(name.first, name.second));
  return a;
}

class XmlName2IDTest : public ::testing::Test {
 protected:
  void SetUp() override { XmlName2ID::init(); }
  void TearDown() override { XmlName2ID::term(); }
};

TEST_F(XmlName2IDTest, MapsExactNamesInTheirNamespace) {
  const struct {
    const char16_t* nsUri;
    const char16_t* localName;
    unsigned int id;
  } cases[] = {
      {kHtml40, u"a", 0x01000001},
      {kHtml40, u"color", 0x0100002D},  // the element table's, not the style table's
      {kHtml40, u"mso-border-up", 0x02000209},
      {kHtml40, u"@page", 0x0200020B},
      {kHtml40, u":link", 0x02000210},
      {kHtml40, u"v-text-alig", 0x02000216},
      {kHtml40, u"v-text-align", 0},
      {kHtml40, u"COLOR", 0},
      {kHtml40, u"Color", 0},
      {kHtml40, u"colo", 0},
      {kHtml40, u"colors", 0},
      {kHtml40, u"color ", 0},
      {kHtml40, u"\uff41", 0},  // a unit far above ASCII
      {kHtml40, u"", 0},
      {kHtml40, nullptr, 0},
      {kOffice, u"Color", 0x03000007},
      {kOffice, u"color", 0x0300003A},
      {kOffice, u"shape", 0},
      {kExcel, u"1904Date", 0x04000001},
      {kExcel, u"AllowUsePivotTables", 0x04000129},
      {kVml, u"shape", 0x06000001},
      {kVml, u"color", 0x0600003A},
      {kDataType, u"dt", 0x07000001},
      {u"", u"xml", 0x05000004},
      {nullptr, u"xml", 0x05000004},
      {nullptr, u"HRef", 0x05000001},
      {u"", u"a", 0},
      {nullptr, nullptr, 0},
      {u"", u"", 0},
      {u"HTTP://WWW.W3.ORG/TR/REC-HTML40", u"a", 0},
      {u"http://www.w3.org/TR/REC-html40/", u"a", 0},
      {u"http://www.w3.org/TR/REC-html4", u"a", 0},
      {u"urn:schemas-microsoft-com:VML", u"shape", 0},
      {u"urn:unknown", u"a", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapName(c.nsUri, c.localName), c.id) << utf8(c.nsUri) << " " << utf8(c.localName);
  }
}

TEST_F(XmlName2IDTest, SharedHtmlNamesMapToTheElementTableAndResolveFromBoth) {
  const struct {
    const char16_t* name;
    unsigned int element, style;
  } cases[] = {
      {u"background", 0x01000011, 0x02000001}, {u"border", 0x01000019, 0x02000009},
      {u"clear", 0x01000027, 0x0200001E},      {u"color", 0x0100002D, 0x02000020},
      {u"font", 0x01000043, 0x02000027},       {u"height", 0x01000051, 0x02000031},
      {u"language", 0x01000063, 0x02000033},   {u"size", 0x010000A3, 0x020001E5},
      {u"src", 0x010000A6, 0x020001E6},        {u"version", 0x010000C4, 0x020001FF},
      {u"width", 0x010000C7, 0x02000205},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapName(kHtml40, c.name), c.element) << utf8(c.name);
    const XmlNameStr element = XmlName2ID::mapInverse(c.element);
    const XmlNameStr style = XmlName2ID::mapInverse(c.style);
    EXPECT_EQ(utf8(element.localName), utf8(c.name));
    EXPECT_EQ(utf8(style.localName), utf8(c.name));
    EXPECT_EQ(utf8(style.nsUri), utf8(kHtml40)) << utf8(c.name);
    EXPECT_EQ(style.nsUri, element.nsUri) << utf8(c.name);
  }
}

TEST_F(XmlName2IDTest, EveryIdentifierResolvesToANameThatMapsBack) {
  for (unsigned int id : allIdentifiers()) {
    const XmlNameStr name = XmlName2ID::mapInverse(id);
    ASSERT_NE(name.nsUri, nullptr) << std::hex << id;
    ASSERT_NE(name.localName, nullptr) << std::hex << id;
    const unsigned int back = XmlName2ID::map(name.nsUri, name.localName);
    if (back == id) continue;
    // Only a style name that the element table holds too maps to another identifier.
    EXPECT_EQ(id >> 24, 2u) << std::hex << id << " " << utf8(name.localName);
    EXPECT_EQ(back >> 24, 1u) << std::hex << id << " " << utf8(name.localName);
    EXPECT_EQ(utf8(XmlName2ID::mapInverse(back).localName), utf8(name.localName));
  }
}

TEST_F(XmlName2IDTest, ResolvesEachTableToItsNamespace) {
  const struct {
    unsigned int id;
    const char16_t* nsUri;
    const char16_t* localName;
  } cases[] = {
      {0x01000001, kHtml40, u"a"},    {0x0200021A, kHtml40, u"v-same-letter-heights"},
      {0x03000050, kOffice, u"end"},  {0x04000002, kExcel, u"97Query"},
      {0x05000001, u"", u"HRef"},     {0x06000080, kVml, u"arcsize"},
      {0x07000001, kDataType, u"dt"},
  };
  for (const auto& c : cases) {
    const XmlNameStr name = XmlName2ID::mapInverse(c.id);
    ASSERT_NE(name.nsUri, nullptr) << std::hex << c.id;  // also for the empty namespace
    EXPECT_EQ(utf8(name.nsUri), utf8(c.nsUri)) << std::hex << c.id;
    EXPECT_EQ(utf8(name.localName), utf8(c.localName)) << std::hex << c.id;
  }
}

TEST_F(XmlName2IDTest, UnregisteredIdentifiersResolveToTwoNullPointers) {
  const unsigned int cases[] = {
      0,          0x00000001, 0x01000000, 0x010000C8, 0x0200021B,
      0x03000051, 0x04000000, 0x0400012A, 0x05000005, 0x06000081,
      0x07000002, 0x08000001, 0xFF000001, 0xFFFFFFFF, 0x01FFFFFF,
  };
  for (const unsigned int id : cases) {
    const XmlNameStr name = XmlName2ID::mapInverse(id);
    EXPECT_EQ(name.nsUri, nullptr) << std::hex << id;
    EXPECT_EQ(name.localName, nullptr) << std::hex << id;
  }
}

TEST_F(XmlName2IDTest, ASecondInitChangesNothing) {
  const Answers before = answers(resolvedNames());
  XmlName2ID::init();
  const Answers after = answers(before.names);
  EXPECT_EQ(after.names, before.names);
  EXPECT_EQ(after.ids, before.ids);
}

TEST_F(XmlName2IDTest, TermForgetsEveryNameAndInitRestoresThem) {
  const Answers loaded = answers(resolvedNames());
  for (int cycle = 0; cycle < 3; ++cycle) {
    XmlName2ID::term();
    const Answers empty = answers(loaded.names);
    for (std::size_t i = 0; i < loaded.names.size(); ++i) {
      EXPECT_EQ(empty.names[i], NamePointers()) << "cycle " << cycle << " row " << i;
      EXPECT_EQ(empty.ids[i], 0u) << "cycle " << cycle << " " << utf8(loaded.names[i].second);
    }
    XmlName2ID::init();
    const Answers again = answers(loaded.names);
    EXPECT_EQ(again.names, loaded.names) << "cycle " << cycle;
    EXPECT_EQ(again.ids, loaded.ids) << "cycle " << cycle;
  }
}

TEST_F(XmlName2IDTest, ResolvedNamesOutliveTerm) {
  const NamePointers shape = pointersOf(XmlName2ID::mapInverse(0x06000001));
  const NamePointers xml = pointersOf(XmlName2ID::mapInverse(0x05000004));
  XmlName2ID::term();
  EXPECT_EQ(utf8(shape.first), utf8(kVml));
  EXPECT_EQ(utf8(shape.second), "shape");
  EXPECT_EQ(utf8(xml.first), "");
  EXPECT_EQ(utf8(xml.second), "xml");
  XmlName2ID::init();
  EXPECT_EQ(pointersOf(XmlName2ID::mapInverse(0x06000001)), shape);
  EXPECT_EQ(pointersOf(XmlName2ID::mapInverse(0x05000004)), xml);
}

// The registry as the library is loaded, or after term.
class EmptyXmlName2IDTest : public ::testing::Test {
 protected:
  void SetUp() override { XmlName2ID::term(); }
  void TearDown() override { XmlName2ID::term(); }
};

TEST_F(EmptyXmlName2IDTest, LookupsFindNothingAndDoNotKeepInitFromLoading) {
  EXPECT_EQ(mapName(kHtml40, u"a"), 0u);
  EXPECT_EQ(mapName(u"urn:unknown", u"a"), 0u);
  EXPECT_EQ(mapName(nullptr, nullptr), 0u);
  for (const unsigned int id : {0x01000001u, 0x08000001u, 0u}) {
    const XmlNameStr name = XmlName2ID::mapInverse(id);
    EXPECT_EQ(name.nsUri, nullptr) << std::hex << id;
    EXPECT_EQ(name.localName, nullptr) << std::hex << id;
  }
  XmlName2ID::init();
  EXPECT_EQ(mapName(kHtml40, u"a"), 0x01000001u);
  EXPECT_EQ(mapName(u"urn:unknown", u"a"), 0u);
  EXPECT_EQ(utf8(XmlName2ID::mapInverse(0x07000001).localName), "dt");
}

}  // namespace
