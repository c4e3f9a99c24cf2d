// The test layer: each call is counted and may be failed as scheduled before it reaches the
// platform, the handles that pass through are counted, and the thread is marked as inside the
// platform while the call is there.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include "platform/platform.h"
#include "testing/faultSchedule.h"

namespace winport {
namespace {

using testing::Call;

// Fails the call as the platform would: the last error set to `error`, the failure value back.
template <typename Result>
Result failWith(DWORD error, Result failure) {
  platform::SetLastError(error);
  return failure;
}

BOOL fail(DWORD error) { return failWith(error, BOOL{FALSE}); }

// Runs `call` unless a failure is scheduled for it; then fails it with `failure`.
template <typename Result, typename Platform>
Result checked(Call call, Result failure, Platform platformCall) {
  const seam::Entry entry = seam::enter(call);
  if (entry.fail) return failWith(entry.error, failure);
  return seam::inPlatform(platformCall);
}

// A transfer that is failed has moved nothing.
BOOL failTransfer(DWORD error, LPDWORD transferred) {
  if (transferred != nullptr) *transferred = 0;
  return fail(error);
}

}  // namespace

HANDLE CreateFileW(const unsigned short* name, DWORD access, DWORD share,
                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                   HANDLE templateFile) {
  const seam::Entry entry = seam::enter(Call::CreateFileW);
  if (entry.fail) return failWith(entry.error, INVALID_HANDLE_VALUE);
  const HANDLE handle = seam::inPlatform([&] {
    return platform::CreateFileW(name, access, share, security, disposition, flags, templateFile);
  });
  if (handle != INVALID_HANDLE_VALUE) seam::handleOpened();
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  const seam::Entry entry = seam::enter(Call::ReadFile);
  if (entry.fail) return failTransfer(entry.error, read);
  return seam::inPlatform(
      [&] { return platform::ReadFile(file, buffer, count, read, overlapped); });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  const seam::Entry entry = seam::enter(Call::WriteFile);
  if (entry.fail) return failTransfer(entry.error, written);
  return seam::inPlatform(
      [&] { return platform::WriteFile(file, buffer, count, written, overlapped); });
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  return checked(Call::SetFilePointer, DWORD{INVALID_SET_FILE_POINTER},
                 [&] { return platform::SetFilePointer(file, distance, distanceHigh, method); });
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  return checked(Call::SetFilePointerEx, BOOL{FALSE},
                 [&] { return platform::SetFilePointerEx(file, distance, position, method); });
}

BOOL SetEndOfFile(HANDLE file) {
  return checked(Call::SetEndOfFile, BOOL{FALSE}, [&] { return platform::SetEndOfFile(file); });
}

BOOL FlushFileBuffers(HANDLE file) {
  return checked(Call::FlushFileBuffers, BOOL{FALSE},
                 [&] { return platform::FlushFileBuffers(file); });
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  return checked(Call::GetFileSize, DWORD{INVALID_FILE_SIZE},
                 [&] { return platform::GetFileSize(file, sizeHigh); });
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  return checked(Call::GetFileSizeEx, BOOL{FALSE},
                 [&] { return platform::GetFileSizeEx(file, size); });
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  return checked(Call::GetFileInformationByHandle, BOOL{FALSE},
                 [&] { return platform::GetFileInformationByHandle(file, information); });
}

// Once the process counts as stopped the handle is still closed, as a crash closes it, and the
// call reports failure.
BOOL CloseHandle(HANDLE object) {
  const seam::Entry entry = seam::enter(Call::CloseHandle);
  if (entry.fail && !entry.stopped) return fail(entry.error);
  const BOOL closed = seam::inPlatform([&] { return platform::CloseHandle(object); });
  // The process pseudo-handle closes with success and was never counted as open.
  if (closed && object != INVALID_HANDLE_VALUE) seam::handleClosed();
  if (entry.stopped) return fail(entry.error);
  return closed;
}

DWORD GetLastError() { return platform::GetLastError(); }

void SetLastError(DWORD error) { platform::SetLastError(error); }

DWORD GetFileAttributesW(const unsigned short* name) {
  return checked(Call::GetFileAttributesW, DWORD{INVALID_FILE_ATTRIBUTES},
                 [&] { return platform::GetFileAttributesW(name); });
}

BOOL GetFileAttributesExW(const unsigned short* name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return checked(Call::GetFileAttributesExW, BOOL{FALSE},
                 [&] { return platform::GetFileAttributesExW(name, level, info); });
}

BOOL CreateDirectoryW(const unsigned short* name, LPSECURITY_ATTRIBUTES security) {
  return checked(Call::CreateDirectoryW, BOOL{FALSE},
                 [&] { return platform::CreateDirectoryW(name, security); });
}

BOOL RemoveDirectoryW(const unsigned short* name) {
  return checked(Call::RemoveDirectoryW, BOOL{FALSE},
                 [&] { return platform::RemoveDirectoryW(name); });
}

BOOL DeleteFileW(const unsigned short* name) {
  return checked(Call::DeleteFileW, BOOL{FALSE}, [&] { return platform::DeleteFileW(name); });
}

BOOL MoveFileExW(const unsigned short* existing, const unsigned short* replacement, DWORD flags) {
  return checked(Call::MoveFileExW, BOOL{FALSE},
                 [&] { return platform::MoveFileExW(existing, replacement, flags); });
}

// A failed operation reports its error as its result and touches no last error, as the shell
// does.
int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  const seam::Entry entry = seam::enter(Call::SHFileOperationW);
  if (!entry.fail) return seam::inPlatform([&] { return platform::SHFileOperationW(operation); });
  if (operation != nullptr) operation->fAnyOperationsAborted = FALSE;
  return static_cast<int>(entry.error);
}

}  // namespace winport
