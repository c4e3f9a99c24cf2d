// The record that the saves of a page keep beside it: what the current save made and set aside,
// so that a later call can finish or undo it after a crash, touching no name but those; and the
// names of earlier saves that resisted removal once their page was whole. Internal to the
// library.
//
// On disk it is a short text file in the page's folder that only ever grows, one line an event,
// each line closed by a checksum of its own: a line that opens a save and names it, then the
// stages it reaches, and the leftovers. A line that a crash cut short or garbled ends the record;
// the lines before it stand.
#ifndef VELLUM_PACK_SAVERECORD_H
#define VELLUM_PACK_SAVERECORD_H

#include <string>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

#include "file/platformFileLayer.h"

namespace vellum {

// What a save is.
enum class SaveKind : unsigned char {
  kFolderCommit,  // a package's commit: its written folder takes the place of the final folder
  kNewPage,       // a page written under the final names of a page that did not exist
  kPageOver,      // a page written under working names beside the page it replaces
};

// The last stage a save reached.
enum class SaveStage : unsigned char {
  kWriting,     // its names are made, nothing of the page is moved
  kCommitting,  // putting its names in place, the old folder going to `setAside`
  kAbandoning,  // every move undone; only its own names are left to remove
  kDone,        // the page is whole; nothing of the save is left but its leftovers
};

// A name of an earlier save that could not be removed once the page was whole: removed by a
// later save only while it is still the same file or folder.
struct Leftover {
  vcore::vx_wstring name;  // in the record's folder
  FileIdentity identity;
};

struct SaveRecord {
  SaveKind kind = SaveKind::kNewPage;
  SaveStage stage = SaveStage::kWriting;
  // Names in the record's folder, but the written folder of a folder commit, which may stand
  // anywhere and then is a whole path.
  vcore::vx_wstring mainFile;       // pages: the final main file
  vcore::vx_wstring folder;         // the final companion folder
  vcore::vx_wstring workingFile;    // kPageOver: the working main file
  vcore::vx_wstring workingFolder;  // kPageOver, kFolderCommit: the written folder
  // kCommitting on: the set-aside name (1 to kSetAsideNames) of the old folder, 0 when none.
  unsigned setAside = 0;
  std::vector<Leftover> leftovers;
};

// What a record's bytes are.
enum class RecordReading {
  kRecord,    // a record, read into *record
  kCutShort,  // empty or zeros: a record whose first line a crash kept from the disk
  kForeign,   // anything else: not the library's
};

// Reads a record's bytes: the last save it opens, with its stage, and every leftover, from the
// whole lines before the first that a crash cut short or garbled. *record, and *whole (how many
// bytes those whole lines take), are written only for kRecord.
RecordReading readSaveRecord(const std::string& bytes, SaveRecord* record, std::size_t* whole);

// The line that opens a save (its kind and names), the line of a later stage, and a leftover's.
std::string recordOpening(const SaveRecord& record);
std::string recordStage(SaveStage stage, unsigned setAside);
std::string recordLeftover(const Leftover& leftover);

// One record on disk, open for this process alone while the object holds it (the record is the
// saves' lock: another open of it fails with ERROR_SHARING_VIOLATION). The file is closed, never
// removed, when the object goes. Each call that adds to the record returns once its line is on
// the disk; false, with the system's cause, when it is not.
class SaveRecordFile {
 public:
  enum class Opening { kOpened, kMissing, kCutShort, kForeign, kFailed };

  // Creates the record at `path`, which nothing may bear, holding the opening of `record` (and
  // its stage's line, past kWriting). The name's entry is the caller's to flush, with its
  // folder. False, with the cause and nothing left behind, when that fails.
  bool create(const FilePath& path, const SaveRecord& record);
  // Adds the opening of the next save, `record` (and its stage's line, past kWriting), to the
  // record held open.
  bool openSave(const SaveRecord& record);
  // Opens and reads the record at `path`, whose next line will take the place of whatever a
  // crash left after its whole lines. kOpened with *record read; kMissing when nothing bears
  // the name; kCutShort, open, for an empty or zeroed file; kForeign (closed, last error
  // ERROR_FILE_EXISTS) for anything else, a folder included; kFailed, with the system's cause,
  // when it cannot be opened (ERROR_SHARING_VIOLATION: a save holds it).
  Opening open(const FilePath& path, SaveRecord* record);
  // Adds the line of `stage`: from then on the record reads as that stage.
  bool append(SaveStage stage, unsigned setAside);
  bool appendLeftover(const Leftover& leftover);
  // Closes the record and removes its name; true when the name is gone.
  bool remove();
  // Closes the record, leaving it on disk.
  void close();

  bool isOpen() const { return file_.isValid(); }
  const FilePath& path() const { return path_; }

 private:
  bool writeAtEnd(const std::string& bytes);

  File file_;
  FilePath path_;
  long long size_ = 0;
};

}  // namespace vellum

#endif  // VELLUM_PACK_SAVERECORD_H
