#include "file/platformFileLayer.h"

#include <algorithm>
#include <iterator>

#include <htmlwriter/ownedHandle.h>
#include <winport/fileapi.h>
#include <winport/shellapi.h>

#include "file/lastError.h"
#include "file/shellErrors.h"

using namespace winport;

namespace vellum {
namespace {

// An open flag and the system value it stands for.
struct FlagValue {
  int flag;
  DWORD value;
};

// In rising precedence: a later disposition that is set replaces an earlier one.
const FlagValue kDispositions[] = {
    {kPlatformFileOpenExisting, OPEN_EXISTING},
    {kPlatformFileCreateNew, CREATE_NEW},
    {kPlatformFileOpenAlways, OPEN_ALWAYS},
    {kPlatformFileCreateAlways, CREATE_ALWAYS},
    {kPlatformFileTruncateExisting, TRUNCATE_EXISTING},
};
const FlagValue kAccess[] = {
    {kPlatformFileRead, GENERIC_READ},
    {kPlatformFileWrite, GENERIC_WRITE},
    {kPlatformFileWriteAttributes, FILE_WRITE_ATTRIBUTES},
};
const FlagValue kShareWithheld[] = {
    {kPlatformFileNoShareRead, FILE_SHARE_READ},
    {kPlatformFileNoShareWrite, FILE_SHARE_WRITE},
};
const FlagValue kAttributes[] = {
    {kPlatformFileOverlapped, FILE_FLAG_OVERLAPPED},
    {kPlatformFileTemporary, FILE_ATTRIBUTE_TEMPORARY},
    {kPlatformFileHidden, FILE_ATTRIBUTE_HIDDEN},
    {kPlatformFileDeleteOnClose, FILE_FLAG_DELETE_ON_CLOSE},
};

static_assert(kLongestPlainPath == MAX_PATH - 1, "MAX_PATH less the terminating zero");
static_assert(kLongestNewDirectoryPath == MAX_PATH - 13, "room for an 8.3 name and the zero");

// The shell's code for an unknown error, which it gives for a source it cannot find.
constexpr int kShellUnknownError = 0x402;

constexpr WORD kShellRecursiveFlags =
    FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
constexpr WORD kShellFilesOnlyFlags = kShellRecursiveFlags | FOF_FILESONLY | FOF_NORECURSION;

template <std::size_t N>
DWORD unionOf(int flags, const FlagValue (&table)[N]) {
  DWORD value = 0;
  for (const FlagValue& entry : table) {
    if (flags & entry.flag) value |= entry.value;
  }
  return value;
}

// The disposition of highest precedence among the flags, or 0 when none is set.
DWORD dispositionOf(int flags) {
  DWORD disposition = 0;
  for (const FlagValue& entry : kDispositions) {
    if (flags & entry.flag) disposition = entry.value;
  }
  return disposition;
}

PlatformFileError errorOf(DWORD lastError) {
  switch (lastError) {
    case ERROR_SHARING_VIOLATION:
      return kPlatformFileSharingViolation;
    case ERROR_FILE_EXISTS:
      return kPlatformFileExists;
    case ERROR_FILE_NOT_FOUND:
      return kPlatformFileNotFound;
    case ERROR_ACCESS_DENIED:
      return kPlatformFileAccessDenied;
    default:
      return kPlatformFileFailed;
  }
}

// A move refused because the destination is taken reports that with its own code.
PlatformFileError moveErrorOf(DWORD lastError) {
  return lastError == ERROR_ALREADY_EXISTS ? kPlatformFileExists : errorOf(lastError);
}

// Why an identity could not be asked: each of these says that nothing can bear the path, as
// ERROR_FILE_NOT_FOUND does.
PlatformFileError identityErrorOf(DWORD lastError) {
  switch (lastError) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
      return kPlatformFileNotFound;
    default:
      return errorOf(lastError);
  }
}

// Whether an open that succeeded reports a new file.
bool createdBy(int flags, DWORD lastError) {
  if (flags & kPlatformFileOpenAlways) return lastError != ERROR_ALREADY_EXISTS;
  return (flags & (kPlatformFileCreateNew | kPlatformFileCreateAlways)) != 0;
}

// A transfer names a place in the file: the system would take an offset of -1 as the end of
// the file and -2 as the handle's position.
bool isTransfer(long long offset, int count) { return offset >= 0 && count >= 0; }

OVERLAPPED overlappedAt(long long offset) {
  OVERLAPPED overlapped = {};
  const unsigned long long position = static_cast<unsigned long long>(offset);
  overlapped.Offset = static_cast<DWORD>(position);
  overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
  return overlapped;
}

// One ReadFile or WriteFile (`transfer`) of `count` bytes at `offset`: the count moved, or -1.
template <typename Transfer>
int transferAt(Transfer transfer, void* handle, long long offset, char* buffer, int count) {
  if (handle == INVALID_HANDLE_VALUE || !isTransfer(offset, count)) return -1;
  OVERLAPPED overlapped = overlappedAt(offset);
  DWORD moved = 0;
  if (!transfer(handle, buffer, static_cast<DWORD>(count), &moved, &overlapped)) return -1;
  return static_cast<int>(moved);
}

bool holdsWildcard(const vcore::vx_wstring& path) {
  return std::any_of(path.begin(), path.end(),
                     [](unsigned short unit) { return unit == u'*' || unit == u'?'; });
}

// Why removePath refuses `path` before the system sees it, or ERROR_SUCCESS. Past MAX_PATH,
// Windows' calls would answer ERROR_PATH_NOT_FOUND, which misleads, and Wine would not refuse at
// all. The shell would expand a wildcard into every name it matches; DeleteFileW answers one
// with ERROR_INVALID_NAME.
DWORD removalRefusal(const vcore::vx_wstring& path) {
  if (const DWORD refusal = pathRefusal(path, kLongestPlainPath)) return refusal;
  return holdsWildcard(path) ? ERROR_INVALID_NAME : ERROR_SUCCESS;
}

// The shell's delete on `path` alone. The name list holds the path and the two zeros that end
// the list; a path that does not fit is refused rather than cut short into another name. The
// shell reports through its result, which becomes the last error when the removal fails.
bool removeThroughShell(const vcore::vx_wstring& path, WORD flags) {
  WCHAR names[MAX_PATH + 1] = {};
  if (path.size() + 2 > std::size(names)) return refuse(ERROR_FILENAME_EXCED_RANGE);
  std::copy(path.begin(), path.end(), std::begin(names));
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = names;
  operation.fFlags = flags;
  const int result = winport::SHFileOperationW(&operation);
  if (operation.fAnyOperationsAborted) return refuse(ERROR_CANCELLED);
  if (result == 0 || result == static_cast<int>(ERROR_FILE_NOT_FOUND) ||
      result == kShellUnknownError) {
    return true;
  }
  return refuse(lastErrorOfShellResult(result));
}

bool removeDirect(const FilePath& path) {
  PathInfo info;
  if (queryPathInfo(path, &info) && info.isDirectory) {
    return winport::RemoveDirectoryW(path.value().c_str()) != FALSE;
  }
  return winport::DeleteFileW(path.value().c_str()) != FALSE ||
         removeThroughShell(path.value(), kShellFilesOnlyFlags);
}

}  // namespace

