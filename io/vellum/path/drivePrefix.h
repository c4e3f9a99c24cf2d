// The drive-prefix rule shared by every path operation: an ASCII letter followed by a colon at
// the start of a string. Nothing else counts ("1:" and a non-ASCII letter do not).
#ifndef VELLUM_PATH_DRIVEPREFIX_H
#define VELLUM_PATH_DRIVEPREFIX_H

#include <cstddef>

#include <vcore/vx_wstring.h>

namespace vellum {
namespace path_internal {

inline bool IsAsciiLetter(unsigned short unit) {
  return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// 2 when `units` starts with a drive prefix, 0 otherwise.
inline std::size_t DrivePrefixLength(vcore::vx_wstring_view units) {
  return units.size() >= 2 && units[1] == ':' && IsAsciiLetter(units[0]) ? 2 : 0;
}

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_DRIVEPREFIX_H
