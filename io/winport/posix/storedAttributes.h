// The attributes of a file as Windows reports them: the directory and read-only bits from the
// file's type and mode, and the hidden, system and temporary bits that a creation asked for,
// kept in an extended attribute where the file system takes one.
#ifndef WINPORT_POSIX_STOREDATTRIBUTES_H
#define WINPORT_POSIX_STOREDATTRIBUTES_H

#include <winport/fileapi.h>

#include <sys/stat.h>

#include <string>

namespace winport {

// The attributes that live in the extended attribute.
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// The stored attributes of an open file or of a path (following links); 0 when none are kept.
DWORD storedAttributes(int fd);
DWORD storedAttributesAt(const char* posixPath);

// Keeps `attributes & kStoredAttributes` on the open file, replacing what was kept; false when
// the file system takes no extended attribute.
bool storeAttributes(int fd, DWORD attributes);

// Whether Windows would call the file read-only: its owner may not write it.
inline bool isReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// The full attribute word for a file of `info` with `stored` attributes.
DWORD attributesOf(const struct stat& info, DWORD stored);

// The attribute word of a symbolic link itself, which keeps no attributes of its own: a
// reparse point, a directory's when it leads to a directory.
DWORD linkAttributes(bool toDirectory);

}  // namespace winport

#endif  // WINPORT_POSIX_STOREDATTRIBUTES_H
