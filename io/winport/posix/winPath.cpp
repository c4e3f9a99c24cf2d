#include "winPath.h"

#include <winport/errors.h>

#include <vcore/vx_wstring.h>

#include <climits>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "drives.h"
#include "errnoMap.h"
#include "heldDirectories.h"
#include "posixCalls.h"

namespace winport {
namespace {

using Units = vcore::vx_wstring;
using UnitsView = vcore::vx_wstring_view;

constexpr std::size_t kMaxFilePath = MAX_PATH - 1;           // room for the terminating zero
constexpr std::size_t kMaxNewDirectoryPath = MAX_PATH - 13;  // room for an 8.3 name as well
constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxVerbatimPath = 32767;  // the most units a system path holds

bool isSeparator(unsigned short unit) { return unit == '\\' || unit == '/'; }

bool isAsciiLetter(unsigned short unit) {
  return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
}

bool isForbidden(unsigned short unit) {
  switch (unit) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return unit < 32;
  }
}

bool isDot(UnitsView s) { return s.size() == 1 && s[0] == '.'; }
bool isDotDot(UnitsView s) { return s.size() == 2 && s[0] == '.' && s[1] == '.'; }

// A last component loses every trailing dot and space; an inner one a single trailing dot.
UnitsView trimComponent(UnitsView piece, bool last) {
  if (last) {
    while (!piece.empty() && (piece.back() == '.' || piece.back() == ' ')) piece.remove_suffix(1);
  } else if (piece.size() >= 2 && piece.back() == '.' && piece[piece.size() - 2] != '.') {
    piece.remove_suffix(1);
  }
  return piece;
}

// Applies the separators, ".", ".." and trailing-dot rules of `rest` to `components`; ".."
// never removes more than `components` holds, so it stops at the root. Returns how many of the
// components held before were never removed.
std::size_t appendComponents(UnitsView rest, std::vector<UnitsView>* components, bool* trailing) {
  *trailing = !rest.empty() && isSeparator(rest.back());
  std::size_t lastEnd = rest.size();  // where the last piece ends
  while (lastEnd > 0 && isSeparator(rest[lastEnd - 1])) --lastEnd;
  std::size_t untouched = components->size();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !isSeparator(rest[i])) continue;
    const UnitsView piece = rest.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || isDot(piece)) continue;
    if (isDotDot(piece)) {
      if (!components->empty()) components->pop_back();
      untouched = std::min(untouched, components->size());
      continue;
    }
    const UnitsView name = trimComponent(piece, i == lastEnd && !*trailing);
    if (!name.empty()) components->emplace_back(name);
  }
  return untouched;
}

// Checks the components from `first` on; those before it are names the file system gave.
DWORD checkComponents(const std::vector<UnitsView>& components, std::size_t first) {
  for (std::size_t i = first; i < components.size(); ++i) {
    const UnitsView c = components[i];
    if (c.size() > kMaxComponent) return ERROR_INVALID_NAME;
    for (unsigned short unit : c) {
      if (isForbidden(unit)) return ERROR_INVALID_NAME;
    }
  }
  return ERROR_SUCCESS;
}

// The length of the full Windows form: the prefix ("X:\" or "\"), the components joined by
// separators, and the trailing separator if the path kept one.
std::size_t windowsLength(std::size_t prefix, const std::vector<UnitsView>& components,
                          bool trailing) {
  std::size_t length = prefix;
  for (const UnitsView c : components) length += c.size() + 1;
  if (!components.empty() && !trailing) --length;
  return length;
}

// `base` (a POSIX directory, "/" for the root) followed by the components from `first` on.
std::string joinPosix(const std::string& base, const std::vector<UnitsView>& components,
                      std::size_t first) {
  if (first == components.size()) return base;
  const std::string_view start = base == "/" ? std::string_view() : std::string_view(base);
  std::size_t length = start.size();
  for (std::size_t i = first; i < components.size(); ++i) {
    length += 1 + 3 * components[i].size();  // 3 bytes at most a unit
  }
  std::string out;
  out.reserve(length);
  out += start;
  for (std::size_t i = first; i < components.size(); ++i) {
    out += '/';
    vcore::append_utf8(components[i], &out);
  }
  return out;
}

// The current directory into `*cwd`, and its names as units into `*names`. They are the file
// system's own, so the rules for what a caller wrote (trailing dots, "..", forbidden
// characters) do not apply to them.
DWORD currentDirectory(std::string* cwd, std::vector<Units>* names) {
  *cwd = sys::getcwd();
  if (cwd->empty()) return win32ErrorFromErrno(errno);
  std::size_t start = 0;
  for (std::size_t slash = 0; slash != std::string::npos; start = slash + 1) {
    slash = cwd->find('/', start);
    const std::string_view name(cwd->data() + start,
                                (slash == std::string::npos ? cwd->size() : slash) - start);
    if (!name.empty()) names->push_back(vcore::from_utf8(name));
  }
  return ERROR_SUCCESS;
}

