// The C runtime's case mappings on 16-bit units.
#include <winport/crt.h>

#include <cwctype>

namespace winport {

unsigned short towupper(unsigned short unit) {
  if (unit < 0x80) return (unit >= 'a' && unit <= 'z') ? unit - ('a' - 'A') : unit;
  return static_cast<unsigned short>(::towupper(static_cast<wint_t>(unit)) & 0xFFFF);
}

int tolower(int unit) {
  if (unit >= 0 && unit < 0x80) return (unit >= 'A' && unit <= 'Z') ? unit + ('a' - 'A') : unit;
  return static_cast<int>(::towlower(static_cast<wint_t>(unit)) & 0xFFFF);
}

int _wcsicmp(const unsigned short* a, const unsigned short* b) {
  if (a == nullptr || b == nullptr) return _NLSCMPERROR;
  for (;; ++a, ++b) {
    const int fa = tolower(*a);
    const int fb = tolower(*b);
    if (fa != fb || fa == 0) return fa - fb;
  }
}

}  // namespace winport
