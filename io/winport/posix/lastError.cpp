// The per-thread last error.
#include <winport/fileapi.h>

namespace winport {
namespace {

thread_local DWORD tLastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD error) { tLastError = error; }

}  // namespace winport
