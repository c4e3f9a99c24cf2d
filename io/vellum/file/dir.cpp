#include <htmlwriter/dir.h>

#include <memory>
#include <utility>
#include <vector>

#include <winport/errors.h>
#include <winport/fileapi.h>

#include "file/platformFileLayer.h"

using namespace winport;

namespace vellum {
namespace {

// Climbs from `path` through its directory names to the first level that exists, collecting the
// missing ones innermost first. False when the level found is a file, or when nothing exists up
// to a name that is its own directory name (the root of a drive that does not exist).
bool findMissingLevels(const FilePath& path, std::vector<FilePath>* missing) {
  FilePath level = path;
  for (;;) {
    const DWORD attributes = winport::GetFileAttributesW(level.value().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    FilePath parent = level.DirName();
    if (parent.value() == level.value()) return false;
    missing->push_back(std::move(level));
    level = std::move(parent);
  }
}

// Makes the directory `path`, whose parent exists. A directory that appeared there meanwhile
// counts as success, though not as made.
bool makeLevel(const FilePath& path, bool* created) {
  if (winport::CreateDirectoryW(path.value().c_str(), nullptr)) {
    if (created != nullptr) *created = true;
    return true;
  }
  return winport::GetLastError() == ERROR_ALREADY_EXISTS && Dir::IsExist(path);
}

}  // namespace

Dir::Dir() = default;

Dir::Dir(const Dir& other) = default;

Dir& Dir::operator=(const Dir& other) = default;

Dir::Dir(const FilePath& path, bool* created) { createDir(path, created); }

Dir::Dir(const unsigned short* path, bool* created) { createDir(path, created); }

Dir::~Dir() = default;

bool Dir::createDir(const FilePath& path, bool* created) {
  // Copied whole first, so that running out of memory leaves the Dir and *created as they were.
  FilePath taken(path);
  if (created != nullptr) *created = false;
  path_ = std::move(taken);
  if (!isSystemPath(path_.value())) return false;
  return createDirImpl(path_, created);
}

bool Dir::createDir(const unsigned short* path, bool* created) {
  return createDir(FilePath(vcore::make_wstring(path), vcore::vx_wstring()), created);
}

bool Dir::createDirImpl(const FilePath& path, bool* created) {
  std::vector<FilePath> missing;
  if (!findMissingLevels(path, &missing)) return false;
  // Outermost first, each before its child. A loop rather than recursion: a deep path must not
  // take a deep stack.
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (!makeLevel(*level, created)) return false;
  }
  return true;
}

bool Dir::deleteDir(bool recursive) { return removePath(path_, recursive); }

bool Dir::moveDir(const FilePath& dest) { return moveDir(dest, nullptr); }

bool Dir::moveDir(const FilePath& dest, PlatformFileError* error) {
  if (error) *error = kPlatformFileFailed;
  if (dest.empty() || !isSystemPath(dest.value())) return false;
  if (!IsExist(path_)) {
    if (error) *error = kPlatformFileNotFound;
    return false;
  }
  // Copied before the move: once the directory has moved, the path must follow it.
  FilePath moved(dest);
  if (!movePath(path_, dest, error)) return false;
  path_ = std::move(moved);
  return true;
}

File* Dir::createRelativeFile(const FilePath& rel, int flags, bool* created,
                              PlatformFileError* error) {
  if (rel.IsAbsolute()) return nullptr;
  FilePath path = path_.Append(rel);
  auto file = std::make_unique<File>();
  file->openTaking(std::move(path), flags, created, error);
  return file.release();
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

bool Dir::isDistinctFrom(const FilePath& other) const {
  FileIdentity own;
  if (queryIdentity(path_, &own) != kPlatformFileOk) return false;
  FileIdentity theirs;
  const PlatformFileError error = queryIdentity(other, &theirs);
  return error == kPlatformFileNotFound || (error == kPlatformFileOk && !(own == theirs));
}

FilePath Dir::path() const { return path_; }

bool Dir::IsExist(const FilePath& path) {
  PathInfo info;
  return queryPathInfo(path, &info) && info.isDirectory;
}

}  // namespace vellum
