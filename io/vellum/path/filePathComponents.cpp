// FilePath's components and the relation of a path to the paths below it.
#include <htmlwriter/filePath.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "path/componentWalk.h"
#include "path/drivePrefix.h"
#include "path/letterCase.h"
#include "path/nameRules.h"

namespace vellum {

namespace {

using View = vcore::vx_wstring_view;
using path_internal::DrivePrefixLength;

// The components of `value` from the first to the last, as views into it.
std::vector<View> ComponentViews(View value) {
  std::vector<View> components;
  path_internal::WalkComponents(value, [&](View component) { components.push_back(component); });
  std::reverse(components.begin(), components.end());
  return components;
}

// A path's components, and whether the first is its drive prefix. A name can look like one
// (the "C:" of ".\C:"), so that is read from the value, not from the component.
struct Components {
  explicit Components(View value)
      : views(ComponentViews(value)), startsWithDrive(DrivePrefixLength(value) != 0) {}

  std::vector<View> views;
  bool startsWithDrive;
};

// The index of the first child component that is not matched by the parent's, or
// kNoPosition when the child does not lie strictly below the parent. A drive prefix matches
// only a drive prefix, its letter in either case; every other component matches exactly.
std::size_t FirstComponentBelow(const Components& parent, const Components& child) {
  if (parent.views.empty() || parent.views.size() >= child.views.size() ||
      parent.startsWithDrive != child.startsWithDrive) {
    return path_internal::kNoPosition;
  }
  std::size_t i = 0;
  if (parent.startsWithDrive) {
    if (!path_internal::SameDriveLetter(parent.views[0][0], child.views[0][0])) {
      return path_internal::kNoPosition;
    }
    i = 1;
  }
  for (; i < parent.views.size(); ++i) {
    if (parent.views[i] != child.views[i]) return path_internal::kNoPosition;
  }
  return i;
}

}  // namespace

void FilePath::GetComponents(std::vector<vcore::vx_wstring>* components) const {
  if (components == nullptr) return;
  components->clear();
  try {
    const std::vector<View> views = ComponentViews(value_);
    components->reserve(views.size());
    for (View component : views) {
      components->emplace_back(component.data(), component.size());
    }
  } catch (...) {
    // No partial list: a failed call leaves the vector empty.
    components->clear();
    throw;
  }
}

bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  const Components childComponents(child.value_);
  const std::size_t below = FirstComponentBelow(Components(value_), childComponents);
  if (below == path_internal::kNoPosition) return false;
  if (path == nullptr) return true;

  std::size_t extra = 0;
  for (std::size_t i = below; i < childComponents.views.size(); ++i) {
    extra += childComponents.views[i].size() + 1;
  }
  vcore::vx_wstring extended;
  extended.reserve(path->value_.size() + extra);
  extended.assign(path->value_);
  for (std::size_t i = below; i < childComponents.views.size(); ++i) {
    path_internal::AppendComponent(extended, childComponents.views[i]);
  }
  path->value_.swap(extended);
  path->valueOriginal_.clear();
  return true;
}

bool FilePath::IsParent(const FilePath& child) const { return AppendRelativePath(child, nullptr); }

bool FilePath::ReferencesParent() const {
  bool found = false;
  path_internal::WalkComponents(
      value_, [&](View component) { found = found || component == View(kParentDirectory); });
  return found;
}

}  // namespace vellum
