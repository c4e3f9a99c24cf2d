// Shorthands for the path tests: paths from char16_t literals, readable failure messages.
#ifndef TESTS_PATH_PATHTESTSUPPORT_H
#define TESTS_PATH_PATHTESTSUPPORT_H

#include <ostream>
#include <string>
#include <string_view>

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

namespace vcore {
// GoogleTest prints strings of units through this (found by argument-dependent lookup).
inline void PrintTo(const vx_wstring& s, std::ostream* out) { *out << '"' << to_utf8(s) << '"'; }
}  // namespace vcore

namespace vellum_test {

inline vcore::vx_wstring W(std::u16string_view s) { return vcore::from_u16(s); }

inline vellum::FilePath P(std::u16string_view value, std::u16string_view original = u"") {
  return vellum::FilePath(W(value), W(original));
}

// The units as UTF-8, for the messages that name a failing row.
inline std::string Show(const vcore::vx_wstring& s) { return '"' + vcore::to_utf8(s) + '"'; }
inline std::string Show(std::u16string_view s) { return Show(W(s)); }

}  // namespace vellum_test

#endif  // TESTS_PATH_PATHTESTSUPPORT_H
