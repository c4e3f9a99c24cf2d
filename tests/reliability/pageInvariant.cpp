#include "pageInvariant.h"

#include <vector>

namespace vellum_test {

namespace {

// The entries below the folder `path` of `drive`, or nothing when no folder has that path.
std::optional<Tree> subtree(const Tree& drive, const std::string& path) {
  const auto found = drive.find(path);
  if (found == drive.end() || found->second != "<dir>") return std::nullopt;
  const std::string prefix = path + "/";
  Tree tree;
  for (auto it = drive.lower_bound(prefix); it != drive.end() && it->first.rfind(prefix, 0) == 0;
       ++it) {
    tree.emplace(it->first.substr(prefix.size()), it->second);
  }
  return tree;
}

std::string join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// Whether a folder directly in `parent`, other than the final one, holds the old folder.
bool oldSetAside(const Tree& drive, const PageFolders& page) {
  const std::string prefix = page.parent.empty() ? "" : page.parent + "/";
  for (auto it = drive.lower_bound(prefix); it != drive.end() && it->first.rfind(prefix, 0) == 0;
       ++it) {
    const std::string name = it->first.substr(prefix.size());
    if (name.find('/') != std::string::npos || name == page.finalName) continue;
    if (subtree(drive, it->first) == page.oldFolder) return true;
  }
  return false;
}

// The first few ways `got` differs from `want`.
std::string differences(const Tree& got, const Tree& want) {
  std::string text;
  int shown = 0;
  const auto note = [&](const std::string& line) {
    if (shown++ < 3) text += (text.empty() ? "" : "; ") + line;
  };
  for (const auto& [name, contents] : want) {
    const auto found = got.find(name);
    if (found == got.end()) {
      note(name + " missing");
    } else if (found->second != contents) {
      note(name + " holds " + std::to_string(found->second.size()) + " bytes unlike the " +
           std::to_string(contents.size()) + " written");
    }
  }
  for (const auto& entry : got) {
    if (want.count(entry.first) == 0) note(entry.first + " extra");
  }
  return text;
}

// The names directly in `parent` of `drive` that start with `prefix`.
std::vector<std::string> namesStartingWith(const Tree& drive, const std::string& parent,
                                           const std::string& prefix) {
  const std::string folder = parent.empty() ? "" : parent + "/";
  std::vector<std::string> names;
  for (auto it = drive.lower_bound(folder + prefix);
       it != drive.end() && it->first.rfind(folder + prefix, 0) == 0; ++it) {
    const std::string name = it->first.substr(folder.size());
    if (name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

}  // namespace

std::string pageViolation(const Tree& drive, const PageFolders& page, bool committed) {
  const std::optional<Tree> finalFolder = subtree(drive, join(page.parent, page.finalName));
  if (committed && !page.mainFile.empty()) {
    const auto main = drive.find(join(page.parent, page.mainFile));
    if (main == drive.end() || main->second != page.mainBytes) {
      return "the commit reported success but the main file " + page.mainFile + " is not whole";
    }
  }
  if (finalFolder == page.newFolder) return {};
  if (committed) {
    return "the commit reported success but the final folder is not the written one (" +
           (finalFolder ? differences(*finalFolder, page.newFolder) : "none there") + ")";
  }
  if (finalFolder && finalFolder == page.oldFolder) return {};
  if (finalFolder) {
    return "the final folder holds neither page (against the written one: " +
           differences(*finalFolder, page.newFolder) + ")";
  }
  if (page.oldFolder && !oldSetAside(drive, page)) {
    return "no final folder, and the old folder survives nowhere";
  }
  return {};
}

std::string settledPageViolation(const Tree& drive, const PageFolders& page, bool committed) {
  if (std::string wrong = pageViolation(drive, page, committed); !wrong.empty()) return wrong;
  const std::optional<Tree> finalFolder = subtree(drive, join(page.parent, page.finalName));
  if (finalFolder != page.newFolder && finalFolder != page.oldFolder) {
    return "no final folder, though the old one stood before the save";
  }
  const std::string stem = page.finalName.substr(0, page.finalName.rfind('.'));
  for (const std::string& name : namesStartingWith(drive, page.parent, stem + ".~")) {
    // A record whose first write the crash garbled cannot be told from someone else's file, so
    // it stays where it is; nothing else of the save may.
    const std::string& bytes = drive.at(join(page.parent, name));
    if (name == stem + ".~save" && bytes.find("vellum-save") == std::string::npos) continue;
    return "the save's " + name + " is left beside the page";
  }
  return {};
}

}  // namespace vellum_test
