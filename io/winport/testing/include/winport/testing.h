// The test seam: scheduled failures of chosen calls, call counts and the counts of open handles
// and searches, on every platform; on POSIX also the count of system calls, their refusals and a
// hook into the shell's tree removal. The seam is the layer that answers winport's calls in the
// test variant of winport (target winport_testing), which tests and benchmarks link in place of
// the shipped one; the shipped libraries hold none of it.
#ifndef WINPORT_TESTING_H
#define WINPORT_TESTING_H

#include <cstddef>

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
  SetFileAttributesW,
  FindFirstFileW,
  FindNextFileW,
  FindClose,
  kCount
};

// The n-th following call (1: the next one) of `call` fails with `error` without doing
// anything: it sets the last error to `error` and returns the call's failure value. For
// SHFileOperationW, `error` is the call's return code. Replaces an earlier schedule of `call`;
// a `call` that is not one of the list above schedules nothing.
void failNthCall(Call call, unsigned long n, DWORD error);

// Every call, of any kind, from the n-th following one on fails with `error` as above: the
// process is taken to have stopped there. CloseHandle and FindClose still close (a crash closes
// handles too).
void failAllCallsFrom(unsigned long n, DWORD error);

// Clears every schedule, the call counts and, on POSIX, the system-call count and the system
// calls refused.
void reset();

// How many times `call` was made since the last reset(), failed ones included.
unsigned long callCount(Call call);

// How many calls of any kind were made since the last reset().
unsigned long totalCallCount();

// How many handles are open now: those that CreateFileW gave out through the seam, less those
// that CloseHandle closed through it. reset() leaves it alone.
std::size_t openHandleCount();

// How many searches are open now: the handles that FindFirstFileW gave out through the seam,
// less those that FindClose closed through it. reset() leaves it alone.
std::size_t openSearchCount();

// Whether the calling thread is inside a call that the seam passed on to the platform. Lets a
// test tell the allocations the platform makes for itself (the system's, which report a
// shortage as an error code) from the library's.
bool insidePlatformCall();

// A call that succeeded and may have changed the file system, as an observer hears of it. The
// names are the caller's, zero-terminated, and valid only while the observer runs.
struct ChangeRecord {
  Call call;
  // CreateFileW: the handle it gave out; WriteFile, SetEndOfFile, FlushFileBuffers and
  // CloseHandle: the handle they were given.
  HANDLE handle;
  // CreateFileW, CreateDirectoryW, RemoveDirectoryW, DeleteFileW, SetFileAttributesW: the name;
  // MoveFileExW: the existing name; SHFileOperationW: its list of names, each ended by a zero
  // unit and the list by a second one.
  const unsigned short* name;
  const unsigned short* newName;  // MoveFileExW: the new name
  // CreateFileW: the disposition; MoveFileExW: its flags; SetFileAttributesW: the attributes
  DWORD flags;
  bool directory;     // CreateFileW: the handle is a directory's
  ULONGLONG offset;   // WriteFile: where the bytes went; SetEndOfFile: the new end
  const void* bytes;  // WriteFile: the bytes written
  DWORD count;        // WriteFile: how many
};
using ChangeObserver = void (*)(const ChangeRecord& record, void* context);

// From now on `observer` hears of each CreateFileW, WriteFile, SetEndOfFile, FlushFileBuffers,
// CloseHandle, CreateDirectoryW, RemoveDirectoryW, DeleteFileW, MoveFileExW, SetFileAttributesW
// and FO_DELETE of SHFileOperationW that succeeds, just after it returns from the platform, on
// the calling thread; null stops it. A call failed by a schedule is not heard of. The observer
// must not call winport. While one is set, a WriteFile or SetEndOfFile without an offset of its
// own asks the platform for the file's position first.
void setChangeObserver(ChangeObserver observer, void* context);

// From now on `hook` runs just before each call of the list is made (before a schedule fails it),
// on the calling thread, with the call about to be made; null stops it. Lets a test change the
// file system at any point of an operation, between any two of its calls. The hook must not
// call winport.
using CallHook = void (*)(Call call, void* context);
void setCallHook(CallHook hook, void* context);

#if !defined(_WIN32)
// How many POSIX system calls winport made on the library's behalf since the last reset(), the
// refused ones included.
unsigned long systemCallCount();

// How many of those calls started the write-back of a file's data without waiting for it: a
// flush starts that of the data the other open handles wrote (see the README's Durability).
unsigned long writeBackCount();

// Called by SHFileOperationW's tree removal just before it removes each entry, with the entry's
// POSIX path; lets a test change the tree mid-walk. Null removes the hook. The path is put
// together for the hook only, so only with a hook set can memory run out in the middle of a walk.
using RemovalHook = void (*)(const char* posixPath, void* context);
void setRemovalHook(RemovalHook call, void* context);

// The n-th following call (1: the next one) that winport makes of the POSIX function `name` fails
// with the errno value `error` without being made: it returns the function's failure value (-1,
// or null for fdopendir and readdir). The names are the system's: open, openat, close, read,
// write, pread, pwrite, lseek, fstat, stat, lstat, fstatat, statx, ftruncate, fsync,
// sync_file_range, fchmod, futimens, mkdir, rmdir, unlink, unlinkat, link, rename, renameat2,
// fgetxattr, getxattr, fsetxattr, fremovexattr, fdopendir, readdir, closedir, readlink, getpid,
// getrlimit, setrlimit, getcwd and realpath. Replaces an earlier schedule of `name` (n 0 only
// clears it); schedules of several names stand side by side. A call that winport retries on
// EINTR (open, openat, the transfers, ftruncate, fsync, sync_file_range) is made again after a
// refusal with EINTR; a refused close leaves its descriptor open.
void failNthSystemCall(const char* name, unsigned long n, int error);

// The n-th following call of the transfer `name` (read, write, pread or pwrite) is made for at
// most `count` bytes, as when the system moves fewer bytes than asked. Replaces an earlier
// schedule of `name` (n 0 only clears it).
void shortenNthSystemCall(const char* name, unsigned long n, std::size_t count);
#endif  // !_WIN32

}  // namespace testing
}  // namespace winport

#endif  // WINPORT_TESTING_H
