// FilePath's name and component operations beside the same work done with
// std::filesystem::path on the equivalent POSIX-form paths, and the growth of the component
// walks with the number of components.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

#include "benchmarks.h"
#include "rows.h"
#include "timedCall.h"

namespace vellum_bench {

namespace {

using vellum::FilePath;
namespace fs = std::filesystem;

FilePath windowsPath(const std::string& utf8) { return FilePath(vcore::from_utf8(utf8), {}); }

// A typical document path of 52 units, in both forms: the drive becomes a leading "/c".
const char kDocument[] = R"(C:\Users\Avery\Documents\Reports\2024\Q3 summary.htm)";
const char kDocumentPosix[] = "/c/Users/Avery/Documents/Reports/2024/Q3 summary.htm";
const char kFolder[] = R"(C:\Users\Avery\Documents\Reports\2024\Q3 summary.files)";
const char kFolderPosix[] = "/c/Users/Avery/Documents/Reports/2024/Q3 summary.files";
const char kAncestor[] = R"(C:\Users\Avery\Documents)";
const char kAncestorPosix[] = "/c/Users/Avery/Documents";

// Registers "path/<operation>/ours" and "path/<operation>/std_filesystem" and their row.
template <typename Ours, typename Peer>
void comparePath(const std::string& operation, const std::string& peerCall, Ours ours, Peer peer,
                 Goal goal) {
  const std::string base = "path/" + operation;
  registerTimedCall(base + "/ours", ours);
  registerTimedCall(base + "/std_filesystem", peer);
  addComparison(
      {operation + " vs path::" + peerCall, base + "/ours", base + "/std_filesystem", goal});
}

void registerNameRows() {
  const FilePath document = windowsPath(kDocument);
  const fs::path documentPosix = kDocumentPosix;
  const FilePath folder = windowsPath(kFolder);
  const fs::path folderPosix = kFolderPosix;
  const FilePath ancestor = windowsPath(kAncestor);
  const fs::path ancestorPosix = kAncestorPosix;

  // Each returned path may cost one allocation, its string.
  const Goal ahead{1.0, 0, 1};
  // std::filesystem::path parses its components when it is made and keeps them; FilePath keeps
  // the string alone and reads it anew in each operation. This row shows the making.
  const vcore::vx_wstring& documentText = document.value();
  const std::string documentPosixText = kDocumentPosix;
  comparePath(
      "construct", "path", [=] { return FilePath(documentText, {}); },
      [=] { return fs::path(documentPosixText); }, ahead);
  comparePath(
      "DirName", "parent_path", [=] { return document.DirName(); },
      [=] { return documentPosix.parent_path(); }, Goal{0.25, 0, 1});
  comparePath(
      "BaseName", "filename", [=] { return document.BaseName(); },
      [=] { return documentPosix.filename(); }, ahead);
  comparePath(
      "Extension", "extension", [=] { return document.Extension(); },
      [=] { return documentPosix.extension(); }, ahead);
  comparePath(
      "RemoveExtension", "replace_extension", [=] { return document.RemoveExtension(); },
      [=] {
        fs::path copy = documentPosix;
        copy.replace_extension();
        return copy;
      },
      ahead);
  const vcore::vx_wstring image = vcore::from_utf8("image001.png");
  comparePath(
      "Append", "operator/", [=] { return folder.Append(image); },
      [=] { return folderPosix / "image001.png"; }, ahead);
  // Both fill a vector kept between calls with the components' strings. "Documents" and
  // "Q3 summary.htm" are longer than the seven units a string holds inline, so each costs one
  // allocation; nothing else may.
  comparePath(
      "GetComponents", "iteration",
      [=, components = std::vector<vcore::vx_wstring>()]() mutable {
        document.GetComponents(&components);
        return components.size();
      },
      [=, components = std::vector<std::string>()]() mutable {
        components.clear();
        for (const fs::path& component : documentPosix) components.push_back(component.native());
        return components.size();
      },
      Goal{1.0, 0, 2});
  comparePath(
      "AppendRelativePath", "lexically_relative",
      [=] {
        FilePath relative;
        ancestor.AppendRelativePath(document, &relative);
        return relative;
      },
      [=] { return documentPosix.lexically_relative(ancestorPosix); }, Goal{0.5, 0, 1});
}

// A path of `components` components after the drive prefix and root, each of four units, so
// that every size has components of the same length.
FilePath deepPath(long components) {
  std::string text = "C:";
  for (long i = 0; i < components; ++i) {
    char name[8];
    (void)std::snprintf(name, sizeof name, "\\d%03ld", i % 1000);
    text += name;
  }
  return windowsPath(text);
}

// Registers "growth/<operation>/<size>" for each size, with `call(path)` timed on a path of
// that many components, and the row that judges their time per component.
template <typename MakeCall>
void registerGrowth(const std::string& operation, MakeCall makeCall) {
  const std::vector<long> sizes = {10, 100, 1000};
  const std::string base = "growth/" + operation;
  for (long size : sizes) registerTimedCall(base + "/" + std::to_string(size), makeCall(size));
  addGrowth({operation + " per component", base, sizes, 2.0});
}

void registerGrowthRows() {
  registerGrowth("GetComponents", [](long size) {
    return [path = deepPath(size), components = std::vector<vcore::vx_wstring>()]() mutable {
      path.GetComponents(&components);
      return components.size();
    };
  });
  // The parent holds the first half of the child's components.
  registerGrowth("AppendRelativePath", [](long size) {
    return [parent = deepPath(size / 2), child = deepPath(size)] {
      FilePath relative;
      parent.AppendRelativePath(child, &relative);
      return relative;
    };
  });
  // No component is "..", so the whole path is walked.
  registerGrowth("ReferencesParent", [](long size) {
    return [path = deepPath(size)] { return path.ReferencesParent(); };
  });
}

}  // namespace

void registerPathBenchmarks() {
  registerNameRows();
  registerGrowthRows();
}

}  // namespace vellum_bench
