// SHFileOperationW with FO_DELETE: silent, permanent removal of files and whole trees. The walk
// works relative to open directory descriptors and never follows a symbolic link, so a link in
// the tree goes as a link, and a directory swapped for a link mid-walk cannot lead it outside.
#include <winport/fileapi.h>
#include <winport/shellapi.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include <vcore/vx_wstring.h>

#include "errnoMap.h"
#include "handles.h"
#include "posixCalls.h"
#include "seam.h"
#include "sharing.h"
#include "storedAttributes.h"
#include "winPath.h"

namespace winport {
namespace {

std::vector<vcore::vx_wstring> namesOf(LPCWSTR list) {
  std::vector<vcore::vx_wstring> names;
  for (const WCHAR* name = list; *name != 0;) {
    names.emplace_back(vcore::make_view(name));
    name += names.back().size() + 1;
  }
  return names;
}

bool holdsWildcard(const vcore::vx_wstring& name) {
  return name.find('*') != vcore::vx_wstring::npos || name.find('?') != vcore::vx_wstring::npos;
}

DWORD removalError(int error) {
  return error == ENOTDIR ? ERROR_DIRECTORY : win32ErrorFromErrno(error);
}

// Removes the non-directory `name` in `dirFd`, whose status `info` was read under `guard`,
// unless an open handle keeps it.
DWORD unlinkUnlessBlocked(const handles::Guard& guard, int dirFd, const std::string& name,
                          const struct stat& info) {
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }
  if (sys::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return ERROR_SUCCESS;
  return removalError(errno);
}

// Removes the non-directory `name` in `dirFd` unless an open handle keeps it.
DWORD removeFile(int dirFd, const std::string& name) {
  handles::Guard guard;
  struct stat info;
  if (sys::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }
  return unlinkUnlessBlocked(guard, dirFd, name, info);
}

DWORD removeEntry(int dirFd, const std::string& name, const std::string& posixPath);

// Removes the directory `name` in `dirFd` with everything below it.
DWORD removeTree(int dirFd, const std::string& name, const std::string& posixPath,
                 const struct stat& info) {
  Descriptor dir(sys::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (!dir.valid()) {
    // Swapped for a link or a file since it was looked at: remove that instead, as itself.
    if (errno == ELOOP || errno == ENOTDIR) return removeFile(dirFd, name);
    return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }
  if (isReadOnly(info)) sys::fchmod(dir.get(), (info.st_mode | S_IWUSR) & 07777);
  std::vector<std::string> children;
  if (!sys::listDirectory(dir.get(), &children)) return win32ErrorFromErrno(errno);
  for (const std::string& child : children) {
    if (DWORD error = removeEntry(dir.get(), child, posixPath + "/" + child)) return error;
  }
  if (sys::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
    return ERROR_SUCCESS;
  }
  return errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : removalError(errno);
}

// One look at the entry decides: a non-directory goes under the same guard as that look, so
// no open by another thread comes between; a directory is walked without holding it.
DWORD removeEntry(int dirFd, const std::string& name, const std::string& posixPath) {
  seam::beforeRemoval(posixPath);
  struct stat info;
  {
    handles::Guard guard;
    if (sys::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
    }
    if (!S_ISDIR(info.st_mode)) return unlinkUnlessBlocked(guard, dirFd, name, info);
  }
  return removeTree(dirFd, name, posixPath, info);
}

// Refuses the removal of a tree up front when an open handle inside it would stop the walk,
// so that nothing of the tree goes.
DWORD checkTreeFree(const std::string& posixDir) {
  handles::Guard guard;
  if (currentDirectoryWithin(posixDir) || deleteBlockedBelow(guard, posixDir)) {
    return ERROR_SHARING_VIOLATION;
  }
  return ERROR_SUCCESS;
}

// Removes one named file or tree; 0 or the shell's result code.
DWORD deleteNamed(const vcore::vx_wstring& name) {
  WinPath path;
  if (DWORD error = resolvePath(name.c_str(), PathUse::kFile, &path)) {
    return error == ERROR_PATH_NOT_FOUND ? DE_INVALIDFILES : error;
  }
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  const std::string parent = parentOf(path.posix);
  Descriptor parentDir(sys::open(parent.c_str(), O_RDONLY | O_DIRECTORY));
  if (!parentDir.valid()) {
    return errno == ENOENT || errno == ENOTDIR ? DE_INVALIDFILES : win32ErrorFromErrno(errno);
  }
  const std::string leaf = path.posix.substr(parent == "/" ? 1 : parent.size() + 1);
  struct stat info;
  if (sys::fstatat(parentDir.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    if (DWORD error = checkTreeFree(path.posix)) return error;
  } else if (path.trailingSeparator) {
    return ERROR_INVALID_NAME;
  }
  return removeEntry(parentDir.get(), leaf, path.posix);
}

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  const seam::Entry entry = seam::enter(testing::Call::SHFileOperationW);
  if (operation != nullptr) operation->fAnyOperationsAborted = FALSE;
  if (entry.fail) return static_cast<int>(entry.error);
  if (operation == nullptr || operation->wFunc != FO_DELETE || operation->pFrom == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::vector<vcore::vx_wstring> names = namesOf(operation->pFrom);
  if (names.empty()) return DE_INVALIDFILES;
  for (const vcore::vx_wstring& name : names) {
    if (holdsWildcard(name)) return ERROR_INVALID_NAME;
  }
  for (const vcore::vx_wstring& name : names) {
    if (DWORD error = deleteNamed(name)) return static_cast<int>(error);
  }
  return 0;
}

}  // namespace winport
