// The constant tables of the Office-HTML vocabulary that XmlName2ID loads: one descriptor per
// XML namespace, each listing its local names with their identifiers.
#ifndef VELLUM_NAMES_NAMETABLES_H
#define VELLUM_NAMES_NAMETABLES_H

namespace HtmlNS {

// One name of a table: a zero-terminated UTF-16 local name and its identifier (the table's
// number in bits 31-24, the row's 1-based position in bits 23-0).
struct XmlNameEntry {
  const unsigned short* name;
  unsigned int id;
};

// One table: the zero-terminated UTF-16 namespace URI (never null; empty for names in no
// namespace) and its count rows, at least one.
struct XmlNsTable {
  const unsigned short* uri;
  const XmlNameEntry* entries;
  int count;
};

constexpr int kNameTableCount = 7;

// The tables in registration order, numbered 1 to 7. Every string, row and descriptor is
// constant and stays in place for the library's lifetime. Tables 1 and 2 share one uri string.
extern const XmlNsTable kNameTables[kNameTableCount];

}  // namespace HtmlNS

#endif  // VELLUM_NAMES_NAMETABLES_H
