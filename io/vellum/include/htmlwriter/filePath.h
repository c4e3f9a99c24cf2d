// vellum::FilePath: a Windows path value, carried as two strings.
//
// The value is the working path that every operation computes from and that the file layer
// hands to the system; valueOriginal is a second path carried alongside (in a package, the
// name a document will finally bear), set only by the two-string constructor and kept by
// copies. Both separators, backslash and slash, are accepted; the backslash is the one
// inserted. A drive prefix is an ASCII letter followed by a colon. No operation touches the
// file system, and every sequence of 16-bit units is a valid value. Results computed by an
// operation carry an empty valueOriginal unless stated otherwise. Allocation failures and
// over-long strings raise the string type's exceptions; a const operation then leaves its
// receiver unchanged.
#ifndef HTMLWRITER_FILEPATH_H
#define HTMLWRITER_FILEPATH_H

#include <vector>

#include <htmlwriter/export.h>
#include <vcore/vx_wstring.h>

namespace vellum {

class VELLUM_API FilePath {
 public:
  // Backslash, slash, zero. The backslash is the separator the class inserts.
  static const unsigned short kSeparators[3];
  // "." and "..", zero-terminated.
  static const unsigned short kCurrentDirectory[2];
  static const unsigned short kParentDirectory[3];
  // The full stop that starts an extension.
  static const unsigned short kExtensionSeparator;

  // Both strings empty.
  FilePath();
  // Both strings copied unchanged, value first.
  FilePath(const vcore::vx_wstring& value, const vcore::vx_wstring& valueOriginal);
  FilePath(const FilePath& other);
  FilePath(FilePath&& other) noexcept;
  ~FilePath();
  // Copies the value, then valueOriginal (a failure in the second copy leaves the new value
  // with the old valueOriginal).
  FilePath& operator=(const FilePath& other);
  FilePath& operator=(FilePath&& other) noexcept;

  const vcore::vx_wstring& value() const { return value_; }
  const vcore::vx_wstring& valueOriginal() const { return valueOriginal_; }
  // True when the value has no units; valueOriginal is not looked at.
  bool empty() const { return value_.empty(); }
  // Empties the value, then valueOriginal.
  void clear();

  // True for the backslash and the slash only.
  static bool IsSeparator(unsigned short unit);
  // -1, 0 or 1: a against b with every unit folded to upper case.
  static int CompareIgnoreCase(const vcore::vx_wstring& a, const vcore::vx_wstring& b);

  // Equal values, except that the letters of two drive prefixes match in either case. Only
  // the values take part.
  bool operator==(const FilePath& other) const;
  bool operator!=(const FilePath& other) const;
  // The plain order of the values, unit by unit; drive letters are not folded.
  bool operator<(const FilePath& other) const;

  // A separator after a drive prefix (C:\), or two leading separators without one (\\server).
  bool IsAbsolute() const;
  // The value without trailing separators; a root keeps its separators (\, \\, C:\, C:\\).
  FilePath StripTrailingSeparators() const;
  // The value with every slash turned into a backslash.
  FilePath NormalizeWindowsPathSeparators() const;
  // A copy of the value.
  vcore::vx_wstring ToWStringHack() const;

  // The directory part; a root, a bare drive prefix and "." are their own directory names, and
  // a value without directory part gives ".".
  FilePath DirName() const;
  // The last component; a kept root stays whole.
  FilePath BaseName() const;
  // BaseName of valueOriginal.
  FilePath BaseNameOriginal() const;
  // The extension of the base name with its full stop (".txt"), or empty.
  vcore::vx_wstring Extension() const;
  vcore::vx_wstring ExtensionOriginal() const;
  // The value without its extension; a copy of the receiver (both strings) when it has none.
  FilePath RemoveExtension() const;
  // valueOriginal without its extension, as the value of the result.
  FilePath RemoveExtensionOriginal() const;
  // The suffix inserted before the extension; empty for empty, bare-drive, "." and ".." paths.
  FilePath InsertBeforeExtension(const vcore::vx_wstring& suffix) const;
  // The extension replaced (a full stop is added when the new one has none); empty for empty,
  // bare-drive, "." and ".." paths; the result of RemoveExtension for an empty or "." extension.
  FilePath ReplaceExtension(const vcore::vx_wstring& extension) const;
  // The extension equals `extension` (full stop included) without regard to case.
  bool MatchesExtension(const vcore::vx_wstring& extension) const;
  // The value extended by one component, unexamined, with a backslash between when needed.
  FilePath Append(const vcore::vx_wstring& component) const;
  FilePath Append(const FilePath& component) const;

  // Replaces the vector's contents with the components: the drive prefix, the root separators,
  // then the names from the outermost. With a null vector it does nothing and takes no memory;
  // if memory runs out, the vector is left empty.
  void GetComponents(std::vector<vcore::vx_wstring>* components) const;
  // True when `child` lies strictly below this path, compared lexically; then `path`, when
  // given, is extended by the child's remaining components. False leaves `path` untouched;
  // only extending a path takes memory.
  bool AppendRelativePath(const FilePath& child, FilePath* path) const;
  // AppendRelativePath without a path to extend; takes no memory.
  bool IsParent(const FilePath& child) const;
  // True when a component is ".."; takes no memory.
  bool ReferencesParent() const;

 private:
  // A path of `value` with an empty valueOriginal, built with a single copy of the units.
  static FilePath FromValue(vcore::vx_wstring_view value);
  // Shortens the value in place: trailing separators go, roots stay.
  void StripTrailingSeparatorsInternal();

  vcore::vx_wstring value_;
  vcore::vx_wstring valueOriginal_;
};

}  // namespace vellum

#endif  // HTMLWRITER_FILEPATH_H
