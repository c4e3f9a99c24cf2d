// vellum::File: an open Win32 file, the path it was opened with, and an IStream over it.
//
// A File owns at most one handle (closed when replaced, closed or destroyed) and holds one COM
// reference on whatever stream sits in its stream slot: a stream the host attached, or the
// VXStream that stream() made over its handle. Reading, writing, sizing and flushing go to the
// handle; the stream slot serves only stream(). Destroying a File never deletes the file.
// Not copyable; used by one thread at a time.
//
// A VXStream that stream() made serves only the handle it was made over. When that handle
// goes (createFile by path, createFile(void*) with another handle, closeFile, deleteFile,
// release, or the File's destruction) or a stream is attached in its place, the File revokes
// it (see fileStream.h: every call that would reach a file answers STG_E_REVERTED, so it
// cannot touch a file opened later under a recycled handle value) and empties the slot; the
// next stream() makes a new one over the handle then held. A revoked stream stays alive, its
// references counting as before, at least until the File is destroyed, so every pointer
// stream() handed out stays safe to call. A stream the host attached is never revoked.
//
// The last error: when an open, readFile, writeFile, truncateFile, flushFile, getFileSize or
// closeFile reaches the system and the system refuses, GetLastError gives the system's cause.
// A call that refuses its input first (no open handle, no disposition among the open flags, a
// negative offset or count, a value holding a zero unit or longer than 32767 units) leaves the
// last error as it was. A false deleteFile gives the cause of its removal's failure as Dir's
// removals do (dir.h): the system's, the shell's result as the Win32 code of its cause,
// ERROR_FILENAME_EXCED_RANGE for a path of MAX_PATH (260) units or more, ERROR_INVALID_NAME for
// one holding a zero unit or the wildcards `*` or `?`.
#ifndef HTMLWRITER_FILE_H
#define HTMLWRITER_FILE_H

#include <vector>

#include <htmlwriter/export.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/ownedHandle.h>
#include <htmlwriter/platformFile.h>
#include <winport/com.h>

class VXStream;

namespace vellum {

class VELLUM_API File {
 public:
  // No handle, empty path, no stream.
  File();
  // Adopts `handle`, which this File will close; empty path.
  explicit File(void* handle);
  // As File(), then createFile(path, flags, created, error); isValid() tells the outcome.
  File(const FilePath& path, int flags, bool* created, PlatformFileError* error);
  // The same with a path built from a zero-terminated string (not null).
  File(const unsigned short* path, int flags, bool* created, PlatformFileError* error);
  // Releases the stream slot's reference, then closes an open handle.
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path` with the open-flag set. The path is kept even when the open fails; the new
  // handle is opened before the old one is closed. *created and *error, when given, receive
  // whether a file was created and why the open failed. A value that holds a zero unit before
  // its end, or more units than any path the system takes (32767), opens nothing and reports
  // kPlatformFileFailed. Returns isValid(). When no memory is left for the copy of `path`,
  // std::bad_alloc leaves the File as it was.
  bool createFile(const FilePath& path, int flags, bool* created, PlatformFileError* error);
  bool createFile(const unsigned short* path, int flags, bool* created, PlatformFileError* error);
  // Clears the path, closes the current handle, then adopts `handle`. Adopting the handle
  // already held keeps it open.
  void createFile(void* handle);
  // On a valid File: closes the handle (null afterwards, even when the close failed), clears
  // the path, and returns whether the system closed it. Otherwise false, nothing changed.
  bool closeFile();
  // Clears the path and hands the handle (whatever it is) to the caller, who owns it now.
  void* release();
  // Closes the file and removes its path (a file, or an empty directory); the removal's result.
  bool deleteFile();

  // Bytes read or written at `offset` from the start of the file, or -1; -1 on an invalid
  // File and for a negative offset or count.
  int readFile(long long offset, char* buffer, int count);
  int writeFile(long long offset, char* buffer, int count);
  // Makes `length` the file's length; the position is kept. False on an invalid File.
  bool truncateFile(long long length);
  bool flushFile();
  // The size, -1 when the query fails, 0 on an invalid File.
  long long getFileSize();

  // Stores `stream` in the stream slot with one reference added, giving back the reference held
  // on a stream the host attached before; a VXStream that stream() made is revoked instead and
  // kept until the File goes. A null `stream`, or the one the slot holds, changes nothing.
  void attachStream(IStream* stream);
  // The stream in the slot. On an empty slot (never filled, or emptied when the File revoked
  // its stream), it makes a VXStream over the current handle value, keeps one reference in the
  // slot and hands the caller a second one, which the caller releases; later calls return the
  // same pointer without a reference (borrowed: safe to call while the File lives). A stream
  // the host attached is lent, from the first call on. When no memory is left, std::bad_alloc
  // leaves the slot empty.
  IStream* stream();
  // The handle value, whatever it is; ownership stays with the File.
  void* handle();
  FilePath path() const;
  // The handle is neither null nor INVALID_HANDLE_VALUE.
  bool isValid() const;
  // Something that is not a directory exists at the path.
  static bool IsExist(const FilePath& path);

 private:
  // A directory opens its files at paths it has just made, which the File takes over.
  friend class Dir;

  // As createFile(path, ...), keeping `path` itself as the file's path.
  bool openTaking(FilePath path, int flags, bool* created, PlatformFileError* error);
  // Clears the path, then closes the handle; what the close reports.
  bool reset();
  // Revokes the VXStream that stream() made, if it is in the slot, keeps it among the revoked
  // streams and empties the slot. Allocates nothing.
  void revokeOwnStream();

  OwnedHandle handle_;
  FilePath path_;
  IStream* stream_ = nullptr;
  // stream_ when stream() made it; null when the slot is empty or holds an attached stream.
  VXStream* ownStream_ = nullptr;
  // The streams revoked so far, each with the reference the slot held on it: the first, then
  // the later ones, for which there is always room for ownStream_ to join them. A File that
  // never loses the handle of a stream it made needs no memory for them.
  VXStream* firstRevoked_ = nullptr;
  std::vector<VXStream*> laterRevoked_;
};

}  // namespace vellum

#endif  // HTMLWRITER_FILE_H
