#include <filesystem>
#include <system_error>

#include <winport/drives.h>

#include "pageLocation.h"

namespace webpage_save {

namespace {
constexpr char kDrive = 'W';
}  // namespace

bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, std::string* error) {
  const std::filesystem::path path(page);
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("\\:") != std::string::npos) {
    *error = "'" + page + "' does not name a file that a Windows path can carry";
    return false;
  }
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code failure;
  std::filesystem::create_directories(directory, failure);
  if (failure) {
    *error = "cannot create the directory " + directory.string() + ": " + failure.message();
    return false;
  }
  if (!winport::mapDrive(kDrive, directory.c_str())) {
    *error = "cannot map drive " + std::string(1, kDrive) + ": to " + directory.string();
    return false;
  }
  *windowsPath = vcore::from_utf8(std::string(1, kDrive) + ":\\" + name);
  return true;
}

}  // namespace webpage_save
