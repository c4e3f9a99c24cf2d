// The shipped layer: each call goes straight to the platform, with nothing counted or checked.
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/winbase.h>

#include "platform/platform.h"

namespace winport {

HANDLE CreateFileW(const unsigned short* name, DWORD access, DWORD share,
                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                   HANDLE templateFile) {
  return platform::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  return platform::ReadFile(file, buffer, count, read, overlapped);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  return platform::WriteFile(file, buffer, count, written, overlapped);
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  return platform::SetFilePointer(file, distance, distanceHigh, method);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  return platform::SetFilePointerEx(file, distance, position, method);
}

BOOL SetEndOfFile(HANDLE file) { return platform::SetEndOfFile(file); }

BOOL FlushFileBuffers(HANDLE file) { return platform::FlushFileBuffers(file); }

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) { return platform::GetFileSize(file, sizeHigh); }

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) { return platform::GetFileSizeEx(file, size); }

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  return platform::GetFileInformationByHandle(file, information);
}

BOOL CloseHandle(HANDLE object) { return platform::CloseHandle(object); }

DWORD GetLastError() { return platform::GetLastError(); }

void SetLastError(DWORD error) { platform::SetLastError(error); }

DWORD GetFileAttributesW(const unsigned short* name) { return platform::GetFileAttributesW(name); }

BOOL GetFileAttributesExW(const unsigned short* name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  return platform::GetFileAttributesExW(name, level, info);
}

BOOL CreateDirectoryW(const unsigned short* name, LPSECURITY_ATTRIBUTES security) {
  return platform::CreateDirectoryW(name, security);
}

BOOL RemoveDirectoryW(const unsigned short* name) { return platform::RemoveDirectoryW(name); }

BOOL DeleteFileW(const unsigned short* name) { return platform::DeleteFileW(name); }

BOOL MoveFileExW(const unsigned short* existing, const unsigned short* replacement, DWORD flags) {
  return platform::MoveFileExW(existing, replacement, flags);
}

BOOL SetFileAttributesW(const unsigned short* name, DWORD attributes) {
  return platform::SetFileAttributesW(name, attributes);
}

HANDLE FindFirstFileW(const unsigned short* name, LPWIN32_FIND_DATAW data) {
  return platform::FindFirstFileW(name, data);
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
  return platform::FindNextFileW(search, data);
}

BOOL FindClose(HANDLE search) { return platform::FindClose(search); }

int SHFileOperationW(SHFILEOPSTRUCTW* operation) { return platform::SHFileOperationW(operation); }

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     unsigned short* buffer, DWORD size, va_list* arguments) {
  return platform::FormatMessageW(flags, source, messageId, languageId, buffer, size, arguments);
}

}  // namespace winport
