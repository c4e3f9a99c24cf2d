#include "support/testPlatform.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include <winport/drives.h>

namespace vellum_test {

std::filesystem::path acquireTestDrive(char letter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellum-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  if (!winport::mapDrive(letter, pattern.c_str())) std::abort();
  return pattern;
}

std::wstring windowsPathOf(const std::filesystem::path& folder, char letter) {
  if (!winport::mapDrive(letter, folder.c_str())) std::abort();
  return {static_cast<wchar_t>(letter), L':', L'\\'};
}

void releaseTestDrive(char letter, const std::filesystem::path& root) {
  winport::unmapDrive(letter);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void makeSparse(void*) {}

void* allocateAligned(std::size_t size, std::size_t alignment) {
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void releaseAligned(void* p) { std::free(p); }

OpenFileLimit openFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {0, 0};
  return {static_cast<std::size_t>(limit.rlim_cur), static_cast<std::size_t>(limit.rlim_max)};
}

int runShellCommand(const std::string& command) {
  // The tests' commands are made of their own paths and arguments.
  const int status = std::system(command.c_str());  // NOLINT(cert-env33-c)
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& argument) { return "'" + argument + "'"; }

bool runningUnderWine() { return false; }

}  // namespace vellum_test
