// The names of a package's companion folder: the folder a main file gets, and the names under
// which a commit sets an older folder aside, and the name of the record a save keeps beside it.
// Internal to the library.
#ifndef VELLUM_PACK_COMPANIONFOLDER_H
#define VELLUM_PACK_COMPANIONFOLDER_H

#include <htmlwriter/filePath.h>

namespace vellum {

// The companion folder of `main`: its value and its final name (empty when `main` has none),
// each without the extension and followed by ".files".
FilePath companionFolder(const FilePath& main);

// How many set-aside names a folder has, numbered from 1: enough for the copies that interrupted
// commits may leave, few enough that trying them all stays quick.
constexpr unsigned kSetAsideNames = 999;

// The set-aside name `number` (1 to kSetAsideNames) of the folder `folder`, a value that ends in
// ".files" as every companion folder's does: that ending replaced by ".~" and the number
// (report.files, report.~1). It stands in the same parent folder, so a move to it stays a
// rename, and it is never longer than `folder`, so it fits wherever the folder fits. A later
// commit over the same document can tell these names from the folder's own. Empty for a value
// without that ending.
FilePath setAsideFolder(const FilePath& folder, unsigned number);

// The name of the record that a save of the companion folder `folder` keeps beside it (a value
// ending in ".files", as above): that ending replaced by ".~save" (report.~save), in the same
// parent folder and never longer than `folder`. Empty for a value without that ending.
FilePath saveRecordName(const FilePath& folder);

}  // namespace vellum

#endif  // VELLUM_PACK_COMPANIONFOLDER_H
