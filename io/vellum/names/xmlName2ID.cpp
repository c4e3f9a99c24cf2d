#include <htmlwriter/xmlName2ID.h>

#include <vcore/vx_wstring.h>

#include "names/nameRegistry.h"
#include "names/nameTables.h"

namespace HtmlNS {
namespace {

// The library-wide registry: created empty on first use, destroyed when the library unloads.
NameRegistry& registry() {
  static NameRegistry instance;
  return instance;
}

}  // namespace

void XmlName2ID::init() {
  NameRegistry& names = registry();
  if (!names.empty()) return;
  for (const XmlNsTable& table : kNameTables) names.add(table);
}

void XmlName2ID::term() { registry().clear(); }

unsigned int XmlName2ID::map(const unsigned short* nsUri, const unsigned short* localName) {
  return registry().find(vcore::make_view(nsUri), vcore::make_view(localName));
}

const XmlName2ID::XmlNameStr XmlName2ID::mapInverse(unsigned int id) {
  return registry().findName(id);
}

}  // namespace HtmlNS
