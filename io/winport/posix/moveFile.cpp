// MoveFileExW: renames a file or directory. An existing destination stays unless
// MOVEFILE_REPLACE_EXISTING is given, and then only a file that is neither read-only nor open
// is replaced, in one step. Across file systems a file is copied and then removed; a directory
// is not moved. With MOVEFILE_WRITE_THROUGH the call returns once the move is on the disk.
#include <winport/fileapi.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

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

constexpr std::size_t kCopyChunk = std::size_t{64} * 1024;
constexpr DWORD kMoveFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

// The recorded paths of the open handles that a move of `from` to `to` renames, each with its
// new value; made before the move, so that keeping them current afterwards allocates nothing.
using Renames = std::vector<std::pair<std::string*, std::string>>;
Renames renamesOf(const handles::Guard& guard, const std::string& from, const std::string& to) {
  Renames renames;
  for (const auto& entry : handles::entries(guard)) {
    std::string& path = entry.second->path;
    if (path == from || isBelow(path, from)) {
      renames.emplace_back(&path, to + path.substr(from.size()));
    }
  }
  return renames;
}

void apply(Renames& renames) {
  for (auto& rename : renames) rename.first->swap(rename.second);
}

DWORD copyData(int from, int to, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t got = sys::read(from, buffer.data(), buffer.size());
    if (got < 0) return win32ErrorFromErrno(errno);
    if (got == 0) return ERROR_SUCCESS;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = sys::write(to, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (n < 0) return win32ErrorFromErrno(errno);
      put += n;
    }
  }
}

// A rename for file systems that refuse RENAME_NOREPLACE: a file through a new link, which
// cannot replace anything (and goes again if the old name cannot); a directory only after
// finding its destination free.
int renameWithoutReplacing(const char* from, const char* to, bool directory) {
  if (!directory) {
    if (sys::link(from, to) != 0) return -1;
    if (sys::unlink(from) == 0) return 0;
    const int error = errno;
    sys::unlink(to);
    errno = error;
    return -1;
  }
  struct stat info;
  if (sys::lstat(to, &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return sys::rename(from, to);
}

// Renames `from` to `to` unless `to` exists (EEXIST then).
int renameIfFree(const char* from, const char* to, bool directory) {
  const int result = sys::renameNoReplace(from, to);
  // A file system (or kernel) without RENAME_NOREPLACE refuses the flag itself.
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    return renameWithoutReplacing(from, to, directory);
  }
  return result;
}

// Puts `from` in the place of the existing file `to` in one step: a file by a rename; a
// directory, which a rename does not put over a file, by trading places with the file and then
// removing it. A file that cannot be removed so trades back, and the move fails.
int renameOver(const char* from, const char* to, bool directory) {
  if (!directory) return sys::rename(from, to);
  if (sys::renameExchange(from, to) == 0) {
    if (sys::unlink(from) == 0 || errno == ENOENT) return 0;
    const int error = errno;
    sys::renameExchange(from, to);
    errno = error;
    return -1;
  }
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // Without the exchange the file must go first; a file system of its own cannot take the
  // directory, and then the file stays.
  struct stat source, target;
  if (sys::lstat(from, &source) != 0 || sys::lstat(to, &target) != 0) return -1;
  if (source.st_dev != target.st_dev) {
    errno = EXDEV;
    return -1;
  }
  if (sys::unlink(to) != 0) return -1;
  return sys::rename(from, to);
}

// The name beside `to` that a copy is written under before it takes `to`'s place, so that no
// reader of `to` ever sees half a copy.
std::string stagingNameFor(const WinPath& to) {
  static std::atomic<unsigned long> serial{0};
  return std::string(parentOf(to).system()) + "/.winport-move-" + std::to_string(sys::getpid()) +
         "-" + std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
}

// Copies the file `from` (its data, mode, times and kept attributes) to `to`, which it replaces
// when `replace` is set, then removes `from`. A copy that fails leaves no trace beside `to`.
DWORD copyAcross(const WinPath& from, const WinPath& to, const struct stat& info, bool replace) {
  std::vector<char> buffer(kCopyChunk);
  const std::string staging = stagingNameFor(to);
  struct stat existing;
  if (!replace && sys::lstat(to.system(), &existing) == 0) return ERROR_ALREADY_EXISTS;
  Descriptor source(sys::open(from.system(), O_RDONLY | O_NOFOLLOW));
  if (!source.valid()) return pathError(from, errno);
  const mode_t mode = info.st_mode & 07777;
  Descriptor target(sys::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode | S_IWUSR));
  if (!target.valid()) return pathError(to, errno);
  DWORD error = copyData(source.get(), target.get(), buffer);
  if (!error) {
    storeAttributes(target.get(), storedAttributes(source.get()));
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (sys::fchmod(target.get(), mode) != 0 || sys::futimens(target.get(), times) != 0 ||
        sys::fsync(target.get()) != 0) {
      error = win32ErrorFromErrno(errno);
    }
  }
  if (!error) {
    const int placed = replace ? sys::rename(staging.c_str(), to.system())
                               : renameIfFree(staging.c_str(), to.system(), false);
    if (placed != 0) error = errno == EEXIST ? ERROR_ALREADY_EXISTS : pathError(to, errno);
  }
  if (error) {
    sys::unlink(staging.c_str());
    return error;
  }
  // As on Windows, a source that cannot be deleted after the copy (a read-only file is one)
  // stays, and the move still succeeds.
  if (!isReadOnly(info)) sys::unlink(from.system());
  return ERROR_SUCCESS;
}

