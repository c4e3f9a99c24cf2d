#include "overrideSaveScene.h"

#include <filesystem>

#include "pack/packTestSupport.h"
#include "treeSnapshot.h"

namespace vellum_test {
namespace {

const Tree kOldFolder = {
    {"image001.png", "old png"}, {"filelist.xml", "old list"}, {"stale.css", "old css"}};
const Tree kWrittenFolder = {{"image001.png", "new png"}, {"filelist.xml", "new list"}};

}  // namespace

bool isSetAsideName(const std::string& name) {
  const std::string mark = "report.~";
  if (name.size() <= mark.size() || name.compare(0, mark.size(), mark) != 0) return false;
  return name.find_first_not_of("0123456789", mark.size()) == std::string::npos;
}

OverrideSaveScene::OverrideSaveScene(const TempDrive& drive, const std::string& folder,
                                     bool withOldFolder, bool firstNameTaken)
    : drive_(drive), folder_(folder), withOldFolder_(withOldFolder) {
  drive_.mkdir(folder_);
  if (firstNameTaken) drive_.write(rel("report.~1"), "someone else's");
  if (withOldFolder_) {
    for (const auto& [name, contents] : kOldFolder)
      drive_.write(rel("report.files/" + name), contents);
  }
  const std::string base = std::string(1, drive_.letter()) + ":\\" + folder_ + "\\";
  pack_ = std::make_unique<vellum::HtmlPack>(P(base + "x1.htm", base + "report.htm"), 0);
  WriteThroughStream(pack_->mainPart(), "new page");
  for (const auto& [name, contents] : kWrittenFolder) {
    WriteThroughStream(pack_->createPart(P(name)), contents);
  }
}

OverrideSaveScene::Outcome OverrideSaveScene::outcome() const {
  const auto finalFolder = snapshot(drive_.posix(rel("report.files")));
  const bool writtenWhole = snapshot(drive_.posix(rel("x1.files"))) == kWrittenFolder;
  if (finalFolder == kWrittenFolder) return Outcome::kNewInPlace;
  if (writtenWhole && oldFolderKept()) return Outcome::kOldInPlace;
  if (writtenWhole && !finalFolder && setAsideLeft()) return Outcome::kOldSetAside;
  return Outcome::kLost;
}

bool OverrideSaveScene::writtenGone() const { return !drive_.exists(rel("x1.files")); }

bool OverrideSaveScene::oldFolderKept() const {
  return snapshot(drive_.posix(rel("report.files"))) ==
         (withOldFolder_ ? std::optional<Tree>(kOldFolder) : std::nullopt);
}

bool OverrideSaveScene::setAsideLeft() const {
  for (const auto& entry : std::filesystem::directory_iterator(drive_.posix(folder_))) {
    const std::string name = entry.path().filename().string();
    if (isSetAsideName(name) && snapshot(entry.path()) == kOldFolder) return true;
  }
  return false;
}

bool OverrideSaveScene::recordLeft() const { return drive_.exists(rel("report.~save")); }

bool OverrideSaveScene::mainFileKept() const { return drive_.read(rel("x1.htm")) == "new page"; }

const char* outcomeName(OverrideSaveScene::Outcome outcome) {
  switch (outcome) {
    case OverrideSaveScene::Outcome::kOldInPlace:
      return "old folder in place";
    case OverrideSaveScene::Outcome::kNewInPlace:
      return "written folder in place";
    case OverrideSaveScene::Outcome::kOldSetAside:
      return "old folder set aside";
    case OverrideSaveScene::Outcome::kLost:
      break;
  }
  return "files lost";
}

}  // namespace vellum_test
