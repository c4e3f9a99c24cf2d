// The steps that end a save, shared by the commits and by recovery: where a save's names stand,
// the moves that put them in place and those that undo them, and the removal of what it made.
// Each step acts only on the names of one save, as its record gives them. Internal to the
// library.
#ifndef VELLUM_PACK_SAVESTEPS_H
#define VELLUM_PACK_SAVESTEPS_H

#include <htmlwriter/filePath.h>

#include "pack/saveRecord.h"

namespace vellum {

// A save's names as whole paths, made from its record and where the record stands.
struct SaveNames {
  FilePath parent;         // the folder of the record, the page and the final folder
  FilePath mainFile;       // pages: the final main file
  FilePath folder;         // the final companion folder
  FilePath workingFile;    // kPageOver: the working main file
  FilePath workingFolder;  // kPageOver, kFolderCommit: the written folder

  // The set-aside name `number` of the final folder; empty for 0, no set-aside name.
  FilePath setAside(unsigned number) const;
};

SaveNames saveNamesOf(const SaveRecord& record, const FilePath& recordPath);

// What stands at a path, as the system tells it.
struct Sighting {
  bool taken = false;   // something bears the name
  bool folder = false;  // and it is a folder
};

// Looks at `path`: true with *sighting set; false, with the system's cause, when the system
// cannot tell (it refuses the query, or the disk fails): never taken for "nothing there".
bool sight(const FilePath& path, Sighting* sighting);

// Something bears `path`, or the system cannot tell that nothing does.
bool isTaken(const FilePath& path);

// The first set-aside name of `names.folder` that nothing bears, or 0 when all are taken.
unsigned firstFreeSetAside(const SaveNames& names);

// Moves the final folder to a set-aside name, trying them from `*number` on and telling the
// record each new choice (a kCommitting stage) before its move, so the record always names the
// one the folder may have gone to; *number ends as the one it went to. False with nothing moved
// when a move is refused for another reason than a taken name, when the record cannot be
// written, or when every name is taken (ERROR_FILE_EXISTS).
bool setAsideFolder(SaveRecordFile& record, const SaveNames& names, unsigned* number);

// Puts the written folder under the final folder's name, setting an old folder there aside
// first (as above). False with the cause when a move is refused; whatever moved stays moved.
bool placeWrittenFolder(SaveRecordFile& record, const SaveNames& names, unsigned* setAside);

// Undoes the folder moves of a save that is not finished, as far as the names show them done:
// the final folder goes back to the written folder's name when that name is free, then the
// set-aside folder `setAside` (0: none) back to the final name when that is free. False at the
// first refused move or name the system cannot tell about.
bool undoFolderMoves(const SaveNames& names, unsigned setAside);

// Removes a file or a tree that the save made or set aside, at any depth for an absolute path
// (treeRemoval.h); true when nothing bears the name afterwards, false with the cause otherwise.
bool removeOwn(const FilePath& path);

// Writes to the disk the entries of the folders that a move of `from` to `to` changed: `to`'s
// parent, and `from`'s when it is spelled otherwise.
bool flushMoveFolders(const FilePath& from, const FilePath& to);

// Writes to the disk the entries of the page's folder and, when it stands elsewhere, of the
// written folder's parent: every move and removal of the save's names is durable afterwards.
bool flushFolders(const SaveNames& names);

}  // namespace vellum

#endif  // VELLUM_PACK_SAVESTEPS_H
