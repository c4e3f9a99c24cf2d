#include <htmlwriter/dir.h>

#include <utility>

#include <winport/errors.h>
#include <winport/fileapi.h>

#include "file/platformFileLayer.h"

using namespace winport;

namespace vellum {

Dir::Dir() = default;

Dir::Dir(const Dir& other) = default;

Dir& Dir::operator=(const Dir& other) = default;

Dir::Dir(const FilePath& path, bool* created) { createDir(path, created); }

Dir::Dir(const unsigned short* path, bool* created) { createDir(path, created); }

Dir::~Dir() = default;

bool Dir::createDir(const FilePath& path, bool* created) {
  if (created != nullptr) *created = false;
  path_ = path;
  if (!isSystemPath(path_.value())) return false;
  return createDirImpl(path_, created);
}

bool Dir::createDir(const unsigned short* path, bool* created) {
  return createDir(FilePath(vcore::make_wstring(path), vcore::vx_wstring()), created);
}

bool Dir::createDirImpl(const FilePath& path, bool* created) {
  const DWORD attributes = winport::GetFileAttributesW(path.value().c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const FilePath parent = path.DirName();
  if (parent.value() == path.value()) return false;
  if (!createDirImpl(parent, created)) return false;
  if (winport::CreateDirectoryW(path.value().c_str(), nullptr)) {
    if (created != nullptr) *created = true;
    return true;
  }
  // Something appeared there meanwhile: success if it is a directory.
  return winport::GetLastError() == ERROR_ALREADY_EXISTS && IsExist(path);
}

bool Dir::deleteDir(bool recursive) { return removePath(path_, recursive); }

bool Dir::moveDir(const FilePath& dest) {
  if (dest.empty() || !isSystemPath(dest.value()) || !IsExist(path_)) return false;
  // Copied first: once the directory has moved, nothing may fail for want of memory.
  FilePath moved = dest;
  if (!winport::MoveFileExW(path_.value().c_str(), dest.value().c_str(), MOVEFILE_COPY_ALLOWED)) {
    return false;
  }
  path_ = std::move(moved);
  return true;
}

File* Dir::createRelativeFile(const FilePath& rel, int flags, bool* created,
                              PlatformFileError* error) {
  if (rel.IsAbsolute()) return nullptr;
  return new File(path_.Append(rel), flags, created, error);
}

Dir* Dir::createRelativeDir(const FilePath& rel, bool* created) {
  if (rel.IsAbsolute()) return nullptr;
  return new Dir(path_.Append(rel), created);
}

bool Dir::deleteRelativeFile(const FilePath& rel) {
  if (rel.IsAbsolute()) return false;
  return removePath(path_.Append(rel), false);
}

bool Dir::deleteRelativeDir(const FilePath& rel, bool recursive) {
  if (rel.IsAbsolute()) return false;
  return removePath(path_.Append(rel), recursive);
}

bool Dir::isRelFileExist(const FilePath& rel) {
  if (rel.IsAbsolute()) return false;
  return File::IsExist(path_.Append(rel));
}

bool Dir::isRelDirExist(const FilePath& rel) {
  if (rel.IsAbsolute()) return false;
  return IsExist(path_.Append(rel));
}

bool Dir::isValid() const { return IsExist(path_); }

FilePath Dir::path() const { return path_; }

bool Dir::IsExist(const FilePath& path) {
  PathInfo info;
  return queryPathInfo(path, &info) && info.isDirectory;
}

}  // namespace vellum
