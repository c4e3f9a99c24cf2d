// What the shell's delete returned, as the last error a caller reads: SHFileOperationW reports
// through its result and leaves the last error alone. Internal to the library.
#ifndef VELLUM_FILE_SHELLERRORS_H
#define VELLUM_FILE_SHELLERRORS_H

#include <winport/types.h>

namespace vellum {

// The Win32 error for `result`, a failed delete's result. The shell's own codes (DE_..., from
// before Win32, whose values Win32 gave other meanings) become the Win32 code of their cause:
// a source refused or a root folder ERROR_ACCESS_DENIED, an invalid source ERROR_PATH_NOT_FOUND
// (the shell's answer for a missing folder on the way), a path or name past MAX_PATH
// ERROR_FILENAME_EXCED_RANGE, a source on read-only media ERROR_WRITE_PROTECT, a cancelled
// operation ERROR_CANCELLED. Every other result is a Win32 code already and stays as it is.
winport::DWORD lastErrorOfShellResult(int result);

}  // namespace vellum

#endif  // VELLUM_FILE_SHELLERRORS_H
