#include "file/verbatimPath.h"

#include <algorithm>
#include <vector>

#include "file/platformFileLayer.h"

namespace vellum {
namespace {

using Units = vcore::vx_wstring;
using UnitsView = vcore::vx_wstring_view;

bool isAsciiLetter(unsigned short unit) {
  return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
}

bool holdsWildcard(UnitsView s) {
  return std::any_of(s.begin(), s.end(), [](unsigned short u) { return u == '*' || u == '?'; });
}

bool is(UnitsView s, const char* ascii) {
  std::size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (i == s.size() || s[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return i == s.size();
}

// `name` as Windows reads it: the last name loses every trailing dot and space, an inner one a
// single trailing dot.
UnitsView trimmed(UnitsView name, bool last) {
  if (last) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  } else if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return name;
}

// The names of `rest` (what follows a root) as Windows reads them.
std::vector<UnitsView> namesOf(UnitsView rest) {
  std::vector<UnitsView> names;
  const bool trailing = !rest.empty() && FilePath::IsSeparator(rest.back());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !FilePath::IsSeparator(rest[i])) continue;
    const UnitsView piece = rest.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || is(piece, ".")) continue;
    if (is(piece, "..")) {
      if (!names.empty()) names.pop_back();
      continue;
    }
    const UnitsView name = trimmed(piece, i == rest.size() && !trailing);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Where the root of an absolute value ends and what its verbatim form starts with: "X:\" for a
// drive, "\\server\share\" for a share. False for any other value.
bool splitRoot(UnitsView value, Units* prefix, std::size_t* rootLength) {
  const bool onDrive = value.size() >= 3 && isAsciiLetter(value[0]) && value[1] == ':' &&
                       FilePath::IsSeparator(value[2]);
  if (onDrive) {
    *prefix = vcore::from_utf8("\\\\?\\");
    *prefix += value.substr(0, 2);
    *prefix += '\\';
    *rootLength = 3;
    return true;
  }
  if (value.size() < 2 || !FilePath::IsSeparator(value[0]) || !FilePath::IsSeparator(value[1])) {
    return false;
  }
  // A share: its server and share names, which stay as they are written.
  std::size_t start = 2;
  Units root;
  for (int part = 0; part < 2; ++part) {
    if (start > value.size()) return false;
    std::size_t end = start;
    while (end < value.size() && !FilePath::IsSeparator(value[end])) ++end;
    const UnitsView name = value.substr(start, end - start);
    if (name.empty() || is(name, ".") || is(name, "..")) return false;
    root += name;
    root += '\\';
    start = end + 1;
  }
  *prefix = vcore::from_utf8("\\\\?\\UNC\\") + root;
  *rootLength = std::min(start, value.size());
  return true;
}

// Whether a verbatim value names something below its root: "\\?\X:\" or "\\?\UNC\server\share\"
// followed by at least one unit.
bool namesBelowItsRoot(UnitsView value) {
  const UnitsView rest = value.substr(4);
  if (rest.size() >= 3 && isAsciiLetter(rest[0]) && rest[1] == ':' && rest[2] == '\\') {
    return rest.size() > 3;
  }
  if (!is(rest.substr(0, 4), "UNC\\")) return false;
  std::size_t separators = 0;
  std::size_t i = 4;
  for (; i < rest.size() && separators < 2; ++i) separators += rest[i] == '\\';
  return separators == 2 && i < rest.size();
}

}  // namespace

bool toVerbatimPath(const FilePath& path, vcore::vx_wstring* verbatim) {
  const UnitsView value = path.value();
  if (!isSystemPath(path.value())) return false;
  static const unsigned short kVerbatim[] = {'\\', '\\', '?', '\\'};
  if (value.substr(0, 4) == UnitsView(kVerbatim, 4)) {
    if (holdsWildcard(value.substr(4)) || !namesBelowItsRoot(value)) return false;
    *verbatim = Units(value);
    return true;
  }
  if (holdsWildcard(value)) return false;
  Units prefix;
  std::size_t rootLength = 0;
  if (!splitRoot(value, &prefix, &rootLength)) return false;
  const std::vector<UnitsView> names = namesOf(value.substr(rootLength));
  if (names.empty()) return false;
  Units result = std::move(prefix);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += '\\';
    result += names[i];
  }
  if (result.size() > kLongestSystemPath) return false;
  *verbatim = std::move(result);
  return true;
}

}  // namespace vellum
