// The per-thread last error.
#include <winport/fileapi.h>

#include "win32Calls.h"

namespace winport {
namespace {

thread_local DWORD tLastError = ERROR_SUCCESS;

}  // namespace

namespace posix {

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD error) { tLastError = error; }

}  // namespace posix
}  // namespace winport
