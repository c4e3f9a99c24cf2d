// FilePath as a value: construction, comparison, classification and separator stripping.
#include <htmlwriter/filePath.h>

#include <algorithm>

#include "path/drivePrefix.h"
#include "path/letterCase.h"
#include "path/nameRules.h"

namespace vellum {

using path_internal::DrivePrefixLength;

const unsigned short FilePath::kSeparators[3] = {'\\', '/', 0};
const unsigned short FilePath::kCurrentDirectory[2] = {'.', 0};
const unsigned short FilePath::kParentDirectory[3] = {'.', '.', 0};
const unsigned short FilePath::kExtensionSeparator = '.';

FilePath::FilePath() = default;

FilePath::FilePath(const vcore::vx_wstring& value, const vcore::vx_wstring& valueOriginal)
    : value_(value), valueOriginal_(valueOriginal) {}

FilePath::FilePath(const FilePath& other) = default;

FilePath::FilePath(FilePath&& other) noexcept = default;

FilePath::~FilePath() = default;

FilePath& FilePath::operator=(const FilePath& other) {
  value_ = other.value_;
  valueOriginal_ = other.valueOriginal_;
  return *this;
}

FilePath& FilePath::operator=(FilePath&& other) noexcept = default;

FilePath FilePath::FromValue(vcore::vx_wstring_view value) {
  FilePath path;
  path.value_.assign(value.data(), value.size());
  return path;
}

void FilePath::clear() {
  value_.clear();
  valueOriginal_.clear();
}

bool FilePath::IsSeparator(unsigned short unit) { return path_internal::IsSeparatorUnit(unit); }

int FilePath::CompareIgnoreCase(const vcore::vx_wstring& a, const vcore::vx_wstring& b) {
  return path_internal::CompareFoldedToUpper(a, b);
}

bool FilePath::operator==(const FilePath& other) const {
  const vcore::vx_wstring_view a = value_;
  const vcore::vx_wstring_view b = other.value_;
  if (DrivePrefixLength(a) == 0 || DrivePrefixLength(b) == 0) return a == b;
  return path_internal::SameDriveLetter(a[0], b[0]) && a.substr(2) == b.substr(2);
}

bool FilePath::operator!=(const FilePath& other) const { return !(*this == other); }

bool FilePath::operator<(const FilePath& other) const { return value_ < other.value_; }

bool FilePath::IsAbsolute() const {
  if (DrivePrefixLength(value_) != 0) return value_.size() > 2 && IsSeparator(value_[2]);
  return value_.size() >= 2 && IsSeparator(value_[0]) && IsSeparator(value_[1]);
}

void FilePath::StripTrailingSeparatorsInternal() {
  value_.erase(path_internal::StrippedLength(value_));
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath path = FromValue(value_);
  path.StripTrailingSeparatorsInternal();
  return path;
}

FilePath FilePath::NormalizeWindowsPathSeparators() const {
  FilePath path = FromValue(value_);
  std::replace(path.value_.begin(), path.value_.end(), kSeparators[1], kSeparators[0]);
  return path;
}

vcore::vx_wstring FilePath::ToWStringHack() const { return value_; }

}  // namespace vellum
