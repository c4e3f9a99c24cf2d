// The POSIX system calls that winport makes. In the test variant (WINPORT_TESTING) each is counted
// once per call, so that tests can see how much work a Win32 call cost, and may be refused as a
// test scheduled it, so that tests can run winport's handling of a failing system. Every function
// has the POSIX function's arguments, result and errno; reads and writes are retried on EINTR.
// Nothing else in winport calls the system.
#ifndef WINPORT_POSIX_POSIXCALLS_H
#define WINPORT_POSIX_POSIXCALLS_H

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <type_traits>

// Offsets and sizes are 64-bit values that reach these calls unchanged.
static_assert(sizeof(off_t) == 8, "winport needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace winport {
namespace sys {

int open(const char* path, int flags, mode_t mode = 0);
int openat(int dirFd, const char* name, int flags, mode_t mode = 0);
int close(int fd);
// The transfers are defined below, inline.
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t write(int fd, const void* buffer, std::size_t count);
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct stat* info);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fstatat(int dirFd, const char* name, struct stat* info, int flags);
// statx asking for the file type; the device and the attributes come with every answer.
int statx(int dirFd, const char* name, int flags, struct statx* info);
int ftruncate(int fd, off_t length);
int fsync(int fd);
// Starts writing the file's dirty data to the disk and returns without waiting for it (Linux's
// sync_file_range with SYNC_FILE_RANGE_WRITE over the whole file); 0 where the system has no
// such call.
int startWriteBack(int fd);
int fchmod(int fd, mode_t mode);
int futimens(int fd, const struct timespec times[2]);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int unlink(const char* path);
int unlinkat(int dirFd, const char* name, int flags);
int link(const char* from, const char* to);
int rename(const char* from, const char* to);
// renameat2 with RENAME_NOREPLACE between two paths: fails with EEXIST when `to` exists.
int renameNoReplace(const char* from, const char* to);
// renameat2 with RENAME_EXCHANGE: `from` and `to` trade places; both must exist.
int renameExchange(const char* from, const char* to);
// Reads the value of a winport extended attribute; the size read, or -1.
ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size);
int fsetxattr(int fd, const char* name, const void* value, std::size_t size);
int fremovexattr(int fd, const char* name);
// A stream over the open directory `dirFd`, which it takes over (closedir closes it) only when it
// is made; null, with errno set, on failure.
DIR* fdopendir(int dirFd);
// The next entry, or null at the end (errno then unchanged) or on failure (errno set).
struct dirent* readdir(DIR* dir);
int closedir(DIR* dir);
ssize_t readlink(const char* path, char* buffer, std::size_t size);
pid_t getpid();
// getrlimit and setrlimit of RLIMIT_NOFILE.
int getDescriptorLimit(struct rlimit* limit);
int setDescriptorLimit(const struct rlimit* limit);
// The current directory, or an empty string with errno set.
std::string getcwd();
// The canonical absolute form of an existing path, or an empty string with errno set.
std::string realpath(const char* path);

#if defined(WINPORT_TESTING)
// How many of the calls above were made since the last resetCount().
unsigned long callCount();
// How many of them were startWriteBack().
unsigned long writeBackCount();
void resetCount();
// Counts one call.
void countCall();
// Whether a test has refused this call of the system's function `name`; errno then holds the
// error the test chose. A transfer passes its `count`, which a test may lower instead.
bool refused(const char* name, std::size_t* count);
// Drops every refusal that tests scheduled.
void clearRefusals();

// The value by which a call of the system returning `Result` tells failure.
template <typename Result>
Result failureValue() {
  if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else {
    return Result(-1);
  }
}

// Makes `call()`, the system's function `name`, counting it; a call that a test refused is not
// made and fails. A transfer passes its `count`, which `call` must read only once made.
template <typename Call>
auto made(const char* name, Call call, std::size_t* count = nullptr) -> decltype(call()) {
  countCall();
  if (refused(name, count)) return failureValue<decltype(call())>();
  return call();
}
#else
// The shipped variant makes every call, counting nothing.
template <typename Call>
auto made(const char*, Call call, std::size_t* = nullptr) -> decltype(call()) {
  return call();
}
#endif

// Makes `call()` as made() does, again while it fails with EINTR.
template <typename Call>
auto retryInterrupted(const char* name, Call call, std::size_t* count = nullptr) {
  for (;;) {
    auto result = made(name, call, count);
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Inline, so that no call of its own comes between a Win32 transfer and the system's: each
// function return after a system call costs time where the kernel guards its return path.
inline ssize_t read(int fd, void* buffer, std::size_t count) {
  const auto call = [&] { return ::read(fd, buffer, count); };
  return retryInterrupted("read", call, &count);
}

inline ssize_t write(int fd, const void* buffer, std::size_t count) {
  const auto call = [&] { return ::write(fd, buffer, count); };
  return retryInterrupted("write", call, &count);
}

inline ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  const auto call = [&] { return ::pread(fd, buffer, count, offset); };
  return retryInterrupted("pread", call, &count);
}

inline ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  const auto call = [&] { return ::pwrite(fd, buffer, count, offset); };
  return retryInterrupted("pwrite", call, &count);
}

}  // namespace sys
}  // namespace winport

#endif  // WINPORT_POSIX_POSIXCALLS_H
