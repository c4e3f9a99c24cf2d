#include "packageSite.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <htmlwriter/htmlPart.h>
#include <htmlwriter/pageSave.h>

#include "countedPosix.h"

namespace vellum_bench {

namespace {

std::string partName(long i) {
  char name[32];
  (void)std::snprintf(name, sizeof name, "image%04ld.png", i + 1);
  return name;
}

}  // namespace

PackageSite::PackageSite(std::shared_ptr<BenchDrive> drive, const std::string& dir, long parts)
    : drive_(std::move(drive)),
      oursDir_(dir + "\\ours"),
      mainPath_(drive_->win(oursDir_ + "\\x1.htm"), drive_->win(oursDir_ + "\\report.htm")),
      page_(drive_->win(oursDir_ + "\\report.htm"), {}),
      posixDir_(drive_->posix(dir + "/posix")) {
  std::filesystem::create_directories(drive_->posix(dir + "/ours"));
  std::filesystem::create_directories(posixDir_);
  for (long i = 0; i < parts; ++i) {
    partPaths_.emplace_back(vcore::from_utf8(partName(i)), vcore::vx_wstring());
    posixPartPaths_.push_back(posixDir_ + "/x1.files/" + partName(i));
  }
}

bool PackageSite::writeOurs(vellum::HtmlPack& pack) const {
  return pack.createPack(mainPath_, 0) && writeParts(pack);
}

bool PackageSite::writeParts(vellum::HtmlPack& pack) const {
  for (const vellum::FilePath& rel : partPaths_) {
    vellum::HtmlPart* part = pack.createPart(rel);
    winport::ULONG written = 0;
    if (part == nullptr || part->getStream()->Write(data_, kPartBytes, &written) != 0) {
      return false;
    }
  }
  return true;
}

bool PackageSite::saveOurs() const {
  vellum::HtmlPack pack;
  return writeOurs(pack) && pack.endHandleOverrideSave(true);
}

bool PackageSite::savePageOurs() const {
  vellum::PageSave save;
  return save.begin(page_) && writeParts(save.pack()) && save.commit();
}

bool PackageSite::writePosix(std::vector<int>* open) const {
  open->clear();
  open->push_back(posix::open((posixDir_ + "/x1.htm").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
  if (open->back() < 0 || posix::mkdir((posixDir_ + "/x1.files").c_str(), 0777) != 0) {
    return false;
  }
  for (const std::string& path : posixPartPaths_) {
    const int fd = posix::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    open->push_back(fd);
    if (posix::write(fd, data_, kPartBytes) != static_cast<ssize_t>(kPartBytes)) return false;
  }
  return true;
}

bool PackageSite::closeAll(const std::vector<int>& open) const {
  bool closed = true;
  for (int fd : open) closed = posix::close(fd) == 0 && closed;
  return closed;
}

bool PackageSite::replacePosix(const std::vector<int>& open) const {
  const std::string target = posixDir_ + "/report.files";
  const std::string aside = target + "~1";
  return posix::rename(target.c_str(), aside.c_str()) == 0 && closeAll(open) &&
         posix::rename((posixDir_ + "/x1.files").c_str(), target.c_str()) == 0 &&
         posix::removeFlatTree(aside);
}

bool PackageSite::savePosixDurably(std::vector<int>* open) const {
  const std::string target = posixDir_ + "/report.files";
  const std::string aside = target + "~1";
  return writePosix(open) && flushWrittenPosix(*open) &&
         posix::rename(target.c_str(), aside.c_str()) == 0 && closeAll(*open) &&
         posix::rename((posixDir_ + "/x1.files").c_str(), target.c_str()) == 0 &&
         flushParentPosix() && posix::removeFlatTree(aside);
}

bool PackageSite::savePagePosix(std::vector<int>* open) const {
  bool setAside = false;
  return writePosix(open) && closeAll(*open) && placePagePosix(&setAside) &&
         removeSetAsidePosix(setAside);
}

bool PackageSite::savePagePosixDurably(std::vector<int>* open) const {
  bool setAside = false;
  return writePosix(open) && flushWrittenPosix(*open) && closeAll(*open) &&
         placePagePosix(&setAside) && flushParentPosix() && removeSetAsidePosix(setAside);
}

bool PackageSite::flushWrittenPosix(const std::vector<int>& open) const {
  for (int fd : open) {
    if (posix::fsync(fd) != 0) return false;
  }
  return posix::fsyncDirectory(posixFolder("x1.files"));
}

bool PackageSite::placePagePosix(bool* setAside) const {
  const std::string folder = posixFolder("report.files");
  *setAside = posix::rename(folder.c_str(), (folder + "~1").c_str()) == 0;
  if (!*setAside && errno != ENOENT) return false;
  return posix::rename(posixFolder("x1.files").c_str(), folder.c_str()) == 0 &&
         posix::rename(posixFolder("x1.htm").c_str(), posixFolder("report.htm").c_str()) == 0;
}

bool PackageSite::flushParentPosix() const { return posix::fsyncDirectory(posixDir_); }

bool PackageSite::removeSetAsidePosix(bool setAside) const {
  return !setAside || posix::removeFlatTree(posixFolder("report.files~1"));
}

bool PackageSite::removePages() const {
  for (const std::string& dir : {oursPosixFolder(""), posixFolder("")}) {
    std::error_code error;
    std::filesystem::remove_all(dir + "report.htm", error);
    if (!error) std::filesystem::remove_all(dir + "report.files", error);
    if (error || !posix::fsyncDirectory(dir)) return false;
  }
  return true;
}

vellum::FilePath PackageSite::oursFolder(const std::string& name) const {
  return vellum::FilePath(drive_->win(oursDir_ + "\\" + name), {});
}

std::string PackageSite::oursPosixFolder(const std::string& name) const {
  std::string rel = oursDir_ + "/" + name;
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  return drive_->posix(rel);
}

}  // namespace vellum_bench
