// CreateFileW: the five dispositions over the handle table, with Windows' access, share-mode,
// read-only and hidden rules. A directory opens only with FILE_FLAG_BACKUP_SEMANTICS, and then
// only as itself: it is never created, truncated or replaced here. With
// FILE_FLAG_OPEN_REPARSE_POINT a symbolic link opens as itself, by OPEN_EXISTING or OPEN_ALWAYS
// only; such a handle transfers nothing.
#include <winport/fileapi.h>

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include "descriptorLimit.h"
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

constexpr int kOpenAttempts = 8;

struct Request {
  DWORD access;  // expanded
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

// The descriptor that an open produced and whether the file was there before.
struct Opened {
  Descriptor fd;
  bool existed = false;
  bool link = false;  // the descriptor is a symbolic link's own
};

bool truncates(DWORD disposition) {
  return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

bool creates(DWORD disposition) {
  return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

bool backupSemantics(const Request& request) {
  return (request.flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
}

bool opensLinks(const Request& request) {
  return (request.flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
}

// TRUNCATE_EXISTING asks for GENERIC_WRITE itself, before any name is looked at.
bool validRequest(DWORD access, DWORD disposition) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return false;
  return disposition != TRUNCATE_EXISTING || (access & GENERIC_WRITE) != 0;
}

int openMode(const Request& request) {
  const bool write = writesData(request.access) || truncates(request.disposition);
  const int mode = !write ? O_RDONLY : readsData(request.access) ? O_RDWR : O_WRONLY;
  // Non-blocking, so that a FIFO cannot hang the open; such files are refused right after.
  return mode | O_NOCTTY | O_NONBLOCK | (opensLinks(request) ? O_NOFOLLOW : 0);
}

bool isDirectory(const WinPath& path) {
  struct stat info;
  return sys::stat(path.system(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A directory, or a FIFO without a reader or a socket (ENXIO): none of them opens as a file.
DWORD openError(const WinPath& path, int error) {
  return error == EISDIR || error == ENXIO ? ERROR_ACCESS_DENIED : pathError(path, error);
}

// Opens what the path names with `mode`; with backup semantics a directory too, which the
// system lets no one write through a descriptor, so it opens for reading whatever was asked.
int openDirectoryOrFile(const char* posix, int mode, const Request& request) {
  const int fd = sys::open(posix, mode);
  if (fd >= 0 || errno != EISDIR || !backupSemantics(request)) return fd;
  return sys::open(posix, O_RDONLY | O_DIRECTORY | (mode & O_NOFOLLOW));
}

// Opens what the path names, as openDirectoryOrFile does; when the request opens links
// themselves and the name is a link, the link, which only a disposition that keeps what is
// there may open.
DWORD openExisting(const WinPath& path, int mode, const Request& request, Opened* opened) {
  opened->fd = Descriptor(openDirectoryOrFile(path.system(), mode, request));
  if (opened->fd.valid() || errno != ELOOP || !opensLinks(request)) return ERROR_SUCCESS;
  if (request.disposition != OPEN_EXISTING && request.disposition != OPEN_ALWAYS) {
    return ERROR_ACCESS_DENIED;
  }
  opened->fd = Descriptor(sys::open(path.system(), O_PATH | O_NOFOLLOW));
  opened->link = opened->fd.valid();
  return ERROR_SUCCESS;
}

// Opens or creates the file as the disposition says. Whether it existed is decided by the
// outcome of an exclusive creation, so no other party can slip in between.
DWORD openOrCreate(const WinPath& path, const Request& request, Opened* opened) {
  const int mode = openMode(request);
  const mode_t permissions = (request.flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  const char* posix = path.system();
  switch (request.disposition) {
    case CREATE_NEW:
      opened->fd = Descriptor(sys::open(posix, mode | O_CREAT | O_EXCL, permissions));
      if (opened->fd.valid()) return ERROR_SUCCESS;
      if (errno != EEXIST) return openError(path, errno);
      return isDirectory(path) && !backupSemantics(request) ? ERROR_ACCESS_DENIED
                                                            : ERROR_FILE_EXISTS;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
      opened->existed = true;
      if (DWORD error = openExisting(path, mode, request, opened)) return error;
      return opened->fd.valid() ? ERROR_SUCCESS : openError(path, errno);
    default:
      break;
  }
  // CREATE_ALWAYS and OPEN_ALWAYS: create, or open what is there; a file removed between the
  // two attempts sends us round again. A name that stays taken yet cannot be opened (a link to
  // nowhere) ends as missing.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    opened->fd = Descriptor(sys::open(posix, mode | O_CREAT | O_EXCL, permissions));
    if (opened->fd.valid()) return ERROR_SUCCESS;
    if (errno != EEXIST) return openError(path, errno);
    if (DWORD error = openExisting(path, mode, request, opened)) return error;
    if (opened->fd.valid()) {
      opened->existed = true;
      return ERROR_SUCCESS;
    }
    if (errno != ENOENT) return openError(path, errno);
  }
  return pathError(path, ENOENT);
}

// The rules an existing file imposes before it may be opened as asked.
DWORD checkExisting(int fd, const struct stat& info, const Request& request) {
  const bool deleteOnClose = (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  if (isReadOnly(info) &&
      (writesData(request.access) || truncates(request.disposition) || deleteOnClose)) {
    return ERROR_ACCESS_DENIED;
  }
  if (request.disposition == CREATE_ALWAYS) {
    const DWORD kept = storedAttributes(fd) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if ((kept & ~request.flags) != 0) return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Truncates and sets the attributes of a file that this open creates or overwrites.
DWORD applyCreation(int fd, const struct stat& info, const Request& request, bool existed) {
  if (existed && truncates(request.disposition) && sys::ftruncate(fd, 0) != 0) {
    return win32ErrorFromErrno(errno);
  }
  if (existed && request.disposition != CREATE_ALWAYS) return ERROR_SUCCESS;
  // A file this open created has no attributes stored yet: without any to set there is
  // nothing to do. Where the file system keeps no extended attributes, the bits are simply
  // not kept.
  if (existed || (request.flags & kStoredAttributes) != 0) storeAttributes(fd, request.flags);
  if (existed && (request.flags & FILE_ATTRIBUTE_READONLY)) {
    sys::fchmod(fd, info.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
  }
  return ERROR_SUCCESS;
}

// The rules a directory opened with backup semantics imposes: it has no data to replace, and
// goes at the last close only where RemoveDirectoryW would let it.
DWORD admitDirectory(const struct stat& info, const Request& request, const handles::Guard& guard,
                     const FileIdentity& identity) {
  if (truncates(request.disposition)) return ERROR_ACCESS_DENIED;
  if ((request.flags & FILE_FLAG_DELETE_ON_CLOSE) && isReadOnly(info)) return ERROR_ACCESS_DENIED;
  if (sharingConflict(guard, identity, request.access, request.share)) {
    return ERROR_SHARING_VIOLATION;
  }
  return ERROR_SUCCESS;
}

// The rules a link opened as itself imposes: one that leads to a directory is a directory's
// link, which opens only with backup semantics.
DWORD admitLink(const WinPath& path, const Request& request, const handles::Guard& guard,
                OpenFile* file) {
  file->link = true;
  file->directory = isDirectory(path);
  if (file->directory && !backupSemantics(request)) return ERROR_ACCESS_DENIED;
  if (sharingConflict(guard, file->identity, request.access, request.share)) {
    return ERROR_SHARING_VIOLATION;
  }
  return ERROR_SUCCESS;
}

// Applies the rules of the file, directory or link that `opened` holds and readies it for the
// open asked; its identity and kind into `*file`.
DWORD admit(const WinPath& path, const Opened& opened, const Request& request,
            const handles::Guard& guard, OpenFile* file) {
  const int fd = opened.fd.get();
  const bool existed = opened.existed;
  struct stat info;
  if (sys::fstat(fd, &info) != 0) return win32ErrorFromErrno(errno);
  file->identity = FileIdentity{info.st_dev, info.st_ino};
  if (opened.link) return admitLink(path, request, guard, file);
  file->directory = S_ISDIR(info.st_mode) && backupSemantics(request);
  if (file->directory) return admitDirectory(info, request, guard, file->identity);
  if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (existed) {
    if (DWORD error = checkExisting(fd, info, request)) return error;
  }
  // A file this open created is a new inode, which no open handle can reach: only an existing
  // file can be shared.
  if (existed && sharingConflict(guard, file->identity, request.access, request.share)) {
    return ERROR_SHARING_VIOLATION;
  }
  return applyCreation(fd, info, request, existed);
}

// What a path ending in a separator earns before anything is opened: a directory opens only
// with backup semantics; a missing name is not found by an open, and no valid name for a new
// file; anything else is no directory to end in a separator.
DWORD trailingSeparatorError(const WinPath& path, const Request& request) {
  if (isDirectory(path)) {
    return backupSemantics(request) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
  }
  const DWORD missing = missingPathError(path);
  if (missing == ERROR_FILE_NOT_FOUND && creates(request.disposition)) return ERROR_INVALID_NAME;
  return missing;
}

DWORD openFile(WinPath path, const Request& request, HANDLE* handle) {
  if (path.isRoot && !backupSemantics(request)) return ERROR_ACCESS_DENIED;
  if (path.trailingSeparator) {
    if (DWORD error = trailingSeparatorError(path, request)) return error;
  }

  raiseDescriptorLimit();
  // All the memory the new handle needs is taken before the disk is touched, so that running
  // out of it changes nothing there.
  auto file = std::make_shared<OpenFile>();
  handles::Guard guard;
  handles::reserve(guard);

  Opened opened;
  if (DWORD error = openOrCreate(path, request, &opened)) return error;
  if (DWORD error = admit(path, opened, request, guard, file.get())) {
    if (!opened.existed) sys::unlink(path.system());
    return error;
  }
  file->fd = std::move(opened.fd);
  file->path = std::move(path.posix);
  file->access = request.access;
  file->share = request.share;
  file->holdsName =
      file->directory && !file->link && keepsFromDeletion(request.access, request.share);
  file->overlapped = (request.flags & FILE_FLAG_OVERLAPPED) != 0;
  file->deleteOnClose = (request.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  *handle = handles::insert(guard, std::move(file));
  const bool reportsExisting =
      request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS;
  return opened.existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
}

}  // namespace

namespace posix {

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD flags, HANDLE) {
  return guarded(INVALID_HANDLE_VALUE, [&] {
    if (!validRequest(access, disposition)) {
      return failWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    WinPath path;
    if (DWORD error = resolvePath(name, PathUse::kFile, &path)) {
      return failWith(error, INVALID_HANDLE_VALUE);
    }

    Request request{expandAccess(access), share, disposition, flags};
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) request.access |= DELETE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD outcome = openFile(std::move(path), request, &handle);
    SetLastError(outcome);
    return handle;
  });
}

}  // namespace posix
}  // namespace winport
