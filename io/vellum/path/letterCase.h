// Comparisons of path units without regard to case, through the runtime's case mappings in
// the current locale.
#ifndef VELLUM_PATH_LETTERCASE_H
#define VELLUM_PATH_LETTERCASE_H

#include <vcore/vx_wstring.h>

namespace vellum {
namespace path_internal {

// -1, 0 or 1: `a` against `b`, each unit folded to upper case and compared unsigned; when one
// is a prefix of the other, the shorter orders first.
int CompareFoldedToUpper(vcore::vx_wstring_view a, vcore::vx_wstring_view b);

// True when two drive letters are equal once folded to lower case.
bool SameDriveLetter(unsigned short a, unsigned short b);

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_LETTERCASE_H
