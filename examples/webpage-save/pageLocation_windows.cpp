#include "pageLocation.h"

namespace webpage_save {

bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, unsigned long* /*cause*/) {
  *windowsPath = vcore::from_utf8(page);
  return true;
}

}  // namespace webpage_save
