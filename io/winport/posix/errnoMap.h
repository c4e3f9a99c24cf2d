// The Win32 error codes that stand for POSIX errno values: the common mapping, and the one rule
// that every removal shares.
#ifndef WINPORT_POSIX_ERRNOMAP_H
#define WINPORT_POSIX_ERRNOMAP_H

#include <winport/types.h>

namespace winport {

// The error for `error` when no call-specific rule applies.
DWORD win32ErrorFromErrno(int error);

// The error for a failed removal of a directory entry (unlink or rmdir): a directory that is not
// empty gives ERROR_DIR_NOT_EMPTY, whether POSIX says ENOTEMPTY or EEXIST, and a name that is
// no directory where one was expected gives ERROR_DIRECTORY.
DWORD removalErrorFromErrno(int error);

}  // namespace winport

#endif  // WINPORT_POSIX_ERRNOMAP_H
