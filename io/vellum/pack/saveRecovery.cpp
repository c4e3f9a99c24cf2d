#include "pack/saveRecovery.h"

#include <vector>

#include "file/lastError.h"
#include "file/platformFileLayer.h"

namespace vellum {

namespace {

PageRecovery failed(SaveRecordFile& file) {
  const KeptLastError cause;
  file.close();
  return PageRecovery::kFailed;
}

PageRecovery closedOut(SaveRecordFile& file, SaveRecord& record, const SaveNames& names,
                       std::initializer_list<FilePath> own, PageRecovery outcome) {
  return closeOutSave(file, record, names, own) ? outcome : failed(file);
}

// The name still holds the leftover it held when the record took it.
bool holdsLeftover(const FilePath& path, const Leftover& leftover) {
  FileIdentity identity;
  return queryIdentity(path, &identity) == kPlatformFileOk && identity == leftover.identity;
}

// A page written under its final names: until the record says it committed, what the save made
// there goes, and the page is as before it, none.
PageRecovery settleNewPage(SaveRecordFile& file, SaveRecord& record, const SaveNames& names) {
  if (record.stage == SaveStage::kCommitting) {
    return closedOut(file, record, names, {}, PageRecovery::kCompleted);
  }
  if (!removeOwn(names.mainFile) || !removeOwn(names.folder) || !flushFolders(names)) {
    return failed(file);
  }
  return closedOut(file, record, names, {}, PageRecovery::kRolledBack);
}

// A page written beside the one it replaces. Until its working main file has taken the main
// file's name, the old main file stands, so the save is undone: its folder moves are reversed
// and made durable, the record says so, and its working names go. Once that name is taken the
// save is finished: the written folder goes in place, and the set-aside old folder away.
PageRecovery settlePageOver(SaveRecordFile& file, SaveRecord& record, const SaveNames& names) {
  Sighting working, written;
  if (!sight(names.workingFile, &working) || !sight(names.workingFolder, &written)) {
    return failed(file);
  }
  if (record.stage == SaveStage::kCommitting && !working.taken) {
    if ((written.taken && !placeWrittenFolder(file, names, &record.setAside)) ||
        !flushFolders(names)) {
      return failed(file);
    }
    return closedOut(file, record, names, {names.setAside(record.setAside)},
                     PageRecovery::kCompleted);
  }
  if (record.stage == SaveStage::kCommitting) {
    if (!undoFolderMoves(names, record.setAside) || !flushFolders(names) ||
        !file.append(SaveStage::kAbandoning, 0)) {
      return failed(file);
    }
    record.stage = SaveStage::kAbandoning;
  }
  return closedOut(file, record, names, {names.workingFile, names.workingFolder},
                   PageRecovery::kRolledBack);
}

// A package's commit of its written folder, which the record names before the old folder goes
// aside. The old folder stands under the set-aside name with nothing under the final name: it
// goes back. With the written folder gone to the final name, the set-aside one is the old and
// goes. Otherwise the old folder never moved.
PageRecovery settleFolderCommit(SaveRecordFile& file, SaveRecord& record, const SaveNames& names) {
  const FilePath aside = names.setAside(record.setAside);
  Sighting old, final, written;
  if ((!aside.empty() && !sight(aside, &old)) || !sight(names.folder, &final) ||
      !sight(names.workingFolder, &written)) {
    return failed(file);
  }
  if (old.taken && !final.taken) {
    if (!movePath(aside, names.folder, nullptr) || !flushFolders(names)) return failed(file);
    return closedOut(file, record, names, {}, PageRecovery::kRolledBack);
  }
  if (old.taken && !written.taken) {
    if (!flushFolders(names)) return failed(file);
    return closedOut(file, record, names, {aside}, PageRecovery::kCompleted);
  }
  return closedOut(file, record, names, {},
                   written.taken ? PageRecovery::kRolledBack : PageRecovery::kCompleted);
}

}  // namespace

bool closeOutSave(SaveRecordFile& file, SaveRecord& record, const SaveNames& names,
                  std::initializer_list<FilePath> own) {
  std::vector<Leftover> added;
  bool removing = !record.leftovers.empty();
  for (const FilePath& path : own) {
    if (path.empty()) continue;
    removing = true;
    if (removeOwn(path)) continue;
    // The removal's cause stands, whatever the look at what it left says.
    const KeptLastError cause;
    Leftover leftover{path.BaseName().value(), {}};
    const PlatformFileError asked = queryIdentity(path, &leftover.identity);
    if (asked == kPlatformFileNotFound) continue;  // gone after all
    if (asked != kPlatformFileOk) return false;
    added.push_back(std::move(leftover));
  }
  bool remaining = !added.empty();
  for (const Leftover& leftover : record.leftovers) {
    const FilePath path = names.parent.Append(leftover.name);
    if (holdsLeftover(path, leftover) && !removeOwn(path)) remaining = true;
  }
  // The removals reach the disk before the record that proves the names the save's goes.
  if (removing && !flushFolders(names)) return false;
  for (Leftover& leftover : added) {
    if (!file.appendLeftover(leftover)) return false;
    record.leftovers.push_back(std::move(leftover));
  }
  if (remaining) {
    if (record.stage != SaveStage::kDone && !file.append(SaveStage::kDone, record.setAside)) {
      return false;
    }
    record.stage = SaveStage::kDone;
    return true;
  }
  return file.remove();
}

PageRecovery settleSave(SaveRecordFile& file, SaveRecord& record) {
  const SaveNames names = saveNamesOf(record, file.path());
  if (record.stage != SaveStage::kDone) {
    switch (record.kind) {
      case SaveKind::kNewPage:
        return settleNewPage(file, record, names);
      case SaveKind::kPageOver:
        return settlePageOver(file, record, names);
      case SaveKind::kFolderCommit:
        return settleFolderCommit(file, record, names);
    }
  }
  return closedOut(file, record, names, {}, PageRecovery::kNothing);
}

PageRecovery settleRecordAt(const FilePath& recordPath, SaveRecordFile& file, SaveRecord* record) {
  switch (file.open(recordPath, record)) {
    case SaveRecordFile::Opening::kMissing:
      return PageRecovery::kNothing;
    case SaveRecordFile::Opening::kCutShort:
      return file.remove() ? PageRecovery::kRolledBack : failed(file);
    case SaveRecordFile::Opening::kOpened:
      return settleSave(file, *record);
    case SaveRecordFile::Opening::kForeign:
    case SaveRecordFile::Opening::kFailed:
      break;
  }
  return failed(file);
}

}  // namespace vellum
