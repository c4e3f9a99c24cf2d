// The registry's answers for arbitrary URIs, names and identifiers, against a plain search of
// the constant tables: map gives the identifier of the first table, in registration order,
// whose URI and name match exactly (0 when none does); mapInverse gives the very URI and name
// pointers of the row that carries the identifier (two nulls when none does).
#include <cstddef>
#include <cstdint>

#include <htmlwriter/xmlName2ID.h>

#include "fuzzCheck.h"
#include "fuzzInput.h"
#include "names/nameTables.h"

namespace {

using HtmlNS::kNameTableCount;
using HtmlNS::kNameTables;
using HtmlNS::XmlName2ID;
using View = vcore::vx_wstring_view;

unsigned int searchId(const unsigned short* uri, const unsigned short* name) {
  const View uriView = vcore::make_view(uri);
  const View nameView = vcore::make_view(name);
  for (const HtmlNS::XmlNsTable& table : kNameTables) {
    if (View(table.uri) != uriView) continue;
    for (int i = 0; i < table.count; ++i) {
      if (name != nullptr && View(table.entries[i].name) == nameView) return table.entries[i].id;
    }
  }
  return 0;
}

XmlName2ID::XmlNameStr searchName(unsigned int id) {
  for (const HtmlNS::XmlNsTable& table : kNameTables) {
    for (int i = 0; i < table.count; ++i) {
      if (table.entries[i].id == id) return {table.uri, table.entries[i].name};
    }
  }
  return {nullptr, nullptr};
}

void checkMap(const unsigned short* uri, const unsigned short* name) {
  FUZZ_CHECK(XmlName2ID::map(uri, name) == searchId(uri, name));
}

void checkMapInverse(unsigned int id) {
  const XmlName2ID::XmlNameStr got = XmlName2ID::mapInverse(id);
  const XmlName2ID::XmlNameStr expected = searchName(id);
  FUZZ_CHECK(got.nsUri == expected.nsUri && got.localName == expected.localName);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  XmlName2ID::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto strings = vellum_fuzz::ThreeStrings(data, size);
  const unsigned short* uri = strings[0].c_str();
  const unsigned short* name = strings[1].c_str();

  checkMap(uri, name);
  checkMap(nullptr, name);
  checkMap(uri, nullptr);
  // The fuzzed name in every registered namespace.
  for (const HtmlNS::XmlNsTable& table : kNameTables) checkMap(table.uri, name);

  const View third = strings[2];
  const unsigned int high = !third.empty() ? third[0] : 0;
  const unsigned int low = third.size() > 1 ? third[1] : 0;
  checkMapInverse(high << 16 | low);
  // An identifier near the registered ones: a namespace number 0 to 8 and a small index.
  checkMapInverse((high % (kNameTableCount + 2)) << 24 | (low & 0x3FF));
  return 0;
}
