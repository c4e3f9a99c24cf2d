// SHFileOperationW with FO_DELETE: silent, permanent removal of files and whole trees, and of
// what a name with wildcards in its last component matches. The walk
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

#include "directoryStream.h"
#include "dosPattern.h"
#include "errnoMap.h"
#include "guarded.h"
#include "handles.h"
#include "posixCalls.h"
#include "removalHook.h"
#include "sharing.h"
#include "storedAttributes.h"
#include "win32Calls.h"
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

// The error for a directory on the way to the named entry that could not be opened.
DWORD wayError(int error) {
  return error == ENOENT || error == ENOTDIR ? DE_INVALIDFILES : win32ErrorFromErrno(error);
}

// One name of the operation, resolved before anything is removed.
struct Target {
  DWORD error = ERROR_SUCCESS;  // what the name alone earns; the rest is unset then
  WinPath path;
  std::string start;             // the directory the way to the entry's own directory starts at
  std::vector<std::string> way;  // the names from there to the entry's directory
  std::string leaf;              // the entry's name
};

Target failedTarget(DWORD error) {
  Target target;
  target.error = error;
  return target;
}

// The shell's error for a name that does not resolve: a missing way is a missing parent.
DWORD resolveError(DWORD error) { return error == ERROR_PATH_NOT_FOUND ? DE_INVALIDFILES : error; }

// On a drive the way starts at the drive's own directory and goes one name at a time; elsewhere
// it is the entry's directory itself.
Target targetAt(WinPath path) {
  Target target;
  target.path = std::move(path);
  if (target.path.isRoot) {
    target.error = ERROR_ACCESS_DENIED;
    return target;
  }
  const std::string& posix = target.path.posix;
  const std::size_t drive = target.path.driveLength;
  const std::size_t slash = posix.rfind('/');
  target.leaf = posix.substr(slash + 1);
  if (drive == 0) {
    target.start = parentOf(posix);
    return target;
  }
  target.start = posix.substr(0, drive);
  std::size_t start = posix[drive] == '/' ? drive + 1 : drive;
  for (std::size_t end; (end = posix.find('/', start)) <= slash; start = end + 1) {
    target.way.push_back(posix.substr(start, end - start));
  }
  return target;
}

Target targetOf(const vcore::vx_wstring& name) {
  WinPath path;
  if (DWORD error = resolvePath(name.c_str(), PathUse::kFile, &path)) {
    return failedTarget(resolveError(error));
  }
  return targetAt(std::move(path));
}

