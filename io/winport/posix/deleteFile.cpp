// DeleteFileW: removes a file, or a link to a file as a link; never a directory or a link to
// one (RemoveDirectoryW removes those), a read-only file or a file that an open handle does not
// share for deletion.
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>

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

bool linksToDirectory(const WinPath& path, const struct stat& info) {
  struct stat target;
  return S_ISLNK(info.st_mode) && sys::stat(path.system(), &target) == 0 && S_ISDIR(target.st_mode);
}

DWORD deleteFile(LPCWSTR name) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kFile, &path)) return error;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  // Held from the look at the file to its removal, so no open of this process comes between.
  handles::Guard guard;
  struct stat info;
  if (sys::lstat(path.system(), &info) != 0) return pathError(path, errno);
  if (S_ISDIR(info.st_mode) || linksToDirectory(path, info)) return ERROR_ACCESS_DENIED;
  if (path.trailingSeparator) return ERROR_INVALID_NAME;
  if (!S_ISLNK(info.st_mode) && isReadOnly(info)) return ERROR_ACCESS_DENIED;
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }
  if (sys::unlink(path.system()) != 0) return pathError(path, errno);
  return ERROR_SUCCESS;
}

}  // namespace

namespace posix {

BOOL DeleteFileW(LPCWSTR name) {
  return guarded(FALSE, [&] {
    const DWORD error = deleteFile(name);
    return error ? fail(error) : TRUE;
  });
}

}  // namespace posix
}  // namespace winport
