#include "recordedSave.h"

#include <htmlwriter/htmlPack.h>

#include <memory>

#include "changeRecorder.h"
#include "pack/packTestSupport.h"

namespace vellum_test {

namespace {

const Tree kOldFolder = {
    {"image001.png", "old picture"}, {"filelist.xml", "old list"}, {"stale.css", "old style"}};

std::string partName(std::size_t i) { return "part" + std::to_string(i) + ".png"; }

}  // namespace

RecordedSave recordSave(const TempDrive& drive, const std::string& folder, std::size_t parts,
                        bool oldFolder, bool commit) {
  RecordedSave save;
  drive.mkdir(folder);
  if (oldFolder) {
    for (const auto& [name, bytes] : kOldFolder)
      drive.write(folder + "/report.files/" + name, bytes);
  }
  save.initial = snapshot(drive.root()).value_or(Tree{});
  save.page = {folder, "report.files", oldFolder ? std::optional<Tree>(kOldFolder) : std::nullopt,
               {},     "x1.htm",       "new page"};
  for (std::size_t i = 0; i < parts; ++i) {
    save.page.newFolder[partName(i)] = "new part " + std::to_string(i);
  }
  const std::string base = std::string(1, drive.letter()) + ":\\" + folder + "\\";
  ChangeRecorder recorder(drive.letter());
  {
    vellum::HtmlPack pack(P(base + "x1.htm", base + "report.htm"), 0);
    WriteThroughStream(pack.mainPart(), save.page.mainBytes);
    for (const auto& [name, bytes] : save.page.newFolder) {
      WriteThroughStream(pack.createPart(P(name)), bytes);
    }
    save.ended = pack.endHandleOverrideSave(commit);
  }
  save.trace = recorder.trace();
  return save;
}

}  // namespace vellum_test
