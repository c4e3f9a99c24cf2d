// The shell's wildcards in the last name of a path it is given.
#ifndef WINPORT_POSIX_DOSPATTERN_H
#define WINPORT_POSIX_DOSPATTERN_H

#include <vcore/vx_wstring.h>

namespace winport {

// Whether `name` holds `*` or `?`.
bool holdsWildcard(vcore::vx_wstring_view name);

// Whether `name` matches `pattern`: `*` stands for any run of units, none included, `?` for
// exactly one unit, and every other unit for itself, letter case included. `*.*` matches every
// name, with a dot or without, as it does on Windows. Allocates nothing.
bool matchesPattern(vcore::vx_wstring_view pattern, vcore::vx_wstring_view name);

}  // namespace winport

#endif  // WINPORT_POSIX_DOSPATTERN_H
