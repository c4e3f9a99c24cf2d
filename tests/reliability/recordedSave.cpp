#include "recordedSave.h"

#include <htmlwriter/dir.h>
#include <htmlwriter/pageSave.h>

#include <filesystem>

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

// A commit whose move of the main file is refused: the old folder goes aside and the written
// one in its place, then the main file's move fails.
bool refusedCommit(vellum::PageSave& save) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  winport::testing::failNthCall(Call::MoveFileExW, 3, ERROR_ACCESS_DENIED);
  return save.commit();
}

// Where, among the flushes that `trace` makes from its operation `from` on, stands the first
// after its last move (1: the first flush).
unsigned long flushOfTheMoves(const Trace& trace, std::size_t from) {
  std::size_t lastMove = 0;
  for (std::size_t i = from; i < trace.size(); ++i) {
    if (trace[i].kind == OpKind::kMove) lastMove = i;
  }
  unsigned long flushes = 0;
  for (std::size_t i = from; i < trace.size(); ++i) {
    const OpKind kind = trace[i].kind;
    if (kind != OpKind::kFlushFile && kind != OpKind::kFlushFolder) continue;
    ++flushes;
    if (i > lastMove) break;
  }
  return flushes;
}

// The same ending, recorded in a folder beside `folder` that is then removed: the place among
// the commit's flushes of the flush that makes its moves durable.
unsigned long flushOfTheMoves(const TempDrive& drive, const std::string& folder, FolderCommit how) {
  how.lastFlushRefused = false;
  const RecordedSave probe = recordFolderCommit(drive, folder + "-probe", how);
  std::filesystem::remove_all(drive.posix(folder + "-probe"));
  return flushOfTheMoves(probe.trace, 0);
}

unsigned long flushOfTheMoves(const TempDrive& drive, const std::string& folder, PageSaveRun how) {
  how.ending = PageEnding::kCommit;
  const RecordedSave probe = recordPageSave(drive, folder + "-probe", how);
  std::filesystem::remove_all(drive.posix(folder + "-probe"));
  // begin() flushes the record and its folder; the commit's flushes follow.
  std::size_t begun = 0;
  for (std::size_t flushes = 0; begun < probe.trace.size() && flushes < 2; ++begun) {
    if (probe.trace[begun].kind == OpKind::kFlushFile ||
        probe.trace[begun].kind == OpKind::kFlushFolder) {
      ++flushes;
    }
  }
  return flushOfTheMoves(probe.trace, begun);
}

void refuseFlush(unsigned long nth) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  winport::testing::failNthCall(Call::FlushFileBuffers, nth, ERROR_IO_DEVICE);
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
  const unsigned long refused = how.lastFlushRefused ? flushOfTheMoves(drive, folder, how) : 0;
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
    if (!writePackage(pack, windowsPath(drive, page.workingFolder), page.written)) return save;
    if (refused != 0) {
      refuseFlush(refused);
      save.ended = !pack.endHandleOverrideSave(how.commit) &&
                   vellum::PageSave::recover(P(windowsPath(drive, folder + "/report.htm"))) ==
                       vellum::PageRecovery::kCompleted;
    } else {
      save.ended = pack.endHandleOverrideSave(how.commit);
    }
  }
  save.committed = how.commit && save.ended;
  save.trace = recorder.trace();
  return save;
}

RecordedSave recordPageSave(const TempDrive& drive, const std::string& folder,
                            const PageSaveRun& how) {
  const unsigned long refused = how.ending == PageEnding::kLastFlushRefusedThenAbandoned
                                    ? flushOfTheMoves(drive, folder, how)
                                    : 0;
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
          save.ended = !refusedCommit(pageSave) && pageSave.abandon();
          break;
        case PageEnding::kRefusedThenCommitted:
          save.ended = save.committed = !refusedCommit(pageSave) && pageSave.commit();
          break;
        case PageEnding::kLastFlushRefusedThenAbandoned:
          // Once the names have moved, abandoning finishes the save: it answers false.
          refuseFlush(refused);
          save.ended = save.committed = !pageSave.commit() && !pageSave.abandon();
          break;
      }
    }
  }
  save.trace = recorder.trace();
  return save;
}

std::string describeRun(const PageSaveRun& how) {
  static const char* const kEndings[] = {"committed", "abandoned",
                                         "its main file's move refused, then abandoned",
                                         "its main file's move refused, then committed",
                                         "the flush of its moves refused, then abandoned"};
  return std::to_string(how.parts) + " parts" + (how.oldPage ? " over a page" : " of a new page") +
         ", " + kEndings[static_cast<int>(how.ending)];
}

}  // namespace vellum_test
