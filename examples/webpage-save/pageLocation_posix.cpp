#include <filesystem>
#include <system_error>
#include <vector>

#include <winport/drives.h>
#include <winport/errors.h>
#include <winport/fileapi.h>

#include "pageLocation.h"

namespace webpage_save {

namespace {

constexpr char kDrive = 'W';

// A name that a Windows path carries as one component: a backslash or a colon would change
// what the path means.
bool isComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\:") == std::string::npos;
}

}  // namespace

bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, unsigned long* cause) {
  using namespace winport;  // the error codes, named as on Windows
  const std::filesystem::path path(page);
  const std::string name = path.filename().string();
  // The folders below the deepest one that exists, innermost first.
  std::vector<std::string> missing;
  std::filesystem::path existing = path.parent_path();
  std::error_code failure;
  while (!existing.empty() && !std::filesystem::is_directory(existing, failure)) {
    const std::string folder = existing.filename().string();
    if (!folder.empty() && folder != ".") missing.push_back(folder);
    existing = existing.parent_path();
  }
  if (existing.empty()) existing = ".";
  bool carried = isComponent(name);
  for (const std::string& folder : missing) carried = carried && isComponent(folder);
  if (!carried) {
    *cause = ERROR_INVALID_NAME;
    return false;
  }
  // The mapping sets the last error only when memory runs out; otherwise the folder went
  // between the look and the mapping.
  winport::SetLastError(ERROR_PATH_NOT_FOUND);
  if (!winport::mapDrive(kDrive, existing.c_str())) {
    *cause = winport::GetLastError();
    return false;
  }
  std::string windows = std::string(1, kDrive) + ":\\";
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder)
    windows += *folder + '\\';
  *windowsPath = vcore::from_utf8(windows + name);
  return true;
}

}  // namespace webpage_save
