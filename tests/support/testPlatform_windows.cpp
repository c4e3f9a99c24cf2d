#include "support/testPlatform.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <system_error>

namespace vellum_test {
namespace {

namespace fs = std::filesystem;

std::wstring driveName(char letter) { return {static_cast<wchar_t>(letter), L':'}; }

void removeContentsBut(const fs::path& folder, const fs::path& kept) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename() == kept) continue;
    // Read-only files left by a test would refuse removal.
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
    if (fs::remove_all(entry.path(), error) == static_cast<std::uintmax_t>(-1)) {
      std::fprintf(stderr, "cannot empty the test drive: %ls\n", entry.path().c_str());
      std::abort();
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
    removeContentsBut(root, kScratchDriveMarker);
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

void releaseTestDrive(char letter, const fs::path& root) {
  const auto defined = definedFolders().find(letter);
  if (defined == definedFolders().end()) {
    removeContentsBut(root, kScratchDriveMarker);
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

bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vellum_test
