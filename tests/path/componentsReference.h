// The component operations written as the plain walk up a path by DirName and BaseName,
// rebuilding strings at every step. Slow on deep paths, but obviously right: the tests hold the
// class's single backward walk against it.
#ifndef TESTS_PATH_COMPONENTSREFERENCE_H
#define TESTS_PATH_COMPONENTSREFERENCE_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>
#include <winport/crt.h>

namespace vellum_test {
namespace reference {

using vcore::vx_wstring;
using vellum::FilePath;

inline bool HasDrivePrefix(const vx_wstring& s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

inline bool OnlySeparators(const vx_wstring& s) {
  return std::all_of(s.begin(), s.end(), FilePath::IsSeparator);
}

inline std::vector<vx_wstring> GetComponents(const FilePath& path) {
  std::vector<vx_wstring> lastFirst;
  if (path.value().empty()) return lastFirst;
  FilePath current = path;
  while (current != current.DirName()) {
    const vx_wstring base = current.BaseName().value();
    if (!OnlySeparators(base)) lastFirst.push_back(base);
    current = current.DirName();
  }
  const vx_wstring root = current.BaseName().value();
  if (!root.empty() && root != vcore::make_wstring(FilePath::kCurrentDirectory)) {
    lastFirst.push_back(root);
  }
  const vx_wstring dir = current.DirName().value();
  if (HasDrivePrefix(dir)) lastFirst.push_back(dir.substr(0, 2));
  return std::vector<vx_wstring>(lastFirst.rbegin(), lastFirst.rend());
}

inline bool SameDrivePrefix(const vx_wstring& a, const vx_wstring& b) {
  return winport::tolower(a[0]) == winport::tolower(b[0]) &&
         winport::tolower(a[1]) == winport::tolower(b[1]);
}

inline bool AppendRelativePath(const FilePath& parent, const FilePath& child, FilePath* path) {
  const std::vector<vx_wstring> parentComponents = GetComponents(parent);
  const std::vector<vx_wstring> childComponents = GetComponents(child);
  if (parentComponents.empty() || parentComponents.size() >= childComponents.size()) return false;
  // The first component is the drive prefix exactly when the path starts with one; a name
  // spelt like a drive (".\C:") is compared as a name.
  const bool parentDrive = HasDrivePrefix(parent.value());
  if (parentDrive != HasDrivePrefix(child.value())) return false;
  std::size_t i = 0;
  if (parentDrive) {
    if (!SameDrivePrefix(parentComponents[0], childComponents[0])) return false;
    i = 1;
  }
  for (; i < parentComponents.size(); ++i) {
    if (parentComponents[i] != childComponents[i]) return false;
  }
  if (path != nullptr) {
    for (; i < childComponents.size(); ++i) *path = path->Append(childComponents[i]);
  }
  return true;
}

inline bool ReferencesParent(const FilePath& path) {
  const std::vector<vx_wstring> components = GetComponents(path);
  return std::find(components.begin(), components.end(),
                   vcore::make_wstring(FilePath::kParentDirectory)) != components.end();
}

}  // namespace reference
}  // namespace vellum_test

#endif  // TESTS_PATH_COMPONENTSREFERENCE_H
