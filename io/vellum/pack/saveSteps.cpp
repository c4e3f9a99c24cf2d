#include "pack/saveSteps.h"

#include <winport/errors.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"
#include "file/treeRemoval.h"
#include "pack/companionFolder.h"

namespace vellum {

namespace {

// `name` in `parent`, or `name` itself when it is a whole path.
FilePath within(const FilePath& parent, const vcore::vx_wstring& name) {
  if (name.empty()) return FilePath();
  const FilePath path(name, vcore::vx_wstring());
  return path.IsAbsolute() ? path : parent.Append(path);
}

}  // namespace

FilePath SaveNames::setAside(unsigned number) const {
  return number == 0 ? FilePath() : setAsideFolder(folder, number);
}

SaveNames saveNamesOf(const SaveRecord& record, const FilePath& recordPath) {
  SaveNames names;
  names.parent = recordPath.DirName();
  names.mainFile = within(names.parent, record.mainFile);
  names.folder = within(names.parent, record.folder);
  names.workingFile = within(names.parent, record.workingFile);
  names.workingFolder = within(names.parent, record.workingFolder);
  return names;
}

bool sight(const FilePath& path, Sighting* sighting) {
  using namespace winport;
  if (!isSystemPath(path.value())) return refuse(ERROR_INVALID_NAME);
  PathInfo info;
  if (queryPathInfo(path, &info)) {
    *sighting = Sighting{true, info.isDirectory};
    return true;
  }
  const DWORD cause = winport::GetLastError();
  if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND) return false;
  *sighting = Sighting{};
  return true;
}

bool isTaken(const FilePath& path) {
  Sighting sighting;
  return !sight(path, &sighting) || sighting.taken;
}

unsigned firstFreeSetAside(const SaveNames& names) {
  for (unsigned number = 1; number <= kSetAsideNames; ++number) {
    if (!isTaken(names.setAside(number))) return number;
  }
  return 0;
}

bool setAsideFolder(SaveRecordFile& record, const SaveNames& names, unsigned* number) {
  using namespace winport;
  for (unsigned candidate = *number == 0 ? 1 : *number; candidate <= kSetAsideNames; ++candidate) {
    const FilePath aside = names.setAside(candidate);
    if (isTaken(aside)) continue;
    if (candidate != *number && !record.append(SaveStage::kCommitting, candidate)) return false;
    *number = candidate;
    PlatformFileError error = kPlatformFileOk;
    if (movePath(names.folder, aside, &error)) return true;
    // A name the move finds taken, by an entry the existence test cannot see, gives way.
    if (error != kPlatformFileExists) return false;
  }
  return refuse(ERROR_FILE_EXISTS);
}

bool placeWrittenFolder(SaveRecordFile& record, const SaveNames& names, unsigned* setAside) {
  Sighting final;
  if (!sight(names.folder, &final) || (final.taken && !setAsideFolder(record, names, setAside))) {
    return false;
  }
  return movePath(names.workingFolder, names.folder, nullptr);
}

bool undoFolderMoves(const SaveNames& names, unsigned setAside) {
  Sighting written, final;
  if (!sight(names.workingFolder, &written) || !sight(names.folder, &final)) return false;
  if (!written.taken && final.folder) {
    if (!movePath(names.folder, names.workingFolder, nullptr)) return false;
    final = Sighting{};
  }
  const FilePath aside = names.setAside(setAside);
  if (aside.empty() || final.taken) return true;
  Sighting old;
  if (!sight(aside, &old)) return false;
  return !old.folder || movePath(aside, names.folder, nullptr);
}

bool removeOwn(const FilePath& path) {
  using namespace winport;
  // By verbatim names, so that no depth past MAX_PATH keeps a copy from going; true only once
  // nothing is left.
  if (path.IsAbsolute()) return removeTree(path);
  // A relative path has no verbatim form: the shell's delete, which may report success for what
  // it did not reach.
  Sighting before;
  if (!sight(path, &before)) return false;
  if (!before.taken) return true;
  Sighting after;
  if (!removePath(path, before.folder) || !sight(path, &after)) return false;
  return !after.taken || refuse(ERROR_ACCESS_DENIED);
}

bool flushMoveFolders(const FilePath& from, const FilePath& to) {
  const FilePath into = to.DirName();
  const FilePath outOf = from.DirName();
  // Flushing one folder under two spellings costs a flush more and is as safe.
  return flushDirectory(into) && (into.value() == outOf.value() || flushDirectory(outOf));
}

bool flushFolders(const SaveNames& names) {
  return names.workingFolder.empty() ? flushDirectory(names.parent)
                                     : flushMoveFolders(names.workingFolder, names.folder);
}

}  // namespace vellum
