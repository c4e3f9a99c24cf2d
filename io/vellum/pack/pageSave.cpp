#include <htmlwriter/pageSave.h>

#include <new>
#include <optional>
#include <string>

#include <winport/errors.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"
#include "pack/companionFolder.h"
#include "pack/deviceName.h"
#include "pack/saveRecord.h"
#include "pack/saveRecovery.h"
#include "pack/saveSteps.h"

namespace vellum {

namespace {

using namespace winport;

// How many working names a page has: report~1.htm to report~999.htm.
constexpr unsigned kWorkingNames = 999;

// The page's main file as a path of its value alone.
FilePath mainFileOf(const FilePath& page) { return FilePath(page.value(), vcore::vx_wstring()); }

FilePath recordOf(const FilePath& mainFile) { return saveRecordName(companionFolder(mainFile)); }

// A name that the system would not take as the page's, or that would reach outside its folder.
bool isUnfitPage(const FilePath& page) {
  if (page.empty() || page.ReferencesParent() || hasDeviceComponent(page)) return true;
  for (const unsigned short unit : page.value()) {
    if (unit < 0x20) return true;  // control characters are no part of any Windows name
  }
  return false;
}

// The first working main file that is free together with its companion folder.
std::optional<FilePath> freeWorkingFile(const FilePath& mainFile) {
  for (unsigned number = 1; number <= kWorkingNames; ++number) {
    FilePath candidate =
        mainFile.InsertBeforeExtension(vcore::from_utf8("~" + std::to_string(number)));
    if (!isTaken(candidate) && !isTaken(companionFolder(candidate))) return candidate;
  }
  return std::nullopt;
}

vcore::vx_wstring baseNameOf(const FilePath& path) { return path.BaseName().value(); }

// A folder under the main file's name, a read-only main file or a file under the folder's name
// would refuse the page's replacement: the error it earns, or ERROR_SUCCESS.
DWORD obstacleTo(const SaveNames& names) {
  PathInfo info;
  if (queryPathInfo(names.mainFile, &info) && (info.isDirectory || info.isReadOnly)) {
    return ERROR_ACCESS_DENIED;
  }
  if (queryPathInfo(names.folder, &info) && !info.isDirectory) return ERROR_ALREADY_EXISTS;
  return ERROR_SUCCESS;
}

}  // namespace

// One save from begin() to its end: the package, the record held open, and where it stands.
class PageSave::Progress {
 public:
  enum class State { kIdle, kOpen, kEnded };

  Progress() { pack.emplace(); }

  bool begin(const FilePath& page);
  bool commit();
  bool abandon();

  std::optional<HtmlPack> pack;
  State state = State::kIdle;
  SaveRecord what;
  SaveNames names;
  SaveRecordFile record;
  // An earlier try of commit() wrote the parts to the disk and closed them.
  bool flushed = false;
  // An earlier try put every name in place, and failed writing that to the disk.
  bool placed = false;

