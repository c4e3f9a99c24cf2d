// On Windows the platform is the system's own calls. The SDK's WCHAR is a wchar_t of the size
// of the library's units, so names pass through unchanged.
#ifndef WINPORT_PLATFORM_WINDOWSPLATFORM_H
#define WINPORT_PLATFORM_WINDOWSPLATFORM_H

#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/types.h>
#include <winport/winbase.h>

namespace winport {
namespace platform {

inline LPCWSTR wide(const unsigned short* units) { return reinterpret_cast<LPCWSTR>(units); }
inline LPWSTR wide(unsigned short* units) { return reinterpret_cast<LPWSTR>(units); }

inline HANDLE CreateFileW(const unsigned short* name, DWORD access, DWORD share,
                          LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                          HANDLE templateFile) {
  return ::CreateFileW(wide(name), access, share, security, disposition, flags, templateFile);
}
inline DWORD GetFileAttributesW(const unsigned short* name) {
  return ::GetFileAttributesW(wide(name));
}
inline BOOL GetFileAttributesExW(const unsigned short* name, GET_FILEEX_INFO_LEVELS level,
                                 LPVOID info) {
  return ::GetFileAttributesExW(wide(name), level, info);
}
inline BOOL CreateDirectoryW(const unsigned short* name, LPSECURITY_ATTRIBUTES security) {
  return ::CreateDirectoryW(wide(name), security);
}
inline BOOL RemoveDirectoryW(const unsigned short* name) { return ::RemoveDirectoryW(wide(name)); }
inline BOOL DeleteFileW(const unsigned short* name) { return ::DeleteFileW(wide(name)); }
inline BOOL MoveFileExW(const unsigned short* existing, const unsigned short* replacement,
                        DWORD flags) {
  return ::MoveFileExW(wide(existing), wide(replacement), flags);
}
inline BOOL SetFileAttributesW(const unsigned short* name, DWORD attributes) {
  return ::SetFileAttributesW(wide(name), attributes);
}
inline HANDLE FindFirstFileW(const unsigned short* name, LPWIN32_FIND_DATAW data) {
  return ::FindFirstFileW(wide(name), data);
}

inline DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                            unsigned short* buffer, DWORD size, va_list* arguments) {
  return ::FormatMessageW(flags, source, messageId, languageId, wide(buffer), size, arguments);
}

using ::CloseHandle;
using ::FindClose;
using ::FindNextFileW;
using ::FlushFileBuffers;
using ::GetFileInformationByHandle;
using ::GetFileSize;
using ::GetFileSizeEx;
using ::GetLastError;
using ::ReadFile;
using ::SetEndOfFile;
using ::SetFilePointer;
using ::SetFilePointerEx;
using ::SetLastError;
using ::SHFileOperationW;
using ::WriteFile;

// The system keeps no counters for the seam.
inline void resetCounters() {}

}  // namespace platform
}  // namespace winport

#endif  // WINPORT_PLATFORM_WINDOWSPLATFORM_H
