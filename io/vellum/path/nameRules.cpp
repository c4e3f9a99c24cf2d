#include "path/nameRules.h"

#include <algorithm>

#include "path/drivePrefix.h"

namespace vellum {
namespace path_internal {

namespace {

constexpr unsigned short kBackslash = '\\';
constexpr unsigned short kFullStop = '.';

bool IsDotOrDotDot(vcore::vx_wstring_view name) {
  return (name.size() == 1 || name.size() == 2) && name[0] == kFullStop && name.back() == kFullStop;
}

// The index of the last separator in `units`, or kNoPosition. Scans back from the end only as
// far as that separator.
std::size_t LastSeparator(vcore::vx_wstring_view units) {
  for (std::size_t i = units.size(); i > 0; --i) {
    if (IsSeparatorUnit(units[i - 1])) return i - 1;
  }
  return kNoPosition;
}

}  // namespace

bool AllSeparators(vcore::vx_wstring_view units) {
  return std::all_of(units.begin(), units.end(), IsSeparatorUnit);
}

std::size_t StrippedLength(vcore::vx_wstring_view value) {
  const std::size_t start = DrivePrefixLength(value) + 1;
  if (value.size() == start + 1 && IsSeparatorUnit(value[start - 1]) &&
      IsSeparatorUnit(value[start])) {
    return value.size();
  }
  std::size_t length = value.size();
  while (length > start && IsSeparatorUnit(value[length - 1])) --length;
  return length;
}

std::size_t DirNameLength(vcore::vx_wstring_view value) {
  const vcore::vx_wstring_view stripped = value.substr(0, StrippedLength(value));
  const std::size_t drive = DrivePrefixLength(stripped);
  const std::size_t last = LastSeparator(stripped);
  std::size_t cut = last;
  if (last == kNoPosition) {
    cut = drive;
  } else if (last == drive) {
    cut = drive + 1;
  } else if (last == drive + 1 && IsSeparatorUnit(stripped[drive])) {
    cut = drive + 2;
  }
  return StrippedLength(stripped.substr(0, cut));
}

vcore::vx_wstring_view BaseNameOf(vcore::vx_wstring_view value) {
  vcore::vx_wstring_view base = value.substr(0, StrippedLength(value));
  base.remove_prefix(DrivePrefixLength(base));
  const std::size_t last = LastSeparator(base);
  if (last != kNoPosition && last + 1 != base.size()) base.remove_prefix(last + 1);
  return base;
}

std::size_t ExtensionDotPosition(vcore::vx_wstring_view name) {
  if (IsDotOrDotDot(name)) return kNoPosition;
  return name.rfind(kFullStop);
}

vcore::vx_wstring_view ExtensionOf(vcore::vx_wstring_view value) {
  const vcore::vx_wstring_view base = BaseNameOf(value);
  const std::size_t dot = ExtensionDotPosition(base);
  return dot == kNoPosition ? vcore::vx_wstring_view() : base.substr(dot);
}

std::size_t LengthWithoutExtension(vcore::vx_wstring_view value) {
  if (ExtensionOf(value).empty()) return value.size();
  return ExtensionDotPosition(value);
}

void AppendComponent(vcore::vx_wstring& value, vcore::vx_wstring_view component) {
  if (value.size() == 1 && value[0] == kFullStop) {
    value.assign(component.data(), component.size());
    return;
  }
  value.erase(StrippedLength(value));
  if (!component.empty() && !value.empty() && !IsSeparatorUnit(value.back()) &&
      value.size() != DrivePrefixLength(value)) {
    value.push_back(kBackslash);
  }
  value.append(component.data(), component.size());
}

}  // namespace path_internal
}  // namespace vellum