 private:
  static DWORD plan(const FilePath& mainFile, SaveRecord* next);
  bool replaces() const { return what.kind == SaveKind::kPageOver; }
  bool commitNew();
  bool commitOver();
  bool moveIntoPlace(unsigned* setAside);
  bool finishOver();
  void end() {
    record.close();
    state = State::kEnded;
  }
};

// Names the save of `mainFile` in *next: under the final names for a new page, else under the
// first working names free. ERROR_SUCCESS, or why the page cannot be saved.
DWORD PageSave::Progress::plan(const FilePath& mainFile, SaveRecord* next) {
  const FilePath folder = companionFolder(mainFile);
  next->mainFile = baseNameOf(mainFile);
  next->folder = baseNameOf(folder);
  const SaveNames finalNames = saveNamesOf(*next, recordOf(mainFile));
  if (const DWORD refusal = obstacleTo(finalNames); refusal != ERROR_SUCCESS) return refusal;
  if (!isTaken(finalNames.mainFile) && !isTaken(finalNames.folder)) return ERROR_SUCCESS;
  const std::optional<FilePath> working = freeWorkingFile(mainFile);
  if (!working) return ERROR_FILE_EXISTS;
  next->kind = SaveKind::kPageOver;
  next->workingFile = baseNameOf(*working);
  next->workingFolder = baseNameOf(companionFolder(*working));
  return ERROR_SUCCESS;
}

bool PageSave::Progress::begin(const FilePath& page) {
  if (state == State::kOpen) return refuse(ERROR_INVALID_FUNCTION);
  if (isUnfitPage(page)) return refuse(ERROR_INVALID_NAME);
  const FilePath mainFile = mainFileOf(page);
  const FilePath recordPath = recordOf(mainFile);
  // The record's name is the longest of the final names; Windows would answer one past
  // MAX_PATH with a missing folder, which misleads.
  if (const DWORD refusal = pathRefusal(recordPath.value(), kLongestPlainPath)) {
    return refuse(refusal);
  }
  SaveRecord earlier;
  if (settleRecordAt(recordPath, record, &earlier) == PageRecovery::kFailed) return false;

  SaveRecord next;
  next.leftovers = earlier.leftovers;
  if (const DWORD refusal = plan(mainFile, &next); refusal != ERROR_SUCCESS) {
    record.close();
    return refuse(refusal);
  }
  const SaveNames planned = saveNamesOf(next, recordPath);
  // The record is on the disk, name and all, before the first name it covers is made. What
  // earlier saves could not remove is carried on in their record, which this save continues.
  if (!(record.isOpen() ? record.openSave(next) : record.create(recordPath, next))) {
    const KeptLastError cause;
    record.close();
    return false;
  }
  what = next;
  names = planned;
  flushed = false;
  placed = false;
  pack.emplace();
  const FilePath written =
      replaces() ? FilePath(names.workingFile.value(), names.mainFile.value()) : names.mainFile;
  if (!flushFolders(names) || !pack->createPack(written, 0)) {
    const KeptLastError cause;
    pack->resetPartMap();
    settleSave(record, what);
    state = State::kEnded;
    return false;
  }
  state = State::kOpen;
  return true;
}

bool PageSave::Progress::commit() {
  if (state != State::kOpen) return refuse(ERROR_INVALID_FUNCTION);
  return replaces() ? commitOver() : commitNew();
}

// Under the final names already: once the parts, the folders and the names are on the disk, the
// record says so, and the page is committed.
bool PageSave::Progress::commitNew() {
  if (!pack->flushWritten() || !flushFolders(names) || !record.append(SaveStage::kCommitting, 0)) {
    return false;
  }
  what.stage = SaveStage::kCommitting;
  pack->resetPartMap();
  // A record left here says the save committed; any later recovery only removes it.
  closeOutSave(record, what, names, {});
  end();
  return true;
}

// Beside the old page: everything written goes to the disk first, with the working names; the
// record then says which set-aside name the old folder takes, and the names move. Should a move
// be refused the earlier ones are undone, and the working copy stays for another try.
bool PageSave::Progress::commitOver() {
  if (placed) return finishOver();
  if (const DWORD refusal = obstacleTo(names); refusal != ERROR_SUCCESS) return refuse(refusal);
  if (flushed) {
    if (!undoFolderMoves(names, what.setAside) || !flushFolders(names)) return false;
  } else if (!pack->flushWritten() || !flushFolders(names)) {
    return false;
  }
  unsigned setAside = 0;
  if (isTaken(names.folder) && (setAside = firstFreeSetAside(names)) == 0) {
    return refuse(ERROR_FILE_EXISTS);
  }
  if (!record.append(SaveStage::kCommitting, setAside)) return false;
  what.stage = SaveStage::kCommitting;
  what.setAside = setAside;
  pack->resetPartMap();
  flushed = true;
  if (!moveIntoPlace(&what.setAside)) {
    const KeptLastError cause;
    if (undoFolderMoves(names, what.setAside)) flushFolders(names);
    return false;
  }
  placed = true;
  return finishOver();
}

// Every name in place: once that is on the disk, so is the new page. The old folder goes, and the
// record only once that is durable too; should either fail, the record keeps the copy for the
// next save of the page to remove.
bool PageSave::Progress::finishOver() {
  if (!flushFolders(names)) return false;
  closeOutSave(record, what, names, {names.setAside(what.setAside)});
  end();
  return true;
}

// The old folder aside, the written one in its place, then the working main file over the old
// one in a single replacing move: the last step, after which the old page is gone.
bool PageSave::Progress::moveIntoPlace(unsigned* setAside) {
  return placeWrittenFolder(record, names, setAside) &&
         replacePath(names.workingFile, names.mainFile);
}

bool PageSave::Progress::abandon() {
  if (state != State::kOpen) return refuse(ERROR_INVALID_FUNCTION);
  pack->resetPartMap();
  const PageRecovery outcome = settleSave(record, what);
  end();
  if (outcome == PageRecovery::kCompleted) return refuse(ERROR_INVALID_FUNCTION);
  return outcome == PageRecovery::kRolledBack;
}

PageSave::PageSave() : progress_(std::make_unique<Progress>()) {}

PageSave::~PageSave() {
  if (!isOpen()) return;
  // A destructor lets nothing out: should memory run out, the record stays for recovery.
  try {
    abandon();
  } catch (const std::bad_alloc&) {
  }
}

bool PageSave::begin(const FilePath& page) { return progress_->begin(page); }

HtmlPack& PageSave::pack() { return *progress_->pack; }

bool PageSave::isOpen() const { return progress_->state == Progress::State::kOpen; }

FilePath PageSave::page() const { return progress_->names.mainFile; }

FilePath PageSave::workingFile() const {
  return progress_->what.kind == SaveKind::kPageOver ? progress_->names.workingFile
                                                     : progress_->names.mainFile;
}

bool PageSave::replacesPage() const { return progress_->what.kind == SaveKind::kPageOver; }

bool PageSave::commit() { return progress_->commit(); }

bool PageSave::abandon() { return progress_->abandon(); }

PageRecovery PageSave::recover(const FilePath& page) {
  if (isUnfitPage(page)) {
    refuse(ERROR_INVALID_NAME);
    return PageRecovery::kFailed;
  }
  SaveRecordFile file;
  SaveRecord record;
  return settleRecordAt(recordOf(mainFileOf(page)), file, &record);
}

}  // namespace vellum
