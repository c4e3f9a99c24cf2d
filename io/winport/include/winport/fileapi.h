// The Win32 kernel file calls: opening (of files, and of directories with
// FILE_FLAG_BACKUP_SEMANTICS), positional and sequential input and output, file pointer and
// length, attributes and identity, directory listings, directories, deletion and moves, and the
// per-thread last error. Every call behaves as the same call does on Windows (NTFS, no long-path
// opt-in: MAX_PATH limits, but 32,767 units for a name in the verbatim form "\\?\X:\..."), with
// the differences listed in winport's README; every failing call sets the last error. No call
// throws: running out of memory fails the call with ERROR_NOT_ENOUGH_MEMORY. On Windows the
// constants are the SDK's macros; elsewhere they are constants of the same values in namespace
// winport.
#ifndef WINPORT_FILEAPI_H
#define WINPORT_FILEAPI_H

#include <winport/errors.h>
#include <winport/export.h>
#include <winport/types.h>

#if !defined(_WIN32)

namespace winport {

// Desired access.
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;  // FILE_READ_DATA, as a directory calls it
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_READ = 0x80000000;

// Share mode.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation disposition.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes and flags.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// Move methods.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// MoveFileExW flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// The kinds of reparse point, in WIN32_FIND_DATAW's dwReserved0: a junction (a mount point) and
// a symbolic link.
constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// Whether a reparse point of `tag` stands for another name (links and junctions do), rather
// than holding data of its own.
constexpr bool IsReparseTagNameSurrogate(DWORD tag) { return (tag & 0x20000000) != 0; }

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

}  // namespace winport
#endif  // !_WIN32

// The calls are functions of winport on both platforms, taking names as the library's 16-bit
// units. Which layer answers them is chosen when linking: the shipped one passes each call to
// the platform, the test seam counts and may fail it first.
namespace winport {

WINPORT_API HANDLE CreateFileW(const unsigned short* name, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE templateFile);
WINPORT_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read,
                          LPOVERLAPPED overlapped);
WINPORT_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                           LPOVERLAPPED overlapped);
WINPORT_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
WINPORT_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position,
                                  DWORD method);
WINPORT_API BOOL SetEndOfFile(HANDLE file);
WINPORT_API BOOL FlushFileBuffers(HANDLE file);
WINPORT_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
WINPORT_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
WINPORT_API BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
WINPORT_API BOOL CloseHandle(HANDLE object);
WINPORT_API DWORD GetLastError();
WINPORT_API void SetLastError(DWORD error);
WINPORT_API DWORD GetFileAttributesW(const unsigned short* name);
WINPORT_API BOOL GetFileAttributesExW(const unsigned short* name, GET_FILEEX_INFO_LEVELS level,
                                      LPVOID info);
WINPORT_API BOOL CreateDirectoryW(const unsigned short* name, LPSECURITY_ATTRIBUTES security);
WINPORT_API BOOL RemoveDirectoryW(const unsigned short* name);
WINPORT_API BOOL DeleteFileW(const unsigned short* name);
WINPORT_API BOOL MoveFileExW(const unsigned short* existing, const unsigned short* replacement,
                             DWORD flags);
WINPORT_API BOOL SetFileAttributesW(const unsigned short* name, DWORD attributes);
// A search handle is closed by FindClose alone. Off Windows the name is either one entry's (no
// wildcard) or a directory's followed by `*` or `*.*` (all its entries); any other wildcard
// gives ERROR_INVALID_PARAMETER.
WINPORT_API HANDLE FindFirstFileW(const unsigned short* name, LPWIN32_FIND_DATAW data);
WINPORT_API BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
WINPORT_API BOOL FindClose(HANDLE search);

}  // namespace winport

#endif  // WINPORT_FILEAPI_H
