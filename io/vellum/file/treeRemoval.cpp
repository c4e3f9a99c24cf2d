#include "file/treeRemoval.h"

#include <deque>
#include <utility>

#include <htmlwriter/ownedHandle.h>
#include <winport/errors.h>
#include <winport/fileapi.h>

#include "file/platformFileLayer.h"
#include "file/verbatimPath.h"

using namespace winport;

namespace vellum {
namespace {

// The most units of a name the system takes, and room for "\*" after a folder's.
constexpr std::size_t kNameRoom = kLongestSystemPath + 2;

// The attributes that SetFileAttributesW sets; it leaves the others alone.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether an error says that nothing is there.
bool isGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The attribute word that keeps `attributes` but read-only, as SetFileAttributesW takes it.
DWORD withoutReadOnly(DWORD attributes) {
  const DWORD kept = attributes & kSettable & ~FILE_ATTRIBUTE_READONLY;
  return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// Whether the listed entry is a folder to empty: a symbolic link or a junction (a reparse point
// that stands for another name) is removed as itself, never entered.
bool isFolder(const WIN32_FIND_DATAW& entry) {
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
         !IsReparseTagNameSurrogate(entry.dwReserved0);
}

vcore::vx_wstring_view nameOf(const WIN32_FIND_DATAW& entry) {
  return vcore::make_view(reinterpret_cast<const unsigned short*>(entry.cFileName));
}

bool isDots(vcore::vx_wstring_view name) {
  return (name.size() == 1 && name[0] == '.') ||
         (name.size() == 2 && name[0] == '.' && name[1] == '.');
}

// Owns a search from FindFirstFileW.
class Search {
 public:
  Search() = default;
  ~Search() { close(); }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  void set(HANDLE handle) {
    close();
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  bool isValid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (isValid()) winport::FindClose(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A folder being emptied: held so that it keeps its name, and read as its entries go.
struct Level {
  explicit Level(std::size_t length) : length(length) {}

  std::size_t length;  // of its name, at the start of the walk's name
  OwnedHandle held;    // the folder, open without delete sharing
  Search search;       // its entries; none when it has none to list
  DWORD restore = 0;   // the attributes to give back should it stay, when it was read-only
};

// What one step of the walk came to.
enum class Step {
  kDone,     // the entry is gone (or was gone already)
  kEntered,  // the entry is a folder, now held: the walk's entry is the first of its own
  kFailed,   // refused; the last error says why
};

// One removal: the walk over the tree, deepest folder last.
class TreeRemoval {
 public:
  explicit TreeRemoval(vcore::vx_wstring verbatim) : name_(std::move(verbatim)) {}

  bool run() {
    try {
      if (walk()) return true;
    } catch (...) {
      giveBack();
      throw;
    }
    giveBack();
    return false;
  }

 private:
  bool walk() {
    WIN32_FIND_DATAW entry;
    if (!lookUp(&entry)) {
      const DWORD error = winport::GetLastError();
      // Nothing can stand at a name whose folder is a file.
      return isGone(error) || error == ERROR_DIRECTORY;
    }
    for (;;) {
      const Step step = isDots(nameOf(entry)) ? Step::kDone : take(&entry);
      if (step == Step::kFailed) return false;
      if (step == Step::kEntered) continue;
      bool more = false;
      if (!next(&entry, &more)) return false;
      if (!more) return true;
    }
  }

  // The entry of the walk's first name, as its folder lists it.
  bool lookUp(WIN32_FIND_DATAW* entry) {
    Search search;
    search.set(winport::FindFirstFileW(name_.c_str(), entry));
    return search.isValid();
  }

  // Removes the entry at the walk's name, or holds it when it is a folder.
  Step take(WIN32_FIND_DATAW* entry) {
    if (!isSafeName(nameOf(*entry))) {
      winport::SetLastError(ERROR_INVALID_NAME);
      return Step::kFailed;
    }
    return isFolder(*entry) ? enter(entry) : removeAsItself(entry->dwFileAttributes);
  }

  // A listed name is one entry of its folder: never empty, never a path of its own.
  static bool isSafeName(vcore::vx_wstring_view name) {
    return !name.empty() && name.find('\\') == vcore::vx_wstring_view::npos &&
           name.find('/') == vcore::vx_wstring_view::npos;
  }

  // Removes the file or the link at the walk's name, whose attributes were `attributes`: a link
  // to a folder, or a junction, by RemoveDirectoryW, which takes the link alone.
  Step removeAsItself(DWORD attributes) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !winport::SetFileAttributesW(name_.c_str(), withoutReadOnly(attributes))) {
      return isGone(winport::GetLastError()) ? Step::kDone : Step::kFailed;
    }
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                             ? winport::RemoveDirectoryW(name_.c_str()) != FALSE
                             : winport::DeleteFileW(name_.c_str()) != FALSE;
    if (removed) return Step::kDone;
    const DWORD error = winport::GetLastError();
    if (isGone(error)) return Step::kDone;
    if (readOnly) winport::SetFileAttributesW(name_.c_str(), attributes & kSettable);
    winport::SetLastError(error);
    return Step::kFailed;
  }

  // Holds the folder at the walk's name and starts reading it: the walk's entry becomes its
  // first. Whatever stands at the name once it is held decides: a link or a file (put there
  // since it was listed) goes as itself.
  Step enter(WIN32_FIND_DATAW* entry) {
    OwnedHandle held;
    held.set(winport::CreateFileW(
        name_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.isValid()) return isGone(winport::GetLastError()) ? Step::kDone : Step::kFailed;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!winport::GetFileInformationByHandle(held.get(), &information)) return Step::kFailed;
    const DWORD attributes = information.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      held.close();
      return removeAsItself(attributes);
    }
    // Held, the name keeps leading here: what it now lists is what was opened.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (!lookUp(entry)) return isGone(winport::GetLastError()) ? Step::kDone : Step::kFailed;
      if (!isFolder(*entry)) {
        held.close();
        return removeAsItself(attributes);
      }
    }
    levels_.emplace_back(name_.size());
    Level& level = levels_.back();
    level.held.set(held.take());
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      if (!winport::SetFileAttributesW(name_.c_str(), withoutReadOnly(attributes))) {
        return Step::kFailed;
      }
      level.restore = attributes & kSettable;
    }
    name_ += '\\';
    name_ += '*';
    level.search.set(winport::FindFirstFileW(name_.c_str(), entry));
    name_.resize(level.length);
    if (!level.search.isValid()) {
      // A folder with nothing to list, not even its dots.
      return winport::GetLastError() == ERROR_FILE_NOT_FOUND ? Step::kDone : Step::kFailed;
    }
    appendName(*entry);
    return Step::kEntered;
  }

