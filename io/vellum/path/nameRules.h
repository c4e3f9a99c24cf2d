// The rules by which the path operations cut a value into names and join a component to it,
// computed on the units in place: each answers with a length or a sub-view of its argument, so
// the callers build a result string once.
#ifndef VELLUM_PATH_NAMERULES_H
#define VELLUM_PATH_NAMERULES_H

#include <cstddef>

#include <vcore/vx_wstring.h>

namespace vellum {
namespace path_internal {

constexpr std::size_t kNoPosition = vcore::vx_wstring_view::npos;

// The backslash or the slash.
inline bool IsSeparatorUnit(unsigned short unit) { return unit == '\\' || unit == '/'; }

// True when every unit is a separator (so also for the empty view).
bool AllSeparators(vcore::vx_wstring_view units);

// The length that remains once trailing separators are stripped: the first unit after a drive
// prefix always stays, exactly two separators after it both stay (\\, C:\\), and three or more
// leave one.
std::size_t StrippedLength(vcore::vx_wstring_view value);

// The length of the directory name of `value`, 0 when that name is "." (a value without
// directory part). Never more than the length of `value`.
std::size_t DirNameLength(vcore::vx_wstring_view value);

// The base name of `value`: its last component after stripping, a kept root whole, empty for
// an empty value or a bare drive prefix.
vcore::vx_wstring_view BaseNameOf(vcore::vx_wstring_view value);

// The index of the full stop that starts the extension of `name`, or kNoPosition when it has
// none ("." and ".." have none).
std::size_t ExtensionDotPosition(vcore::vx_wstring_view name);

// The extension of the base name of `value`, full stop included, or an empty view.
vcore::vx_wstring_view ExtensionOf(vcore::vx_wstring_view value);

// The length of `value` once its extension is removed; its whole length when it has none.
std::size_t LengthWithoutExtension(vcore::vx_wstring_view value);

// Extends `value` by `component` as FilePath::Append does: "." is replaced, otherwise trailing
// separators go and a backslash joins the two where needed.
void AppendComponent(vcore::vx_wstring& value, vcore::vx_wstring_view component);

}  // namespace path_internal
}  // namespace vellum

#endif  // VELLUM_PATH_NAMERULES_H
