// The sample's Web page: a main HTML file that shows a picture and names its file list, and
// the file list of the companion folder.
#ifndef WEBPAGE_SAVE_PAGE_H
#define WEBPAGE_SAVE_PAGE_H

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace webpage_save {

// What the main file shows (in UTF-8) and links to, as the package names it.
struct PageLinks {
  std::string title;
  std::string author;
  std::string folder;    // the companion folder's final name (report.files)
  std::string picture;   // the picture's key in the package
  std::string fileList;  // the file list's key in the package
  unsigned int pictureWidth;
  unsigned int pictureHeight;
};

class Page {
 public:
  // Maps the page's names to their identifiers; false, with the name in *missing, when the
  // registry (loaded beforehand) lacks one.
  bool load(std::string* missing);

  // The main HTML file, with CR LF line ends.
  std::string mainHtml(const PageLinks& links) const;
  // The file list, with CR LF line ends: the main file under `mainKey`, then every part under
  // its key.
  std::string fileList(const std::string& mainKey, const std::vector<std::string>& partKeys) const;

 private:
  struct Names {
    unsigned int html, head, meta, name, httpEquiv, content, title, link, rel, href, style, body,
        lang, div, cls, h1, p, img, src, width, height, alt;
    unsigned int fontFamily, fontSize, margin, color, styleName;
    unsigned int xml, hRef, documentProperties, author, created, mainFile, file;
  };

  // A style sheet rule: `selector {property:value; ...}`.
  std::string rule(const std::string& selector,
                   std::initializer_list<std::pair<unsigned int, const char*>> declarations) const;

  Names n_{};
};

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_PAGE_H
