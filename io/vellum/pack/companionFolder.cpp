#include "pack/companionFolder.h"

#include <string>

#include <vcore/vx_wstring.h>

namespace vellum {

namespace {

constexpr unsigned short kFolderSuffixUnits[] = {'.', 'f', 'i', 'l', 'e', 's'};
constexpr vcore::vx_wstring_view kFolderSuffix(kFolderSuffixUnits, 6);
constexpr unsigned short kRecordSuffixUnits[] = {'.', '~', 's', 'a', 'v', 'e'};
constexpr vcore::vx_wstring_view kRecordSuffix(kRecordSuffixUnits, 6);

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

// `folder`'s value with its ".files" ending replaced by `suffix`, or empty without that ending.
FilePath besideFolder(const FilePath& folder, vcore::vx_wstring_view suffix) {
  const vcore::vx_wstring_view value = folder.value();
  if (!endsWith(value, kFolderSuffix)) return FilePath();
  return FilePath(joined(value.substr(0, value.size() - kFolderSuffix.size()), suffix),
                  vcore::vx_wstring());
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
  return besideFolder(folder, vcore::from_utf8(".~" + std::to_string(number)));
}

FilePath saveRecordName(const FilePath& folder) { return besideFolder(folder, kRecordSuffix); }

}  // namespace vellum
