// CreateDirectoryW and RemoveDirectoryW.
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>

#include "errnoMap.h"
#include "failure.h"
#include "guarded.h"
#include "handles.h"
#include "pathErrors.h"
#include "posixCalls.h"
#include "sharing.h"
#include "storedAttributes.h"
#include "win32Calls.h"
#include "winPath.h"

namespace winport {
namespace {

DWORD createDirectory(LPCWSTR name) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kNewDirectory, &path)) return error;
  if (path.isRoot) return ERROR_ALREADY_EXISTS;
  if (sys::mkdir(path.system(), 0777) == 0) return ERROR_SUCCESS;
  switch (errno) {
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return win32ErrorFromErrno(errno);
  }
}

// A link to a directory is removed as a link, its target untouched.
DWORD removeDirectoryLink(const WinPath& path) {
  struct stat target;
  if (sys::stat(path.system(), &target) != 0 || !S_ISDIR(target.st_mode)) {
    return ERROR_DIRECTORY;
  }
  return sys::unlink(path.system()) == 0 ? ERROR_SUCCESS : pathError(path, errno);
}

DWORD removeDirectory(LPCWSTR name) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kFile, &path)) return error;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  handles::Guard guard;
  struct stat info;
  if (sys::lstat(path.system(), &info) != 0) return pathError(path, errno);
  if (S_ISLNK(info.st_mode)) return removeDirectoryLink(path);
  if (!S_ISDIR(info.st_mode)) return ERROR_DIRECTORY;
  if (isReadOnly(info)) return ERROR_ACCESS_DENIED;
  if (currentDirectoryWithin(path.posix)) return ERROR_SHARING_VIOLATION;
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }
  if (sys::rmdir(path.system()) == 0) return ERROR_SUCCESS;
  return errno == ENOENT ? pathError(path, errno) : removalErrorFromErrno(errno);
}

}  // namespace

namespace posix {

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
  return guarded(FALSE, [&] {
    const DWORD error = createDirectory(name);
    return error ? fail(error) : TRUE;
  });
}

BOOL RemoveDirectoryW(LPCWSTR name) {
  return guarded(FALSE, [&] {
    const DWORD error = removeDirectory(name);
    return error ? fail(error) : TRUE;
  });
}

}  // namespace posix
}  // namespace winport