// Splits the part of a verbatim path after "X:\\" into `*components`. Nothing is normalised: the
// file system takes no empty name, no "." or "..", and no "/" (which is no separator here).
DWORD verbatimComponents(UnitsView rest, std::vector<UnitsView>* components) {
  if (rest.empty()) return ERROR_SUCCESS;
  if (rest.back() == '\\') rest.remove_suffix(1);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '\\') continue;
    const UnitsView piece = rest.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || isDot(piece) || isDotDot(piece)) return ERROR_INVALID_NAME;
    if (piece.find('/') != UnitsView::npos) return ERROR_INVALID_NAME;
    components->push_back(piece);
  }
  return checkComponents(*components, 0);
}

// Resolves a verbatim path, "\\?\X:\" and names: the only form of one that winport takes.
DWORD resolveVerbatim(UnitsView path, WinPath* out) {
  if (path.size() > kMaxVerbatimPath) return ERROR_FILENAME_EXCED_RANGE;
  const UnitsView rest = path.substr(4);
  if (rest.size() < 3 || !isAsciiLetter(rest[0]) || rest[1] != ':' || rest[2] != '\\') {
    return ERROR_INVALID_NAME;
  }
  std::optional<std::string> root = driveRoot(static_cast<char>(rest[0]));
  if (!root) return ERROR_PATH_NOT_FOUND;
  std::vector<UnitsView> components;
  if (DWORD error = verbatimComponents(rest.substr(3), &components)) return error;
  std::string posix = joinPosix(*root, components, 0);
  if (posix.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  out->posix = std::move(posix);
  out->trailingSeparator = rest.size() > 3 && rest.back() == '\\';
  out->isRoot = components.empty();
  out->driveLength = root->size();
  reachThroughHeld(out);
  return ERROR_SUCCESS;
}

// The directory of the first `count` names of the current directory `cwd`, byte for byte: a
// name that is no UTF-8 would not survive the way through units.
std::string leadingNames(const std::string& cwd, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end != std::string::npos; ++n) end = cwd.find('/', end + 1);
  return count == 0 ? std::string("/") : cwd.substr(0, end);
}

}  // namespace

// The system passes what follows "\\?\" to the file system as it is.
bool isVerbatim(UnitsView path) {
  return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && path[2] == '?' &&
         path[3] == '\\';
}

DWORD resolvePath(LPCWSTR name, PathUse use, WinPath* out) {
  if (name == nullptr || name[0] == 0) return ERROR_PATH_NOT_FOUND;
  const UnitsView path = vcore::make_view(name);
  if (isVerbatim(path)) return resolveVerbatim(path, out);
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    const bool localDevice = path.size() >= 3 && (path[2] == '?' || path[2] == '.') &&
                             (path.size() == 3 || isSeparator(path[3]));
    return localDevice ? ERROR_INVALID_NAME : ERROR_BAD_NETPATH;
  }

  std::string root = "/";
  std::size_t prefix = 1;
  UnitsView rest = path;
  // Views into `path`, or into `cwdNames` for the names of the current directory.
  std::vector<UnitsView> components;
  components.reserve(16);
  std::string cwd;
  std::vector<Units> cwdNames;
  const bool onDrive = path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':';
  if (onDrive) {
    std::optional<std::string> mapped = driveRoot(static_cast<char>(path[0]));
    if (!mapped) return ERROR_PATH_NOT_FOUND;
    root = std::move(*mapped);
    prefix = 3;
    rest = path.substr(2);
  } else if (!isSeparator(path[0])) {
    if (DWORD error = currentDirectory(&cwd, &cwdNames)) return error;
    components.assign(cwdNames.begin(), cwdNames.end());
  }

  const std::size_t fromCurrentDirectory = components.size();
  bool trailing = false;
  const std::size_t keptCwdNames =
      std::min(fromCurrentDirectory, appendComponents(rest, &components, &trailing));
  trailing = trailing && !components.empty();

  const std::size_t limit = use == PathUse::kFile ? kMaxFilePath : kMaxNewDirectoryPath;
  if (windowsLength(prefix, components, trailing) > limit) {
    return use == PathUse::kFile ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
  }
  if (DWORD error = checkComponents(components, keptCwdNames)) return error;

  std::string posix = joinPosix(keptCwdNames > 0 ? leadingNames(cwd, keptCwdNames) : root,
                                components, keptCwdNames);
  if (posix.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  out->posix = std::move(posix);
  out->trailingSeparator = trailing;
  out->isRoot = components.empty();
  out->driveLength = onDrive ? root.size() : 0;
  reachThroughHeld(out);
  return ERROR_SUCCESS;
}

std::string parentOf(const std::string& posix) {
  const std::size_t slash = posix.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return posix.substr(0, slash);
}

WinPath parentOf(const WinPath& path) {
  WinPath parent;
  parent.posix = parentOf(path.posix);
  parent.isRoot = parent.posix.size() <= std::max<std::size_t>(path.driveLength, 1);
  parent.driveLength = path.driveLength;
  reachThroughHeld(&parent);
  return parent;
}

bool isBelow(const std::string& path, const std::string& dir) {
  if (dir == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

bool isWithin(const std::string& path, const std::string& dir) {
  return path == dir || isBelow(path, dir);
}

}  // namespace winport
