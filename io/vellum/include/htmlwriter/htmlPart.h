// vellum::HtmlPart: one file of an HTML package, written by the host through its IStream.
//
// A part shares ownership of one File with its copies (an atomic count: the last share
// destroys the File, which closes it) and carries its key in the package. Only the package
// makes, renames and destroys parts. The host uses the parts the package lends it (mainPart,
// createPart, findPart, the part map) through their pointers, which stay valid until the
// package destroys the parts. The host cannot destroy a part (the destructor is private), so a
// copy it made could never go: copying is for the package.
#ifndef HTMLWRITER_HTMLPART_H
#define HTMLWRITER_HTMLPART_H

#include <memory>

#include <htmlwriter/export.h>
#include <htmlwriter/file.h>
#include <vcore/vx_wstring.h>
#include <winport/com.h>

namespace vellum {

class VELLUM_API HtmlPart {
 public:
  // Shares other's File and copies its path.
  HtmlPart(const HtmlPart& other);
  // Takes a share of other's File before dropping the previous one, then copies the path.
  HtmlPart& operator=(const HtmlPart& other);

  // The File's stream (File::stream()), the same pointer on every call: a host stream attached
  // to the File is lent; otherwise the first call makes a VXStream over the File's handle and
  // hands the caller a reference to release, and later calls return the same pointer without
  // one. When the File goes with the part's last sharer, that VXStream is revoked: a reference
  // the host still holds keeps it alive, and every call that would reach the file answers
  // STG_E_REVERTED. Null for a part without a File.
  IStream* getStream();
  // The part's key, zero-terminated; never null, valid until the path changes or the part goes.
  const unsigned short* path() const;
  // The part's File holds an open handle.
  bool isValid() const;

 private:
  friend class HtmlPack;

  HtmlPart();
  // Takes ownership of `file`; if the share record cannot be allocated, `file` is destroyed
  // and the allocation failure propagates.
  explicit HtmlPart(File* file);
  ~HtmlPart();
  // Takes ownership of `file` and drops the share of the previous File.
  void setFile(File* file);
  // Replaces the path; null makes it empty.
  void setPath(const unsigned short* path);

  std::shared_ptr<File> file_;
  vcore::vx_wstring path_;
};

}  // namespace vellum

#endif  // HTMLWRITER_HTMLPART_H
