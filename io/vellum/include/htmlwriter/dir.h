// vellum::Dir: a path that names a directory, with the operations a package needs on it.
//
// A Dir holds only its path: copying, assigning or destroying one touches nothing on disk. The
// constructors that take a path create the directory with its missing ancestors. Relative
// operations refuse an absolute path before doing anything; their target is path().Append(rel).
// A value holding a zero unit before its end, or longer than any path the system takes (32767
// units), names no directory: creating it, moving to it and testing it fail without touching
// anything.
//
// The last error. After a false moveDir, GetLastError gives the system's cause (the move's, or
// the existence query's when the directory is gone), except for an empty or unusable
// destination, which leaves it as it was. After a false createDir, deleteDir,
// deleteRelativeFile or deleteRelativeDir, and after a constructor whose isValid() is false
// (isValid leaves the last error as it was), it gives the cause of the step that failed, which
// no later step overwrites:
// - the system's refusal: ERROR_ACCESS_DENIED (also a read-only folder to remove),
//   ERROR_SHARING_VIOLATION (a file open in another program), ERROR_DISK_FULL,
//   ERROR_DIR_NOT_EMPTY, ERROR_INVALID_NAME (a name the system refuses), ERROR_PATH_NOT_FOUND
//   (a drive that does not exist, a missing folder on the way of a removal), and so on; a
//   removal that ends in the shell's delete turns the shell's result into the Win32 code of
//   its cause;
// - ERROR_ALREADY_EXISTS when a file bears the directory's name, ERROR_DIRECTORY when a file
//   stands where a folder on the way must be;
// - ERROR_FILENAME_EXCED_RANGE for a directory to create whose path has more than 247 units
//   (Windows' limit, which the library keeps itself, so that it holds where the system does
//   not keep it), a path to remove of MAX_PATH (260) units or more, and a value of more than
//   32767 units, all counted as given;
// - ERROR_INVALID_NAME for a value holding a zero unit, and for a path to remove holding the
//   wildcards `*` or `?`, which the shell would expand;
// - ERROR_INVALID_PARAMETER for an absolute `rel` given to a relative removal.
#ifndef HTMLWRITER_DIR_H
#define HTMLWRITER_DIR_H

#include <htmlwriter/export.h>
#include <htmlwriter/file.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/platformFile.h>

namespace vellum {

class VELLUM_API Dir {
 public:
  // Empty path; nothing on disk.
  Dir();
  Dir(const Dir& other);
  Dir& operator=(const Dir& other);
  // Takes the path and creates the directory (createDir); isValid() tells the outcome.
  Dir(const FilePath& path, bool* created);
  Dir(const unsigned short* path, bool* created);
  ~Dir();

  // Takes `path` as this Dir's path (also when creation fails), then creates the directory and
  // its missing ancestors, outermost first. True when a directory stands there afterwards;
  // *created, when given, ends true when at least one directory was made. When no memory is
  // left for the copy of `path`, std::bad_alloc leaves the Dir and *created as they were.
  bool createDir(const FilePath& path, bool* created);
  bool createDir(const unsigned short* path, bool* created);
  // Removes what stands at the path, silently and permanently, without asking whether it is a
  // directory: without `recursive` an empty directory or a file, never a directory that holds
  // anything; with `recursive` also a directory with everything below it. The path stays.
  bool deleteDir(bool recursive);
  // Moves the directory to `dest`, which must not exist; on success the path becomes `dest`.
  // std::bad_alloc, when no memory is left, comes before the move.
  bool moveDir(const FilePath& dest);
  // The same; *error, when given, receives kPlatformFileOk or why the move failed:
  // kPlatformFileExists when something, even an entry the existence tests cannot see, already
  // bears `dest`, kPlatformFileNotFound when this directory does not exist.
  bool moveDir(const FilePath& dest, PlatformFileError* error);

  // A new File (owned by the caller) opened at path().Append(rel), returned also when the open
  // failed; null for an absolute `rel`, with no out-parameter written. Exhausted memory raises
  // std::bad_alloc; no object or handle is left behind.
  File* createRelativeFile(const FilePath& rel, int flags, bool* created, PlatformFileError* error);
  // A new Dir (owned by the caller) created at path().Append(rel), returned also when the
  // creation failed; null for an absolute `rel`.
  Dir* createRelativeDir(const FilePath& rel, bool* created);
  // Removals and tests relative to this directory; false for an absolute `rel`, which the
  // removals also report as ERROR_INVALID_PARAMETER.
  bool deleteRelativeFile(const FilePath& rel);
  bool deleteRelativeDir(const FilePath& rel, bool recursive);
  bool isRelFileExist(const FilePath& rel);
  bool isRelDirExist(const FilePath& rel);

  // A directory exists at the path now. Leaves the last error as it was, so that after a
  // constructor it still tells why the creation failed.
  bool isValid() const;
  // True when this directory and `other` are known to be two: the system shows each with an
  // identity of its own (volume serial number and file index), or nothing can bear `other`.
  // False when they are one directory under two spellings (either separator, "." components,
  // doubled separators, letter case, a short name...), and when the system cannot tell (this
  // directory or `other` cannot be opened or asked). Leaves both as they were: nothing stays open.
  // After false the last error tells which: ERROR_SUCCESS for one directory, else the system's
  // cause.
  bool isDistinctFrom(const FilePath& other) const;
  FilePath path() const;
  // A directory exists at `path`.
  static bool IsExist(const FilePath& path);

 private:
  // The package tests the folder's path for each part it creates, without a copy.
  friend class HtmlPack;

  bool createDirImpl(const FilePath& path, bool* created);

  FilePath path_;
};

}  // namespace vellum

#endif  // HTMLWRITER_DIR_H
