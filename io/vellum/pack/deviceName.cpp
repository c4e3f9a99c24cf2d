#include "pack/deviceName.h"

#include <cstddef>

#include "path/componentWalk.h"

namespace vellum {

namespace {

unsigned short asciiUpper(unsigned short unit) {
  return unit >= 'a' && unit <= 'z' ? static_cast<unsigned short>(unit - 'a' + 'A') : unit;
}

// `name` up to its first full stop or colon, without the spaces that end that part: what the
// system compares with the device names.
vcore::vx_wstring_view deviceStem(vcore::vx_wstring_view name) {
  std::size_t end = 0;
  while (end < name.size() && name[end] != '.' && name[end] != ':') ++end;
  while (end > 0 && name[end - 1] == ' ') --end;
  return name.substr(0, end);
}

// A digit from 1 to 9, or the superscript one, two or three, which Windows takes for them.
bool isPortNumber(unsigned short unit) {
  return (unit >= '1' && unit <= '9') || unit == 0x00B9 || unit == 0x00B2 || unit == 0x00B3;
}

bool equalsAscii(vcore::vx_wstring_view units, const char* word, std::size_t length) {
  if (units.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (asciiUpper(units[i]) != static_cast<unsigned short>(word[i])) return false;
  }
  return true;
}

}  // namespace

bool isDeviceName(vcore::vx_wstring_view name) {
  const vcore::vx_wstring_view stem = deviceStem(name);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (equalsAscii(stem, device, 3)) return true;
  }
  if (stem.size() != 4 || !isPortNumber(stem[3])) return false;
  return equalsAscii(stem.substr(0, 3), "COM", 3) || equalsAscii(stem.substr(0, 3), "LPT", 3);
}

bool hasDeviceComponent(const FilePath& path) {
  path_internal::ComponentWalk walk(path.value());
  for (vcore::vx_wstring_view component; walk.next(&component);) {
    if (isDeviceName(component)) return true;
  }
  return false;
}

}  // namespace vellum
