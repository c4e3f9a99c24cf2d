// The Win32 integer, handle and record types that the file calls use, in namespace winport.
// On Windows these are the SDK's own; elsewhere they are declared with the same sizes,
// layouts and values (DWORD, LONG and BOOL are 32 bits, WCHAR is a 16-bit unit).
#ifndef WINPORT_TYPES_H
#define WINPORT_TYPES_H

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace winport {
using ::BOOL;
using ::BY_HANDLE_FILE_INFORMATION;
using ::BYTE;
using ::DWORD;
using ::FILETIME;
using ::GET_FILEEX_INFO_LEVELS;
using ::GetFileExInfoStandard;
using ::HANDLE;
using ::HWND;
using ::LARGE_INTEGER;
using ::LONG;
using ::LONGLONG;
using ::LPBY_HANDLE_FILE_INFORMATION;
using ::LPCVOID;
using ::LPCWSTR;
using ::LPDWORD;
using ::LPOVERLAPPED;
using ::LPSECURITY_ATTRIBUTES;
using ::LPVOID;
using ::LPWIN32_FIND_DATAW;
using ::LPWSTR;
using ::OVERLAPPED;
using ::PLARGE_INTEGER;
using ::PLONG;
using ::UINT;
using ::ULARGE_INTEGER;
using ::ULONG;
using ::ULONG_PTR;
using ::ULONGLONG;
using ::WCHAR;
using ::WIN32_FILE_ATTRIBUTE_DATA;
using ::WIN32_FIND_DATAW;
using ::WORD;
}  // namespace winport

#else  // !_WIN32

#include <cstdint>

namespace winport {

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using WCHAR = unsigned short;
using HANDLE = void*;
using HWND = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPDWORD = DWORD*;
using PLONG = LONG*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// The unnamed structs carry the fields that hosts name directly (li.LowPart, o.Offset), as the
// SDK's records do; ISO C++ has no unnamed structs, so they are marked as the compilers'
// extension.
union LARGE_INTEGER {
  __extension__ struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
  __extension__ struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  __extension__ union {
    __extension__ struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    void* Pointer;
  };
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// Never dereferenced: the library always passes no security attributes.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

constexpr DWORD MAX_PATH = 260;

// One entry of a directory listing (FindFirstFileW, FindNextFileW): its attributes and times as
// GetFileAttributesExW gives them, its size, for a reparse point its kind (dwReserved0), and its
// name. No 8.3 names are kept, so cAlternateFileName is empty.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// What GetFileInformationByHandle reports of an open file or directory. The volume's serial
// number with the two halves of the file index tells one file from another.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// The value a failed open returns: all bits set. Never dereferenced, like every handle, so a
// number cast to a pointer is the whole of it.
inline HANDLE const INVALID_HANDLE_VALUE =
    reinterpret_cast<HANDLE>(~std::uintptr_t{0});  // NOLINT(performance-no-int-to-ptr)

}  // namespace winport

#endif  // _WIN32
#endif  // WINPORT_TYPES_H
