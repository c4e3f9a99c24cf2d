// Windows' share-mode rules among this process's open handles, and the checks that removing or
// renaming a file or directory must pass against them.
#ifndef WINPORT_POSIX_SHARING_H
#define WINPORT_POSIX_SHARING_H

#include <winport/types.h>

#include <string>
#include <vector>

#include "handles.h"

namespace winport {

// The access mask with GENERIC_READ and GENERIC_WRITE expanded into the rights they grant.
DWORD expandAccess(DWORD access);

// The data classes of an expanded access mask.
bool readsData(DWORD access);
bool writesData(DWORD access);

// Whether a new open of `identity` with `access` and `share` collides with an open handle:
// either side uses a data class (read, write, delete) that the other does not share.
bool sharingConflict(const handles::Guard& guard, const FileIdentity& identity, DWORD access,
                     DWORD share);

// Whether a handle of `access` and `share` keeps its file from deletion and renaming: it has
// data access and does not share delete.
bool keepsFromDeletion(DWORD access, DWORD share);

// Whether a deletion or rename of `identity` is blocked: some handle with data access does not
// share delete.
bool deleteBlocked(const handles::Guard& guard, const FileIdentity& identity);

// Whether any open handle keeps its file from deletion (as above).
bool anyDeleteBlocked(const handles::Guard& guard);

// The files that some open handle keeps from deletion (as above).
std::vector<FileIdentity> filesBlockingDeletion(const handles::Guard& guard);

// Whether an open handle reaches a file below the directory `posixDir`.
bool holdsOpenFilesBelow(const handles::Guard& guard, const std::string& posixDir);

// Whether the process's current directory is `posixDir` or lies below it.
bool currentDirectoryWithin(const std::string& posixDir);

// An open handle's entry that reaches `identity`, or null.
OpenFile* anotherOpen(const handles::Guard& guard, const FileIdentity& identity);

}  // namespace winport

#endif  // WINPORT_POSIX_SHARING_H
