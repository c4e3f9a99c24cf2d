#include <htmlwriter/htmlPack.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include <htmlwriter/platformFile.h>
#include <winport/errors.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"
#include "pack/companionFolder.h"
#include "pack/deviceName.h"

namespace vellum {

namespace {

using namespace vcore::literals;

// Every file of a package is created afresh, truncating an existing one, and shared for
// reading and writing.
constexpr int kPartFlags = kPlatformFileCreateAlways | kPlatformFileRead | kPlatformFileWrite;

// The last component of the name that `path` finally bears (its valueOriginal's, or its value's
// when it has no other), as the value of a path without valueOriginal.
FilePath finalBaseName(const FilePath& path) {
  return path.valueOriginal().empty() ? path.BaseName() : path.BaseNameOriginal();
}

// How a file in the companion folder reaches the main file under its final name.
vcore::vx_wstring mainPartKey(const FilePath& main) {
  return u"../"_vx + finalBaseName(main).value();
}

}  // namespace

void HtmlPack::PartDeleter::operator()(HtmlPart* part) const { delete part; }

HtmlPack::HtmlPack() : mainPart_(nullptr) {}

HtmlPack::HtmlPack(const FilePath& path, int skipPackDir) : HtmlPack() {
  createPack(path, skipPackDir);
}

HtmlPack::~HtmlPack() { resetPartMap(); }

bool HtmlPack::createPack(const FilePath& path, int skipPackDir) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  if (!takeMainPath(path)) return false;
  // Windows would answer a main file past MAX_PATH with a missing folder, which misleads.
  if (const DWORD refusal = pathRefusal(mainPath_.value(), kLongestPlainPath)) {
    return refuse(refusal);
  }
  const FilePath folder = companionFolder(mainPath_);
  auto file = std::make_unique<File>();
  if (!file->createFile(mainPath_, kPartFlags, nullptr, nullptr)) return false;
  PartHolder part = partOf(std::move(file));
  part->setPath(mainPartKey(mainPath_).c_str());
  retireStreamPart();
  mainPart_ = enterPart(std::move(part));
  return skipPackDir != 0 || packDir_.createDir(folder, nullptr);
}

bool HtmlPack::createPack(IStream* stream, const FilePath& path, int skipPackDir) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  if (stream == nullptr) return refuse(ERROR_INVALID_PARAMETER);
  if (!takeMainPath(path)) return false;
  const FilePath folder = companionFolder(mainPath_);
  auto file = std::make_unique<File>();
  file->attachStream(stream);
  PartHolder part = partOf(std::move(file));
  retireStreamPart();
  streamPart_ = std::move(part);
  mainPart_ = streamPart_.get();
  return skipPackDir != 0 || packDir_.createDir(folder, nullptr);
}

// On Windows a device's name would open the device for the main file, and make the folder
// a device's too, the page's data going nowhere.
bool HtmlPack::takeMainPath(const FilePath& path) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  mainPath_ = path;
  if (hasDeviceComponent(path) || hasDeviceComponent(FilePath(path.valueOriginal(), {}))) {
    return refuse(ERROR_INVALID_NAME);
  }
  return true;
}

HtmlPart* HtmlPack::refusedPart(winport::DWORD error) {
  refuse(error);
  return nullptr;
}

HtmlPack::PartHolder HtmlPack::partOf(std::unique_ptr<File> file) {
  // The part is allocated before release() runs; if the share record then cannot be
  // allocated, the part's constructor destroys the File.
  return PartHolder(new HtmlPart(file.release()));
}

HtmlPart* HtmlPack::createPart(const FilePath& rel) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  // Without a folder the file would land beside the current directory, a ".." component would
  // reach outside the folder, up to the main file itself, and on Windows a device's name would
  // open the device, the part's data going nowhere.
  if (packDir_.path_.empty()) return refusedPart(ERROR_INVALID_FUNCTION);
  if (rel.IsAbsolute()) return refusedPart(ERROR_INVALID_PARAMETER);
  if (rel.ReferencesParent() || hasDeviceComponent(rel)) return refusedPart(ERROR_INVALID_NAME);
  if (const DWORD refusal = pathRefusal(packDir_.path_.Append(rel).value(), kLongestPlainPath)) {
    return refusedPart(refusal);
  }
  std::unique_ptr<File> file(packDir_.createRelativeFile(rel, kPartFlags, nullptr, nullptr));
  if (!file->isValid()) return nullptr;
  PartHolder part = partOf(std::move(file));
  part->setPath(rel.value().c_str());
  return enterPart(std::move(part));
}

HtmlPart* HtmlPack::findPart(const FilePath& rel) {
  const auto found = partMap_.find(rel.value());
  return found == partMap_.end() ? nullptr : found->second;
}

HtmlPack::iterator HtmlPack::begin() { return partMap_.begin(); }
HtmlPack::iterator HtmlPack::end() { return partMap_.end(); }
HtmlPack::const_iterator HtmlPack::begin() const { return partMap_.begin(); }
HtmlPack::const_iterator HtmlPack::end() const { return partMap_.end(); }

unsigned int HtmlPack::size() const { return static_cast<unsigned int>(partMap_.size()); }

bool HtmlPack::empty() const { return partMap_.empty(); }

HtmlPart* HtmlPack::mainPart() { return mainPart_; }

FilePath HtmlPack::path() const { return mainPath_; }

FilePath HtmlPack::getPackDir() const { return finalBaseName(packDir_.path()); }

bool HtmlPack::isValid() {
  return mainPart_ != nullptr && mainPart_->isValid() && packDir_.isValid();
}

void HtmlPack::resetPartMap() {
  // Any main part but a stream package's is in the map or retained, and goes with them.
  if (mainPart_ != streamPart_.get()) mainPart_ = nullptr;
  for (auto& entry : partMap_) delete entry.second;
  partMap_.clear();
  retainedParts_.clear();
}

HtmlPart* HtmlPack::enterPart(PartHolder part) {
  HtmlPart*& slot = partMap_[part->path_];
  if (slot != nullptr) retainedParts_.emplace_back(slot);
  slot = part.release();
  return slot;
}

void HtmlPack::retireStreamPart() {
  if (streamPart_) retainedParts_.push_back(std::move(streamPart_));
}

std::vector<FilePath> HtmlPack::foldersHoldingParts() const {
  const FilePath& written = packDir_.path_;
  std::set<vcore::vx_wstring> found;
  for (const auto& entry : partMap_) {
    const std::shared_ptr<File>& file = entry.second->file_;
    if (!file) continue;
    for (FilePath folder = file->path().DirName();
         written.IsParent(folder) && found.insert(folder.value()).second;
         folder = folder.DirName()) {
    }
  }
  std::vector<FilePath> folders;
  folders.reserve(found.size());
  for (const vcore::vx_wstring& value : found) folders.emplace_back(value, vcore::vx_wstring());
  // A folder's path is longer than its parent's: the longest first are the deepest first.
  std::stable_sort(folders.begin(), folders.end(), [](const FilePath& a, const FilePath& b) {
    return a.value().size() > b.value().size();
  });
  return folders;
}

}  // namespace vellum
