// The walk along a path that yields its components from the first to the last, as views into
// the value. Each unit is looked at no more than twice, so a walk costs time linear in the
// value's length, and it allocates nothing.
#ifndef VELLUM_PATH_COMPONENTWALK_H
#define VELLUM_PATH_COMPONENTWALK_H

#include <cstddef>

#include <vcore/vx_wstring.h>

#include "path/drivePrefix.h"
#include "path/nameRules.h"

namespace vellum {
namespace path_internal {

// The components of a value, in order: the drive prefix, if the value starts with one; the
// root separators as the path spells them, if it is rooted; then the names, which runs of
// separators divide (trailing ones give nothing). A leading "." of a value with neither drive
// prefix nor root is no component.
class ComponentWalk {
 public:
  explicit ComponentWalk(vcore::vx_wstring_view value)
      : value_(value), drive_(DrivePrefixLength(value)) {
    std::size_t separators = 0;
    while (drive_ + separators < value.size() && IsSeparatorUnit(value[drive_ + separators])) {
      ++separators;
    }
    namesStart_ = drive_ + separators;
    root_ = RootLength(separators, namesStart_ < value.size());
    if (namesStart_ == 0 && LeadsToName(value)) next_ = 1;
  }

  // True and the next component in `component`, or false when there is none left.
  bool next(vcore::vx_wstring_view* component) {
    if (next_ < drive_) {
      *component = value_.substr(0, drive_);
      next_ = drive_;
      return true;
    }
    if (next_ < drive_ + root_) {
      *component = value_.substr(drive_, root_);
      next_ = namesStart_;
      return true;
    }
    std::size_t start = next_;
    while (start < value_.size() && IsSeparatorUnit(value_[start])) ++start;
    if (start == value_.size()) return false;
    std::size_t end = start + 1;
    while (end < value_.size() && !IsSeparatorUnit(value_[end])) ++end;
    *component = value_.substr(start, end - start);
    next_ = end;
    return true;
  }

 private:
  // How many of the separators after the drive prefix form the root, as the directory names
  // of the path keep it: one or two stay as they are; of three, two stay before a name and
  // one when nothing follows; of four or more, one.
  static std::size_t RootLength(std::size_t separators, bool nameFollows) {
    if (separators <= 2) return separators;
    return separators == 3 && nameFollows ? 2 : 1;
  }

  // Whether `value` is "." or starts with "." and separators before a name: the "." that
  // the directory names of a relative path end on. A "." followed by separators alone stays.
  static bool LeadsToName(vcore::vx_wstring_view value) {
    if (value.empty() || value[0] != '.') return false;
    if (value.size() == 1) return true;
    if (!IsSeparatorUnit(value[1])) return false;
    for (std::size_t i = 2; i < value.size(); ++i) {
      if (!IsSeparatorUnit(value[i])) return true;
    }
    return false;
  }

  vcore::vx_wstring_view value_;
  std::size_t drive_;
  std::size_t root_ = 0;
  std::size_t namesStart_ = 0;  // where the units after the root's separators begin
  std::size_t next_ = 0;        // where the rest of the walk begins
};

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_COMPONENTWALK_H
