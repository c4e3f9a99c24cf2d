// Sets right what a save left unfinished, from its record and the names it shows on disk: undoes
// it, or finishes it once it had begun putting the new page in place; and removes what earlier
// saves of the page could not. Internal to the library.
#ifndef VELLUM_PACK_SAVERECOVERY_H
#define VELLUM_PACK_SAVERECOVERY_H

#include <initializer_list>

#include <htmlwriter/filePath.h>
#include <htmlwriter/pageSave.h>

#include "pack/saveRecord.h"
#include "pack/saveSteps.h"

namespace vellum {

// Ends the current save of `record`, open in `file`: afterwards the final names hold one whole
// page, the old or the new, and none of the save's other names remain but those that resisted
// removal, which the record keeps as leftovers. The record is removed when nothing of any save is
// left, and otherwise stays open for the next save of the page to carry on. kNothing when the
// save had ended already, kRolledBack or kCompleted for what was done; kFailed, with the refused
// step's cause as the last error and the record kept (closed), when the page could not be made
// whole.
PageRecovery settleSave(SaveRecordFile& file, SaveRecord& record);

// Settles whatever save the record at `recordPath` describes, through `file`: kNothing when no
// record stands there; a record that a crash cut short while it was written (empty or zeroed) is
// removed (kRolledBack); kFailed, with the cause (ERROR_FILE_EXISTS for a name that holds no
// record, ERROR_SHARING_VIOLATION for a save that holds it open), when it cannot be settled.
// *record receives what the record holds once settled.
PageRecovery settleRecordAt(const FilePath& recordPath, SaveRecordFile& file, SaveRecord* record);

// Ends a save whose page is whole: removes its own names `own` that stand, then the record's
// leftovers that are still the same files or folders, and writes that to the disk; whatever
// resists removal is added to the record's leftovers. The record is removed when no leftover
// remains, and otherwise marked done and kept open. False with the cause when the record cannot
// be written or removed, or a leftover's identity cannot be asked.
bool closeOutSave(SaveRecordFile& file, SaveRecord& record, const SaveNames& names,
                  std::initializer_list<FilePath> own);

}  // namespace vellum

#endif  // VELLUM_PACK_SAVERECOVERY_H
