// SHFileOperationW with FO_DELETE: silent, permanent removal of files and whole trees. The walk
// works relative to open directory descriptors and never follows a symbolic link nor enters a
// mount, so a link in the tree goes as a link, and a directory swapped for a link mid-walk
// cannot lead it outside. On a drive the named entry itself is reached from the drive's
// directory without following a link either.
#include <winport/fileapi.h>
#include <winport/shellapi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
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

// The error for a directory on the way to the named entry that could not be opened.
DWORD wayError(int error) {
  return error == ENOENT || error == ENOTDIR ? DE_INVALIDFILES : win32ErrorFromErrno(error);
}

// Opens the directory `name` in `dirFd` itself, never the target of a link of that name.
Descriptor openDirectory(int dirFd, const std::string& name) {
  return Descriptor(sys::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
}

// Whether the open directory is where something is mounted, that is, not a plain directory of
// the file system `device`: its content, another file system or another view of this one,
// lives elsewhere.
bool isMountPoint(int dirFd, dev_t device) {
  struct statx status;
  if (sys::statx(dirFd, "", AT_EMPTY_PATH, &status) == 0) {
    return makedev(status.stx_dev_major, status.stx_dev_minor) != device ||
           (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  struct stat info;
  return sys::fstat(dirFd, &info) != 0 || info.st_dev != device;
}

// Calls `visit(dirFd, name, info)` for each entry of the open directory, with the entry's own
// status (a link's, not its target's); entries gone meanwhile are skipped. Stops at the first
// error that `visit` returns, and returns it.
template <typename Visit>
DWORD forEachEntry(int dirFd, Visit visit) {
  std::vector<std::string> names;
  if (!sys::listDirectory(dirFd, &names)) return win32ErrorFromErrno(errno);
  for (const std::string& name : names) {
    struct stat info;
    if (sys::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return win32ErrorFromErrno(errno);
    }
    if (DWORD error = visit(dirFd, name, info)) return error;
  }
  return ERROR_SUCCESS;
}

// What in the tree of the open directory would stop its removal: a file that an open handle
// keeps (`busy`) gives ERROR_SHARING_VIOLATION, a mount ERROR_ACCESS_DENIED.
DWORD findObstacle(int dirFd, dev_t device, const std::vector<FileIdentity>& busy) {
  return forEachEntry(dirFd, [&](int parentFd, const std::string& name, const struct stat& info) {
    if (std::find(busy.begin(), busy.end(), FileIdentity{info.st_dev, info.st_ino}) != busy.end()) {
      return ERROR_SHARING_VIOLATION;
    }
    if (!S_ISDIR(info.st_mode)) return ERROR_SUCCESS;
    const Descriptor dir = openDirectory(parentFd, name);
    if (!dir.valid()) return ERROR_SUCCESS;  // gone or swapped: the removal sees to it
    return isMountPoint(dir.get(), device) ? ERROR_ACCESS_DENIED
                                           : findObstacle(dir.get(), device, busy);
  });
}

// Removes the non-directory `name` in `dirFd` unless an open handle keeps it.
DWORD removeFile(int dirFd, const std::string& name) {
  handles::Guard guard;
  struct stat info;
  if (sys::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }
  if (sys::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return ERROR_SUCCESS;
  return removalError(errno);
}

DWORD removeEntry(int dirFd, const std::string& name, const struct stat& info,
                  const std::string& posixPath, dev_t device);

// Removes the directory `name` in `dirFd` with everything below it.
DWORD removeTree(int dirFd, const std::string& name, const struct stat& info,
                 const std::string& posixPath, dev_t device) {
  const Descriptor dir = openDirectory(dirFd, name);
  if (!dir.valid()) {
    // Swapped for a link or a file since it was looked at: remove that instead, as itself.
    if (errno == ELOOP || errno == ENOTDIR) return removeFile(dirFd, name);
    return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }
  if (isMountPoint(dir.get(), device)) return ERROR_ACCESS_DENIED;
  if (isReadOnly(info)) sys::fchmod(dir.get(), (info.st_mode | S_IWUSR) & 07777);
  const DWORD error = forEachEntry(
      dir.get(), [&](int parentFd, const std::string& child, const struct stat& status) {
        return removeEntry(parentFd, child, status, posixPath + "/" + child, device);
      });
  if (error) return error;
  if (sys::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
    return ERROR_SUCCESS;
  }
  return errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : removalError(errno);
}

DWORD removeEntry(int dirFd, const std::string& name, const struct stat& info,
                  const std::string& posixPath, dev_t device) {
  seam::beforeRemoval(posixPath);
  return S_ISDIR(info.st_mode) ? removeTree(dirFd, name, info, posixPath, device)
                               : removeFile(dirFd, name);
}

// Refuses the removal of the directory `name` in `dirFd` up front when the walk would stop
// inside it, so that nothing of the tree goes: the current directory lies in it, an open
// handle keeps a file of it (by whatever name it was opened), or a mount lies in it.
DWORD checkTreeFree(int dirFd, const std::string& name, const std::string& posixDir, dev_t device) {
  if (currentDirectoryWithin(posixDir)) return ERROR_SHARING_VIOLATION;
  std::vector<FileIdentity> busy;
  {
    handles::Guard guard;
    busy = filesBlockingDeletion(guard);
  }
  if (busy.empty()) return ERROR_SUCCESS;
  const Descriptor dir = openDirectory(dirFd, name);
  if (!dir.valid()) return ERROR_SUCCESS;  // the removal sees what became of it
  return isMountPoint(dir.get(), device) ? ERROR_ACCESS_DENIED
                                         : findObstacle(dir.get(), device, busy);
}

// Opens the directory holding the path's last name into `*parent` and gives that name. On a
// drive the directory is reached from the drive's own one name at a time, never through a
// link: a link inside the drive may point anywhere, and a removal must not follow it there.
DWORD openParent(const WinPath& path, Descriptor* parent, std::string* leaf) {
  const std::size_t slash = path.posix.rfind('/');
  *leaf = path.posix.substr(slash + 1);
  if (path.driveLength == 0) {
    const std::string directory = parentOf(path.posix);
    *parent = Descriptor(sys::open(directory.c_str(), O_RDONLY | O_DIRECTORY));
    return parent->valid() ? ERROR_SUCCESS : wayError(errno);
  }
  const std::string drive = path.posix.substr(0, path.driveLength);
  *parent = Descriptor(sys::open(drive.c_str(), O_RDONLY | O_DIRECTORY));
  if (!parent->valid()) return wayError(errno);
  std::size_t start = path.posix[path.driveLength] == '/' ? path.driveLength + 1 : path.driveLength;
  for (std::size_t end; (end = path.posix.find('/', start)) <= slash; start = end + 1) {
    const std::string name = path.posix.substr(start, end - start);
    Descriptor next = openDirectory(parent->get(), name);
    if (!next.valid()) {
      const int error = errno;
      struct stat info;
      const bool link =
          sys::fstatat(parent->get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode);
      return link ? ERROR_ACCESS_DENIED : wayError(error);
    }
    *parent = std::move(next);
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
  Descriptor parent;
  std::string leaf;
  if (DWORD error = openParent(path, &parent, &leaf)) return error;
  struct stat parentInfo, info;
  if (sys::fstat(parent.get(), &parentInfo) != 0) return win32ErrorFromErrno(errno);
  if (sys::fstatat(parent.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    if (DWORD error = checkTreeFree(parent.get(), leaf, path.posix, parentInfo.st_dev)) {
      return error;
    }
  } else if (path.trailingSeparator) {
    return ERROR_INVALID_NAME;
  }
  return removeEntry(parent.get(), leaf, info, path.posix, parentInfo.st_dev);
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
