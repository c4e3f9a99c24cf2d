// How an entry point of winport reports a failure: it sets the last error and returns the
// value by which its call tells failure.
#ifndef WINPORT_POSIX_FAILURE_H
#define WINPORT_POSIX_FAILURE_H

#include <winport/types.h>

#include "win32Calls.h"

namespace winport {

// Sets the last error to `error` and returns `failure`.
template <typename Result>
Result failWith(DWORD error, Result failure) {
  posix::SetLastError(error);
  return failure;
}

// The same for the calls that tell failure by FALSE.
inline BOOL fail(DWORD error) { return failWith(error, FALSE); }

}  // namespace winport

#endif  // WINPORT_POSIX_FAILURE_H
