// VXStream's reads, writes and copy beside raw read and write calls on a descriptor of the same
// kind: a regular file on the same drive.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <htmlwriter/file.h>
#include <htmlwriter/platformFile.h>
#include <winport/com.h>

#include "benchDrive.h"
#include "benchmarks.h"
#include "rows.h"
#include "timedCall.h"

namespace vellum_bench {

namespace {

using namespace winport;

constexpr unsigned long kChunk = 4096;
// Writes and reads go round a region of this size, so the file stays in the page cache.
constexpr unsigned long kRegion = 1 << 20;
constexpr unsigned long kCopyBytes = 16 << 20;

[[noreturn]] void fail(const char* what) {
  (void)std::fprintf(stderr, "vellum_bench: %s\n", what);
  std::abort();
}

// One file opened both ways: through vellum::File and its stream, and as a plain descriptor,
// so that both sides meet the same pages in the same state (cached, dirty or written back).
class StreamFile {
 public:
  StreamFile(std::shared_ptr<BenchDrive> drive, const std::string& name, unsigned long size)
      : drive_(std::move(drive)),
        file_(vellum::FilePath(drive_->win("stream\\" + name), {}),
              vellum::kPlatformFileCreateAlways | vellum::kPlatformFileRead |
                  vellum::kPlatformFileWrite,
              nullptr, nullptr),
        stream_(file_.stream()),
        fd_(::open(drive_->posix("stream/" + name).c_str(), O_RDWR)) {
    if (stream_ == nullptr || fd_ < 0) fail("cannot open the stream file");
    const std::vector<char> bytes(size, 'x');
    ULONG written = 0;
    if (stream_->Write(bytes.data(), size, &written) != S_OK || written != size) {
      fail("cannot fill the stream file");
    }
  }
  ~StreamFile() {
    stream_->Release();
    ::close(fd_);
  }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  IStream* stream() const { return stream_; }
  int fd() const { return fd_; }

 private:
  std::shared_ptr<BenchDrive> drive_;  // outlives the files
  vellum::File file_;
  IStream* stream_;
  int fd_;
};

void rewind(IStream* stream) {
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

// Two files of the same size, to copy one into the other.
struct CopyFiles {
  explicit CopyFiles(const std::shared_ptr<BenchDrive>& drive)
      : source(drive, "copy-source", kCopyBytes), target(drive, "copy-target", kCopyBytes) {}
  StreamFile source;
  StreamFile target;
};

// Registers "stream/<operation>/ours" and "stream/<operation>/raw" and their row. Each run
// opens its files with `open()` and closes them at its end, so that no other row meets them.
template <typename Open, typename Ours, typename Raw>
void compareStream(const std::string& operation, const std::string& rawCall, double allocations,
                   Open open, Ours ours, Raw raw) {
  const std::string base = "stream/" + operation;
  registerTimedCallOn(base + "/ours", open, ours);
  registerTimedCallOn(base + "/raw", open, raw);
  addComparison(
      {operation + " vs " + rawCall, base + "/ours", base + "/raw", Goal{1.05, 0, allocations}});
}

// A call that makes one transfer of `chunk` bytes and, once the region is done, starts again at
// the file's start; both sides restart at the same calls.
template <typename Restart, typename Transfer>
auto roundTheRegion(unsigned long chunk, Restart restart, Transfer transfer) {
  return [chunk, restart, transfer, at = kRegion]() mutable {
    if (at + chunk > kRegion) {
      restart();
      at = 0;
    }
    at += chunk;
    return transfer();
  };
}

void registerTransfers(const std::shared_ptr<BenchDrive>& drive, unsigned long chunk) {
  const std::string size = std::to_string(chunk / 1024) + " KiB";
  const auto open = [drive, name = "transfer" + size] {
    return std::make_unique<StreamFile>(drive, name, kRegion);
  };
  const auto buffer = std::make_shared<std::vector<char>>(chunk, 'y');
  const auto rewindStream = [](StreamFile& file) { return [&file] { rewind(file.stream()); }; };
  const auto rewindFd = [](StreamFile& file) {
    return [&file] { ::lseek(file.fd(), 0, SEEK_SET); };
  };
  compareStream(
      "Write of " + size, "write", 0, open,
      [=](StreamFile& file) {
        return roundTheRegion(chunk, rewindStream(file), [&file, buffer, chunk] {
          ULONG written = 0;
          file.stream()->Write(buffer->data(), chunk, &written);
          return written;
        });
      },
      [=](StreamFile& file) {
        return roundTheRegion(chunk, rewindFd(file), [&file, buffer, chunk] {
          return ::write(file.fd(), buffer->data(), chunk);
        });
      });
  compareStream(
      "Read of " + size, "read", 0, open,
      [=](StreamFile& file) {
        return roundTheRegion(chunk, rewindStream(file), [&file, buffer, chunk] {
          ULONG read = 0;
          file.stream()->Read(buffer->data(), chunk, &read);
          return read;
        });
      },
      [=](StreamFile& file) {
        return roundTheRegion(chunk, rewindFd(file), [&file, buffer, chunk] {
          return ::read(file.fd(), buffer->data(), chunk);
        });
      });
}

void registerCopy(const std::shared_ptr<BenchDrive>& drive) {
  // CopyTo allocates its one buffer per call.
  compareStream(
      "CopyTo of 16 MiB", "a 4 KiB read/write loop", 1,
      [drive] { return std::make_unique<CopyFiles>(drive); },
      [](CopyFiles& files) {
        return [&files] {
          rewind(files.source.stream());
          rewind(files.target.stream());
          ULARGE_INTEGER count{};
          count.QuadPart = kCopyBytes;
          ULARGE_INTEGER read{};
          files.source.stream()->CopyTo(files.target.stream(), count, &read, nullptr);
          return read.QuadPart;
        };
      },
      [](CopyFiles& files) {
        return [&files] {
          ::lseek(files.source.fd(), 0, SEEK_SET);
          ::lseek(files.target.fd(), 0, SEEK_SET);
          char buffer[kChunk];
          unsigned long copied = 0;
          while (copied < kCopyBytes) {
            const ssize_t read = ::read(files.source.fd(), buffer, kChunk);
            if (read <= 0 || ::write(files.target.fd(), buffer, read) != read) break;
            copied += static_cast<unsigned long>(read);
          }
          return copied;
        };
      });
}

}  // namespace

void registerStreamBenchmarks() {
  const auto drive = std::make_shared<BenchDrive>('S');
  std::filesystem::create_directory(drive->posix("stream"));
  registerTransfers(drive, kChunk);
  registerTransfers(drive, std::size_t{64} * 1024);
  registerCopy(drive);
}

}  // namespace vellum_bench
