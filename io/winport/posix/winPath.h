// The single resolver from a Windows path, as the library hands it to the system, to the POSIX
// path that winport works on. Lexical: it looks at no file, only at the drive table, for a
// relative path the current directory, and the directories that open handles hold.
#ifndef WINPORT_POSIX_WINPATH_H
#define WINPORT_POSIX_WINPATH_H

#include <winport/types.h>

#include <memory>
#include <string>

#include <vcore/vx_wstring.h>

namespace winport {

// Which MAX_PATH limit applies: 259 units for a file, 247 for a directory being created.
enum class PathUse { kFile, kNewDirectory };

struct WinPath {
  std::string posix;               // absolute and normalised; no trailing slash but for "/"
  bool trailingSeparator = false;  // the Windows path ended in a separator after a name
  bool isRoot = false;             // names a drive's mapped directory, or "/"
  // For a path on a drive, the length of the drive's directory at the start of `posix`; 0 for
  // a path without a drive.
  std::size_t driveLength = 0;
  // For a path through a directory held without delete sharing, the path through that
  // directory's descriptor, and what keeps the descriptor open (see heldDirectories.h).
  std::string throughHeld;
  std::shared_ptr<const void> holder;

  // What the system calls are given for the path: `posix`, or the path through a held
  // directory. `posix` stays the name for comparing paths.
  const char* system() const { return throughHeld.empty() ? posix.c_str() : throughHeld.c_str(); }
};

// Resolves `name` into `*out`: ERROR_SUCCESS, or the Win32 error that the path alone earns
// (ERROR_PATH_NOT_FOUND for an empty path, an unmapped drive or one too long; ERROR_BAD_NETPATH
// for a UNC path; ERROR_INVALID_NAME for a forbidden character or an overlong component;
// ERROR_FILENAME_EXCED_RANGE for a new directory's path that is too long, a verbatim path of
// more than 32,767 units, or a POSIX path longer than the system takes). A verbatim path
// ("\\?\X:\...") is taken as it is: no "." or ".." resolved, no trailing dot or space dropped,
// "/" no separator, and no MAX_PATH limit; any other form that starts with "\\?" or "\\." gives
// ERROR_INVALID_NAME. A path that lies in a directory held without delete sharing is reached
// through it (see heldDirectories.h). `*out` is written only on success.
DWORD resolvePath(LPCWSTR name, PathUse use, WinPath* out);

// Whether `path` starts with "\\?\" (backslashes only), the verbatim form.
bool isVerbatim(vcore::vx_wstring_view path);

// The POSIX directory holding `posix` ("/" for "/" itself).
std::string parentOf(const std::string& posix);

// The directory holding `path`, resolved as resolvePath resolves a name, held directories
// included.
WinPath parentOf(const WinPath& path);

// Whether `path` lies strictly below the directory `dir` (both normalised POSIX paths).
bool isBelow(const std::string& path, const std::string& dir);

// Whether `path` is the directory `dir` or lies below it (as above).
bool isWithin(const std::string& path, const std::string& dir);

}  // namespace winport

#endif  // WINPORT_POSIX_WINPATH_H
