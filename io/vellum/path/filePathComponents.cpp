// FilePath's components and the relation of a path to the paths below it.
#include <htmlwriter/filePath.h>

#include <algorithm>
#include <array>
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

// The components of a value from the first to the last, as views into it; up to kInline of
// them are held without allocating.
class ComponentList {
 public:
  explicit ComponentList(View value) {
    path_internal::WalkComponents(value, [&](View component) { push(component); });
    std::reverse(data(), data() + size_);
  }
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  std::size_t size() const { return size_; }
  View operator[](std::size_t i) const { return data()[i]; }

 private:
  static constexpr std::size_t kInline = 32;

  void push(View component) {
    if (size_ < kInline) {
      inline_[size_++] = component;
      return;
    }
    if (size_ == kInline) spilled_.assign(inline_.begin(), inline_.end());
    spilled_.push_back(component);
    ++size_;
  }
  View* data() { return size_ > kInline ? spilled_.data() : inline_.data(); }
  const View* data() const { return size_ > kInline ? spilled_.data() : inline_.data(); }

  std::array<View, kInline> inline_;
  std::vector<View> spilled_;
  std::size_t size_ = 0;
};

// A path's components, and whether the first is its drive prefix. A name can look like one
// (the "C:" of ".\C:"), so that is read from the value, not from the component.
struct Components {
  explicit Components(View value) : views(value), startsWithDrive(DrivePrefixLength(value) != 0) {}

  ComponentList views;
  bool startsWithDrive;
};

// The index of the first child component that is not matched by the parent's, or
// kNoPosition when the child does not lie strictly below the parent. A drive prefix matches
// only a drive prefix, its letter in either case; every other component matches exactly.
std::size_t FirstComponentBelow(const Components& parent, const Components& child) {
  if (parent.views.size() == 0 || parent.views.size() >= child.views.size() ||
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
  // The strings the vector holds are reused, so that a vector kept from call to call needs no
  // new memory. No partial list: a failed call leaves the vector empty.
  try {
    const ComponentList views(value_);
    components->resize(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
      (*components)[i].assign(views[i].data(), views[i].size());
    }
  } catch (...) {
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
