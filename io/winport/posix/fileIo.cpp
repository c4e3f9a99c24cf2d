// ReadFile, WriteFile and FlushFileBuffers. A synchronous handle given an OVERLAPPED offset
// transfers at that offset and leaves its file pointer just after the bytes moved; an
// overlapped handle completes every transfer at once and keeps no file pointer. A directory
// handle transfers nothing; flushing it makes its entries durable. A flush also starts the
// write-back of the data that other handles wrote, without waiting for it.
#include <winport/fileapi.h>

#include <cerrno>
#include <cstdint>

#include "errnoMap.h"
#include "failure.h"
#include "handles.h"
#include "posixCalls.h"
#include "sharing.h"
#include "win32Calls.h"
#include "writeBack.h"

namespace winport {
namespace {

constexpr std::int64_t kAppendOffset = -1;
constexpr std::int64_t kCurrentOffset = -2;

// The NT statuses that a completed transfer leaves in its OVERLAPPED record.
constexpr ULONG_PTR kStatusSuccess = 0;
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;

enum class Direction { kRead, kWrite };

std::int64_t offsetOf(const OVERLAPPED& overlapped) {
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(overlapped.OffsetHigh) << 32) | overlapped.Offset;
  return static_cast<std::int64_t>(bits);
}

DWORD transferError(Direction direction, int error) {
  if (error == EFAULT)
    return direction == Direction::kRead ? ERROR_NOACCESS : ERROR_INVALID_USER_BUFFER;
  return win32ErrorFromErrno(error);
}

// One transfer of `count` bytes at `offset`, or at the file pointer for kCurrentOffset, or at
// the end for kAppendOffset (writes only). The bytes moved, or -1 with errno set.
ssize_t transfer(Direction direction, int fd, void* buffer, DWORD count, std::int64_t offset) {
  if (direction == Direction::kRead) {
    return offset == kCurrentOffset ? sys::read(fd, buffer, count)
                                    : sys::pread(fd, buffer, count, offset);
  }
  if (offset == kAppendOffset) {
    if (sys::lseek(fd, 0, SEEK_END) < 0) return -1;
    offset = kCurrentOffset;
  }
  return offset == kCurrentOffset ? sys::write(fd, buffer, count)
                                  : sys::pwrite(fd, buffer, count, offset);
}

BOOL readOrWrite(Direction direction, HANDLE handle, void* buffer, DWORD count, LPDWORD done,
                 LPOVERLAPPED overlapped) {
  if (done != nullptr) *done = 0;
  const OpenFilePtr file = handles::find(handle);
  if (!file) return fail(ERROR_INVALID_HANDLE);
  const bool allowed =
      direction == Direction::kRead ? readsData(file->access) : writesData(file->access);
  if (!allowed) return fail(ERROR_ACCESS_DENIED);
  if (!file->holdsData()) return fail(ERROR_INVALID_FUNCTION);
  if (file->overlapped && overlapped == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (count == 0) return TRUE;
  if (buffer == nullptr) return fail(transferError(direction, EFAULT));

  std::int64_t offset = overlapped != nullptr ? offsetOf(*overlapped) : kCurrentOffset;
  const bool special = overlapped != nullptr && direction == Direction::kWrite &&
                       (offset == kAppendOffset || offset == kCurrentOffset);
  if (overlapped != nullptr && offset < 0 && !special) return fail(ERROR_INVALID_PARAMETER);

  const ssize_t moved = transfer(direction, file->fd.get(), buffer, count, offset);
  if (moved < 0) return fail(transferError(direction, errno));
  if (direction == Direction::kWrite && moved > 0) noteWritten(*file);
  if (overlapped != nullptr) {
    overlapped->InternalHigh = static_cast<ULONG_PTR>(moved);
    const bool endOfFile = moved == 0 && direction == Direction::kRead;
    overlapped->Internal = endOfFile ? kStatusEndOfFile : kStatusSuccess;
    if (endOfFile) return fail(ERROR_HANDLE_EOF);
    if (!file->overlapped && offset >= 0) sys::lseek(file->fd.get(), offset + moved, SEEK_SET);
  }
  if (done != nullptr) *done = static_cast<DWORD>(moved);
  return TRUE;
}

}  // namespace

namespace posix {

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  return readOrWrite(Direction::kRead, file, buffer, count, read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  // The buffer is only read from; the shared path takes it as a plain pointer.
  return readOrWrite(Direction::kWrite, file, const_cast<void*>(buffer), count, written,
                     overlapped);
}

BOOL FlushFileBuffers(HANDLE handle) {
  const OpenFilePtr file = handles::find(handle);
  if (!file) return fail(ERROR_INVALID_HANDLE);
  if (!writesData(file->access)) return fail(ERROR_ACCESS_DENIED);
  if (file->link) return fail(ERROR_INVALID_FUNCTION);
  // The flushes that usually follow this one then find their data written already, and the
  // first of them takes the record of where all of it lies to the disk at once.
  takeWritten(*file);
  startWriteBackOfOthers(*file);
  if (sys::fsync(file->fd.get()) != 0) return fail(win32ErrorFromErrno(errno));
  return TRUE;
}

}  // namespace posix
}  // namespace winport
