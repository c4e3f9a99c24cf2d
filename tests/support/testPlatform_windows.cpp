#include "support/testPlatform.h"

#include <windows.h>
#include <winioctl.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace vellum_test {
namespace {

namespace fs = std::filesystem;

const std::wstring kMarker(kScratchDriveMarker,
                           kScratchDriveMarker + sizeof kScratchDriveMarker - 1);

std::wstring driveName(char letter) { return {static_cast<wchar_t>(letter), L':'}; }

// Removes the file or tree at `path`, a name in the long form ("\\?\..."), so that trees
// deeper than MAX_PATH that a test made go too; read-only entries go as well.
bool removeTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                   : DeleteFileW(path.c_str());
  }
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") removeTree(path + L"\\" + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return RemoveDirectoryW(path.c_str());
}

// Empties `folder` (a drive's root, "T:\") but for the entry named `kept`.
void removeContentsBut(const fs::path& folder, const std::wstring& kept) {
  const std::wstring root = L"\\\\?\\" + folder.wstring();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((root + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && name != kept) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& name : names) {
    // Something a test left open stays; the tests after it are told, and go on.
    if (!removeTree(root + name)) {
      ADD_FAILURE() << "cannot empty the test drive: " << fs::path(name).u8string() << " (error "
                    << GetLastError() << ")";
    }
  }
}

// The temporary folders that letters were defined to, by letter.
std::map<char, fs::path>& definedFolders() {
  static std::map<char, fs::path> folders;
  return folders;
}

fs::path freshTemporaryFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) std::abort();
  for (unsigned attempt = GetCurrentProcessId();; ++attempt) {
    const fs::path folder = fs::path(base) / (L"vellum-" + std::to_wstring(attempt % 1000000));
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
  }
}

}  // namespace

fs::path acquireTestDrive(char letter) {
  const fs::path root = driveName(letter) + L"\\";
  std::error_code error;
  if (fs::exists(root / kScratchDriveMarker, error)) {
    removeContentsBut(root, kMarker);
    return root;
  }
  if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "drive %c: exists and is no scratch drive of the tests\n", letter);
    std::abort();
  }
  const fs::path folder = freshTemporaryFolder();
  if (!DefineDosDeviceW(0, driveName(letter).c_str(), folder.c_str())) std::abort();
  definedFolders()[letter] = folder;
  return root;
}

std::wstring windowsPathOf(const std::filesystem::path& folder, char) {
  std::wstring path = fs::absolute(folder).make_preferred().wstring();
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

void releaseTestDrive(char letter, const fs::path& root) {
  const auto defined = definedFolders().find(letter);
  if (defined == definedFolders().end()) {
    removeContentsBut(root, kMarker);
    return;
  }
  DefineDosDeviceW(DDD_REMOVE_DEFINITION, driveName(letter).c_str(), nullptr);
  std::error_code ignored;
  fs::remove_all(defined->second, ignored);
  definedFolders().erase(defined);
}

void makeSparse(void* handle) {
  DWORD returned = 0;
  DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

void* allocateAligned(std::size_t size, std::size_t alignment) {
  return _aligned_malloc(size, alignment);
}

void releaseAligned(void* p) { _aligned_free(p); }

OpenFileLimit openFileLimit() { return {SIZE_MAX, SIZE_MAX}; }

int runShellCommand(const std::string& command) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, command.data(),
                                        static_cast<int>(command.size()), nullptr, 0);
  if (units <= 0) return -1;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, command.data(),
                      static_cast<int>(command.size()), wide.data(), units);
  // The tests' commands are made of their own paths and arguments.
  return _wsystem(wide.c_str());  // NOLINT(cert-env33-c)
}

std::string shellQuoted(const std::string& argument) { return '"' + argument + '"'; }

bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vellum_test
