// FilePath's components and the relation of a path to the paths below it.
#include <htmlwriter/filePath.h>

#include <cstddef>
#include <vector>

#include "path/componentWalk.h"
#include "path/drivePrefix.h"
#include "path/letterCase.h"
#include "path/nameRules.h"

namespace vellum {

namespace {

using View = vcore::vx_wstring_view;
using path_internal::ComponentWalk;

// The first child component that the parent's components do not match, with the walk of the
// child left just after it; false when the child does not lie strictly below the parent. A
// drive prefix matches only a drive prefix, its letter in either case (a name can look like
// one, the "C:" of ".\C:", so that is read from the values); every other component matches
// exactly.
bool FirstComponentBelow(View parent, View child, ComponentWalk* childWalk, View* below) {
  const bool parentDrive = path_internal::DrivePrefixLength(parent) != 0;
  if (parentDrive != (path_internal::DrivePrefixLength(child) != 0)) return false;
  ComponentWalk parentWalk(parent);
  View parentComponent;
  if (!parentWalk.next(&parentComponent) || !childWalk->next(below)) return false;
  bool same = parentDrive ? path_internal::SameDriveLetter(parentComponent[0], (*below)[0])
                          : parentComponent == *below;
  while (same && parentWalk.next(&parentComponent)) {
    same = childWalk->next(below) && parentComponent == *below;
  }
  return same && childWalk->next(below);
}

}  // namespace

void FilePath::GetComponents(std::vector<vcore::vx_wstring>* components) const {
  if (components == nullptr) return;
  // The strings the vector holds are reused, so that a vector kept from call to call needs no
  // new memory. No partial list: a failed call leaves the vector empty.
  try {
    ComponentWalk walk(value_);
    std::size_t count = 0;
    for (View component; walk.next(&component); ++count) {
      if (count < components->size()) {
        (*components)[count].assign(component.data(), component.size());
      } else {
        components->emplace_back(component.data(), component.size());
      }
    }
    components->resize(count);
  } catch (...) {
    components->clear();
    throw;
  }
}

bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  ComponentWalk childWalk(child.value_);
  View component;
  if (!FirstComponentBelow(value_, child.value_, &childWalk, &component)) return false;
  if (path == nullptr) return true;

  // Enough for the rest of the child and a joining separator, so the string is made once.
  const std::size_t rest =
      child.value_.size() - static_cast<std::size_t>(component.data() - child.value_.data());
  vcore::vx_wstring extended;
  extended.reserve(path->value_.size() + rest + 1);
  extended.assign(path->value_);
  do {
    path_internal::AppendComponent(extended, component);
  } while (childWalk.next(&component));
  path->value_.swap(extended);
  path->valueOriginal_.clear();
  return true;
}

bool FilePath::IsParent(const FilePath& child) const { return AppendRelativePath(child, nullptr); }

bool FilePath::ReferencesParent() const {
  ComponentWalk walk(value_);
  for (View component; walk.next(&component);) {
    if (component == View(kParentDirectory)) return true;
  }
  return false;
}

}  // namespace vellum
