#include <htmlwriter/file.h>

#include <utility>

#include <htmlwriter/fileStream.h>
#include <winport/fileapi.h>

#include "file/platformFileLayer.h"

namespace vellum {

File::File() = default;

File::File(void* handle) { handle_.set(handle); }

File::File(const FilePath& path, int flags, bool* created, PlatformFileError* error) {
  createFile(path, flags, created, error);
}

File::File(const unsigned short* path, int flags, bool* created, PlatformFileError* error) {
  createFile(path, flags, created, error);
}

File::~File() {
  revokeOwnStream();
  if (stream_ != nullptr) stream_->Release();
  if (firstRevoked_ != nullptr) firstRevoked_->Release();
  for (VXStream* revoked : laterRevoked_) revoked->Release();
}

bool File::createFile(const FilePath& path, int flags, bool* created, PlatformFileError* error) {
  // Copied whole before it replaces the path, so that running out of memory changes nothing.
  return openTaking(FilePath(path), flags, created, error);
}

bool File::createFile(const unsigned short* path, int flags, bool* created,
                      PlatformFileError* error) {
  return createFile(FilePath(vcore::make_wstring(path), vcore::vx_wstring()), flags, created,
                    error);
}

void File::createFile(void* handle) {
  path_.clear();
  if (handle != handle_.get()) revokeOwnStream();
  handle_.set(handle);
}

bool File::closeFile() {
  if (!isValid()) return false;
  return reset();
}

void* File::release() {
  path_.clear();
  revokeOwnStream();
  return handle_.take();
}

bool File::deleteFile() {
  const FilePath path = path_;
  closeFile();
  return removePath(path, false);
}

int File::readFile(long long offset, char* buffer, int count) {
  if (!isValid()) return -1;
  return readFileAt(handle_.get(), offset, buffer, count);
}

int File::writeFile(long long offset, char* buffer, int count) {
  if (!isValid()) return -1;
  return writeFileAt(handle_.get(), offset, buffer, count);
}

bool File::truncateFile(long long length) {
  if (!isValid()) return false;
  return truncateFileHandle(handle_.get(), length);
}

bool File::flushFile() {
  if (!isValid()) return false;
  return flushFileHandle(handle_.get());
}

long long File::getFileSize() {
  if (!isValid()) return 0;
  return getFileHandleSize(handle_.get());
}

void File::attachStream(IStream* stream) {
  if (stream == nullptr || stream == stream_) return;
  stream->AddRef();
  revokeOwnStream();
  if (stream_ != nullptr) stream_->Release();
  stream_ = stream;
}

IStream* File::stream() {
  if (stream_ != nullptr) return stream_;
  // Room to keep the new stream once it is revoked, so that revoking cannot fail.
  if (firstRevoked_ != nullptr && laterRevoked_.size() == laterRevoked_.capacity()) {
    laterRevoked_.reserve(2 * laterRevoked_.size() + 1);
  }
  ownStream_ = new VXStream(handle_.get());
  stream_ = ownStream_;
  stream_->AddRef();
  return stream_;
}

void* File::handle() { return handle_.get(); }

FilePath File::path() const { return path_; }

bool File::isValid() const { return handle_.isValid(); }

bool File::IsExist(const FilePath& path) {
  PathInfo info;
  return queryPathInfo(path, &info) && !info.isDirectory;
}

bool File::openTaking(FilePath path, int flags, bool* created, PlatformFileError* error) {
  path_ = std::move(path);
  bool wasCreated = false;
  PlatformFileError openError = kPlatformFileOk;
  // Opened before the held handle is closed, so a reopen can collide with that handle.
  void* opened = openFileHandle(path_.value(), flags, &wasCreated, &openError);
  revokeOwnStream();
  handle_.set(opened);
  if (created != nullptr) *created = wasCreated;
  if (error != nullptr) *error = openError;
  return isValid();
}

bool File::reset() {
  path_.clear();
  revokeOwnStream();
  return handle_.close();
}

void File::revokeOwnStream() {
  if (ownStream_ == nullptr) return;
  ownStream_->revoke();
  if (firstRevoked_ == nullptr) {
    firstRevoked_ = ownStream_;
  } else {
    laterRevoked_.push_back(ownStream_);
  }
  ownStream_ = nullptr;
  stream_ = nullptr;
}

}  // namespace vellum
