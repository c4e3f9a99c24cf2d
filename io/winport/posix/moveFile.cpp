// MoveFileExW: renames a file or directory without ever replacing what is at the destination.
// Across file systems a file is copied and then removed; a directory is not moved.
#include <winport/fileapi.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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

constexpr std::size_t kCopyChunk = 64 * 1024;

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

// Copies the file `from` to the new file `to` (its data, mode, times and kept attributes), then
// removes `from`; a copy that fails leaves no trace at `to`.
DWORD copyAcross(const WinPath& from, const WinPath& to, const struct stat& info) {
  std::vector<char> buffer(kCopyChunk);
  Descriptor source(sys::open(from.posix.c_str(), O_RDONLY | O_NOFOLLOW));
  if (!source.valid()) return pathError(from, errno);
  const mode_t mode = info.st_mode & 07777;
  Descriptor target(sys::open(to.posix.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode | S_IWUSR));
  if (!target.valid()) return errno == EEXIST ? ERROR_ALREADY_EXISTS : pathError(to, errno);
  DWORD error = copyData(source.get(), target.get(), buffer);
  if (!error) {
    storeAttributes(target.get(), storedAttributes(source.get()));
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (sys::fchmod(target.get(), mode) != 0 || sys::futimens(target.get(), times) != 0 ||
        sys::fsync(target.get()) != 0) {
      error = win32ErrorFromErrno(errno);
    }
  }
  if (error) {
    sys::unlink(to.posix.c_str());
    return error;
  }
  // As on Windows, a source that cannot be removed after the copy does not fail the move.
  sys::unlink(from.posix.c_str());
  return ERROR_SUCCESS;
}

// A rename for file systems that refuse RENAME_NOREPLACE: a file through a new link, which
// cannot replace anything (and goes again if the old name cannot); a directory only after
// finding its destination free.
int renameWithoutReplacing(const WinPath& from, const WinPath& to, bool directory) {
  if (!directory) {
    if (sys::link(from.posix.c_str(), to.posix.c_str()) != 0) return -1;
    if (sys::unlink(from.posix.c_str()) == 0) return 0;
    const int error = errno;
    sys::unlink(to.posix.c_str());
    errno = error;
    return -1;
  }
  struct stat info;
  if (sys::lstat(to.posix.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return sys::rename(from.posix.c_str(), to.posix.c_str());
}

DWORD renameError(const WinPath& to, int error) {
  return error == EEXIST || error == ENOTEMPTY ? ERROR_ALREADY_EXISTS : pathError(to, error);
}

DWORD moveFile(LPCWSTR existing, LPCWSTR replacement, DWORD flags) {
  if ((flags & ~MOVEFILE_COPY_ALLOWED) != 0) return ERROR_INVALID_PARAMETER;
  WinPath from, to;
  if (DWORD error = resolvePath(existing, PathUse::kFile, &from)) return error;
  if (DWORD error = resolvePath(replacement, PathUse::kFile, &to)) return error;
  if (from.isRoot) return ERROR_ACCESS_DENIED;
  // Held from the look at the source to the move, so no open of this process comes between.
  handles::Guard guard;
  struct stat info;
  if (sys::lstat(from.posix.c_str(), &info) != 0) return pathError(from, errno);
  const bool directory = S_ISDIR(info.st_mode);
  if ((from.trailingSeparator || to.trailingSeparator) && !directory) return ERROR_INVALID_NAME;
  if (from.posix == to.posix) return ERROR_SUCCESS;
  if (to.isRoot) return ERROR_ALREADY_EXISTS;
  if (directory && isBelow(to.posix, from.posix)) return ERROR_INVALID_PARAMETER;
  if (directory) {
    if (currentDirectoryWithin(from.posix)) return ERROR_SHARING_VIOLATION;
    if (holdsOpenFilesBelow(guard, from.posix)) return ERROR_ACCESS_DENIED;
  }
  if (deleteBlocked(guard, FileIdentity{info.st_dev, info.st_ino})) {
    return ERROR_SHARING_VIOLATION;
  }

  Renames renames = renamesOf(guard, from.posix, to.posix);
  int result = sys::renameNoReplace(from.posix.c_str(), to.posix.c_str());
  // A file system (or kernel) without RENAME_NOREPLACE refuses the flag itself.
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    result = renameWithoutReplacing(from, to, directory);
  }
  if (result == 0) {
    apply(renames);
    return ERROR_SUCCESS;
  }
  if (errno != EXDEV) return renameError(to, errno);
  if (directory || (flags & MOVEFILE_COPY_ALLOWED) == 0 || !S_ISREG(info.st_mode)) {
    return ERROR_NOT_SAME_DEVICE;
  }
  return copyAcross(from, to, info);
}

}  // namespace

namespace posix {

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR replacement, DWORD flags) {
  return guarded(FALSE, [&] {
    const DWORD error = moveFile(existing, replacement, flags);
    return error ? fail(error) : TRUE;
  });
}

}  // namespace posix
}  // namespace winport