// How many units of `name` come before its last component: up to its last separator, or past a
// drive letter and its colon; 0 for a bare name.
std::size_t directoryPartOf(const vcore::vx_wstring& name) {
  for (std::size_t end = name.size(); end > 0; --end) {
    if (name[end - 1] == '\\' || name[end - 1] == '/') return end;
  }
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

// Whether the entry `name` of the open directory is (or links to) a directory.
bool isDirectoryEntry(int dirFd, const char* name) {
  struct stat info;
  return sys::fstatat(dirFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Adds the targets that a name with wildcards in its last component stands for: the entries of
// its directory that the pattern matches, directories among them unless `filesOnly`. Wildcards
// in the way to that directory make no valid name; a pattern that matches nothing finds no
// file, while one whose matches are all left out has done its work. ERROR_SUCCESS, or the
// error the name earns instead.
DWORD expandPattern(const vcore::vx_wstring& name, bool filesOnly, std::vector<Target>* targets) {
  const std::size_t split = directoryPartOf(name);
  const vcore::vx_wstring pattern = name.substr(split);
  const vcore::vx_wstring directory = split == 0 ? vcore::from_utf8(".") : name.substr(0, split);
  if (holdsWildcard(directory)) return ERROR_INVALID_NAME;
  WinPath where;
  if (DWORD error = resolvePath(directory.c_str(), PathUse::kFile, &where)) {
    return resolveError(error);
  }
  Descriptor opened(sys::open(where.posix.c_str(), O_RDONLY | O_DIRECTORY));
  if (!opened.valid()) return wayError(errno);
  DirectoryStream stream(std::move(opened));
  if (!stream.valid()) return win32ErrorFromErrno(errno);
  bool matched = false;
  while (const char* entry = stream.next()) {
    if (!matchesPattern(pattern, vcore::from_utf8(entry))) continue;
    matched = true;
    if (filesOnly && isDirectoryEntry(stream.fd(), entry)) continue;
    WinPath match = where;
    if (match.posix != "/") match.posix += '/';
    match.posix += entry;
    match.trailingSeparator = false;
    match.isRoot = false;
    targets->push_back(targetAt(std::move(match)));
  }
  if (errno != 0) return win32ErrorFromErrno(errno);
  return matched ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// What stops the removal of a tree, taken once before anything is removed: the current
// directory, and the files that open handles keep from deletion.
struct Obstacles {
  std::string currentDirectory;
  std::vector<FileIdentity> busy;
};

Obstacles obstaclesNow() {
  Obstacles obstacles;
  obstacles.currentDirectory = sys::getcwd();
  handles::Guard guard;
  obstacles.busy = filesBlockingDeletion(guard);
  return obstacles;
}

// Opens the directory `name` in `dirFd` itself, never the target of a link of that name.
Descriptor openDirectory(int dirFd, const char* name) {
  return Descriptor(sys::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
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

// Calls `visit(dirFd, name, info)` for each entry of the open directory, which it takes over,
// with the entry's own status (a link's, not its target's); entries gone meanwhile are skipped.
// Stops at the first error that `visit` returns, and returns it. `visit` may remove the entry.
template <typename Visit>
DWORD forEachEntry(Descriptor directory, Visit visit) {
  DirectoryStream stream(std::move(directory));
  if (!stream.valid()) return win32ErrorFromErrno(errno);
  while (const char* name = stream.next()) {
    struct stat info;
    if (sys::fstatat(stream.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return win32ErrorFromErrno(errno);
    }
    if (DWORD error = visit(stream.fd(), name, info)) return error;
  }
  return errno == 0 ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
}

// What in the tree of the open directory would stop its removal: a file that an open handle
// keeps (`busy`) gives ERROR_SHARING_VIOLATION, a mount ERROR_ACCESS_DENIED.
DWORD findObstacle(Descriptor directory, dev_t device, const std::vector<FileIdentity>& busy) {
  return forEachEntry(std::move(directory), [&](int parentFd, const char* name,
                                                const struct stat& info) {
    if (std::find(busy.begin(), busy.end(), FileIdentity{info.st_dev, info.st_ino}) != busy.end()) {
      return ERROR_SHARING_VIOLATION;
    }
    if (!S_ISDIR(info.st_mode)) return ERROR_SUCCESS;
    Descriptor dir = openDirectory(parentFd, name);
    if (!dir.valid()) return ERROR_SUCCESS;  // gone or swapped: the removal sees to it
    return isMountPoint(dir.get(), device) ? ERROR_ACCESS_DENIED
                                           : findObstacle(std::move(dir), device, busy);
  });
}

// Removes the non-directory `name` in `dirFd` unless an open handle keeps it. The entry is
// looked at, under the table's lock, only when some open handle keeps a file from deletion.
DWORD removeFile(int dirFd, const char* name) {
  handles::Guard guard;
  if (anyDeleteBlocked(guard)) {
    struct stat info;
    if (sys::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
    }
    if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
      return ERROR_SHARING_VIOLATION;
    }
  }
  if (sys::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return ERROR_SUCCESS;
  return removalErrorFromErrno(errno);
}

DWORD removeEntry(int dirFd, const char* name, const struct stat& info, const WalkPath& path,
                  dev_t device);

// Removes every entry of the open directory, which it takes over. An entry that the listing
// shows to be no directory goes without being looked at first; any other is looked at to learn
// what it is. Entries gone meanwhile are skipped.
DWORD removeEntries(Descriptor directory, const WalkPath& path, dev_t device) {
  DirectoryStream stream(std::move(directory));
  if (!stream.valid()) return win32ErrorFromErrno(errno);
  while (const char* name = stream.next()) {
    const WalkPath childPath{&path, name};
    if (stream.listedAsNonDirectory()) {
      beforeRemoval(childPath);
      if (DWORD error = removeFile(stream.fd(), name)) return error;
      continue;
    }
    struct stat info;
    if (sys::fstatat(stream.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return win32ErrorFromErrno(errno);
    }
    if (DWORD error = removeEntry(stream.fd(), name, info, childPath, device)) return error;
  }
  return errno == 0 ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
}

// Removes the directory `name` in `dirFd` with everything below it.
DWORD removeTree(int dirFd, const char* name, const struct stat& info, const WalkPath& path,
                 dev_t device) {
  Descriptor dir = openDirectory(dirFd, name);
  if (!dir.valid()) {
    // Swapped for a link or a file since it was looked at: remove that instead, as itself.
    if (errno == ELOOP || errno == ENOTDIR) return removeFile(dirFd, name);
    return errno == ENOENT ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
  }
  if (isMountPoint(dir.get(), device)) return ERROR_ACCESS_DENIED;
  if (isReadOnly(info)) sys::fchmod(dir.get(), (info.st_mode | S_IWUSR) & 07777);
  if (DWORD error = removeEntries(std::move(dir), path, device)) return error;
  if (sys::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return ERROR_SUCCESS;
  return removalErrorFromErrno(errno);
}

DWORD removeEntry(int dirFd, const char* name, const struct stat& info, const WalkPath& path,
                  dev_t device) {
  beforeRemoval(path);
  return S_ISDIR(info.st_mode) ? removeTree(dirFd, name, info, path, device)
                               : removeFile(dirFd, name);
}

// Refuses the removal of the directory `name` in `dirFd` up front when the walk would stop
// inside it, so that nothing of the tree goes: the current directory lies in it, an open
// handle keeps a file of it (by whatever name it was opened), or a mount lies in it.
DWORD checkTreeFree(int dirFd, const char* name, const std::string& posixDir, dev_t device,
                    const Obstacles& obstacles) {
  if (isWithin(obstacles.currentDirectory, posixDir)) return ERROR_SHARING_VIOLATION;
  if (obstacles.busy.empty()) return ERROR_SUCCESS;
  Descriptor dir = openDirectory(dirFd, name);
  if (!dir.valid()) return ERROR_SUCCESS;  // the removal sees what became of it
  return isMountPoint(dir.get(), device) ? ERROR_ACCESS_DENIED
                                         : findObstacle(std::move(dir), device, obstacles.busy);
}

// Opens the directory holding the target into `*parent`, never through a link on a drive: a
// link inside the drive may point anywhere, and a removal must not follow it there.
DWORD openParent(const Target& target, Descriptor* parent) {
  *parent = Descriptor(sys::open(target.start.c_str(), O_RDONLY | O_DIRECTORY));
  if (!parent->valid()) return wayError(errno);
  for (const std::string& name : target.way) {
    Descriptor next = openDirectory(parent->get(), name.c_str());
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

// Removes one named file or tree; 0 or the shell's result code. Allocates nothing, unless a
// test's removal hook is set.
DWORD deleteTarget(const Target& target, const Obstacles& obstacles) {
  if (target.error) return target.error;
  Descriptor parent;
  if (DWORD error = openParent(target, &parent)) return error;
  const char* leaf = target.leaf.c_str();
  struct stat parentInfo, info;
  if (sys::fstat(parent.get(), &parentInfo) != 0) return win32ErrorFromErrno(errno);
  if (sys::fstatat(parent.get(), leaf, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    const std::vector<FileIdentity>& busy = obstacles.busy;
    if (std::find(busy.begin(), busy.end(), FileIdentity{info.st_dev, info.st_ino}) != busy.end()) {
      return ERROR_SHARING_VIOLATION;
    }
    if (DWORD error =
            checkTreeFree(parent.get(), leaf, target.path.posix, parentInfo.st_dev, obstacles)) {
      return error;
    }
  } else if (target.path.trailingSeparator) {
    return ERROR_INVALID_NAME;
  }
  const WalkPath path{nullptr, target.path.posix.c_str()};
  return removeEntry(parent.get(), leaf, info, path, parentInfo.st_dev);
}

int shellDelete(SHFILEOPSTRUCTW* operation) {
  if (operation != nullptr) operation->fAnyOperationsAborted = FALSE;
  if (operation == nullptr || operation->wFunc != FO_DELETE || operation->pFrom == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  const std::vector<vcore::vx_wstring> names = namesOf(operation->pFrom);
  if (names.empty()) return DE_INVALIDFILES;
  // All the memory of the removals is taken before the first of them, so that running out of
  // it removes nothing. A name's error still comes only after the names before it are gone.
  const bool filesOnly = (operation->fFlags & FOF_FILESONLY) != 0;
  std::vector<Target> targets;
  targets.reserve(names.size());
  for (const vcore::vx_wstring& name : names) {
    if (!holdsWildcard(name)) {
      targets.push_back(targetOf(name));
    } else if (DWORD error = expandPattern(name, filesOnly, &targets)) {
      targets.push_back(failedTarget(error));
    }
  }
  const Obstacles obstacles = obstaclesNow();
  for (const Target& target : targets) {
    if (DWORD error = deleteTarget(target, obstacles)) return static_cast<int>(error);
  }
  return 0;
}

}  // namespace

namespace posix {

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  return guardedWith([] { return static_cast<int>(ERROR_NOT_ENOUGH_MEMORY); },
                     [&] { return shellDelete(operation); });
}

}  // namespace posix
}  // namespace winport
