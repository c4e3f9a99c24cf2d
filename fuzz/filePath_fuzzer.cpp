// Every FilePath operation on arbitrary units, checking the properties that hold for every
// input: DirName climbs to a fixed point that is ".", a bare drive prefix or a root; stripping
// trailing separators is idempotent and keeps a prefix; base names, extensions and appended
// paths are made of the input's own units; comparisons are consistent; computed paths carry
// no valueOriginal; the receiver never changes.
#include <cstddef>
#include <cstdint>

#include <htmlwriter/filePath.h>

#include "fuzzCheck.h"
#include "fuzzInput.h"

namespace {

using vellum::FilePath;
using View = vcore::vx_wstring_view;

bool IsSeparator(unsigned short unit) { return unit == '\\' || unit == '/'; }

bool StartsWith(View s, View prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(View s, View suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::size_t DrivePrefixLength(View s) {
  const bool letter =
      s.size() >= 2 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
  return letter && s[1] == ':' ? 2 : 0;
}

// ".", a bare drive prefix, or a drive prefix (or none) followed by one or two separators.
bool IsDirNameFixedPoint(View s) {
  if (s == View(FilePath::kCurrentDirectory)) return true;
  const View rest = s.substr(DrivePrefixLength(s));
  if (rest.size() > 2 || (rest.empty() && DrivePrefixLength(s) == 0)) return false;
  for (unsigned short unit : rest) {
    if (!IsSeparator(unit)) return false;
  }
  return true;
}

void CheckDirName(const FilePath& path) {
  FilePath current = path;
  // Every step drops at least one unit, or lands on "." from an empty or one-name path.
  for (std::size_t steps = 0; steps <= path.value().size() + 2; ++steps) {
    const FilePath parent = current.DirName();
    FUZZ_CHECK(parent.valueOriginal().empty());
    if (parent.value() == current.value()) {
      FUZZ_CHECK(IsDirNameFixedPoint(current.value()));
      return;
    }
    FUZZ_CHECK(parent.value() == View(FilePath::kCurrentDirectory) ||
               StartsWith(current.value(), parent.value()));
    current = parent;
  }
  FUZZ_CHECK(!"DirName reaches no fixed point");
}

void CheckStripping(const FilePath& path) {
  const FilePath stripped = path.StripTrailingSeparators();
  FUZZ_CHECK(stripped.valueOriginal().empty());
  FUZZ_CHECK(StartsWith(path.value(), stripped.value()));
  FUZZ_CHECK(stripped.StripTrailingSeparators().value() == stripped.value());
  // Only separators go, and something of a rooted value stays.
  for (unsigned short unit : View(path.value()).substr(stripped.value().size())) {
    FUZZ_CHECK(IsSeparator(unit));
  }
  FUZZ_CHECK(stripped.value().size() > DrivePrefixLength(path.value()) ||
             stripped.value() == path.value());
}

void CheckNames(const FilePath& path) {
  const FilePath stripped = path.StripTrailingSeparators();
  const FilePath base = path.BaseName();
  FUZZ_CHECK(base.valueOriginal().empty());
  FUZZ_CHECK(EndsWith(stripped.value(), base.value()));
  const vcore::vx_wstring extension = path.Extension();
  FUZZ_CHECK(EndsWith(base.value(), extension));
  FUZZ_CHECK(extension.empty() || extension[0] == FilePath::kExtensionSeparator);
  FUZZ_CHECK(path.MatchesExtension(extension));

  const FilePath noExtension = path.RemoveExtension();
  if (extension.empty()) {
    FUZZ_CHECK(noExtension.value() == path.value());
    FUZZ_CHECK(noExtension.valueOriginal() == path.valueOriginal());
  } else {
    FUZZ_CHECK(noExtension.valueOriginal().empty());
    FUZZ_CHECK(StartsWith(path.value(), noExtension.value()));
    FUZZ_CHECK(noExtension.value().size() < path.value().size());
  }

  const FilePath originalBase = path.BaseNameOriginal();
  FUZZ_CHECK(originalBase.valueOriginal().empty());
  FUZZ_CHECK(originalBase.value() == FilePath(path.valueOriginal(), {}).BaseName().value());
  FUZZ_CHECK(path.ExtensionOriginal() == FilePath(path.valueOriginal(), {}).Extension());
  const FilePath originalNoExtension = path.RemoveExtensionOriginal();
  FUZZ_CHECK(originalNoExtension.valueOriginal().empty());
  FUZZ_CHECK(StartsWith(path.valueOriginal(), originalNoExtension.value()));

  const FilePath normalized = path.NormalizeWindowsPathSeparators();
  FUZZ_CHECK(normalized.value().size() == path.value().size());
  FUZZ_CHECK(normalized.value().find('/') == vcore::vx_wstring::npos);
  FUZZ_CHECK(path.ToWStringHack() == path.value());
}

void CheckExtending(const FilePath& path, const vcore::vx_wstring& other) {
  const FilePath appended = path.Append(other);
  FUZZ_CHECK(appended.valueOriginal().empty());
  FUZZ_CHECK(EndsWith(appended.value(), other));
  if (path.value() != View(FilePath::kCurrentDirectory)) {
    FUZZ_CHECK(StartsWith(appended.value(), path.StripTrailingSeparators().value()));
  }
  FUZZ_CHECK(path.Append(FilePath(other, path.value())).value() == appended.value());

  const FilePath inserted = path.InsertBeforeExtension(other);
  FUZZ_CHECK(inserted.valueOriginal().empty());
  FUZZ_CHECK(inserted.empty() || inserted.value().find(other) != vcore::vx_wstring::npos);

  const FilePath replaced = path.ReplaceExtension(other);
  FUZZ_CHECK(replaced.empty() || StartsWith(replaced.value(), path.RemoveExtension().value()));
}

void CheckComparisons(const FilePath& a, const FilePath& b) {
  FUZZ_CHECK(a == a && !(a != a) && !(a < a));
  FUZZ_CHECK((a == b) == (b == a));
  FUZZ_CHECK((a == b) != (a != b));
  FUZZ_CHECK(!(a < b && b < a));
  FUZZ_CHECK((a < b || b < a) == (a.value() != b.value()));
  const int ab = FilePath::CompareIgnoreCase(a.value(), b.value());
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(ab == -FilePath::CompareIgnoreCase(b.value(), a.value()));
  FUZZ_CHECK(FilePath::CompareIgnoreCase(a.value(), a.value()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto strings = vellum_fuzz::ThreeStrings(data, size);
  const FilePath path(strings[0], strings[1]);
  const FilePath before = path;
  const FilePath other(strings[2], {});

  CheckDirName(path);
  CheckStripping(path);
  CheckNames(path);
  CheckExtending(path, strings[2]);
  CheckComparisons(path, other);

  FUZZ_CHECK(path.value() == before.value() && path.valueOriginal() == before.valueOriginal());
  return 0;
}
