// GetFileAttributesW, GetFileAttributesExW and SetFileAttributesW. A query follows links; a
// change does not, and a link keeps no attributes of its own. Open handles never get in the way.
#include <winport/fileapi.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "descriptor.h"
#include "errnoMap.h"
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
  if (sys::stat(path.system(), info) != 0) return pathError(path, errno);
  if (path.trailingSeparator && !S_ISDIR(info->st_mode)) return ERROR_INVALID_NAME;
  *attributes = attributesOf(*info, storedAttributesAt(path.system()));
  return ERROR_SUCCESS;
}

// The attributes that a change asks for and that are kept: read-only in the mode, hidden, system
// and temporary beside the file. The others (archive, normal and the rest) are not kept.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | kStoredAttributes;

// A link has nothing to change: only what it reports already is granted.
DWORD changeLink(const WinPath& path, DWORD attributes) {
  struct stat info;
  if (sys::lstat(path.system(), &info) != 0) return pathError(path, errno);
  return (attributes & kKeptAttributes) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The mode of a file of `info` that is read-only exactly when `readOnly`: no one may write it,
// or else its owner may.
mode_t modeFor(const struct stat& info, bool readOnly) {
  const mode_t mode = info.st_mode & 07777;
  return readOnly ? mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
}

DWORD changeAttributes(LPCWSTR name, DWORD attributes) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kFile, &path)) return error;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  // Opened without following a link, so that the change reaches the named file itself; a FIFO
  // does not wait for a writer.
  Descriptor file(sys::open(path.system(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) {
    if (errno == ELOOP) return changeLink(path, attributes);
    return errno == ENXIO ? ERROR_ACCESS_DENIED : pathError(path, errno);
  }
  struct stat info;
  if (sys::fstat(file.get(), &info) != 0) return win32ErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (path.trailingSeparator && !S_ISDIR(info.st_mode)) return ERROR_INVALID_NAME;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly != isReadOnly(info) && sys::fchmod(file.get(), modeFor(info, readOnly)) != 0) {
    return win32ErrorFromErrno(errno);
  }
  // Where the file system keeps no extended attributes, the other bits are simply not kept.
  storeAttributes(file.get(), attributes);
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

BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  return guarded(FALSE, [&] {
    const DWORD error = changeAttributes(name, attributes);
    return error ? fail(error) : TRUE;
  });
}

}  // namespace posix
}  // namespace winport
