// The plain POSIX calls of the peers of the file rows, each counted once per call, so that a
// peer's system calls can be set beside those winport makes for the library.
#ifndef BENCH_COUNTEDPOSIX_H
#define BENCH_COUNTEDPOSIX_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vellum_bench {
namespace posix {

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t write(int fd, const void* buffer, std::size_t count);
off_t lseek(int fd, off_t offset, int whence);
int mkdir(const char* path, mode_t mode);
int rename(const char* from, const char* to);
int fsync(int fd);

// Opens the directory `path`, writes its entries to the disk and closes it; false on failure.
bool fsyncDirectory(const std::string& path);

// Removes the directory `path` and the files in it (it holds no directories), listing it with
// getdents64 and removing each entry with unlinkat. False when any step fails.
bool removeFlatTree(const std::string& path);

// How many calls were made since the last resetCount(), and how many of them were fsync.
unsigned long callCount();
unsigned long fsyncCount();
void resetCount();

}  // namespace posix
}  // namespace vellum_bench

#endif  // BENCH_COUNTEDPOSIX_H
