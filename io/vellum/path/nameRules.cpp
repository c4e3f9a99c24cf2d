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

}  // namespace

std::size_t ExtensionDotPosition(vcore::vx_wstring_view name) {
  if (IsDotOrDotDot(name)) return kNoPosition;
  return name.rfind(kFullStop);
}

ExtensionSplit SplitExtension(vcore::vx_wstring_view value) {
  const vcore::vx_wstring_view base = BaseNameOf(value);
  const std::size_t dot = ExtensionDotPosition(base);
  if (dot == kNoPosition) return {base, vcore::vx_wstring_view(), value.size()};
  // The base name is a view into the value.
  const std::size_t baseStart = static_cast<std::size_t>(base.data() - value.data());
  return {base, base.substr(dot), baseStart + dot};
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
