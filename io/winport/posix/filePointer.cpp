// SetFilePointer and SetFilePointerEx: moves computed in 64 bits, refused without moving when
// the result would be negative (or, for the 32-bit form without a high part, beyond 32 bits).
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "errnoMap.h"
#include "failure.h"
#include "handles.h"
#include "posixCalls.h"
#include "win32Calls.h"

namespace winport {
namespace {

// The position that a move of `distance` by `method` leads to, into `*target`.
DWORD targetPosition(const OpenFile& file, std::int64_t distance, DWORD method,
                     std::int64_t* target) {
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = sys::lseek(file.fd.get(), 0, SEEK_CUR);
    if (base < 0) return win32ErrorFromErrno(errno);
  } else if (method == FILE_END) {
    struct stat info;
    if (sys::fstat(file.fd.get(), &info) != 0) return win32ErrorFromErrno(errno);
    base = info.st_size;
  } else if (method != FILE_BEGIN) {
    return ERROR_INVALID_PARAMETER;
  }
  if (__builtin_add_overflow(base, distance, target)) return ERROR_INVALID_PARAMETER;
  return *target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SUCCESS;
}

// Moves the handle's pointer; ERROR_SUCCESS or the error, with the pointer unmoved then.
DWORD movePointer(HANDLE handle, std::int64_t distance, DWORD method, bool fitIn32Bits,
                  std::int64_t* position) {
  const OpenFilePtr file = handles::find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  if (DWORD error = targetPosition(*file, distance, method, position)) return error;
  if (fitIn32Bits && *position > 0xFFFFFFFFLL) return ERROR_INVALID_PARAMETER;
  if (sys::lseek(file->fd.get(), *position, SEEK_SET) < 0) return win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace

namespace posix {

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  // Without a high part the distance is a signed 32-bit value.
  std::int64_t move = distance;
  if (distanceHigh != nullptr) {
    move = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
        static_cast<DWORD>(distance));
  }
  std::int64_t position = 0;
  if (DWORD error = movePointer(file, move, method, distanceHigh == nullptr, &position)) {
    return failWith(error, INVALID_SET_FILE_POINTER);
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  const DWORD low = static_cast<DWORD>(position);
  // A valid position whose low part looks like the failure value says so through the last error.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD method) {
  std::int64_t position = 0;
  if (DWORD error = movePointer(file, distance.QuadPart, method, false, &position)) {
    return fail(error);
  }
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

}  // namespace posix
}  // namespace winport
