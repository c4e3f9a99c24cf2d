// vellum::HtmlPack: a document saved as a Web page, a main HTML file and its companion folder.
//
// The folder stands beside the main file and is named after it without its extension,
// followed by ".files" (report.htm, report.files). A path's value is where this save writes;
// its valueOriginal, when not empty, is the name the document bears when the save is done, from
// which every name that the package's files use for one another is made. The package owns its
// parts; the host borrows part pointers, which stay good until the next resetPartMap (also the
// one inside endHandleOverrideSave) or the package's destruction. Nothing on disk is deleted by
// destroying a package. Not copyable; used by one thread at a time.
#ifndef HTMLWRITER_HTMLPACK_H
#define HTMLWRITER_HTMLPACK_H

#include <unordered_map>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/export.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPart.h>
#include <vcore/vx_wstring.h>
#include <winport/com.h>

namespace vellum {

class VELLUM_API HtmlPack {
 public:
  // Parts by their keys, compared exactly.
  using PartMap = std::unordered_map<vcore::vx_wstring, HtmlPart*>;
  using iterator = PartMap::iterator;
  using const_iterator = PartMap::const_iterator;

  // No main part, no folder, no parts.
  HtmlPack();
  // As HtmlPack(), then createPack(path, skipPackDir); mainPart() is null when the main file
  // could not be made.
  HtmlPack(const FilePath& path, int skipPackDir);
  // Destroys every part; leaves every file and folder on disk.
  ~HtmlPack();
  HtmlPack(const HtmlPack&) = delete;
  HtmlPack& operator=(const HtmlPack&) = delete;

  // Creates the main file at path.value() (truncating an existing one), enters the main part
  // under "../" and the main file's final name and, unless skipPackDir is non-zero, creates
  // the companion folder (with missing parents) and records its final name. True on success;
  // a failure leaves in place what was made.
  bool createPack(const FilePath& path, int skipPackDir);
  // The same over a main file that the host holds as a stream: nothing is created for the main
  // file, and the main part wraps `stream` (one reference taken) without a key or a map entry.
  // False, with nothing changed, for a null stream.
  bool createPack(IStream* stream, const FilePath& path, int skipPackDir);

  // Creates the file `rel` (relative, without "..") inside the companion folder and enters its
  // part under rel.value(); null, with nothing created, when that cannot be done. Makes no
  // folders.
  HtmlPart* createPart(const FilePath& rel);
  // The part whose key equals rel.value() exactly, or null.
  HtmlPart* findPart(const FilePath& rel);

  // Every entry once, in the map's own (hash) order; valid until the next createPack,
  // createPart or resetPartMap.
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  // Entries in the map; the main part of a package made from a path counts.
  unsigned int size() const;
  bool empty() const;

  // The main part; null before createPack has made one and after a reset destroyed it.
  HtmlPart* mainPart();
  // A copy of the path given to the last createPack, both strings.
  FilePath path() const;
  // The companion folder's final name alone (report.files); empty when none was recorded.
  FilePath getPackDir() const;
  // The main part holds an open file and the companion folder exists.
  bool isValid();

  // Destroys every part of the map (closing their files) and empties it.
  void resetPartMap();

  // Ends a save written under a working name. commit: the written folder replaces the folder
  // under its final name; otherwise the written folder is deleted. True when that was done;
  // false when there was nothing to do (no final name, names equal without regard to case, no
  // written folder) or it failed, in which case an old folder under the final name is kept.
  bool endHandleOverrideSave(bool commit);

 private:
  // Destroys the parts that are no longer reachable through the map.
  void destroyRetainedParts();

  HtmlPart* mainPart_;
  Dir packDir_;
  FilePath mainPath_;
  PartMap partMap_;
  // Parts the package made that the map no longer holds: displaced by a later part under the
  // same key, an earlier main part, and the main part of a package made over a stream.
  std::vector<HtmlPart*> retainedParts_;
};

}  // namespace vellum

#endif  // HTMLWRITER_HTMLPACK_H
