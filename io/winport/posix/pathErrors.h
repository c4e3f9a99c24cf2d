// The Win32 error for a path that a POSIX call could not find or use.
#ifndef WINPORT_POSIX_PATHERRORS_H
#define WINPORT_POSIX_PATHERRORS_H

#include <winport/types.h>

#include "winPath.h"

namespace winport {

// ERROR_PATH_NOT_FOUND when the directory holding the path is missing or no directory,
// ERROR_INVALID_NAME when a separator follows the name of something that is no directory, and
// ERROR_FILE_NOT_FOUND otherwise.
DWORD missingPathError(const WinPath& path);

// The error for `error` (an errno value) from a call on `path`: missingPathError for ENOENT and
// ENOTDIR, the default mapping otherwise.
DWORD pathError(const WinPath& path, int error);

}  // namespace winport

#endif  // WINPORT_POSIX_PATHERRORS_H
