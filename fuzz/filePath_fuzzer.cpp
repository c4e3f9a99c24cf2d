// Every FilePath operation on arbitrary units, checking the properties that hold for every
// input: DirName climbs to a fixed point that is ".", a bare drive prefix or a root; stripping
// trailing separators is idempotent and keeps a prefix; base names, extensions and appended
// paths are made of the input's own units; comparisons are consistent; computed paths carry
// no valueOriginal; components hold no separator but the root's, the drive prefix comes first,
// and on short values they are those of the plain DirName and BaseName walk; the relation of a
// parent to a child is strict and extends a path only when it holds; the receiver never
// changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <htmlwriter/filePath.h>

#include "componentsReference.h"
#include "fuzzCheck.h"
#include "fuzzInput.h"

namespace {

using vcore::vx_wstring;
using vellum::FilePath;
using View = vcore::vx_wstring_view;
namespace reference = vellum_test::reference;

// The reference walk rebuilds strings at every step, so it is held against the values up to
// this many units only.
constexpr std::size_t kReferenceLength = 64;

bool IsSeparator(unsigned short unit) { return unit == '\\' || unit == '/'; }

bool StartsWith(View s, View prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(View s, View suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool AllSeparators(View s) { return std::all_of(s.begin(), s.end(), IsSeparator); }

bool SameStrings(const FilePath& a, const FilePath& b) {
  return a.value() == b.value() && a.valueOriginal() == b.valueOriginal();
}

std::vector<vx_wstring> Components(const FilePath& path) {
  std::vector<vx_wstring> components;
  path.GetComponents(&components);
  return components;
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

void CheckComponents(const FilePath& path) {
  const std::vector<vx_wstring> components = Components(path);
  const View value = path.value();
  const std::size_t drive = DrivePrefixLength(value);
  std::size_t names = 0;
  if (drive != 0) {
    FUZZ_CHECK(!components.empty() && components[0] == value.substr(0, drive));
    names = 1;
  }
  if (value.size() > drive && IsSeparator(value[drive])) {
    FUZZ_CHECK(components.size() > names && !components[names].empty() &&
               AllSeparators(components[names]));
    ++names;
  }
  for (std::size_t i = names; i < components.size(); ++i) {
    FUZZ_CHECK(!components[i].empty());
    FUZZ_CHECK(std::none_of(components[i].begin(), components[i].end(), IsSeparator));
  }
  const vx_wstring parent = vcore::make_wstring(FilePath::kParentDirectory);
  FUZZ_CHECK(path.ReferencesParent() ==
             (std::find(components.begin(), components.end(), parent) != components.end()));

  // A vector that held other strings is overwritten completely.
  std::vector<vx_wstring> reused(components.size() + 1, vx_wstring(value));
  path.GetComponents(&reused);
  FUZZ_CHECK(reused == components);
  path.GetComponents(nullptr);

  if (value.size() <= kReferenceLength) {
    FUZZ_CHECK(components == reference::GetComponents(path));
  }
}

// `parent` against `child`, extending a copy of `base`.
void CheckRelative(const FilePath& parent, const FilePath& child, const FilePath& base) {
  const bool isParent = parent.IsParent(child);
  FUZZ_CHECK(parent.AppendRelativePath(child, nullptr) == isParent);
  FilePath extended = base;
  FUZZ_CHECK(parent.AppendRelativePath(child, &extended) == isParent);
  if (isParent) {
    FUZZ_CHECK(!child.IsParent(parent));
    FUZZ_CHECK(extended.valueOriginal().empty());
    const std::vector<vx_wstring> childComponents = Components(child);
    FUZZ_CHECK(!childComponents.empty() && EndsWith(extended.value(), childComponents.back()));
  } else {
    FUZZ_CHECK(SameStrings(extended, base));
  }
  if (parent.value().size() <= kReferenceLength && child.value().size() <= kReferenceLength) {
    FilePath expected = base;
    FUZZ_CHECK(reference::AppendRelativePath(parent, child, &expected) == isParent);
    FUZZ_CHECK(SameStrings(extended, expected));
  }
}

void CheckRelatives(const FilePath& path, const FilePath& other) {
  const FilePath stripped = path.StripTrailingSeparators();
  FUZZ_CHECK(!path.IsParent(path));
  FUZZ_CHECK(!path.IsParent(stripped) && !stripped.IsParent(path));

  const FilePath base(other.value(), path.valueOriginal());
  CheckRelative(path, other, base);
  CheckRelative(other, path, base);
  // Pairs likely to be related, so that the extending side is reached too.
  CheckRelative(path, path.Append(other), base);
  CheckRelative(path.DirName(), path, base);
  CheckRelative(path.DirName(), path.Append(other), base);
}

// The operators' laws, so each comparison meets itself or its mirror on purpose.
void CheckComparisons(const FilePath& a, const FilePath& b) {
  // cppcheck-suppress duplicateExpression
  FUZZ_CHECK(a == a && !(a != a) && !(a < a));
  // cppcheck-suppress knownConditionTrueFalse
  FUZZ_CHECK((a == b) == (b == a));
  // cppcheck-suppress oppositeExpression
  FUZZ_CHECK((a == b) != (a != b));
  // cppcheck-suppress incorrectLogicOperator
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
  // A copy on purpose: the last check holds that no call changed the path.
  const FilePath before = path;  // NOLINT(performance-unnecessary-copy-initialization)
  const FilePath other(strings[2], {});

  CheckDirName(path);
  CheckStripping(path);
  CheckNames(path);
  CheckExtending(path, strings[2]);
  CheckComparisons(path, other);
  CheckComponents(path);
  CheckComponents(other);
  CheckRelatives(path, other);

  FUZZ_CHECK(path.value() == before.value() && path.valueOriginal() == before.valueOriginal());
  return 0;
}
