// The transcription of the vocabulary: every row of the seven tables in its place.
#include "names/nameTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include <vcore/vx_wstring.h>

#include "support/unitStrings.h"

namespace {

using HtmlNS::kNameTables;
using HtmlNS::XmlNameEntry;
using HtmlNS::XmlNsTable;
using vellum_test::Utf8;

const XmlNsTable& table(int number) { return kNameTables[number - 1]; }

// The row of an identifier, read from its position in its table.
const XmlNameEntry& rowOf(unsigned int id) {
  return table(static_cast<int>(id >> 24)).entries[(id & 0xFFFFFFu) - 1];
}

TEST(NameTablesTest, EachTableHasItsUriCountAndLastRow) {
  const struct {
    int number;
    const char* uri;
    int count;
    const char* lastName;
    unsigned int lastId;
  } cases[] = {
      {1, "http://www.w3.org/TR/REC-html40", 199, "width", 0x010000C7},
      {2, "http://www.w3.org/TR/REC-html40", 538, "v-same-letter-heights", 0x0200021A},
      {3, "urn:schemas-microsoft-com:office:office", 80, "end", 0x03000050},
      {4, "urn:schemas-microsoft-com:office:excel", 297, "AllowUsePivotTables", 0x04000129},
      {5, "", 4, "xml", 0x05000004},
      {6, "urn:schemas-microsoft-com:vml", 128, "arcsize", 0x06000080},
      {7, "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882", 1, "dt", 0x07000001},
  };
  int total = 0;
  for (const auto& c : cases) {
    const XmlNsTable& t = table(c.number);
    ASSERT_NE(t.uri, nullptr) << "table " << c.number;
    EXPECT_EQ(Utf8(t.uri), c.uri) << "table " << c.number;
    ASSERT_EQ(t.count, c.count) << "table " << c.number;
    EXPECT_EQ(Utf8(t.entries[t.count - 1].name), c.lastName) << "table " << c.number;
    EXPECT_EQ(t.entries[t.count - 1].id, c.lastId) << "table " << c.number;
    total += t.count;
  }
  EXPECT_EQ(total, 1247);
}

TEST(NameTablesTest, EveryRowCarriesItsTableNumberAndPosition) {
  for (int n = 1; n <= HtmlNS::kNameTableCount; ++n) {
    for (int p = 1; p <= table(n).count; ++p) {
      const XmlNameEntry& row = table(n).entries[p - 1];
      EXPECT_EQ(row.id, (static_cast<unsigned int>(n) << 24 | static_cast<unsigned int>(p)))
          << "table " << n << " row " << p << " " << Utf8(row.name);
    }
  }
}

TEST(NameTablesTest, NamesArePrintableAsciiWithoutSpaces) {
  for (const XmlNsTable& t : kNameTables) {
    for (int p = 0; p < t.count; ++p) {
      const vcore::vx_wstring_view name = vcore::make_view(t.entries[p].name);
      EXPECT_FALSE(name.empty()) << std::hex << t.entries[p].id;
      for (const unsigned short unit : name) {
        EXPECT_TRUE(unit > 0x20 && unit < 0x7F) << std::hex << t.entries[p].id << " " << unit;
      }
    }
  }
}

TEST(NameTablesTest, NoNameStandsTwiceInATable) {
  for (const XmlNsTable& t : kNameTables) {
    std::set<vcore::vx_wstring_view> seen;
    for (int p = 0; p < t.count; ++p) {
      EXPECT_TRUE(seen.insert(vcore::make_view(t.entries[p].name)).second)
          << Utf8(t.entries[p].name) << " again at " << std::hex << t.entries[p].id;
    }
  }
}

TEST(NameTablesTest, OnlyTheElementAndStyleTablesShareAUri) {
  EXPECT_EQ(table(1).uri, table(2).uri);  // one string, not two equal ones
  std::set<vcore::vx_wstring_view> uris;
  for (int n = 2; n <= HtmlNS::kNameTableCount; ++n) {
    EXPECT_TRUE(uris.insert(vcore::make_view(table(n).uri)).second) << "table " << n;
  }
}

TEST(NameTablesTest, ElementAndStyleTablesShareExactlyElevenNames) {
  const std::map<std::string, std::pair<unsigned int, unsigned int>> expected = {
      {"background", {0x01000011, 0x02000001}}, {"border", {0x01000019, 0x02000009}},
      {"clear", {0x01000027, 0x0200001E}},      {"color", {0x0100002D, 0x02000020}},
      {"font", {0x01000043, 0x02000027}},       {"height", {0x01000051, 0x02000031}},
      {"language", {0x01000063, 0x02000033}},   {"size", {0x010000A3, 0x020001E5}},
      {"src", {0x010000A6, 0x020001E6}},        {"version", {0x010000C4, 0x020001FF}},
      {"width", {0x010000C7, 0x02000205}},
  };
  std::map<std::string, unsigned int> elements;
  for (int p = 0; p < table(1).count; ++p) {
    elements[Utf8(table(1).entries[p].name)] = table(1).entries[p].id;
  }
  std::map<std::string, std::pair<unsigned int, unsigned int>> shared;
  for (int p = 0; p < table(2).count; ++p) {
    const auto found = elements.find(Utf8(table(2).entries[p].name));
    if (found != elements.end()) shared[found->first] = {found->second, table(2).entries[p].id};
  }
  EXPECT_EQ(shared, expected);
}

TEST(NameTablesTest, TwentyNamesStandInSeveralNamespaces) {
  std::map<std::string, std::set<vcore::vx_wstring_view>> namespacesOf;
  for (const XmlNsTable& t : kNameTables) {
    for (int p = 0; p < t.count; ++p)
      namespacesOf[Utf8(t.entries[p].name)].insert(vcore::make_view(t.uri));
  }
  std::set<std::string> several;
  for (const auto& [name, uris] : namespacesOf) {
    if (uris.size() > 1) several.insert(name);
  }
  const std::set<std::string> expected = {"alt",      "background", "class",  "color",  "dt",
                                          "href",     "id",         "map",    "method", "on",
                                          "position", "rules",      "shape",  "size",   "src",
                                          "start",    "style",      "target", "title",  "type"};
  EXPECT_EQ(several, expected);
}

TEST(NameTablesTest, NamedRowsSitAtTheirIdentifiers) {
  const struct {
    unsigned int id;
    const char* name;
  } cases[] = {
      {0x01000001, "a"},
      {0x010000A2, "shape"},
      {0x02000001, "background"},
      {0x020001BF, "navbutton_background_color"},
      {0x02000203, "vnd.ms-excel.numberformat"},
      {0x02000209, "mso-border-up"},
      {0x0200020B, "@page"},
      {0x0200020F, "@font-face"},
      {0x02000210, ":link"},
      {0x02000211, ":visited"},
      {0x02000216, "v-text-alig"},
      {0x03000001, "AllowPNG"},
      {0x03000007, "Color"},  // and its lower-case twin below, two names
      {0x0300000D, "DocumentProperties"},
      {0x03000020, "OfficeDocumentSettings"},
      {0x03000030, "connectortype"},
      {0x03000036, "extrusion"},
      {0x0300003A, "color"},
      {0x04000001, "1904Date"},
      {0x04000002, "97Query"},
      {0x04000034, "DataValidation"},
      {0x04000056, "ExcelWorkbook"},
      {0x040000B3, "QueryTable"},
      {0x040000FB, "WorksheetOptions"},
      {0x05000001, "HRef"},
      {0x05000002, "PublicationID"},
      {0x05000003, "Style"},
      {0x06000001, "shape"},
      {0x0600003A, "color"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(rowOf(c.id).name), c.name) << std::hex << c.id;
    EXPECT_EQ(rowOf(c.id).id, c.id) << c.name;
  }
}

}  // namespace
