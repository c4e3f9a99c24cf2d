// Markup written from the name registry's identifiers: every element and attribute name, and
// every namespace URI, is the registry's string for an identifier.
#ifndef WEBPAGE_SAVE_MARKUP_H
#define WEBPAGE_SAVE_MARKUP_H

#include <initializer_list>
#include <string>

namespace webpage_save {

// The registry loaded for the life of the object.
class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The identifier of `localName` in the namespace `nsUri`; 0 when the registry lacks it.
  static unsigned int id(const char16_t* nsUri, const char16_t* localName);
};

// Builds a document in UTF-8. Names in the office, excel, VML and data-type namespaces carry
// the prefixes o, x, v and dt; HTML names and names of the empty namespace carry none.
class Markup {
 public:
  struct Attribute {
    unsigned int name;
    std::string value;
  };

  // <name attributes>; HTML's void elements are written with this alone.
  void open(unsigned int element, std::initializer_list<Attribute> attributes = {});
  // <name attributes/>, an empty XML element.
  void empty(unsigned int element, std::initializer_list<Attribute> attributes = {});
  // </name>
  void close(unsigned int element);
  // <name attributes>text</name>
  void element(unsigned int element, std::initializer_list<Attribute> attributes,
               const std::string& text);
  // <name xmlns:prefix="uri" ...>, declaring the namespace of each name in `namespacesOf`
  // (the default namespace for an unprefixed one).
  void openDeclaring(unsigned int element, std::initializer_list<unsigned int> namespacesOf);
  // Character data, escaped.
  void text(const std::string& text);
  // Bytes written unchanged (a style sheet, line breaks).
  void raw(const std::string& bytes);

  // The registry's local name of `name`, without prefix.
  static std::string localName(unsigned int name);

  const std::string& str() const { return out_; }

 private:
  void startTag(unsigned int element, std::initializer_list<Attribute> attributes);

  std::string out_;
};

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_MARKUP_H