DWORD renameError(const WinPath& to, int error) {
  return error == EEXIST || error == ENOTEMPTY ? ERROR_ALREADY_EXISTS : pathError(to, error);
}

bool isOrLinksToDirectory(const WinPath& path, const struct stat& info) {
  struct stat target;
  return S_ISDIR(info.st_mode) ||
         (S_ISLNK(info.st_mode) && sys::stat(path.system(), &target) == 0 &&
          S_ISDIR(target.st_mode));
}

// What keeps the existing `to` from being replaced: Windows replaces only a file that is not
// read-only and that no handle holds open, whatever the handle shares.
DWORD replaceError(const handles::Guard& guard, const WinPath& to, const struct stat& target) {
  if (isOrLinksToDirectory(to, target)) return ERROR_ACCESS_DENIED;
  if (to.trailingSeparator) return ERROR_INVALID_NAME;
  if (!S_ISLNK(target.st_mode) && isReadOnly(target)) return ERROR_ACCESS_DENIED;
  if (anotherOpen(guard, FileIdentity{target.st_dev, target.st_ino})) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// What keeps the source from moving: the handles open on it or below it, and the current
// directory.
DWORD sourceError(const handles::Guard& guard, const WinPath& from, const WinPath& to,
                  const struct stat& info) {
  const bool directory = S_ISDIR(info.st_mode);
  if (directory && isBelow(to.posix, from.posix)) return ERROR_INVALID_PARAMETER;
  if (directory) {
    if (currentDirectoryWithin(from.posix)) return ERROR_SHARING_VIOLATION;
    if (holdsOpenFilesBelow(guard, from.posix)) return ERROR_ACCESS_DENIED;
  }
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }
  return ERROR_SUCCESS;
}

