// GetFileAttributesW and GetFileAttributesExW. Links are followed, and open handles never get
// in the way of a query.
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "failure.h"
#include "fileTime.h"
#include "guarded.h"
#include "pathErrors.h"
#include "posixCalls.h"
#include "storedAttributes.h"
#include "win32Calls.h"
#include "winPath.h"

namespace winport {
namespace {

// The path's attribute word and status; ERROR_SUCCESS or the error.
DWORD query(LPCWSTR name, DWORD* attributes, struct stat* info) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kFile, &path)) return error;
  if (sys::stat(path.posix.c_str(), info) != 0) return pathError(path, errno);
  if (path.trailingSeparator && !S_ISDIR(info->st_mode)) return ERROR_INVALID_NAME;
  *attributes = attributesOf(*info, storedAttributesAt(path.posix));
  return ERROR_SUCCESS;
}

}  // namespace

namespace posix {

DWORD GetFileAttributesW(LPCWSTR name) {
  return guarded(INVALID_FILE_ATTRIBUTES, [&] {
    DWORD attributes = 0;
    struct stat info;
    if (DWORD error = query(name, &attributes, &info)) {
      return failWith(error, INVALID_FILE_ATTRIBUTES);
    }
    return attributes;
  });
}

BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return guarded(FALSE, [&] {
    if (level != GetFileExInfoStandard || info == nullptr) return fail(ERROR_INVALID_PARAMETER);
    DWORD attributes = 0;
    struct stat status;
    if (DWORD error = query(name, &attributes, &status)) return fail(error);
    const std::uint64_t size =
        S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    data->dwFileAttributes = attributes;
    data->ftCreationTime = fileTime(status.st_ctim);
    data->ftLastAccessTime = fileTime(status.st_atim);
    data->ftLastWriteTime = fileTime(status.st_mtim);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
  });
}

}  // namespace posix
}  // namespace winport