DWORD pathRefusal(const vcore::vx_wstring& path, std::size_t longest) {
  if (path.find(static_cast<unsigned short>(0)) != vcore::vx_wstring::npos) {
    return ERROR_INVALID_NAME;
  }
  return path.size() > longest ? ERROR_FILENAME_EXCED_RANGE : ERROR_SUCCESS;
}

bool isSystemPath(const vcore::vx_wstring& path) {
  return pathRefusal(path, kLongestSystemPath) == ERROR_SUCCESS;
}

void* openFileHandle(const vcore::vx_wstring& path, int flags, bool* created,
                     PlatformFileError* error) {
  const DWORD disposition = dispositionOf(flags);
  if (disposition == 0) return INVALID_HANDLE_VALUE;
  if (!isSystemPath(path)) {
    if (error) *error = kPlatformFileFailed;
    return INVALID_HANDLE_VALUE;
  }
  const DWORD share = (FILE_SHARE_READ | FILE_SHARE_WRITE) & ~unionOf(flags, kShareWithheld);
  HANDLE handle = winport::CreateFileW(path.c_str(), unionOf(flags, kAccess), share, nullptr,
                                       disposition, unionOf(flags, kAttributes), nullptr);
  const DWORD lastError = winport::GetLastError();
  const bool opened = handle != INVALID_HANDLE_VALUE;
  if (created && opened) *created = createdBy(flags, lastError);
  if (error) *error = opened ? kPlatformFileOk : errorOf(lastError);
  return handle;
}

