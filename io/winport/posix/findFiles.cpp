// FindFirstFileW, FindNextFileW and FindClose: the entries of a directory, or one named entry,
// as Windows lists them. A link is listed as itself, never followed; "." and ".." come first,
// but in a drive's root. A search holds its directory open and reads it as it goes, so entries
// made or removed meanwhile may or may not be listed; one that goes before it is read is not.
#include <winport/fileapi.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <vcore/vx_wstring.h>

#include "directoryStream.h"
#include "dosPattern.h"
#include "errnoMap.h"
#include "failure.h"
#include "fileTime.h"
#include "guarded.h"
#include "handles.h"
#include "posixCalls.h"
#include "storedAttributes.h"
#include "win32Calls.h"
#include "winPath.h"

namespace winport {
namespace {

using Units = vcore::vx_wstring;
using UnitsView = vcore::vx_wstring_view;

// An open search: the directory being read and what is still to come of it.
struct Search {
  std::mutex mutex;
  std::unique_ptr<DirectoryStream> stream;  // null once nothing more is to come
  std::string path;      // the directory's system path ending in a slash, then the entry's name
  std::size_t base = 0;  // where the name starts
  std::shared_ptr<const void> holder;  // keeps a held directory on the way open
  int dotsToCome = 0;                  // 2: "." and "..", 1: "..", 0: neither
};
using SearchPtr = std::shared_ptr<Search>;

struct SearchTable {
  std::mutex mutex;
  std::map<HANDLE, SearchPtr> searches;
};

SearchTable& searchTable() {
  static SearchTable t;
  return t;
}

// Fills `*data` for the entry `name` of the open directory `dirFd`: `info` is its own status (a
// link's, not its target's) and `path` its POSIX path.
void describe(int dirFd, const char* name, const struct stat& info, const char* path,
              WIN32_FIND_DATAW* data) {
  *data = WIN32_FIND_DATAW{};
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    const bool toDirectory = sys::fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    data->dwFileAttributes = linkAttributes(toDirectory);
    data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
  } else {
    data->dwFileAttributes = attributesOf(info, storedAttributesAt(path));
    if (!S_ISDIR(info.st_mode)) {
      const auto size = static_cast<std::uint64_t>(info.st_size);
      data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data->nFileSizeLow = static_cast<DWORD>(size);
    }
  }
  data->ftCreationTime = fileTime(info.st_ctim);
  data->ftLastAccessTime = fileTime(info.st_atim);
  data->ftLastWriteTime = fileTime(info.st_mtim);
  // A POSIX name holds at most 255 bytes, so at most 255 units; the record holds 259.
  std::size_t length = 0;
  vcore::decode_utf8(name, [&](unsigned short unit) {
    if (length < MAX_PATH - 1) data->cFileName[length++] = unit;
  });
}

// The next entry of the search into `*data`: ERROR_SUCCESS, ERROR_NO_MORE_FILES at the end, or
// the error met. An entry gone before it is looked at is passed over, and so is a name that
// holds a backslash, which no Windows name holds and which would read as a path.
DWORD nextEntry(Search& search, WIN32_FIND_DATAW* data) {
  if (!search.stream) return ERROR_NO_MORE_FILES;
  const int fd = search.stream->fd();
  struct stat info;
  if (search.dotsToCome > 0) {
    const char* name = search.dotsToCome == 2 ? "." : "..";
    --search.dotsToCome;
    if (sys::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return win32ErrorFromErrno(errno);
    search.path.replace(search.base, std::string::npos, name);
    describe(fd, name, info, search.path.c_str(), data);
    return ERROR_SUCCESS;
  }
  while (const char* name = search.stream->next()) {
    if (std::strchr(name, '\\') != nullptr) continue;
    if (sys::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return win32ErrorFromErrno(errno);
    }
    search.path.replace(search.base, std::string::npos, name);
    describe(fd, name, info, search.path.c_str(), data);
    return ERROR_SUCCESS;
  }
  const int error = errno;
  search.stream.reset();
  return error == 0 ? ERROR_NO_MORE_FILES : win32ErrorFromErrno(error);
}

// Opens the directory `posix` to search it: ERROR_PATH_NOT_FOUND when it is missing (or a
// file stands on the way to it), ERROR_DIRECTORY when it is a file.
DWORD openDirectory(const WinPath& path, Descriptor* opened) {
  *opened = Descriptor(sys::open(path.system(), O_RDONLY | O_DIRECTORY));
  if (opened->valid()) return ERROR_SUCCESS;
  if (errno != ENOENT && errno != ENOTDIR) return win32ErrorFromErrno(errno);
  struct stat info;
  return sys::stat(path.system(), &info) == 0 && !S_ISDIR(info.st_mode) ? ERROR_DIRECTORY
                                                                        : ERROR_PATH_NOT_FOUND;
}

// The directory part of a search's name (up to its last separator or a drive's colon; empty
// for the current directory) resolved and opened.
DWORD openDirectoryPart(UnitsView directory, WinPath* path, Descriptor* opened) {
  const Units name = directory.empty() ? vcore::from_utf8(".") : Units(directory);
  if (DWORD error = resolvePath(name.c_str(), PathUse::kFile, path)) return error;
  return openDirectory(*path, opened);
}

// Starts listing every entry of `directory`, the first of them into `*data`. Only `*` and `*.*`
// are taken as patterns.
DWORD startListing(UnitsView directory, UnitsView pattern, Search* search, WIN32_FIND_DATAW* data) {
  static const unsigned short kStar[] = {'*'};
  static const unsigned short kStarDotStar[] = {'*', '.', '*'};
  if (pattern != UnitsView(kStar, 1) && pattern != UnitsView(kStarDotStar, 3)) {
    return ERROR_INVALID_PARAMETER;
  }
  WinPath where;
  Descriptor opened;
  if (DWORD error = openDirectoryPart(directory, &where, &opened)) return error;
  search->path = where.system();
  search->holder = std::move(where.holder);
  if (search->path != "/") search->path += '/';
  search->base = search->path.size();
  search->path.reserve(search->base + NAME_MAX + 1);
  search->dotsToCome = where.isRoot ? 0 : 2;
  search->stream = std::make_unique<DirectoryStream>(std::move(opened));
  if (!search->stream->valid()) return win32ErrorFromErrno(errno);
  const DWORD error = nextEntry(*search, data);
  return error == ERROR_NO_MORE_FILES ? ERROR_FILE_NOT_FOUND : error;
}

// Describes the one entry that `name` names into `*data`.
DWORD findOne(LPCWSTR name, WIN32_FIND_DATAW* data) {
  WinPath path;
  if (DWORD error = resolvePath(name, PathUse::kFile, &path)) return error;
  if (path.isRoot) return ERROR_FILE_NOT_FOUND;
  Descriptor directory;
  if (DWORD error = openDirectory(parentOf(path), &directory)) return error;
  const char* leaf = path.posix.c_str() + path.posix.rfind('/') + 1;
  struct stat info;
  if (sys::fstatat(directory.get(), leaf, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : win32ErrorFromErrno(errno);
  }
  describe(directory.get(), leaf, info, path.system(), data);
  return ERROR_SUCCESS;
}

// Where the last component of a search's name starts: after its last separator (only "\" in a
// verbatim name), or else after a drive's colon.
std::size_t lastComponentStart(UnitsView name) {
  const bool verbatim = isVerbatim(name);
  for (std::size_t end = name.size(); end > 0; --end) {
    if (name[end - 1] == '\\' || (!verbatim && name[end - 1] == '/')) return end;
  }
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

// Starts the search that `name` asks for, its first entry into `*data`.
DWORD startSearch(LPCWSTR name, Search* search, WIN32_FIND_DATAW* data) {
  const UnitsView whole = vcore::make_view(name);
  const std::size_t split = lastComponentStart(whole);
  const UnitsView directory = whole.substr(0, split);
  const UnitsView last = whole.substr(split);
  if (holdsWildcard(last)) return startListing(directory, last, search, data);
  if (!last.empty()) return findOne(name, data);
  // Nothing is named after the separator: no entry of the directory matches.
  WinPath where;
  Descriptor opened;
  const DWORD error = openDirectoryPart(directory, &where, &opened);
  return error ? error : ERROR_FILE_NOT_FOUND;
}

HANDLE insert(SearchPtr search) {
  HANDLE handle;
  {
    handles::Guard guard;
    handle = handles::newValue(guard);
  }
  SearchTable& t = searchTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.searches.emplace(handle, std::move(search));
  return handle;
}

SearchPtr find(HANDLE handle) {
  SearchTable& t = searchTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.searches.find(handle);
  return it == t.searches.end() ? nullptr : it->second;
}

}  // namespace

namespace posix {

HANDLE FindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
  return guarded(INVALID_HANDLE_VALUE, [&] {
    if (name == nullptr || name[0] == 0)
      return failWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (data == nullptr) return failWith(ERROR_NOACCESS, INVALID_HANDLE_VALUE);
    auto search = std::make_shared<Search>();
    if (DWORD error = startSearch(name, search.get(), data)) {
      return failWith(error, INVALID_HANDLE_VALUE);
    }
    return insert(std::move(search));
  });
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
  return guarded(FALSE, [&] {
    const SearchPtr open = find(search);
    if (!open) return fail(ERROR_INVALID_HANDLE);
    if (data == nullptr) return fail(ERROR_NOACCESS);
    std::lock_guard<std::mutex> lock(open->mutex);
    const DWORD error = nextEntry(*open, data);
    return error ? fail(error) : TRUE;
  });
}

BOOL FindClose(HANDLE search) {
  SearchPtr closed;
  {
    SearchTable& t = searchTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.searches.find(search);
    if (it == t.searches.end()) return fail(ERROR_INVALID_HANDLE);
    closed = std::move(it->second);
    t.searches.erase(it);
  }
  // The directory is closed here, outside the table's lock, unless a FindNextFileW still holds
  // the search.
  return TRUE;
}

}  // namespace posix
}  // namespace winport
