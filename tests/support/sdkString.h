// A string of units as the SDK's structures take it: wchar_t on Windows, of the units' size, and
// the units themselves elsewhere.
#ifndef TESTS_SUPPORT_SDKSTRING_H
#define TESTS_SUPPORT_SDKSTRING_H

#include <vcore/vx_wstring.h>
#include <winport/types.h>

namespace vellum_test {

inline winport::LPCWSTR sdkString(const vcore::vx_wstring& s) {
  return reinterpret_cast<winport::LPCWSTR>(s.c_str());
}

}  // namespace vellum_test

#endif  // TESTS_SUPPORT_SDKSTRING_H
