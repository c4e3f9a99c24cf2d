// The test layer: each call is counted and may be failed as scheduled before it reaches the
// platform, the handles and searches that pass through are counted, and the thread is marked as
// inside the platform while the call is there.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>
#include <winport/winbase.h>

#include "platform/platform.h"
#include "testing/changeObserver.h"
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

// A record of `call` for the observer, its other fields empty.
testing::ChangeRecord recordOf(Call call) {
  testing::ChangeRecord record{};
  record.call = call;
  return record;
}

// Hands the observer the record of a call that succeeded, leaving the last error as the call
// left it.
void report(const testing::ChangeRecord& record) {
  const DWORD error = platform::GetLastError();
  seam::observe(record);
  platform::SetLastError(error);
}

// Reports a successful call of `call` on `name` when an observer is set; passes `result` on.
template <typename Result>
Result reportNamed(Call call, const unsigned short* name, Result result) {
  if (result && seam::observing()) {
    testing::ChangeRecord record = recordOf(call);
    record.name = name;
    report(record);
  }
  return result;
}

// Where a transfer through `file` starts: its own offset, or else the file's position, asked of
// the platform with the last error kept.
ULONGLONG transferStart(HANDLE file, LPOVERLAPPED overlapped) {
  if (overlapped != nullptr) {
    return (static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
  }
  const DWORD error = platform::GetLastError();
  LARGE_INTEGER none = {};
  LARGE_INTEGER position = {};
  platform::SetFilePointerEx(file, none, &position, FILE_CURRENT);
  platform::SetLastError(error);
  return static_cast<ULONGLONG>(position.QuadPart);
}

// Whether a handle that CreateFileW gave out is a directory's.
bool isDirectoryHandle(HANDLE handle, DWORD flags) {
  if ((flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) return false;
  BY_HANDLE_FILE_INFORMATION information = {};
  return platform::GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
  if (handle == INVALID_HANDLE_VALUE) return handle;
  seam::handleOpened();
  if (seam::observing()) {
    testing::ChangeRecord record = recordOf(Call::CreateFileW);
    record.handle = handle;
    record.name = name;
    record.flags = disposition;
    const DWORD error = platform::GetLastError();
    record.directory = isDirectoryHandle(handle, flags);
    platform::SetLastError(error);
    report(record);
  }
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
  if (!seam::observing()) {
    return seam::inPlatform(
        [&] { return platform::WriteFile(file, buffer, count, written, overlapped); });
  }
  testing::ChangeRecord record = recordOf(Call::WriteFile);
  record.handle = file;
  record.offset = transferStart(file, overlapped);
  record.bytes = buffer;
  const BOOL done = seam::inPlatform(
      [&] { return platform::WriteFile(file, buffer, count, written, overlapped); });
  if (done) {
    record.count = written != nullptr ? *written : count;
    report(record);
  }
  return done;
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
  const seam::Entry entry = seam::enter(Call::SetEndOfFile);
  if (entry.fail) return fail(entry.error);
  testing::ChangeRecord record = recordOf(Call::SetEndOfFile);
  const bool observed = seam::observing();
  if (observed) {
    record.handle = file;
    record.offset = transferStart(file, nullptr);
  }
  const BOOL done = seam::inPlatform([&] { return platform::SetEndOfFile(file); });
  if (done && observed) report(record);
  return done;
}

BOOL FlushFileBuffers(HANDLE file) {
  const BOOL done = checked(Call::FlushFileBuffers, BOOL{FALSE},
                            [&] { return platform::FlushFileBuffers(file); });
  if (done && seam::observing()) {
    testing::ChangeRecord record = recordOf(Call::FlushFileBuffers);
    record.handle = file;
    report(record);
  }
  return done;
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
  if (closed && object != INVALID_HANDLE_VALUE) {
    seam::handleClosed();
    if (seam::observing()) {
      testing::ChangeRecord record = recordOf(Call::CloseHandle);
      record.handle = object;
      report(record);
    }
  }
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
  return reportNamed(Call::CreateDirectoryW, name,
                     checked(Call::CreateDirectoryW, BOOL{FALSE},
                             [&] { return platform::CreateDirectoryW(name, security); }));
}

BOOL RemoveDirectoryW(const unsigned short* name) {
  return reportNamed(Call::RemoveDirectoryW, name,
                     checked(Call::RemoveDirectoryW, BOOL{FALSE},
                             [&] { return platform::RemoveDirectoryW(name); }));
}

BOOL DeleteFileW(const unsigned short* name) {
  return reportNamed(Call::DeleteFileW, name, checked(Call::DeleteFileW, BOOL{FALSE}, [&] {
                       return platform::DeleteFileW(name);
                     }));
}

BOOL MoveFileExW(const unsigned short* existing, const unsigned short* replacement, DWORD flags) {
  const BOOL done = checked(Call::MoveFileExW, BOOL{FALSE},
                            [&] { return platform::MoveFileExW(existing, replacement, flags); });
  if (done && seam::observing()) {
    testing::ChangeRecord record = recordOf(Call::MoveFileExW);
    record.name = existing;
    record.newName = replacement;
    record.flags = flags;
    report(record);
  }
  return done;
}

BOOL SetFileAttributesW(const unsigned short* name, DWORD attributes) {
  const BOOL done = checked(Call::SetFileAttributesW, BOOL{FALSE},
                            [&] { return platform::SetFileAttributesW(name, attributes); });
  if (done && seam::observing()) {
    testing::ChangeRecord record = recordOf(Call::SetFileAttributesW);
    record.name = name;
    record.flags = attributes;
    report(record);
  }
  return done;
}

HANDLE FindFirstFileW(const unsigned short* name, LPWIN32_FIND_DATAW data) {
  const HANDLE search = checked(Call::FindFirstFileW, INVALID_HANDLE_VALUE,
                                [&] { return platform::FindFirstFileW(name, data); });
  if (search != INVALID_HANDLE_VALUE) seam::searchOpened();
  return search;
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
  return checked(Call::FindNextFileW, BOOL{FALSE},
                 [&] { return platform::FindNextFileW(search, data); });
}

// As CloseHandle: once the process counts as stopped the search is still closed.
BOOL FindClose(HANDLE search) {
  const seam::Entry entry = seam::enter(Call::FindClose);
  if (entry.fail && !entry.stopped) return fail(entry.error);
  const BOOL closed = seam::inPlatform([&] { return platform::FindClose(search); });
  if (closed) seam::searchClosed();
  if (entry.stopped) return fail(entry.error);
  return closed;
}

// A failed operation reports its error as its result and touches no last error, as the shell
// does.
int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  const seam::Entry entry = seam::enter(Call::SHFileOperationW);
  if (!entry.fail) {
    const int result = seam::inPlatform([&] { return platform::SHFileOperationW(operation); });
    if (result == 0 && operation != nullptr && operation->wFunc == FO_DELETE && seam::observing()) {
      testing::ChangeRecord record = recordOf(Call::SHFileOperationW);
      record.name = reinterpret_cast<const unsigned short*>(operation->pFrom);
      report(record);
    }
    return result;
  }
  if (operation != nullptr) operation->fAnyOperationsAborted = FALSE;
  return static_cast<int>(entry.error);
}

// Reads no file and changes nothing: passed through, neither counted nor failed, as the last
// error's calls are.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     unsigned short* buffer, DWORD size, va_list* arguments) {
  return platform::FormatMessageW(flags, source, messageId, languageId, buffer, size, arguments);
}

}  // namespace winport
