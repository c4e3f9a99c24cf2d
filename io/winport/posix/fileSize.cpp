// GetFileSize, GetFileSizeEx and SetEndOfFile.
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>

#include "errnoMap.h"
#include "failure.h"
#include "handles.h"
#include "posixCalls.h"
#include "sharing.h"
#include "win32Calls.h"

namespace winport {
namespace {

// The file's size into `*size` (a directory's is 0); ERROR_SUCCESS or the error.
DWORD sizeOf(HANDLE handle, ULONGLONG* size) {
  const OpenFilePtr file = handles::find(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  struct stat info;
  if (sys::fstat(file->fd.get(), &info) != 0) return win32ErrorFromErrno(errno);
  *size = file->holdsData() ? static_cast<ULONGLONG>(info.st_size) : 0;
  return ERROR_SUCCESS;
}

}  // namespace

namespace posix {

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  ULONGLONG size = 0;
  if (DWORD error = sizeOf(file, &size)) return failWith(error, INVALID_FILE_SIZE);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  const DWORD low = static_cast<DWORD>(size);
  // A valid low part that looks like the failure value says so through the last error.
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  ULONGLONG bytes = 0;
  if (DWORD error = sizeOf(file, &bytes)) return fail(error);
  if (size == nullptr) return fail(ERROR_INVALID_PARAMETER);
  size->QuadPart = static_cast<LONGLONG>(bytes);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
  const OpenFilePtr file = handles::find(handle);
  if (!file) return fail(ERROR_INVALID_HANDLE);
  if (!writesData(file->access)) return fail(ERROR_ACCESS_DENIED);
  if (!file->holdsData()) return fail(ERROR_INVALID_PARAMETER);
  const off_t position = sys::lseek(file->fd.get(), 0, SEEK_CUR);
  if (position < 0) return fail(win32ErrorFromErrno(errno));
  if (sys::ftruncate(file->fd.get(), position) != 0) return fail(win32ErrorFromErrno(errno));
  return TRUE;
}

}  // namespace posix
}  // namespace winport
