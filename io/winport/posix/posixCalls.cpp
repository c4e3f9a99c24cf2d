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
  countCall();
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  return retryInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int openat(int dirFd, const char* name, int flags, mode_t mode) {
  return retryInterrupted([&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); });
}

int close(int fd) {
  countCall();
  return ::close(fd);
}

off_t lseek(int fd, off_t offset, int whence) {
  countCall();
  return ::lseek(fd, offset, whence);
}

int fstat(int fd, struct stat* info) {
  countCall();
  return ::fstat(fd, info);
}

int stat(const char* path, struct stat* info) {
  countCall();
  return ::stat(path, info);
}

int lstat(const char* path, struct stat* info) {
  countCall();
  return ::lstat(path, info);
}

int fstatat(int dirFd, const char* name, struct stat* info, int flags) {
  countCall();
  return ::fstatat(dirFd, name, info, flags);
}

int statx(int dirFd, const char* name, int flags, struct statx* info) {
  countCall();
  return ::statx(dirFd, name, flags, STATX_TYPE, info);
}

int ftruncate(int fd, off_t length) {
  return retryInterrupted([&] { return ::ftruncate(fd, length); });
}

int fsync(int fd) {
  return retryInterrupted([&] { return ::fsync(fd); });
}

int startWriteBack(int fd) {
  countWriteBack();
#if defined(SYNC_FILE_RANGE_WRITE)
  return retryInterrupted([&] { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
#else
  (void)fd;
  return 0;
#endif
}

int fchmod(int fd, mode_t mode) {
  countCall();
  return ::fchmod(fd, mode);
}

int futimens(int fd, const struct timespec times[2]) {
  countCall();
  return ::futimens(fd, times);
}

int mkdir(const char* path, mode_t mode) {
  countCall();
  return ::mkdir(path, mode);
}

int rmdir(const char* path) {
  countCall();
  return ::rmdir(path);
}

int unlink(const char* path) {
  countCall();
  return ::unlink(path);
}

int unlinkat(int dirFd, const char* name, int flags) {
  countCall();
  return ::unlinkat(dirFd, name, flags);
}

int link(const char* from, const char* to) {
  countCall();
  return ::link(from, to);
}

int rename(const char* from, const char* to) {
  countCall();
  return ::rename(from, to);
}

int renameNoReplace(const char* from, const char* to) {
  return renameWithFlags(from, to, kRenameNoReplace);
}

int renameExchange(const char* from, const char* to) {
  return renameWithFlags(from, to, kRenameExchange);
}

ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  countCall();
  return ::fgetxattr(fd, name, value, size);
}

ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size) {
  countCall();
  return ::getxattr(path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, std::size_t size) {
  countCall();
  return ::fsetxattr(fd, name, value, size, 0);
}

int fremovexattr(int fd, const char* name) {
  countCall();
  return ::fremovexattr(fd, name);
}

DIR* fdopendir(int dirFd) {
  countCall();
  return ::fdopendir(dirFd);
}

struct dirent* readdir(DIR* dir) {
  countCall();
  return ::readdir(dir);
}

int closedir(DIR* dir) {
  countCall();
  return ::closedir(dir);
}

ssize_t readlink(const char* path, char* buffer, std::size_t size) {
  countCall();
  return ::readlink(path, buffer, size);
}

int getDescriptorLimit(struct rlimit* limit) {
  countCall();
  return ::getrlimit(RLIMIT_NOFILE, limit);
}

int setDescriptorLimit(const struct rlimit* limit) {
  countCall();
  return ::setrlimit(RLIMIT_NOFILE, limit);
}

pid_t getpid() {
  countCall();
  return ::getpid();
}

std::string getcwd() {
  countCall();
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::string();
  return buffer;
}

std::string realpath(const char* path) {
  countCall();
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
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
