// CloseHandle: takes the handle out of the table and, for the last handle of a file opened
// with FILE_FLAG_DELETE_ON_CLOSE, removes the file.
#include <winport/fileapi.h>

#include "handles.h"
#include "posixCalls.h"
#include "seam.h"
#include "sharing.h"

namespace winport {
namespace {

// Removes `path` if it still names the file that was open.
void removeIfSame(const std::string& path, const FileIdentity& identity) {
  struct stat info;
  if (sys::lstat(path.c_str(), &info) == 0 && FileIdentity{info.st_dev, info.st_ino} == identity) {
    sys::unlink(path.c_str());
  }
}

// Closes the handle; false when the table does not know it.
bool closeEntry(HANDLE handle) {
  handles::Guard guard;
  const OpenFilePtr file = handles::remove(guard, handle);
  if (!file) return false;
  if (file->deleteOnClose) {
    // The file goes with its last handle, whichever handle asked for that.
    if (OpenFile* other = anotherOpen(guard, file->identity)) {
      other->deleteOnClose = true;
    } else {
      removeIfSame(file->path, file->identity);
    }
  }
  return true;
}

}  // namespace

BOOL CloseHandle(HANDLE object) {
  const seam::Entry entry = seam::enter(testing::Call::CloseHandle);
  if (entry.fail && !entry.stopped) {
    SetLastError(entry.error);
    return FALSE;
  }
  // All bits set is the current process's pseudo-handle, which closing leaves alone.
  const bool closed = object == INVALID_HANDLE_VALUE || closeEntry(object);
  if (entry.stopped) {
    SetLastError(entry.error);
    return FALSE;
  }
  if (!closed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace winport
