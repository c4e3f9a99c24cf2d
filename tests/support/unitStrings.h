// Shorthands for the tests: strings of units and paths from char16_t literals, a path's whole
// state compared, and readable failure messages.
#ifndef TESTS_SUPPORT_UNITSTRINGS_H
#define TESTS_SUPPORT_UNITSTRINGS_H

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

// Both strings, for comparing a path's whole state.
inline bool SameStrings(const vellum::FilePath& a, const vellum::FilePath& b) {
  return a.value() == b.value() && a.valueOriginal() == b.valueOriginal();
}

// The units of a zero-terminated string (not null) as UTF-8.
inline std::string Utf8(const unsigned short* s) { return vcore::to_utf8(vcore::make_view(s)); }

// The units as UTF-8 in quotes, for the messages that name a failing row.
inline std::string Show(const vcore::vx_wstring& s) { return '"' + vcore::to_utf8(s) + '"'; }
inline std::string Show(std::u16string_view s) { return Show(W(s)); }

}  // namespace vellum_test

#endif  // TESTS_SUPPORT_UNITSTRINGS_H
