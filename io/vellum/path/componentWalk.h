// The walk up a path by directory names that yields its components, last first, as views
// into the value. Each unit is looked at a bounded number of times, so a walk costs time
// linear in the value's length.
#ifndef VELLUM_PATH_COMPONENTWALK_H
#define VELLUM_PATH_COMPONENTWALK_H

#include <cstddef>

#include <vcore/vx_wstring.h>

#include "path/drivePrefix.h"
#include "path/nameRules.h"

namespace vellum {
namespace path_internal {

// Calls `visit(component)` for each component of `value`, from the last name back to the
// drive prefix: the names (those made of separators only are skipped), then the root
// separators as the path spells them, then the drive prefix. A leading "." is no component.
//
// Every directory name met on the way is a prefix of the value, except the "." of a value
// without directory part, where the walk ends; so the walk keeps a prefix view, and a prefix is
// its own directory name when the cut leaves it whole (or when it is "." itself).
template <typename Visit>
void WalkComponents(vcore::vx_wstring_view value, Visit&& visit) {
  if (value.empty()) return;
  vcore::vx_wstring_view current = value;
  for (;;) {
    const NameSplit names = SplitNames(current);
    const std::size_t parent = names.dirNameLength;
    const bool isOwnDirName =
        parent == current.size() || (parent == 0 && current.size() == 1 && current[0] == '.');
    if (isOwnDirName) break;
    if (!AllSeparators(names.baseName)) visit(names.baseName);
    if (parent == 0) return;
    current = current.substr(0, parent);
  }
  const vcore::vx_wstring_view root = BaseNameOf(current);
  if (!root.empty() && !(root.size() == 1 && root[0] == '.')) visit(root);
  if (DrivePrefixLength(current) != 0) visit(current.substr(0, DrivePrefixLength(current)));
}

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_COMPONENTWALK_H
