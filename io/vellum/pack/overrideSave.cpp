// The end of a save written under a working name: the written folder takes the place of the
// folder under its final name, or is deleted.
#include <htmlwriter/htmlPack.h>

#include <htmlwriter/platformFile.h>
#include <winport/crt.h>

#include "file/platformFileLayer.h"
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

// Writes to the disk the entries of the folders that a move of `from` to `to` changed: the
// move is durable once this returns true.
bool flushMove(const FilePath& from, const FilePath& to) {
  const FilePath into = to.DirName();
  const FilePath outOf = from.DirName();
  return flushDirectory(into) &&
         (winport::_wcsicmp(into.value().c_str(), outOf.value().c_str()) == 0 ||
          flushDirectory(outOf));
}

// Sets right what an earlier commit over the same document left under the set-aside names of
// its final folder `target` when it was cut short: with no folder under the final name, the
// first such folder goes back there, for it holds the document's old files; any other is
// removed, since the final name then holds a whole page. Looks no further than the first
// set-aside name that nothing bears; what it cannot move or remove stays.
void tidySetAside(const FilePath& target) {
  for (unsigned number = 1; number <= kSetAsideNames; ++number) {
    const FilePath aside = setAsideFolder(target, number);
    if (!Dir::IsExist(aside)) {
      if (File::IsExist(aside)) continue;  // a file's name, never the library's folder
      return;
    }
    Dir leftover(aside, nullptr);  // the folder exists: nothing is created
    if (Dir::IsExist(target)) {
      leftover.deleteDir(true);
    } else {
      leftover.moveDir(target);
    }
  }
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
  if (!flushWritten()) return false;
  tidySetAside(target);
  if (Dir::IsExist(target)) return replaceFolder(target);
  resetPartMap();
  return packDir_.moveDir(target) && flushMove(written, target);
}

// Nothing new may stand under a final name before it is on the disk: every part's data, then
// the written folder's entries.
bool HtmlPack::flushWritten() {
  for (const auto& entry : partMap_) {
    const std::shared_ptr<File>& file = entry.second->file_;
    if (file && file->isValid() && !file->flushFile()) return false;
  }
  return flushDirectory(packDir_.path());
}

// The old folder is removed only once the written one stands in its place, so that a failed
// move, or one cut short by exhausted memory, leaves the document its old supporting files.
bool HtmlPack::replaceFolder(const FilePath& target) {
  const FilePath written = packDir_.path();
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
  // Both moves changed the target's folder: once its entries are on the disk the old folder
  // may go. Should that fail, nothing is removed.
  if (!flushMove(written, target)) return false;
  old.deleteDir(true);
  return true;
}

}  // namespace vellum
