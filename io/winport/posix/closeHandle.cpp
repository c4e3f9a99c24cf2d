// CloseHandle: takes the handle out of the table and, for the last handle of a file opened
// with FILE_FLAG_DELETE_ON_CLOSE, removes the file.
#include <winport/fileapi.h>

#include <climits>
#include <cstdio>

#include "failure.h"
#include "handles.h"
#include "posixCalls.h"
#include "sharing.h"
#include "win32Calls.h"
#include "writeBack.h"

namespace winport {
namespace {

bool names(const char* path, const FileIdentity& identity) {
  struct stat info;
  return sys::lstat(path, &info) == 0 && FileIdentity{info.st_dev, info.st_ino} == identity;
}

// Removes the name of the open file, link or directory (an empty one only).
void removeName(const char* path, const OpenFile& file) {
  if (file.directory && !file.link) {
    sys::rmdir(path);
  } else {
    sys::unlink(path);
  }
}

// Removes the open file by a name that still names it: the one it was opened or moved by, or
// else the one the system knows for its descriptor (when a link reached the file, say). Works
// in fixed buffers, as a close must not fail on memory.
void removeOpenFile(const OpenFile& file) {
  if (names(file.path.c_str(), file.identity)) {
    removeName(file.path.c_str(), file);
    return;
  }
  char descriptor[32];
  const int written =
      std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", file.fd.get());
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof descriptor) return;
  char name[PATH_MAX];
  const ssize_t length = sys::readlink(descriptor, name, sizeof name - 1);
  if (length <= 0) return;
  name[length] = 0;
  if (names(name, file.identity)) removeName(name, file);
}

// Takes the handle's entry out of the table and, for the last handle of a file to delete on
// close, removes the file; the entry, or null when the table does not know the handle.
OpenFilePtr detachEntry(HANDLE handle) {
  handles::Guard guard;
  OpenFilePtr file = handles::remove(guard, handle);
  if (file && file->deleteOnClose) {
    // The file goes with its last handle, whichever handle asked for that.
    if (OpenFile* other = anotherOpen(guard, file->identity)) {
      other->deleteOnClose = true;
    } else {
      removeOpenFile(*file);
    }
  }
  return file;
}

// Closes the handle; false when the table does not know it. The descriptor is closed (when no
// transfer still holds the entry) after the table's lock is let go, so that other threads' calls
// do not wait for the system's close.
bool closeEntry(HANDLE handle) {
  const OpenFilePtr file = detachEntry(handle);
  if (!file) return false;
  // What it wrote unflushed goes to the disk when the system sees fit: a file closed so is
  // often deleted next.
  takeWritten(*file);
  return true;
}

}  // namespace

namespace posix {

BOOL CloseHandle(HANDLE object) {
  // All bits set is the current process's pseudo-handle, which closing leaves alone.
  const bool closed = object == INVALID_HANDLE_VALUE || closeEntry(object);
  return closed ? TRUE : fail(ERROR_INVALID_HANDLE);
}

}  // namespace posix
}  // namespace winport
