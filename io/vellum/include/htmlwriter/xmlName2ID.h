// HtmlNS::XmlName2ID: the registry of the fixed Office-HTML vocabulary, mapping each
// (namespace URI, local name) pair to a 32-bit identifier and back.
//
// An identifier holds its table's number (1 to 7) in bits 31-24 and the name's 1-based
// position in the table in bits 23-0; 0 is never one. Names and URIs are compared exactly,
// unit by unit. The registry is a library-wide singleton used from one thread at a time.
#ifndef HTMLWRITER_XMLNAME2ID_H
#define HTMLWRITER_XMLNAME2ID_H

#include <htmlwriter/export.h>

namespace HtmlNS {

class VELLUM_API XmlName2ID {
 public:
  // A registered name: both pointers point into the library's constant tables and stay valid
  // while the library is loaded, also after term(); the caller never frees them. Both are null
  // for an identifier that is not registered.
  struct XmlNameStr {
    const unsigned short* nsUri;
    const unsigned short* localName;
  };

  XmlName2ID() = delete;

  // Loads the tables into an empty registry; does nothing once any namespace is registered.
  // When memory runs out part-way, std::bad_alloc reaches the caller and nothing is rolled
  // back: what was registered stays, and every name the registry finds is right. A further
  // init() then loads the tables only if the failure came before the first namespace was
  // registered; otherwise it does nothing and the registry stays partial until term(), after
  // which init() loads it whole.
  static void init();
  // Empties the registry; init() may load it again.
  static void term();
  // The identifier of the name in the namespace, or 0. A null nsUri names the empty namespace;
  // a null localName matches nothing. Allocates nothing.
  static unsigned int map(const unsigned short* nsUri, const unsigned short* localName);
  // The namespace URI and local name of the identifier, or two null pointers. Allocates nothing.
  static const XmlNameStr mapInverse(unsigned int id);
};

}  // namespace HtmlNS

#endif  // HTMLWRITER_XMLNAME2ID_H
