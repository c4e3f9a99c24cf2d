#include "support/testPlatform.h"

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

void releaseTestDrive(char letter, const std::filesystem::path& root) {
  winport::unmapDrive(letter);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void makeSparse(void*) {}

bool runningUnderWine() { return false; }

}  // namespace vellum_test
