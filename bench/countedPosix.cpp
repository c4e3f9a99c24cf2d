#include "countedPosix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vellum_bench {
namespace posix {

namespace {

unsigned long gCalls = 0;
unsigned long gFsyncs = 0;

template <typename Result>
Result counted(Result result) {
  ++gCalls;
  return result;
}

}  // namespace

int open(const char* path, int flags, mode_t mode) { return counted(::open(path, flags, mode)); }
int close(int fd) { return counted(::close(fd)); }
ssize_t read(int fd, void* buffer, std::size_t count) { return counted(::read(fd, buffer, count)); }
ssize_t write(int fd, const void* buffer, std::size_t count) {
  return counted(::write(fd, buffer, count));
}
off_t lseek(int fd, off_t offset, int whence) { return counted(::lseek(fd, offset, whence)); }
int mkdir(const char* path, mode_t mode) { return counted(::mkdir(path, mode)); }
int rename(const char* from, const char* to) { return counted(::rename(from, to)); }
int fsync(int fd) {
  ++gFsyncs;
  return counted(::fsync(fd));
}

bool fsyncDirectory(const std::string& path) {
  const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return false;
  const bool written = fsync(dir) == 0;
  return close(dir) == 0 && written;
}

bool removeFlatTree(const std::string& path) {
  const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) return false;
  bool removed = true;
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t size = counted(::getdents64(dir, buffer, sizeof buffer));
    if (size <= 0) {
      removed = removed && size == 0;
      break;
    }
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      removed = counted(::unlinkat(dir, entry->d_name, 0)) == 0 && removed;
    }
  }
  close(dir);
  return counted(::rmdir(path.c_str())) == 0 && removed;
}

unsigned long callCount() { return gCalls; }
unsigned long fsyncCount() { return gFsyncs; }
void resetCount() {
  gCalls = 0;
  gFsyncs = 0;
}

}  // namespace posix
}  // namespace vellum_bench
