// The rules by which the path operations cut a value into names and join a component to it,
// computed on the units in place: each answers with a length or a sub-view of its argument, so
// the callers build a result string once.
#ifndef VELLUM_PATH_NAMERULES_H
#define VELLUM_PATH_NAMERULES_H

#include <cstddef>

#include <vcore/vx_wstring.h>

#include "path/drivePrefix.h"

namespace vellum {
namespace path_internal {

constexpr std::size_t kNoPosition = vcore::vx_wstring_view::npos;

// The backslash or the slash.
inline bool IsSeparatorUnit(unsigned short unit) { return unit == '\\' || unit == '/'; }

// The index of the last separator in `units`, or kNoPosition. Scans back from the end only as
// far as that separator.
inline std::size_t LastSeparator(vcore::vx_wstring_view units) {
  for (std::size_t i = units.size(); i > 0; --i) {
    if (IsSeparatorUnit(units[i - 1])) return i - 1;
  }
  return kNoPosition;
}

// The length that remains once trailing separators are stripped: the first unit after a drive
// prefix always stays, exactly two separators after it both stay (\\, C:\\), and three or more
// leave one.
inline std::size_t StrippedLength(vcore::vx_wstring_view value) {
  const std::size_t start = DrivePrefixLength(value) + 1;
  if (value.size() == start + 1 && IsSeparatorUnit(value[start - 1]) &&
      IsSeparatorUnit(value[start])) {
    return value.size();
  }
  std::size_t length = value.size();
  while (length > start && IsSeparatorUnit(value[length - 1])) --length;
  return length;
}

// The directory name and the base name of a value, found together.
struct NameSplit {
  // The length of the directory name, 0 when that name is "." (a value without directory
  // part). Never more than the length of the value.
  std::size_t dirNameLength;
  // The last component after stripping, a kept root whole, empty for an empty value or a bare
  // drive prefix.
  vcore::vx_wstring_view baseName;
};

// Both names of `value`, with one look at its trailing separators and its last separator.
inline NameSplit SplitNames(vcore::vx_wstring_view value) {
  const vcore::vx_wstring_view stripped = value.substr(0, StrippedLength(value));
  const std::size_t drive = DrivePrefixLength(stripped);
  const std::size_t last = LastSeparator(stripped);

  // A drive prefix holds no separator, so `last` also places the base name after it.
  vcore::vx_wstring_view base = stripped.substr(drive);
  if (last != kNoPosition && last + 1 != stripped.size()) base = stripped.substr(last + 1);

  std::size_t cut = last;
  if (last == kNoPosition) {
    cut = drive;
  } else if (last == drive) {
    cut = drive + 1;
  } else if (last == drive + 1 && IsSeparatorUnit(stripped[drive])) {
    cut = drive + 2;
  }
  return {StrippedLength(stripped.substr(0, cut)), base};
}

inline std::size_t DirNameLength(vcore::vx_wstring_view value) {
  return SplitNames(value).dirNameLength;
}
inline vcore::vx_wstring_view BaseNameOf(vcore::vx_wstring_view value) {
  return SplitNames(value).baseName;
}

// The index of the full stop that starts the extension of `name`, or kNoPosition when it has
// none ("." and ".." have none).
std::size_t ExtensionDotPosition(vcore::vx_wstring_view name);

// The base name of a value and its extension, found together.
struct ExtensionSplit {
  // As SplitNames finds it.
  vcore::vx_wstring_view baseName;
  // The extension of the base name, full stop included, or an empty view.
  vcore::vx_wstring_view extension;
  // The length of the value once its extension is removed; its whole length when it has none.
  std::size_t stemLength;
};

// The extension of `value`, with one look at its base name.
ExtensionSplit SplitExtension(vcore::vx_wstring_view value);

inline vcore::vx_wstring_view ExtensionOf(vcore::vx_wstring_view value) {
  return SplitExtension(value).extension;
}
inline std::size_t LengthWithoutExtension(vcore::vx_wstring_view value) {
  return SplitExtension(value).stemLength;
}

// Extends `value` by `component` as FilePath::Append does: "." is replaced, otherwise trailing
// separators go and a backslash joins the two where needed.
void AppendComponent(vcore::vx_wstring& value, vcore::vx_wstring_view component);

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_NAMERULES_H
