// Shorthands shared by the fault-injection tests.
#ifndef TESTS_RELIABILITY_FAULTTESTSUPPORT_H
#define TESTS_RELIABILITY_FAULTTESTSUPPORT_H

#include <string>
#include <string_view>

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

namespace vellum_test {

inline vcore::vx_wstring W(std::u16string_view s) { return vcore::from_u16(s); }

inline vellum::FilePath P(std::u16string_view value, std::u16string_view original = u"") {
  return vellum::FilePath(W(value), W(original));
}

inline std::string Show(const vcore::vx_wstring& s) { return '"' + vcore::to_utf8(s) + '"'; }

// Both strings, for comparing a path's whole state.
inline bool SameStrings(const vellum::FilePath& a, const vellum::FilePath& b) {
  return a.value() == b.value() && a.valueOriginal() == b.valueOriginal();
}

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_FAULTTESTSUPPORT_H