int readFileAt(void* handle, long long offset, char* buffer, int count) {
  return transferAt(winport::ReadFile, handle, offset, buffer, count);
}

int writeFileAt(void* handle, long long offset, char* buffer, int count) {
  return transferAt(winport::WriteFile, handle, offset, buffer, count);
}

bool truncateFileHandle(void* handle, long long length) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER none = {};
  LARGE_INTEGER saved = {};
  LARGE_INTEGER end = {};
  end.QuadPart = length;
  return winport::SetFilePointerEx(handle, none, &saved, FILE_CURRENT) &&
         winport::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) &&
         winport::SetEndOfFile(handle) &&
         winport::SetFilePointerEx(handle, saved, nullptr, FILE_BEGIN);
}

bool flushFileHandle(void* handle) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  return winport::FlushFileBuffers(handle) != FALSE;
}

bool flushDirectory(const FilePath& path) {
  if (!isSystemPath(path.value())) return false;
  OwnedHandle directory;
  directory.set(winport::CreateFileW(path.value().c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return directory.isValid() && winport::FlushFileBuffers(directory.get()) != FALSE;
}

long long getFileHandleSize(void* handle) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size = {};
  if (!winport::GetFileSizeEx(handle, &size)) return -1;
  return size.QuadPart;
}

bool queryPathInfo(const FilePath& path, PathInfo* info) {
  if (!isSystemPath(path.value())) return false;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!winport::GetFileAttributesExW(path.value().c_str(), winport::GetFileExInfoStandard, &data)) {
    return false;
  }
  info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->isReadOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return true;
}

PlatformFileError queryIdentity(const FilePath& path, FileIdentity* identity) {
  if (!isSystemPath(path.value())) return kPlatformFileNotFound;
  // A missing name is told by its attributes, without an open that is bound to fail.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!winport::GetFileAttributesExW(path.value().c_str(), winport::GetFileExInfoStandard, &data)) {
    return identityErrorOf(winport::GetLastError());
  }
  // Attributes alone, shared every way: such a handle takes no part in others' opens, moves or
  // removals. Backup semantics let it open a directory.
  OwnedHandle handle;
  handle.set(winport::CreateFileW(path.value().c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.isValid()) return identityErrorOf(winport::GetLastError());
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!winport::GetFileInformationByHandle(handle.get(), &information)) return kPlatformFileFailed;
  identity->volumeSerial = information.dwVolumeSerialNumber;
  identity->indexHigh = information.nFileIndexHigh;
  identity->indexLow = information.nFileIndexLow;
  identity->createdHigh = information.ftCreationTime.dwHighDateTime;
  identity->createdLow = information.ftCreationTime.dwLowDateTime;
  return kPlatformFileOk;
}

bool movePath(const FilePath& from, const FilePath& to, PlatformFileError* error) {
  const bool moved = winport::MoveFileExW(from.value().c_str(), to.value().c_str(),
                                          MOVEFILE_COPY_ALLOWED) != FALSE;
  if (error) *error = moved ? kPlatformFileOk : moveErrorOf(winport::GetLastError());
  return moved;
}

bool replacePath(const FilePath& from, const FilePath& to) {
  return winport::MoveFileExW(from.value().c_str(), to.value().c_str(),
                              MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool removePath(const FilePath& path, bool recursive) {
  const vcore::vx_wstring& value = path.value();
  if (const DWORD refusal = removalRefusal(value)) return refuse(refusal);
  if (recursive) return removeThroughShell(value, kShellRecursiveFlags);
  return removeDirect(path);
}

}  // namespace vellum
