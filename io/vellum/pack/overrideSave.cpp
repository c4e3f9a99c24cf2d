// The end of a save written under a working name: the written folder takes the place of the
// folder under its final name, or is deleted.
#include <htmlwriter/htmlPack.h>

#include <string>

#include <winport/crt.h>

namespace vellum {

namespace {

using namespace vcore::literals;

// The written folder has a final name of its own.
bool hasOtherFinalName(const FilePath& folder) {
  return !folder.value().empty() && !folder.valueOriginal().empty() &&
         winport::_wcsicmp(folder.value().c_str(), folder.valueOriginal().c_str()) != 0;
}

// The first of `path`~1, `path`~2, ... under which nothing exists.
FilePath freeSibling(const FilePath& path) {
  for (unsigned long n = 1;; ++n) {
    const vcore::vx_wstring number = vcore::from_utf8(std::to_string(n));
    const FilePath candidate(path.value() + u"~"_vx + number, vcore::vx_wstring());
    if (!File::IsExist(candidate) && !Dir::IsExist(candidate)) return candidate;
  }
}

// Moves the folder set aside at `aside` back to `target`, unless the set-aside never happened or
// something has taken its place; should even this fail, the old files stay under `aside`.
void putBack(const FilePath& aside, const FilePath& target) {
  if (Dir::IsExist(target) || !Dir::IsExist(aside)) return;
  Dir(aside, nullptr).moveDir(target);
}

}  // namespace

bool HtmlPack::endHandleOverrideSave(bool commit) {
  const FilePath written = packDir_.path();
  if (!hasOtherFinalName(written) || !Dir::IsExist(written)) return false;
  if (!commit) {
    resetPartMap();
    return packDir_.deleteDir(true);
  }
  const FilePath target(written.valueOriginal(), vcore::vx_wstring());
  if (File::IsExist(target)) return false;
  if (Dir::IsExist(target)) return replaceFolder(target);
  resetPartMap();
  return packDir_.moveDir(target);
}

// The old folder is removed only once the written one stands in its place, so that a failed
// move, or one cut short by exhausted memory, leaves the document its old supporting files.
bool HtmlPack::replaceFolder(const FilePath& target) {
  const FilePath aside = freeSibling(target);
  Dir old(target, nullptr);  // the folder exists: nothing is created
  bool inPlace = false;
  try {
    if (!old.moveDir(aside)) return false;
    resetPartMap();
    inPlace = packDir_.moveDir(target);
  } catch (...) {
    putBack(aside, target);
    throw;
  }
  if (!inPlace) {
    putBack(aside, target);
    return false;
  }
  old.deleteDir(true);
  return true;
}

}  // namespace vellum
