#include "dosPattern.h"

#include <cstddef>

namespace winport {
namespace {

constexpr unsigned short kStar = '*';
constexpr unsigned short kQuestion = '?';

}  // namespace

bool holdsWildcard(vcore::vx_wstring_view name) {
  return name.find(kStar) != vcore::vx_wstring_view::npos ||
         name.find(kQuestion) != vcore::vx_wstring_view::npos;
}

bool matchesPattern(vcore::vx_wstring_view pattern, vcore::vx_wstring_view name) {
  static const unsigned short kStarDotStar[] = {kStar, '.', kStar};
  if (pattern == vcore::vx_wstring_view(kStarDotStar, 3)) return true;
  // One pass, going back only to just after the last star, one unit further each time.
  std::size_t p = 0, n = 0;
  std::size_t starAt = vcore::vx_wstring_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == kStar) {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == kQuestion || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starAt != vcore::vx_wstring_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kStar) ++p;
  return p == pattern.size();
}

}  // namespace winport
