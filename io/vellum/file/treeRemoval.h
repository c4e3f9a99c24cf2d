// The library's own removal of a file or a folder tree that it made (the set-aside copy of a
// page's folder, a working copy): at any depth, and never through a link. The host's removals
// (Dir::deleteDir, the relative ones) keep to the shell's delete. Internal to the library.
#ifndef VELLUM_FILE_TREEREMOVAL_H
#define VELLUM_FILE_TREEREMOVAL_H

#include <htmlwriter/filePath.h>

namespace vellum {

// Removes the file, the link or the folder tree at `path`, an absolute path on a drive or a
// share read as toVerbatimPath reads it (verbatimPath.h). Every entry is reached by its verbatim
// name, so a tree's depth meets no limit but the system's 32,767 units in a name.
//
// - A symbolic link or a junction, at the path or anywhere in the tree, goes as itself; what it
//   leads to is never entered, changed or removed.
// - Read-only files and folders lose that attribute just before they are removed; one that then
//   cannot be removed gets it back.
// - True when nothing is left at the path, also when nothing was there (the name or a folder on
//   the way is missing).
// - False at the first refusal, with the last error holding its cause: ERROR_SHARING_VIOLATION
//   for a file that is open without delete sharing, ERROR_ACCESS_DENIED for one the system does
//   not let go, and so on; ERROR_INVALID_NAME for a path that toVerbatimPath does not take,
//   which touches nothing. What was removed before the refusal stays removed; the entry
//   refused, the folders that hold it and what the walk had not reached stay, each with the
//   attributes it had.
// - Memory: the path's verbatim form and one record for each folder level are allocated, and
//   std::bad_alloc propagates as from every call of the library. What was removed then stays
//   removed, no handle stays open, and the rest of the tree stays with its attributes.
//
// Against another party changing the tree meanwhile: each folder is held open without delete
// sharing from before it is read until its entries are gone, and every entry is removed by a
// name in a folder so held, so the walk never leaves the tree. On Windows no one can rename or
// remove a held folder, nor put anything in its place. A folder that became a link (or a file)
// between its listing and its holding goes as itself; a file that became a folder stops the
// walk (ERROR_ACCESS_DENIED) with nothing in that folder touched. A folder is let go just before
// its own removal, which removes a link put at its name then as a link, and a folder only when
// empty. Under winport the same holds within the process; POSIX lets another process rename a
// held folder and put a link at its name, but winport's calls still reach the folder held
// wherever it then stands, never what took its name (the emptied folder then stays where it was
// moved).
//
// No recursion: a deep tree takes no deeper stack.
bool removeTree(const FilePath& path);

}  // namespace vellum

#endif  // VELLUM_FILE_TREEREMOVAL_H