  // The next entry to take into `*entry`, at the walk's name, with `*more` true; or, once the
  // tree is gone, `*more` false. Each folder that is emptied is removed on the way.
  bool next(WIN32_FIND_DATAW* entry, bool* more) {
    while (!levels_.empty()) {
      Level& level = levels_.back();
      name_.resize(level.length);
      if (level.search.isValid() && winport::FindNextFileW(level.search.get(), entry)) {
        appendName(*entry);
        *more = true;
        return true;
      }
      if (level.search.isValid() && winport::GetLastError() != ERROR_NO_MORE_FILES) return false;
      if (!leave()) return false;
    }
    *more = false;
    return true;
  }

  // Removes the deepest folder, emptied: no handle of the walk may hold it then.
  bool leave() {
    Level& level = levels_.back();
    level.search.close();
    level.held.close();
    if (!winport::RemoveDirectoryW(name_.c_str()) && !isGone(winport::GetLastError())) {
      return false;
    }
    levels_.pop_back();
    return true;
  }

  void appendName(const WIN32_FIND_DATAW& entry) {
    name_ += '\\';
    name_ += nameOf(entry);
  }

  // Gives the folders still held the read-only attribute they had, deepest first, and lets
  // them go; the last error stays as it was.
  void giveBack() {
    const DWORD error = winport::GetLastError();
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.restore != 0) {
        name_.resize(level.length);
        winport::SetFileAttributesW(name_.c_str(), level.restore);
      }
      levels_.pop_back();
    }
    winport::SetLastError(error);
  }

  vcore::vx_wstring name_;  // the entry in hand: a folder's name and, while one of its entries
                            // is taken, that entry's
  std::deque<Level> levels_;
};

}  // namespace

bool removeTree(const FilePath& path) {
  vcore::vx_wstring verbatim;
  if (!toVerbatimPath(path, &verbatim)) {
    winport::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The walk's name grows and shrinks in the room taken here.
  verbatim.reserve(kNameRoom);
  return TreeRemoval(std::move(verbatim)).run();
}

}  // namespace vellum
