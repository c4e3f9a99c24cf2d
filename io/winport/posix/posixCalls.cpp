#include "posixCalls.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace winport {
namespace sys {
namespace {

#if defined(WINPORT_TESTING)
std::atomic<unsigned long> gCalls{0};
std::atomic<unsigned long> gWriteBacks{0};

void countWriteBack() { gWriteBacks.fetch_add(1, std::memory_order_relaxed); }
#else
void countWriteBack() {}
#endif

// renameat2's flags as the kernel defines them; older C libraries have neither the names nor a
// wrapper.
constexpr unsigned kRenameNoReplace = 1;
constexpr unsigned kRenameExchange = 2;

int renameWithFlags(const char* from, const char* to, unsigned flags) {
  return made("renameat2", [&] {
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
  });
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  return retryInterrupted("open", [&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int openat(int dirFd, const char* name, int flags, mode_t mode) {
  return retryInterrupted("openat", [&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); });
}

int close(int fd) {
  return made("close", [&] { return ::close(fd); });
}

off_t lseek(int fd, off_t offset, int whence) {
  return made("lseek", [&] { return ::lseek(fd, offset, whence); });
}

int fstat(int fd, struct stat* info) {
  return made("fstat", [&] { return ::fstat(fd, info); });
}

int stat(const char* path, struct stat* info) {
  return made("stat", [&] { return ::stat(path, info); });
}

int lstat(const char* path, struct stat* info) {
  return made("lstat", [&] { return ::lstat(path, info); });
}

int fstatat(int dirFd, const char* name, struct stat* info, int flags) {
  return made("fstatat", [&] { return ::fstatat(dirFd, name, info, flags); });
}

int statx(int dirFd, const char* name, int flags, struct statx* info) {
  return made("statx", [&] { return ::statx(dirFd, name, flags, STATX_TYPE, info); });
}

int ftruncate(int fd, off_t length) {
  return retryInterrupted("ftruncate", [&] { return ::ftruncate(fd, length); });
}

int fsync(int fd) {
  return retryInterrupted("fsync", [&] { return ::fsync(fd); });
}

int startWriteBack(int fd) {
  countWriteBack();
#if defined(SYNC_FILE_RANGE_WRITE)
  return retryInterrupted("sync_file_range",
                          [&] { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
#else
  (void)fd;
  return 0;
#endif
}

int fchmod(int fd, mode_t mode) {
  return made("fchmod", [&] { return ::fchmod(fd, mode); });
}

int futimens(int fd, const struct timespec times[2]) {
  return made("futimens", [&] { return ::futimens(fd, times); });
}

int mkdir(const char* path, mode_t mode) {
  return made("mkdir", [&] { return ::mkdir(path, mode); });
}

int rmdir(const char* path) {
  return made("rmdir", [&] { return ::rmdir(path); });
}

int unlink(const char* path) {
  return made("unlink", [&] { return ::unlink(path); });
}

int unlinkat(int dirFd, const char* name, int flags) {
  return made("unlinkat", [&] { return ::unlinkat(dirFd, name, flags); });
}

int link(const char* from, const char* to) {
  return made("link", [&] { return ::link(from, to); });
}

int rename(const char* from, const char* to) {
  return made("rename", [&] { return ::rename(from, to); });
}

int renameNoReplace(const char* from, const char* to) {
  return renameWithFlags(from, to, kRenameNoReplace);
}

int renameExchange(const char* from, const char* to) {
  return renameWithFlags(from, to, kRenameExchange);
}

ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return made("fgetxattr", [&] { return ::fgetxattr(fd, name, value, size); });
}

ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) {
  return made("getxattr", [&] { return ::getxattr(path, name, value, size); });
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size) {
  return made("fsetxattr", [&] { return ::fsetxattr(fd, name, value, size, 0); });
}

int fremovexattr(int fd, const char* name) {
  return made("fremovexattr", [&] { return ::fremovexattr(fd, name); });
}

DIR* fdopendir(int dirFd) {
  return made("fdopendir", [&] { return ::fdopendir(dirFd); });
}

struct dirent* readdir(DIR* dir) {
  return made("readdir", [&] { return ::readdir(dir); });
}

int closedir(DIR* dir) {
  return made("closedir", [&] { return ::closedir(dir); });
}

ssize_t readlink(const char* path, char* buffer, std::size_t size) {
  return made("readlink", [&] { return ::readlink(path, buffer, size); });
}

int getDescriptorLimit(struct rlimit* limit) {
  return made("getrlimit", [&] { return ::getrlimit(RLIMIT_NOFILE, limit); });
}

int setDescriptorLimit(const struct rlimit* limit) {
  return made("setrlimit", [&] { return ::setrlimit(RLIMIT_NOFILE, limit); });
}

pid_t getpid() {
  return made("getpid", [&] { return ::getpid(); });
}

std::string getcwd() {
  char buffer[PATH_MAX];
  if (made("getcwd", [&] { return ::getcwd(buffer, sizeof buffer); }) == nullptr) {
    return std::string();
  }
  return buffer;
}

std::string realpath(const char* path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(
      made("realpath", [&] { return ::realpath(path, nullptr); }), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

#if defined(WINPORT_TESTING)
void countCall() { gCalls.fetch_add(1, std::memory_order_relaxed); }

unsigned long callCount() { return gCalls.load(std::memory_order_relaxed); }

unsigned long writeBackCount() { return gWriteBacks.load(std::memory_order_relaxed); }

void resetCount() {
  gCalls.store(0, std::memory_order_relaxed);
  gWriteBacks.store(0, std::memory_order_relaxed);
}
#endif

}  // namespace sys
}  // namespace winport
