// FilePath's name operations: directory name, base name, extension and appending. Each
// result is built with one copy of its units.
#include <htmlwriter/filePath.h>

#include "path/letterCase.h"
#include "path/nameRules.h"

namespace vellum {

namespace {

using path_internal::BaseNameOf;
using path_internal::ExtensionOf;
using path_internal::ExtensionSplit;
using path_internal::LengthWithoutExtension;
using path_internal::SplitExtension;

using View = vcore::vx_wstring_view;

// The base names whose extension cannot be inserted before or replaced: those of an empty
// value and of a bare drive prefix, "." and "..".
bool HasNoNameToExtend(View base) {
  return base.empty() || base == View(FilePath::kCurrentDirectory) ||
         base == View(FilePath::kParentDirectory);
}

}  // namespace

FilePath FilePath::DirName() const {
  const std::size_t length = path_internal::DirNameLength(value_);
  if (length == 0) return FromValue(kCurrentDirectory);
  return FromValue(View(value_).substr(0, length));
}

FilePath FilePath::BaseName() const { return FromValue(BaseNameOf(value_)); }

FilePath FilePath::BaseNameOriginal() const { return FromValue(BaseNameOf(valueOriginal_)); }

vcore::vx_wstring FilePath::Extension() const {
  const View extension = ExtensionOf(value_);
  return vcore::vx_wstring(extension.data(), extension.size());
}

vcore::vx_wstring FilePath::ExtensionOriginal() const {
  const View extension = ExtensionOf(valueOriginal_);
  return vcore::vx_wstring(extension.data(), extension.size());
}

FilePath FilePath::RemoveExtension() const {
  const std::size_t length = LengthWithoutExtension(value_);
  if (length == value_.size()) return *this;
  return FromValue(View(value_).substr(0, length));
}

FilePath FilePath::RemoveExtensionOriginal() const {
  return FromValue(View(valueOriginal_).substr(0, LengthWithoutExtension(valueOriginal_)));
}

FilePath FilePath::InsertBeforeExtension(const vcore::vx_wstring& suffix) const {
  if (suffix.empty()) return FromValue(value_);
  const ExtensionSplit split = SplitExtension(value_);
  if (HasNoNameToExtend(split.baseName)) return FilePath();
  const View stem = View(value_).substr(0, split.stemLength);
  FilePath path;
  path.value_.reserve(stem.size() + suffix.size() + split.extension.size());
  path.value_.append(stem.data(), stem.size())
      .append(suffix)
      .append(split.extension.data(), split.extension.size());
  return path;
}

FilePath FilePath::ReplaceExtension(const vcore::vx_wstring& extension) const {
  const ExtensionSplit split = SplitExtension(value_);
  if (HasNoNameToExtend(split.baseName)) return FilePath();
  if (extension.empty() || extension == View(kCurrentDirectory)) return RemoveExtension();
  const View stem = View(value_).substr(0, split.stemLength);
  const bool addStop = extension[0] != kExtensionSeparator;
  FilePath path;
  path.value_.reserve(stem.size() + (addStop ? 1 : 0) + extension.size());
  path.value_.append(stem.data(), stem.size());
  if (addStop) path.value_.push_back(kExtensionSeparator);
  path.value_.append(extension);
  return path;
}

bool FilePath::MatchesExtension(const vcore::vx_wstring& extension) const {
  const View own = ExtensionOf(value_);
  return own.size() == extension.size() && path_internal::CompareFoldedToUpper(extension, own) == 0;
}

FilePath FilePath::Append(const vcore::vx_wstring& component) const {
  FilePath path;
  path.value_.reserve(value_.size() + 1 + component.size());
  path.value_.assign(value_);
  path_internal::AppendComponent(path.value_, component);
  return path;
}

FilePath FilePath::Append(const FilePath& component) const { return Append(component.value_); }

}  // namespace vellum