// Copying across file systems, when the flags allow it: a file only (a directory does not
// leave its volume), and never over a destination that a copy may not overwrite (hidden or
// system).
DWORD moveAcross(const WinPath& from, const WinPath& to, const struct stat& info, DWORD flags,
                 bool replacing) {
  if ((flags & MOVEFILE_COPY_ALLOWED) == 0) return ERROR_NOT_SAME_DEVICE;
  if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (replacing &&
      (storedAttributesAt(to.system()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  return copyAcross(from, to, info, replacing);
}

// The directories whose entries a move changes, each once, opened before the move so that the
// move is made durable in the very directories it changed, after the table's lock is let go.
using Parents = std::array<Descriptor, 2>;
DWORD openParents(const WinPath& from, const WinPath& to, Parents* parents) {
  const WinPath into = parentOf(to);
  const WinPath outOf = parentOf(from);
  (*parents)[0] = Descriptor(sys::open(into.system(), O_RDONLY | O_DIRECTORY));
  if (!(*parents)[0].valid()) return win32ErrorFromErrno(errno);
  if (outOf.posix == into.posix) return ERROR_SUCCESS;
  (*parents)[1] = Descriptor(sys::open(outOf.system(), O_RDONLY | O_DIRECTORY));
  return (*parents)[1].valid() ? ERROR_SUCCESS : win32ErrorFromErrno(errno);
}

// Writes the entries of each opened directory to the disk.
DWORD flushParents(const Parents& parents) {
  for (const Descriptor& fd : parents) {
    if (fd.valid() && sys::fsync(fd.get()) != 0) return win32ErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

// Renames, or copies across file systems, `from` to `to` (both checked already).
DWORD relocate(Renames& renames, const WinPath& from, const WinPath& to, const struct stat& info,
               DWORD flags, bool replacing) {
  const bool directory = S_ISDIR(info.st_mode);
  const int result = replacing ? renameOver(from.system(), to.system(), directory)
                               : renameIfFree(from.system(), to.system(), directory);
  if (result == 0) {
    apply(renames);
    return ERROR_SUCCESS;
  }
  if (errno != EXDEV) return renameError(to, errno);
  return moveAcross(from, to, info, flags, replacing);
}

// Moves `existing` to `replacement`; with MOVEFILE_WRITE_THROUGH, `parents` then holds the
// directories whose entries changed, which a failure to open refuses the move before it is made.
DWORD moveFile(LPCWSTR existing, LPCWSTR replacement, DWORD flags, Parents* parents) {
  if ((flags & ~kMoveFlags) != 0) return ERROR_INVALID_PARAMETER;
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  WinPath from, to;
  if (DWORD error = resolvePath(existing, PathUse::kFile, &from)) return error;
  if (DWORD error = resolvePath(replacement, PathUse::kFile, &to)) return error;
  if (from.isRoot) return ERROR_ACCESS_DENIED;
  // Held from the look at the source to the move, so no open of this process comes between.
  handles::Guard guard;
  struct stat info;
  if (sys::lstat(from.system(), &info) != 0) return pathError(from, errno);
  const bool directory = S_ISDIR(info.st_mode);
  if ((from.trailingSeparator || to.trailingSeparator) && !directory) return ERROR_INVALID_NAME;
  if (from.posix == to.posix) return ERROR_SUCCESS;
  if (to.isRoot) return replace ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS;
  if (DWORD error = sourceError(guard, from, to, info)) return error;

  struct stat target;
  const bool replacing = replace && sys::lstat(to.system(), &target) == 0;
  if (replacing) {
    // Another name of the source itself: nothing to do.
    if (FileIdentity{target.st_dev, target.st_ino} == FileIdentity{info.st_dev, info.st_ino}) {
      return ERROR_SUCCESS;
    }
    if (DWORD error = replaceError(guard, to, target)) return error;
  }
  Renames renames = renamesOf(guard, from.posix, to.posix);
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
    if (DWORD error = openParents(from, to, parents)) return error;
  }
  return relocate(renames, from, to, info, flags, replacing);
}

}  // namespace

namespace posix {

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR replacement, DWORD flags) {
  return guarded(FALSE, [&] {
    Parents parents;
    DWORD error = moveFile(existing, replacement, flags, &parents);
    // Once made, the move is written to the disk outside the table's lock; a failure to write
    // it is still reported.
    if (!error) error = flushParents(parents);
    return error ? fail(error) : TRUE;
  });
}

}  // namespace posix
}  // namespace winport
