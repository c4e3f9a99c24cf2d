// The end of a save written under a working name: the written folder takes the place of the
// folder under its final name, or is deleted.
#include <htmlwriter/htmlPack.h>

#include <htmlwriter/platformFile.h>
#include <winport/crt.h>

#include "pack/companionFolder.h"

namespace vellum {

namespace {

using namespace vcore::literals;

// The written folder has a final name of its own.
bool hasOtherFinalName(const FilePath& folder) {
  return !folder.value().empty() && !folder.valueOriginal().empty() &&
         winport::_wcsicmp(folder.value().c_str(), folder.valueOriginal().c_str()) != 0;
}

// Moves `old`, the folder under the final name `target`, to the first of target's set-aside
// names that nothing bears. A name the move finds taken, also by an entry that the existence
// tests cannot see, passes the turn to the next one. False, with nothing moved, when the move
// is refused for another reason or every name is taken.
bool setAside(Dir& old, const FilePath& target) {
  for (unsigned number = 1; number <= kSetAsideNames; ++number) {
    PlatformFileError error = kPlatformFileOk;
    if (old.moveDir(setAsideFolder(target, number), &error)) return true;
    if (error != kPlatformFileExists) return false;
  }
  return false;
}

}  // namespace

bool HtmlPack::endHandleOverrideSave(bool commit) {
  const FilePath written = packDir_.path();
  if (!hasOtherFinalName(written) || !Dir::IsExist(written)) return false;
  const FilePath target(written.valueOriginal(), vcore::vx_wstring());
  // Two spellings of one folder, or a folder the system cannot tell from it: abandoning would
  // delete the document's own folder, and a commit would set it aside.
  if (!packDir_.isDistinctFrom(target)) return false;
  if (!commit) {
    resetPartMap();
    return packDir_.deleteDir(true);
  }
  if (File::IsExist(target)) return false;
  if (Dir::IsExist(target)) return replaceFolder(target);
  resetPartMap();
  return packDir_.moveDir(target);
}

// The old folder is removed only once the written one stands in its place, so that a failed
// move, or one cut short by exhausted memory, leaves the document its old supporting files.
bool HtmlPack::replaceFolder(const FilePath& target) {
  Dir old(target, nullptr);  // the folder exists: nothing is created
  if (!setAside(old, target)) return false;
  // From here on the old folder goes back under its name, unless the written one stands there;
  // should even that move fail, the old files stay under the set-aside name.
  bool inPlace = false;
  try {
    resetPartMap();
    inPlace = packDir_.moveDir(target);
  } catch (...) {
    old.moveDir(target);
    throw;
  }
  if (!inPlace) {
    old.moveDir(target);
    return false;
  }
  old.deleteDir(true);
  return true;
}

}  // namespace vellum
