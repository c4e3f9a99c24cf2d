#include "page.h"

#include <ctime>

#include <vcore/vx_wstring.h>

#include "markup.h"

namespace webpage_save {

namespace {

constexpr char16_t kHtml[] = u"http://www.w3.org/TR/REC-html40";
constexpr char16_t kOffice[] = u"urn:schemas-microsoft-com:office:office";
constexpr char16_t kNone[] = u"";

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#if defined(_WIN32)
  if (gmtime_s(&parts, &now) != 0) return {};
#else
  if (gmtime_r(&now, &parts) == nullptr) return {};
#endif
  char text[32];
  // strftime leaves the buffer undefined when the text does not fit.
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) return {};
  return text;
}

// The dialect ends its lines with CR LF.
std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

bool Page::load(std::string* missing) {
  struct Entry {
    unsigned int Names::*field;
    const char16_t* nsUri;
    const char16_t* localName;
  };
  static const Entry kEntries[] = {
      {&Names::html, kHtml, u"html"},
      {&Names::head, kHtml, u"head"},
      {&Names::meta, kHtml, u"meta"},
      {&Names::name, kHtml, u"name"},
      {&Names::httpEquiv, kHtml, u"http-equiv"},
      {&Names::content, kHtml, u"content"},
      {&Names::title, kHtml, u"title"},
      {&Names::link, kHtml, u"link"},
      {&Names::rel, kHtml, u"rel"},
      {&Names::href, kHtml, u"href"},
      {&Names::style, kHtml, u"style"},
      {&Names::body, kHtml, u"body"},
      {&Names::lang, kHtml, u"lang"},
      {&Names::div, kHtml, u"div"},
      {&Names::cls, kHtml, u"class"},
      {&Names::h1, kHtml, u"h1"},
      {&Names::p, kHtml, u"p"},
      {&Names::img, kHtml, u"img"},
      {&Names::src, kHtml, u"src"},
      {&Names::width, kHtml, u"width"},
      {&Names::height, kHtml, u"height"},
      {&Names::alt, kHtml, u"alt"},
      {&Names::fontFamily, kHtml, u"font-family"},
      {&Names::fontSize, kHtml, u"font-size"},
      {&Names::margin, kHtml, u"margin"},
      {&Names::color, kHtml, u"color"},
      {&Names::styleName, kHtml, u"mso-style-name"},
      {&Names::xml, kNone, u"xml"},
      {&Names::hRef, kNone, u"HRef"},
      {&Names::documentProperties, kOffice, u"DocumentProperties"},
      {&Names::author, kOffice, u"Author"},
      {&Names::created, kOffice, u"Created"},
      {&Names::mainFile, kOffice, u"MainFile"},
      {&Names::file, kOffice, u"File"},
  };
  for (const Entry& e : kEntries) {
    n_.*e.field = Registry::id(e.nsUri, e.localName);
    if (n_.*e.field == 0) {
      *missing = vcore::to_utf8(vcore::from_u16(e.localName));
      return false;
    }
  }
  return true;
}

std::string Page::rule(
    const std::string& selector,
    std::initializer_list<std::pair<unsigned int, const char*>> declarations) const {
  std::string out = selector + "\n\t{";
  const char* separator = "";
  for (const auto& [property, value] : declarations) {
    out += separator + Markup::localName(property) + ':' + value;
    separator = ";\n\t";
  }
  return out + ";}\n";
}

std::string Page::mainHtml(const PageLinks& links) const {
  const std::string picture = links.folder + '/' + links.picture;
  Markup m;
  m.openDeclaring(n_.html, {n_.documentProperties, n_.html});
  m.raw("\n\n");
  m.open(n_.head);
  m.raw("\n");
  m.open(n_.meta, {{n_.httpEquiv, "Content-Type"}, {n_.content, "text/html; charset=utf-8"}});
  m.raw("\n");
  m.open(n_.meta, {{n_.name, "Generator"}, {n_.content, "webpage-save"}});
  m.raw("\n");
  m.element(n_.title, {}, links.title);
  m.raw("\n");
  m.open(n_.link, {{n_.rel, "File-List"}, {n_.href, links.folder + '/' + links.fileList}});
  m.raw("\n");
  m.open(n_.style);
  m.raw("\n<!--\n");
  m.raw(rule(Markup::localName(n_.body), {{n_.fontFamily, "Georgia, serif"}, {n_.margin, "2em"}}));
  m.raw(rule(Markup::localName(n_.h1),
             {{n_.styleName, "\"Heading 1\""}, {n_.fontSize, "20pt"}, {n_.color, "#1F3864"}}));
  m.raw(rule(Markup::localName(n_.p) + ".Caption", {{n_.fontSize, "9pt"}, {n_.color, "#595959"}}));
  m.raw("-->\n");
  m.close(n_.style);
  m.raw("\n");
  // Only the dialect's own readers see the document properties; a browser takes the block for
  // a comment.
  m.raw("<!--[if gte mso 9]>");
  m.open(n_.xml);
  m.raw("\n ");
  m.open(n_.documentProperties);
  m.raw("\n  ");
  m.element(n_.author, {}, links.author);
  m.raw("\n  ");
  m.element(n_.created, {}, utcNow());
  m.raw("\n ");
  m.close(n_.documentProperties);
  m.raw("\n");
  m.close(n_.xml);
  m.raw("<![endif]-->\n");
  m.close(n_.head);
  m.raw("\n\n");
  m.open(n_.body, {{n_.lang, "EN-US"}});
  m.raw("\n\n");
  m.open(n_.div, {{n_.cls, "Section1"}});
  m.raw("\n\n");
  m.element(n_.h1, {}, links.title);
  m.raw("\n\n");
  m.element(n_.p, {},
            "This page and its companion folder " + links.folder +
                " were saved as one package: the picture below and the list of files live in "
                "the folder.");
  m.raw("\n\n");
  m.open(n_.p);
  m.open(n_.img, {{n_.width, std::to_string(links.pictureWidth)},
                  {n_.height, std::to_string(links.pictureHeight)},
                  {n_.src, picture},
                  {n_.alt, "Bar chart of three quarters"}});
  m.close(n_.p);
  m.raw("\n\n");
  m.element(n_.p, {{n_.cls, "Caption"}}, "Figure 1: " + picture);
  m.raw("\n\n");
  m.close(n_.div);
  m.raw("\n\n");
  m.close(n_.body);
  m.raw("\n\n");
  m.close(n_.html);
  m.raw("\n");
  return withCrLf(m.str());
}

std::string Page::fileList(const std::string& mainKey,
                           const std::vector<std::string>& partKeys) const {
  Markup m;
  m.openDeclaring(n_.xml, {n_.documentProperties});
  m.raw("\n ");
  m.empty(n_.mainFile, {{n_.hRef, mainKey}});
  for (const std::string& key : partKeys) {
    m.raw("\n ");
    m.empty(n_.file, {{n_.hRef, key}});
  }
  m.raw("\n");
  m.close(n_.xml);
  m.raw("\n");
  return withCrLf(m.str());
}

}  // namespace webpage_save
