#include <htmlwriter/dir.h>
#include <htmlwriter/filePath.h>

#include "pageLocation.h"

namespace webpage_save {

bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, std::string* error) {
  *windowsPath = vcore::from_utf8(page);
  const vellum::FilePath directory = vellum::FilePath(*windowsPath, {}).DirName();
  vellum::Dir dir;
  if (!dir.createDir(directory, nullptr)) {
    *error = "cannot create the directory " + vcore::to_utf8(directory.value());
    return false;
  }
  return true;
}

}  // namespace webpage_save
