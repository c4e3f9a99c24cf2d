#include "markup.h"

#include <cctype>

#include <htmlwriter/xmlName2ID.h>
#include <vcore/vx_wstring.h>

namespace webpage_save {

namespace {

struct Prefix {
  const char* uri;
  const char* prefix;
};
constexpr Prefix kPrefixes[] = {
    {"urn:schemas-microsoft-com:office:office", "o"},
    {"urn:schemas-microsoft-com:office:excel", "x"},
    {"urn:schemas-microsoft-com:vml", "v"},
    {"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882", "dt"},
};

std::string utf8(const unsigned short* units) { return vcore::to_utf8(vcore::make_view(units)); }

std::string namespaceUri(unsigned int name) {
  return utf8(HtmlNS::XmlName2ID::mapInverse(name).nsUri);
}

const char* prefixOf(const std::string& uri) {
  for (const Prefix& p : kPrefixes) {
    if (uri == p.uri) return p.prefix;
  }
  return "";
}

std::string qualifiedName(unsigned int name) {
  const std::string prefix = prefixOf(namespaceUri(name));
  return (prefix.empty() ? "" : prefix + ":") + Markup::localName(name);
}

std::string escape(const std::string& text, bool inAttribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += inAttribute ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Values of letters, digits and hyphens go unquoted, as the dialect writes them.
bool needsQuotes(const std::string& value) {
  if (value.empty()) return true;
  for (unsigned char c : value) {
    if (!(std::isalnum(c) || c == '-')) return true;
  }
  return false;
}

}  // namespace

Registry::Registry() { HtmlNS::XmlName2ID::init(); }

Registry::~Registry() { HtmlNS::XmlName2ID::term(); }

unsigned int Registry::id(const char16_t* nsUri, const char16_t* localName) {
  const vcore::vx_wstring uri = vcore::from_u16(nsUri);
  const vcore::vx_wstring name = vcore::from_u16(localName);
  return HtmlNS::XmlName2ID::map(uri.c_str(), name.c_str());
}

std::string Markup::localName(unsigned int name) {
  return utf8(HtmlNS::XmlName2ID::mapInverse(name).localName);
}

void Markup::open(unsigned int element, std::initializer_list<Attribute> attributes) {
  startTag(element, attributes);
  out_ += '>';
}

void Markup::empty(unsigned int element, std::initializer_list<Attribute> attributes) {
  startTag(element, attributes);
  out_ += "/>";
}

void Markup::close(unsigned int element) { out_ += "</" + qualifiedName(element) + '>'; }

void Markup::openDeclaring(unsigned int element, std::initializer_list<unsigned int> namespacesOf) {
  out_ += '<' + qualifiedName(element);
  const char* separator = " ";  // one declaration a line after the first
  for (unsigned int name : namespacesOf) {
    const std::string uri = namespaceUri(name);
    const std::string prefix = prefixOf(uri);
    out_ += separator;
    out_ += prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    out_ += "=\"";
    out_ += uri;
    out_ += '"';
    separator = "\n";
  }
  out_ += '>';
}

void Markup::element(unsigned int element, std::initializer_list<Attribute> attributes,
                     const std::string& text) {
  open(element, attributes);
  this->text(text);
  close(element);
}

void Markup::text(const std::string& text) { out_ += escape(text, false); }

void Markup::raw(const std::string& bytes) { out_ += bytes; }

void Markup::startTag(unsigned int element, std::initializer_list<Attribute> attributes) {
  out_ += '<' + qualifiedName(element);
  for (const Attribute& a : attributes) {
    out_ += ' ' + qualifiedName(a.name) + '=';
    out_ += needsQuotes(a.value) ? '"' + escape(a.value, true) + '"' : a.value;
  }
}

}  // namespace webpage_save
