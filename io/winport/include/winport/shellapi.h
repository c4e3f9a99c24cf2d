// The shell's file operation, used for silent, permanent deletion of files and folder trees.
// Only FO_DELETE is supported off Windows. The wildcards `*` and `?` in the last component of a
// name stand for what they match in its folder (with FOF_FILESONLY only the files among them).
#ifndef WINPORT_SHELLAPI_H
#define WINPORT_SHELLAPI_H

#include <winport/export.h>
#include <winport/types.h>

#if defined(_WIN32)
#include <shellapi.h>

namespace winport {
using ::FILEOP_FLAGS;
using ::SHFILEOPSTRUCTW;
}  // namespace winport

#else  // !_WIN32

namespace winport {

using FILEOP_FLAGS = WORD;

constexpr UINT FO_MOVE = 1;
constexpr UINT FO_COPY = 2;
constexpr UINT FO_DELETE = 3;
constexpr UINT FO_RENAME = 4;

constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_FILESONLY = 0x0080;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;
constexpr FILEOP_FLAGS FOF_NORECURSION = 0x1000;
constexpr FILEOP_FLAGS FOF_NO_CONNECTED_ELEMENTS = 0x2000;

// The shell's own result for a name whose parent folder does not exist.
constexpr int DE_INVALIDFILES = 0x7C;

struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // names, each zero-terminated, the list ended by a second zero
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
};

}  // namespace winport

#endif  // _WIN32

namespace winport {

// Runs the operation; 0 on success, otherwise a Win32 or shell error code (ERROR_NOT_ENOUGH_MEMORY
// when memory runs out, before anything is removed). Does not set the last error.
WINPORT_API int SHFileOperationW(SHFILEOPSTRUCTW* operation);

}  // namespace winport
#endif  // WINPORT_SHELLAPI_H
