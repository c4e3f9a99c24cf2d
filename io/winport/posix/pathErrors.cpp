#include "pathErrors.h"

#include <winport/errors.h>

#include <cerrno>

#include "errnoMap.h"
#include "posixCalls.h"

namespace winport {

DWORD missingPathError(const WinPath& path) {
  struct stat info;
  if (path.isRoot) return ERROR_PATH_NOT_FOUND;
  if (sys::stat(parentOf(path).system(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return ERROR_PATH_NOT_FOUND;
  }
  if (path.trailingSeparator && sys::lstat(path.system(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    return ERROR_INVALID_NAME;
  }
  return ERROR_FILE_NOT_FOUND;
}

DWORD pathError(const WinPath& path, int error) {
  if (error == ENOENT || error == ENOTDIR) return missingPathError(path);
  return win32ErrorFromErrno(error);
}

}  // namespace winport
