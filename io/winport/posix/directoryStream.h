// An open directory read one entry at a time. Reading allocates nothing once the stream is made,
// and the directory may change while it is read: every entry that was there when the stream was
// made and is still there is met once; whether one added or removed meanwhile is met is left open.
#ifndef WINPORT_POSIX_DIRECTORYSTREAM_H
#define WINPORT_POSIX_DIRECTORYSTREAM_H

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "posixCalls.h"

namespace winport {

class DirectoryStream {
 public:
  // Takes the open directory over. When no stream can be made, valid() is false, errno says why
  // and the directory is closed.
  explicit DirectoryStream(Descriptor directory) : stream_(sys::fdopendir(directory.get())) {
    if (stream_ != nullptr) directory.release();
  }
  ~DirectoryStream() {
    if (stream_ != nullptr) sys::closedir(stream_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  bool valid() const { return stream_ != nullptr; }
  int fd() const { return ::dirfd(stream_); }

  // The next name, "." and ".." left out, good until the following call; null at the end (errno
  // then 0) or on a failure (errno set).
  const char* next() {
    for (;;) {
      errno = 0;
      entry_ = sys::readdir(stream_);
      if (entry_ == nullptr) return nullptr;
      if (std::strcmp(entry_->d_name, ".") != 0 && std::strcmp(entry_->d_name, "..") != 0) {
        return entry_->d_name;
      }
    }
  }

  // Whether the listing itself says that the entry next() last gave is no directory. False
  // when it says nothing about the entry's kind, so that the caller asks the entry itself.
  bool listedAsNonDirectory() const {
    return entry_ != nullptr && entry_->d_type != DT_UNKNOWN && entry_->d_type != DT_DIR;
  }

 private:
  DIR* stream_;
  const dirent* entry_ = nullptr;
};

}  // namespace winport

#endif  // WINPORT_POSIX_DIRECTORYSTREAM_H
