#include "benchDrive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <winport/drives.h>

namespace vellum_bench {

BenchDrive::BenchDrive(char letter) : letter_(letter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || !winport::mapDrive(letter_, pattern.c_str())) {
    std::perror("vellum_bench: cannot map a temporary drive");
    std::abort();
  }
  root_ = pattern;
}

BenchDrive::~BenchDrive() {
  winport::unmapDrive(letter_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

vcore::vx_wstring BenchDrive::win(const std::string& rel) const {
  return vcore::from_utf8(std::string(1, letter_) + ":\\" + rel);
}

std::string BenchDrive::posix(const std::string& rel) const { return root_ + "/" + rel; }

}  // namespace vellum_bench
