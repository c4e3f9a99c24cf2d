// The end of a save written under a working name: the written folder takes the place of the
// folder under its final name, or is deleted.
#include <htmlwriter/htmlPack.h>

#include <winport/crt.h>
#include <winport/errors.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"
#include "pack/companionFolder.h"
#include "pack/saveRecord.h"
#include "pack/saveRecovery.h"
#include "pack/saveSteps.h"

namespace vellum {

namespace {

// The written folder has a final name of its own: the two names differ, letter case aside, as
// the C runtime's _wcsicmp compares them. That is the package's only comparison of names without
// regard to case, a first sieve: whether two names that differ are one folder all the same
// (other separators, "." or "..", a short name) only the system can tell, by the folders'
// identities. Device names follow Windows' own rule (deviceName.h), and the folders of a move are
// compared exactly, since flushing one folder twice is merely slower.
bool hasOtherFinalName(const FilePath& folder) {
  return !folder.value().empty() && !folder.valueOriginal().empty() &&
         winport::_wcsicmp(folder.value().c_str(), folder.valueOriginal().c_str()) != 0;
}

// How the record of the commit of `written` over `target` names the written folder: by its
// name alone beside the target, by its whole path elsewhere.
vcore::vx_wstring writtenFolderName(const FilePath& written, const FilePath& target) {
  return written.DirName().value() == target.DirName().value() ? written.BaseName().value()
                                                               : written.value();
}

}  // namespace

bool HtmlPack::endHandleOverrideSave(bool commit) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  const FilePath written = packDir_.path();
  if (!hasOtherFinalName(written)) return refuse(ERROR_INVALID_FUNCTION);
  Sighting folder;
  if (!sight(written, &folder)) return false;
  if (!folder.taken) return refuse(ERROR_PATH_NOT_FOUND);
  if (!folder.folder) return refuse(ERROR_DIRECTORY);
  const FilePath target(written.valueOriginal(), vcore::vx_wstring());
  // Two spellings of one folder, or a folder the system cannot tell from it: abandoning would
  // delete the document's own folder, and a commit would set it aside.
  if (!packDir_.isDistinctFrom(target)) {
    return winport::GetLastError() == ERROR_SUCCESS ? refuse(ERROR_INVALID_FUNCTION) : false;
  }
  if (!commit) {
    resetPartMap();
    return packDir_.deleteDir(true);
  }
  Sighting final;
  if (!sight(target, &final)) return false;
  if (final.taken && !final.folder) return refuse(ERROR_ALREADY_EXISTS);
  if (!flushWritten()) return false;
  // What an earlier commit or save over the same document left unfinished is set right first,
  // from its record; nothing else beside the folder is taken for the library's.
  SaveRecordFile record;
  SaveRecord earlier;
  if (settleRecordAt(saveRecordName(target), record, &earlier) == PageRecovery::kFailed) {
    return false;
  }
  if (!sight(target, &final)) return false;
  if (final.taken) return replaceFolder(target, record, earlier);
  record.close();
  resetPartMap();
  return packDir_.moveDir(target) && flushMoveFolders(written, target);
}

// Nothing new may stand under a final name before it is on the disk: every part's data, then the
// entries of every folder that holds parts, the deepest first, the written folder last.
bool HtmlPack::flushWritten() {
  for (const auto& entry : partMap_) {
    const std::shared_ptr<File>& file = entry.second->file_;
    if (file && file->isValid() && !file->flushFile()) return false;
  }
  for (const FilePath& folder : foldersHoldingParts()) {
    if (!flushDirectory(folder)) return false;
  }
  return flushDirectory(packDir_.path());
}

// The old folder goes aside under a name that the commit's record gives before it moves, and is
// removed only once the written one stands in its place on the disk: a failed move, or one cut
// short by exhausted memory or a crash, leaves the document its old folder, under its name or,
// for the next commit or save over the document to put back, under the recorded one.
bool HtmlPack::replaceFolder(const FilePath& target, SaveRecordFile& record,
                             const SaveRecord& earlier) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  const FilePath written = packDir_.path();
  SaveRecord what;
  what.leftovers = earlier.leftovers;
  what.kind = SaveKind::kFolderCommit;
  what.stage = SaveStage::kCommitting;
  what.folder = target.BaseName().value();
  what.workingFolder = writtenFolderName(written, target);
  const FilePath recordPath = saveRecordName(target);
  const SaveNames names = saveNamesOf(what, recordPath);
  what.setAside = firstFreeSetAside(names);
  if (what.setAside == 0) return refuse(ERROR_FILE_EXISTS);
  // The record, and the written folder's name with it, are on the disk before anything moves.
  if (!(record.isOpen() ? record.openSave(what) : record.create(recordPath, what))) return false;
  if (!flushMoveFolders(written, target) || !setAsideFolder(record, names, &what.setAside)) {
    const KeptLastError cause;
    settleSave(record, what);
    return false;
  }
  bool inPlace = false;
  try {
    resetPartMap();
    inPlace = packDir_.moveDir(target);
  } catch (...) {
    settleSave(record, what);
    throw;
  }
  if (!inPlace) {
    const KeptLastError cause;
    settleSave(record, what);
    return false;
  }
  // Both moves changed the target's folder: once its entries are on the disk the old folder may
  // go, and the record once that is on the disk too. Should the flush fail, the record stays
  // for the next commit to finish the job; an old folder that resists removal stays with it.
  if (!flushMoveFolders(written, target)) return false;
  closeOutSave(record, what, names, {names.setAside(what.setAside)});
  return true;
}

}  // namespace vellum
