#include "pack/companionFolder.h"

#include <string>

#include <vcore/vx_wstring.h>

namespace vellum {

namespace {

constexpr unsigned short kFolderSuffixUnits[] = {'.', 'f', 'i', 'l', 'e', 's'};
constexpr vcore::vx_wstring_view kFolderSuffix(kFolderSuffixUnits, 6);

bool endsWith(vcore::vx_wstring_view value, vcore::vx_wstring_view suffix) {
  return value.size() >= suffix.size() && value.substr(value.size() - suffix.size()) == suffix;
}

// `stem` followed by `suffix`, as a path without valueOriginal.
vcore::vx_wstring joined(vcore::vx_wstring_view stem, vcore::vx_wstring_view suffix) {
  vcore::vx_wstring value;
  value.reserve(stem.size() + suffix.size());
  value.append(stem).append(suffix);
  return value;
}

}  // namespace

FilePath companionFolder(const FilePath& main) {
  vcore::vx_wstring finalName;
  if (!main.valueOriginal().empty()) {
    finalName = joined(main.RemoveExtensionOriginal().value(), kFolderSuffix);
  }
  return FilePath(joined(main.RemoveExtension().value(), kFolderSuffix), finalName);
}

FilePath setAsideFolder(const FilePath& folder, unsigned number) {
  const vcore::vx_wstring_view value = folder.value();
  if (!endsWith(value, kFolderSuffix)) return FilePath();
  const vcore::vx_wstring mark = vcore::from_utf8(".~" + std::to_string(number));
  return FilePath(joined(value.substr(0, value.size() - kFolderSuffix.size()), mark),
                  vcore::vx_wstring());
}

}  // namespace vellum
