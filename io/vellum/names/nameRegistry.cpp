#include "names/nameRegistry.h"

#include <utility>
#include <vector>

namespace HtmlNS {

void NameRegistry::add(const XmlNsTable& table) {
  if (table.count <= 0) return;
  const XmlNameEntry* const first = table.entries;
  const XmlNameEntry* const last = first + table.count;

  std::vector<LocalNames::Row> names;
  names.reserve(table.count);
  for (const XmlNameEntry* row = first; row != last; ++row) {
    names.emplace_back(vcore::make_wstring(row->name), row->id);
  }
  forward_.tryEmplace(vcore::make_view(table.uri)).insertAll(std::move(names));

  // Every row is filed under the namespace key of the first.
  std::vector<NamesById::Row> ids;
  ids.reserve(table.count);
  for (const XmlNameEntry* row = first; row != last; ++row) {
    ids.emplace_back(row->id, XmlNameStr{table.uri, row->name});
  }
  inverse_.tryEmplace(namespaceKey(first->id)).insertAll(std::move(ids));
}

void NameRegistry::clear() noexcept {
  forward_.clear();
  inverse_.clear();
}

unsigned int NameRegistry::find(vcore::vx_wstring_view nsUri,
                                vcore::vx_wstring_view localName) const noexcept {
  const LocalNames* names = forward_.find(nsUri);
  if (names == nullptr) return 0;
  const unsigned int* id = names->find(localName);
  return id != nullptr ? *id : 0;
}

NameRegistry::XmlNameStr NameRegistry::findName(unsigned int id) const noexcept {
  const NamesById* ids = inverse_.find(namespaceKey(id));
  if (ids == nullptr) return {nullptr, nullptr};
  const XmlNameStr* name = ids->find(id);
  return name != nullptr ? *name : XmlNameStr{nullptr, nullptr};
}

}  // namespace HtmlNS
