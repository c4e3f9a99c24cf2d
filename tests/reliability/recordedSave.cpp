#include "recordedSave.h"

#include <htmlwriter/dir.h>
#include <htmlwriter/pageSave.h>

#include <winport/errors.h>
#include <winport/testing.h>

#include "changeRecorder.h"
#include "pack/packTestSupport.h"

namespace vellum_test {

namespace {

using winport::testing::Call;

const Tree kOldFolder = {{"image001.png", "old picture"},
                         {"filelist.xml", "old list"},
                         {"stale.css", "old style"},
                         {"images", "<dir>"},
                         {"images/a.png", "old a"}};

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string windowsPath(const TempDrive& drive, const std::string& rel) {
  return libraryPath(std::string(1, drive.letter()) + ":\\", rel);
}

void writeTree(const TempDrive& drive, const std::string& folder, const Tree& tree) {
  drive.mkdir(folder);
  for (const auto& [path, contents] : tree) {
    if (contents == "<dir>") {
      drive.mkdir(folder + "/" + path);
    } else {
      drive.write(folder + "/" + path, contents);
    }
  }
}

}  // namespace

std::string libraryPath(const std::string& root, const std::string& rel) {
  return root + backslashed(rel);
}

Tree packageFolder(std::size_t parts, const std::string& version) {
  static const char* const kFolders[] = {"", "images/", "images/more/"};
  Tree folder;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string at = kFolders[i % 3];
    if (!at.empty()) folder[at.substr(0, at.size() - 1)] = "<dir>";
    if (i % 3 == 2) folder["images"] = "<dir>";
    folder[at + "part" + std::to_string(i) + ".png"] = version + " part " + std::to_string(i);
  }
  return folder;
}

PageVersion packageVersion(std::size_t parts, const std::string& version) {
  return {version + " page", packageFolder(parts, version)};
}

PageVersion oldPageVersion() { return {std::string("old page"), kOldFolder}; }

bool writePackage(vellum::HtmlPack& pack, const std::string& folder, const PageVersion& version) {
  bool written = pack.mainPart() != nullptr &&
                 WriteThroughStream(pack.mainPart(), version.mainFile.value_or(""));
  // A folder comes before what it holds in a tree's order.
  for (const auto& [path, contents] : version.folder.value_or(Tree{})) {
    const std::string name = backslashed(path);
    if (contents == "<dir>") {
      written = vellum::Dir().createDir(P(folder + "\\" + name), nullptr) && written;
    } else {
      vellum::HtmlPart* part = pack.createPart(P(name));
      written = part != nullptr && WriteThroughStream(part, contents) && written;
    }
  }
  return written;
}

RecordedSave recordFolderCommit(const TempDrive& drive, const std::string& folder,
                                const FolderCommit& how) {
  RecordedSave save;
  const std::string writtenAt = how.writtenElsewhere ? folder + "/work" : folder;
  drive.mkdir(writtenAt);
  if (how.oldFolder) writeTree(drive, folder + "/report.files", kOldFolder);
  save.initial = snapshot(drive.root()).value_or(Tree{});
  Page& page = save.page;
  page.folder = folder + "/report.files";
  page.workingFile = writtenAt + "/x1.htm";
  page.workingFolder = writtenAt + "/x1.files";
  if (how.oldFolder) page.old.folder = kOldFolder;
  page.written = packageVersion(how.parts, "new");
  page.beside = besideThePage(save.initial, page);
  ChangeRecorder recorder(drive.letter());
  {
    vellum::HtmlPack pack(
        P(windowsPath(drive, page.workingFile), windowsPath(drive, folder + "/report.htm")), 0);
    save.ended = writePackage(pack, windowsPath(drive, page.workingFolder), page.written) &&
                 pack.endHandleOverrideSave(how.commit);
  }
  save.committed = how.commit && save.ended;
  save.trace = recorder.trace();
  return save;
}

RecordedSave recordPageSave(const TempDrive& drive, const std::string& folder,
                            const PageSaveRun& how) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  RecordedSave save;
  drive.mkdir(folder);
  drive.write(folder + "/report.~1/mine.txt", "someone's");
  drive.write(folder + "/notes.txt", "someone's notes");
  Page& page = save.page;
  page.mainFile = folder + "/report.htm";
  page.folder = folder + "/report.files";
  page.workingFile = how.oldPage ? folder + "/report~1.htm" : page.mainFile;
  page.workingFolder = how.oldPage ? folder + "/report~1.files" : page.folder;
  if (how.oldPage) {
    page.old = oldPageVersion();
    drive.write(page.mainFile, *page.old.mainFile);
    writeTree(drive, page.folder, *page.old.folder);
  }
  page.written = packageVersion(how.parts, "new");
  save.initial = snapshot(drive.root()).value_or(Tree{});
  page.beside = besideThePage(save.initial, page);
  ChangeRecorder recorder(drive.letter());
  {
    vellum::PageSave pageSave;
    if (pageSave.begin(P(windowsPath(drive, page.mainFile))) &&
        vcore::to_utf8(pageSave.workingFile().value()) == windowsPath(drive, page.workingFile) &&
        writePackage(pageSave.pack(), windowsPath(drive, page.workingFolder), page.written)) {
      switch (how.ending) {
        case PageEnding::kCommit:
          save.ended = save.committed = pageSave.commit();
          break;
        case PageEnding::kAbandon:
          save.ended = pageSave.abandon();
          break;
        case PageEnding::kRefusedThenAbandoned:
          // The old folder aside, the written one in its place, then the main file's move.
          winport::testing::failNthCall(Call::MoveFileExW, 3, ERROR_ACCESS_DENIED);
          save.ended = !pageSave.commit() && pageSave.abandon();
          break;
      }
    }
  }
  save.trace = recorder.trace();
  return save;
}

std::string describeRun(const PageSaveRun& how) {
  static const char* const kEndings[] = {"committed", "abandoned",
                                         "its main file's move refused, then abandoned"};
  return std::to_string(how.parts) + " parts" + (how.oldPage ? " over a page" : " of a new page") +
         ", " + kEndings[static_cast<int>(how.ending)];
}

}  // namespace vellum_test
