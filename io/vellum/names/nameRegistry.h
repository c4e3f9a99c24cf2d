// NameRegistry: the two lookup maps of XmlName2ID, from (namespace URI, local name) to
// identifier and from identifier to the name in its constant table.
#ifndef VELLUM_NAMES_NAMEREGISTRY_H
#define VELLUM_NAMES_NAMEREGISTRY_H

#include <htmlwriter/xmlName2ID.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <vcore/vx_wstring.h>

#include "names/flatMap.h"
#include "names/nameTables.h"

namespace HtmlNS {

// The order of vcore::vx_wstring (unit by unit, unsigned, a proper prefix first), applicable to
// strings and views alike, so that a view finds a string without being copied.
struct UnitOrder {
  using is_transparent = void;
  bool operator()(vcore::vx_wstring_view a, vcore::vx_wstring_view b) const noexcept {
    return a < b;
  }
};

// A hash of the units of strings and views alike, agreeing with their equality. Reads four
// units at a time, so that long namespace URIs hash quickly.
struct UnitHash {
  std::size_t operator()(vcore::vx_wstring_view units) const noexcept {
    constexpr std::uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ units.size();
    const unsigned short* at = units.data();
    std::size_t left = units.size();
    for (; left >= 4; left -= 4, at += 4) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      h = (h ^ word) * kMultiplier;
      h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    // The view of a null string has no data at all, which memcpy must not be given.
    if (left != 0) std::memcpy(&tail, at, left * sizeof *at);
    h = (h ^ tail) * kMultiplier;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

class NameRegistry {
 public:
  using XmlNameStr = XmlName2ID::XmlNameStr;
  // Local name to identifier, in one namespace.
  using LocalNames = FlatMap<vcore::vx_wstring, unsigned int, UnitOrder, UnitHash>;
  // Identifier to name, in one namespace key.
  using NamesById = FlatMap<unsigned int, XmlNameStr>;
  // Namespace URI to its local names; the URIs and names are the map's own copies.
  using ForwardMap = FlatMap<vcore::vx_wstring, LocalNames, UnitOrder, UnitHash>;
  // Namespace key to its identifiers.
  using InverseMap = FlatMap<unsigned int, NamesById>;

  // The namespace key of an identifier: its namespace number, in place.
  static constexpr unsigned int namespaceKey(unsigned int id) { return id & 0xFF000000u; }

  // Registers the table's rows in table order. In each map the first registration of a key
  // wins: a name or identifier that is already present keeps its entry. The names and the URI
  // are copied as keys of the forward map; the inverse map keeps pointers to the table's own
  // strings. If an allocation fails, what was registered before stays, and each map holds
  // either all of the table's rows or none of them.
  void add(const XmlNsTable& table);

  // Removes every entry, forward map first, and releases the memory they held.
  void clear() noexcept;

  // Whether no namespace is registered.
  bool empty() const noexcept { return forward_.empty(); }

  // The identifier of localName in the namespace nsUri, or 0. Allocates nothing.
  unsigned int find(vcore::vx_wstring_view nsUri, vcore::vx_wstring_view localName) const noexcept;

  // The name registered under id, or two null pointers. Allocates nothing.
  XmlNameStr findName(unsigned int id) const noexcept;

  const ForwardMap& forward() const noexcept { return forward_; }
  const InverseMap& inverse() const noexcept { return inverse_; }

 private:
  ForwardMap forward_;
  InverseMap inverse_;
};

}  // namespace HtmlNS

#endif  // VELLUM_NAMES_NAMEREGISTRY_H
