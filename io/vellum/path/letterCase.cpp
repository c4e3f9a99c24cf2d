#include "path/letterCase.h"

#include <algorithm>
#include <cstddef>

#include <winport/crt.h>

namespace vellum {
namespace path_internal {

int CompareFoldedToUpper(vcore::vx_wstring_view a, vcore::vx_wstring_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned short ua = winport::towupper(a[i]);
    const unsigned short ub = winport::towupper(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() > common) return 1;
  return b.size() > common ? -1 : 0;
}

bool SameDriveLetter(unsigned short a, unsigned short b) {
  return winport::tolower(a) == winport::tolower(b);
}

}  // namespace path_internal
}  // namespace vellum
