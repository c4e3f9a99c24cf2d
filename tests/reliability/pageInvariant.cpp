#include "pageInvariant.h"

#include <vector>

namespace vellum_test {

namespace {

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

bool commitsMainFile(const Page& page) { return !page.mainFile.empty(); }

// What the names of the save's set-aside copies and record begin with: "report.~".
std::string ownMark(const Page& page) {
  const std::string name = page.folder.substr(page.folder.rfind('/') + 1);
  return name.substr(0, name.rfind('.')) + ".~";
}

// The names directly in the page's folder that begin as the save's own do, with the paths
// that stood there before the save left out: those are someone else's.
std::vector<std::string> ownNames(const Tree& drive, const Page& page) {
  const std::string parent = pageParent(page);
  const std::string prefix = join(parent, ownMark(page));
  std::vector<std::string> paths;
  for (auto it = drive.lower_bound(prefix); it != drive.end() && it->first.rfind(prefix, 0) == 0;
       ++it) {
    const bool direct =
        it->first.find('/', parent.empty() ? 0 : parent.size() + 1) == std::string::npos;
    if (direct && page.beside.count(it->first) == 0) paths.push_back(it->first);
  }
  return paths;
}

// A set-aside name of the save holds `folder`.
bool setAsideHolds(const Tree& drive, const Page& page, const Tree& folder) {
  for (const std::string& path : ownNames(drive, page)) {
    if (subtree(drive, path) == folder) return true;
  }
  return false;
}

bool oldKept(const Tree& drive, const Page& page) {
  const PageVersion& old = page.old;
  const bool mainKept =
      !commitsMainFile(page) || !old.mainFile || fileAt(drive, page.mainFile) == old.mainFile;
  const bool folderKept = !old.folder || subtree(drive, page.folder) == old.folder ||
                          setAsideHolds(drive, page, *old.folder);
  return mainKept && folderKept;
}

bool writtenKept(const Tree& drive, const Page& page) {
  const PageVersion& written = page.written;
  if (!commitsMainFile(page)) return subtree(drive, page.folder) == written.folder;
  return (fileAt(drive, page.mainFile) == written.mainFile ||
          fileAt(drive, page.workingFile) == written.mainFile) &&
         (subtree(drive, page.folder) == written.folder ||
          subtree(drive, page.workingFolder) == written.folder);
}

// The final names hold `version`, the main file's left out for a package's commit.
bool inPlace(const Tree& drive, const Page& page, const PageVersion& version) {
  return (!commitsMainFile(page) || fileAt(drive, page.mainFile) == version.mainFile) &&
         subtree(drive, page.folder) == version.folder;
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

std::string describeFolder(const std::optional<Tree>& got, const std::optional<Tree>& want) {
  if (!got) return "none there";
  if (got == want) return "the written one";
  return want ? "against the written one: " + differences(*got, *want) : "one there";
}

std::string describeFile(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : std::string("none");
}

}  // namespace

std::string pageParent(const Page& page) { return parentOf(page.folder); }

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

std::optional<std::string> fileAt(const Tree& drive, const std::string& path) {
  const auto found = drive.find(path);
  if (found == drive.end() || found->second == "<dir>" || found->second.rfind("-> ", 0) == 0) {
    return std::nullopt;
  }
  return found->second;
}

std::string pageViolation(const Tree& drive, const Page& page, bool committed) {
  const std::optional<Tree> finalFolder = subtree(drive, page.folder);
  const PageVersion& old = page.old;
  const PageVersion& written = page.written;
  if (committed) {
    const std::string& mainFile = commitsMainFile(page) ? page.mainFile : page.workingFile;
    if (fileAt(drive, mainFile) != written.mainFile) {
      return "the commit reported success but the main file " + mainFile + " is not whole (" +
             describeFile(fileAt(drive, mainFile)) + ")";
    }
    if (finalFolder != written.folder) {
      return "the commit reported success but the final folder is not the written one (" +
             describeFolder(finalFolder, written.folder) + ")";
    }
    return {};
  }
  if (page.workingFolder != page.folder && finalFolder && finalFolder != old.folder &&
      finalFolder != written.folder) {
    return "the final folder holds neither page (" + describeFolder(finalFolder, written.folder) +
           ")";
  }
  if (commitsMainFile(page) && page.workingFile != page.mainFile) {
    const std::optional<std::string> mainFile = fileAt(drive, page.mainFile);
    if (mainFile && mainFile != old.mainFile && mainFile != written.mainFile) {
      return "the final main file holds neither page's (" + describeFile(mainFile) + ")";
    }
  }
  if (oldKept(drive, page) || writtenKept(drive, page)) return {};
  return "neither page survives whole: the final main file holds " +
         describeFile(fileAt(drive, page.mainFile)) + ", the final folder " +
         describeFolder(finalFolder, written.folder);
}

std::string settledPageViolation(const Tree& drive, const Page& page, bool committed) {
  if (std::string wrong = pageViolation(drive, page, committed); !wrong.empty()) return wrong;
  if (!inPlace(drive, page, page.old) && !inPlace(drive, page, page.written)) {
    return "the final names hold neither page: the main file " +
           describeFile(fileAt(drive, page.mainFile)) + ", the folder " +
           describeFolder(subtree(drive, page.folder), page.written.folder);
  }
  if (commitsMainFile(page)) {
    for (const std::string* working : {&page.workingFile, &page.workingFolder}) {
      if (*working != page.mainFile && *working != page.folder && drive.count(*working) != 0) {
        return "the save's working name " + *working + " is left";
      }
    }
  }
  const std::string record = join(pageParent(page), ownMark(page) + "save");
  for (const std::string& path : ownNames(drive, page)) {
    // A record whose first write the crash garbled cannot be told from someone else's file, so
    // it stays where it is; nothing else of the save may.
    if (path == record &&
        fileAt(drive, path).value_or("vellum-save").find("vellum-save") == std::string::npos) {
      continue;
    }
    return "the save's " + path + " is left beside the page";
  }
  for (const auto& [path, contents] : page.beside) {
    const auto found = drive.find(path);
    if (found == drive.end() || found->second != contents) {
      return path + ", which stood beside the page, is " +
             (found == drive.end() ? "gone" : "changed");
    }
  }
  return {};
}

Tree besideThePage(const Tree& drive, const Page& page) {
  const std::string parent = pageParent(page);
  const std::string prefix = parent.empty() ? std::string() : parent + "/";
  const auto isPageName = [&](const std::string& path) {
    for (const std::string* name :
         {&page.mainFile, &page.folder, &page.workingFile, &page.workingFolder}) {
      if (!name->empty() && (path == *name || path.rfind(*name + "/", 0) == 0)) return true;
    }
    return false;
  };
  Tree beside;
  for (auto it = drive.lower_bound(prefix); it != drive.end() && it->first.rfind(prefix, 0) == 0;
       ++it) {
    if (!isPageName(it->first)) beside.insert(*it);
  }
  return beside;
}

}  // namespace vellum_test
