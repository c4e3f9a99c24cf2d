// The C runtime's case mappings on 16-bit code units. ASCII letters always map the usual way;
// every other unit goes through the runtime's wide mappings in the current locale, of which
// the low 16 bits are kept (in the default "C" locale nothing else changes). On Windows these
// are the runtime's own, taking the library's units as the wchar_t of the same size.
#ifndef WINPORT_CRT_H
#define WINPORT_CRT_H

#include <winport/export.h>

#if defined(_WIN32)
#include <ctype.h>
#include <string.h>
#include <wctype.h>

namespace winport {
inline unsigned short towupper(unsigned short unit) {
  return static_cast<unsigned short>(::towupper(unit));
}
inline int tolower(int unit) { return ::tolower(unit); }
inline int _wcsicmp(const unsigned short* a, const unsigned short* b) {
  return ::_wcsicmp(reinterpret_cast<const wchar_t*>(a), reinterpret_cast<const wchar_t*>(b));
}
}  // namespace winport

#else  // !_WIN32

namespace winport {

// The unit in upper case.
WINPORT_API unsigned short towupper(unsigned short unit);

// The unit in lower case.
WINPORT_API int tolower(int unit);

// What _wcsicmp answers for a null string. The reserved spelling is the C runtime's own name
// for it, which callers use.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
constexpr int _NLSCMPERROR = 0x7FFFFFFF;

// Compares two zero-terminated strings after folding each unit to lower case: the difference
// of the first pair of folded units that differ (a terminating zero takes part), so 0 when the
// strings are equal without regard to case; _NLSCMPERROR when either is null. Folding to lower
// case puts the underscore before the letters.
WINPORT_API int _wcsicmp(const unsigned short* a, const unsigned short* b);

}  // namespace winport

#endif  // _WIN32
#endif  // WINPORT_CRT_H
