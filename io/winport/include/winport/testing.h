// The test seam of the POSIX stand-in: scheduled failures of chosen calls, call and handle
// counts, and a hook into the shell's tree removal. For tests and benchmarks only; never used
// by the library.
#ifndef WINPORT_TESTING_H
#define WINPORT_TESTING_H

#if !defined(_WIN32)
#include <cstddef>

#include <winport/export.h>
#include <winport/types.h>

namespace winport {
namespace testing {

// The calls whose failures can be scheduled.
enum class Call {
  CreateFileW,
  ReadFile,
  WriteFile,
  SetFilePointer,
  SetFilePointerEx,
  SetEndOfFile,
  FlushFileBuffers,
  GetFileSize,
  GetFileSizeEx,
  GetFileInformationByHandle,
  CloseHandle,
  GetFileAttributesW,
  GetFileAttributesExW,
  CreateDirectoryW,
  RemoveDirectoryW,
  DeleteFileW,
  MoveFileExW,
  SHFileOperationW,
  kCount
};

// The n-th following call (1: the next one) of `call` fails with `error` without doing
// anything: it sets the last error to `error` and returns the call's failure value. For
// SHFileOperationW, `error` is the call's return code. Replaces an earlier schedule of `call`;
// a `call` that is not one of the list above schedules nothing.
WINPORT_API void failNthCall(Call call, unsigned long n, DWORD error);

// Every call, of any kind, from the n-th following one on fails with `error` as above: the
// process is taken to have stopped there. CloseHandle still closes (a crash closes handles too).
WINPORT_API void failAllCallsFrom(unsigned long n, DWORD error);

// Clears every schedule and the counters below.
WINPORT_API void reset();

// How many times `call` was made since the last reset(), failed ones included.
WINPORT_API unsigned long callCount(Call call);

// How many calls of any kind were made since the last reset().
WINPORT_API unsigned long totalCallCount();

// How many POSIX system calls winport made on the library's behalf since the last reset().
WINPORT_API unsigned long systemCallCount();

// How many handles are open now.
WINPORT_API std::size_t openHandleCount();

// Called by SHFileOperationW's tree removal just before it removes each entry, with the entry's
// POSIX path; lets a test change the tree mid-walk. Null removes the hook. The path is put
// together for the hook only, so only with a hook set can memory run out in the middle of a walk.
using RemovalHook = void (*)(const char* posixPath, void* context);
WINPORT_API void setRemovalHook(RemovalHook hook, void* context);

}  // namespace testing
}  // namespace winport
#endif  // !_WIN32

#endif  // WINPORT_TESTING_H
