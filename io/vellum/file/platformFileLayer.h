// The platform file layer: free functions over the system's file and shell calls, used by File
// and Dir. Internal to the library.
//
// The layer keeps no state and never closes a handle: closing belongs to the caller. Every
// function that takes a handle answers INVALID_HANDLE_VALUE with its failure result and calls
// nothing. Paths go to the system exactly as stored, so a value that the system cannot take as
// it is, one that holds a zero unit before its end (which the system would read as a shorter,
// different path) or that is longer than any path the system takes, is refused without
// touching anything.
#ifndef VELLUM_FILE_PLATFORMFILELAYER_H
#define VELLUM_FILE_PLATFORMFILELAYER_H

#include <cstddef>

#include <htmlwriter/filePath.h>
#include <htmlwriter/platformFile.h>
#include <vcore/vx_wstring.h>
#include <winport/types.h>

namespace vellum {

// What queryPathInfo learns about a path.
struct PathInfo {
  bool isDirectory = false;
  bool isReadOnly =
      false;  // FILE_ATTRIBUTE_READONLY: the system refuses to write, remove or replace it
};

// The most units the system takes in a path of any form, before it resolves "." and "..".
constexpr std::size_t kLongestSystemPath = 32767;
// The most units of a path that the system's calls take without a long-path prefix: MAX_PATH
// less the terminating zero.
constexpr std::size_t kLongestPlainPath = 259;
// The most units of the path of a directory being created: 12 fewer, leaving room for an 8.3
// name inside it.
constexpr std::size_t kLongestNewDirectoryPath = 247;

// Why `path` must not reach the system, or ERROR_SUCCESS when it may: ERROR_INVALID_NAME when it
// holds a zero unit before its end (the system would read a shorter, different path),
// ERROR_FILENAME_EXCED_RANGE when it holds more than `longest` units.
winport::DWORD pathRefusal(const vcore::vx_wstring& path, std::size_t longest);

// True when `path` reaches the system as it is: it holds no zero unit before its end and no
// more units than the system takes in any path (kLongestSystemPath).
bool isSystemPath(const vcore::vx_wstring& path);

// Opens `path` with the open-flag set (PlatformFileFlags) and returns the new handle, which the
// caller owns, or INVALID_HANDLE_VALUE. A set without a disposition bit fails at once and
// writes neither out-parameter. Otherwise *error, when given, receives kPlatformFileOk or why
// the open failed, and *created, when given and only on success, whether the open reports a
// new file (the flags decide; see platformFile.h).
void* openFileHandle(const vcore::vx_wstring& path, int flags, bool* created,
                     PlatformFileError* error);

// One transfer of up to `count` bytes at `offset` from the start of the file, whatever the
// handle's position: the count the system reports, which may be short, or -1 (also for a
// negative offset or count, without a system call, and for a transfer left pending on an
// overlapped handle).
int readFileAt(void* handle, long long offset, char* buffer, int count);
int writeFileAt(void* handle, long long offset, char* buffer, int count);

// Makes `length` the file's length, shorter or longer, and puts the position back where it was,
// even beyond the new end. False when a step fails; the position may then be `length`.
bool truncateFileHandle(void* handle, long long length);

// Whether the system flushed the file's buffers.
bool flushFileHandle(void* handle);

// Writes the entries of the directory `path` (the names it holds, made, moved or removed) to the
// disk: true once the system reports them there. Opens the directory for that alone, sharing
// it wholly, and closes it again; false when it cannot be opened or flushed.
bool flushDirectory(const FilePath& path);

// The file's size, or -1 when it cannot be asked.
long long getFileHandleSize(void* handle);

// True when the path exists and could be examined; then `info` tells whether it is a directory.
// False leaves `info` as it was.
bool queryPathInfo(const FilePath& path, PathInfo* info);

// What tells one file or directory from another on this machine: the same for every name that
// reaches it, and kept when it moves. The creation time tells a file apart from a later one that
// the system gave the same index once the first was gone.
struct FileIdentity {
  unsigned long volumeSerial = 0;
  unsigned long indexHigh = 0;
  unsigned long indexLow = 0;
  unsigned long createdHigh = 0;
  unsigned long createdLow = 0;

  bool operator==(const FileIdentity& other) const {
    return volumeSerial == other.volumeSerial && indexHigh == other.indexHigh &&
           indexLow == other.indexLow && createdHigh == other.createdHigh &&
           createdLow == other.createdLow;
  }
};

// Asks the system for the identity of the file or directory at `path`, through a handle open for
// that alone, which neither blocks others nor is left open. kPlatformFileOk with *identity set;
// kPlatformFileNotFound when nothing can bear the path (a name or a folder on the way is missing,
// or the path is no name the system takes); otherwise why it could not be asked. Anything but
// kPlatformFileOk leaves *identity as it was.
PlatformFileError queryIdentity(const FilePath& path, FileIdentity* identity);

// Moves the file or directory at `from` to `to` (across volumes a file is copied), never
// replacing what bears `to`. *error, when given, receives kPlatformFileOk or why the move failed:
// kPlatformFileExists when something already bears `to`.
bool movePath(const FilePath& from, const FilePath& to, PlatformFileError* error);

// Moves the file or directory at `from` to `to` within one volume, in one step that replaces a
// file bearing `to`: no moment without a file under `to`. False with the system's cause, and
// nothing changed, when the system refuses (on Windows: a read-only, open or directory `to`).
bool replacePath(const FilePath& from, const FilePath& to);

// Removes a file or an empty directory, or with `recursive` a whole tree, silently and
// permanently; a non-recursive removal never removes a directory that is not empty. True also
// when nothing stood at the path inside an existing folder. False, with nothing touched, for a
// path of MAX_PATH units or more (the last error ERROR_FILENAME_EXCED_RANGE) or one holding a
// zero unit or the wildcards `*` or `?` (ERROR_INVALID_NAME). Any other false leaves the cause
// of the step that failed in the last error: the system's, or the shell's result as the Win32
// code of its cause (see shellErrors.h).
bool removePath(const FilePath& path, bool recursive);

}  // namespace vellum

#endif  // VELLUM_FILE_PLATFORMFILELAYER_H
