// GetFileInformationByHandle: what an open file or directory is, and which one it is. The
// volume serial number and the file index come from the file system's device and inode
// numbers, so every name that reaches one file gives the same three values.
#include <winport/fileapi.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "errnoMap.h"
#include "failure.h"
#include "fileTime.h"
#include "handles.h"
#include "posixCalls.h"
#include "storedAttributes.h"
#include "win32Calls.h"

namespace winport {
namespace {

// The device number folded into the 32 bits of a volume serial number.
DWORD volumeSerial(dev_t device) {
  const auto bits = static_cast<std::uint64_t>(device);
  return static_cast<DWORD>(bits ^ (bits >> 32));
}

void describe(const OpenFile& file, const struct stat& info, BY_HANDLE_FILE_INFORMATION* out) {
  const auto index = static_cast<std::uint64_t>(info.st_ino);
  const std::uint64_t size = file.holdsData() ? static_cast<std::uint64_t>(info.st_size) : 0;
  out->dwFileAttributes = file.link ? linkAttributes(file.directory)
                                    : attributesOf(info, storedAttributes(file.fd.get()));
  out->ftCreationTime = fileTime(info.st_ctim);
  out->ftLastAccessTime = fileTime(info.st_atim);
  out->ftLastWriteTime = fileTime(info.st_mtim);
  out->dwVolumeSerialNumber = volumeSerial(info.st_dev);
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size);
  // A directory's link count on POSIX counts its subdirectories; Windows reports one.
  out->nNumberOfLinks = file.directory && !file.link ? 1 : static_cast<DWORD>(info.st_nlink);
  out->nFileIndexHigh = static_cast<DWORD>(index >> 32);
  out->nFileIndexLow = static_cast<DWORD>(index);
}

}  // namespace

namespace posix {

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  const OpenFilePtr file = handles::find(handle);
  if (!file) return fail(ERROR_INVALID_HANDLE);
  if (information == nullptr) return fail(ERROR_NOACCESS);
  struct stat info;
  if (sys::fstat(file->fd.get(), &info) != 0) return fail(win32ErrorFromErrno(errno));
  describe(*file, info, information);
  return TRUE;
}

}  // namespace posix
}  // namespace winport
