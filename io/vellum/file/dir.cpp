#include <htmlwriter/dir.h>

#include <memory>
#include <utility>
#include <vector>

#include <winport/errors.h>
#include <winport/fileapi.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"

using namespace winport;

namespace vellum {
namespace {

// Climbs from `path` through its directory names to the first level that exists, collecting the
// missing ones innermost first. False when the level found is a file (ERROR_ALREADY_EXISTS when
// it is `path` itself, whose name is taken; ERROR_DIRECTORY when it is a folder on the way), or
// when nothing exists up to a name that is its own directory name, as the root of a drive that
// does not exist (the error of that name's query).
bool findMissingLevels(const FilePath& path, std::vector<FilePath>* missing) {
  FilePath level = path;
  for (;;) {
    const DWORD attributes = winport::GetFileAttributesW(level.value().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
      return refuse(missing->empty() ? ERROR_ALREADY_EXISTS : ERROR_DIRECTORY);
    }
    const DWORD queryError = winport::GetLastError();
    FilePath parent = level.DirName();
    if (parent.value() == level.value()) return refuse(queryError);
    missing->push_back(std::move(level));
    level = std::move(parent);
  }
}

// Makes the directory `path`, whose parent exists. A directory that appeared there meanwhile
// counts as success, though not as made. A path longer than the system takes for a new
// directory is refused here, before the system is asked: Windows would refuse it too, but Wine
// would make it.
bool makeLevel(const FilePath& path, bool* created) {
  if (path.value().size() > kLongestNewDirectoryPath) return refuse(ERROR_FILENAME_EXCED_RANGE);
  if (winport::CreateDirectoryW(path.value().c_str(), nullptr)) {
    if (created != nullptr) *created = true;
    return true;
  }
  if (winport::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // The name is taken: unless by a directory, its cause is the creation's, not the query's.
  const KeptLastError taken;
  return Dir::IsExist(path);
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
  if (const DWORD refusal = pathRefusal(path_.value(), kLongestSystemPath)) return refuse(refusal);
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
  if (rel.IsAbsolute()) return refuse(ERROR_INVALID_PARAMETER);
  return removePath(path_.Append(rel), false);
}

bool Dir::deleteRelativeDir(const FilePath& rel, bool recursive) {
  if (rel.IsAbsolute()) return refuse(ERROR_INVALID_PARAMETER);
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

bool Dir::isValid() const {
  // After a constructor the last error still tells why the creation failed.
  const KeptLastError kept;
  return IsExist(path_);
}

bool Dir::isDistinctFrom(const FilePath& other) const {
  FileIdentity own;
  if (queryIdentity(path_, &own) != kPlatformFileOk) return false;
  FileIdentity theirs;
  const PlatformFileError error = queryIdentity(other, &theirs);
  if (error != kPlatformFileOk) return error == kPlatformFileNotFound;
  if (!(own == theirs)) return true;
  winport::SetLastError(ERROR_SUCCESS);
  return false;
}

FilePath Dir::path() const { return path_; }

bool Dir::IsExist(const FilePath& path) {
  PathInfo info;
  return queryPathInfo(path, &info) && info.isDirectory;
}

}  // namespace vellum
