// The Win32 error code that stands for a POSIX errno value when no call-specific rule applies.
#ifndef WINPORT_POSIX_ERRNOMAP_H
#define WINPORT_POSIX_ERRNOMAP_H

#include <winport/types.h>

namespace winport {

DWORD win32ErrorFromErrno(int error);

}  // namespace winport

#endif  // WINPORT_POSIX_ERRNOMAP_H
