// The verbatim form of a path ("\\?\X:\..." or "\\?\UNC\server\share\..."), which the system
// hands to the file system as it is: no MAX_PATH limit, and no name in it changed by the rules
// that the plain form is read by. Internal to the library.
#ifndef VELLUM_FILE_VERBATIMPATH_H
#define VELLUM_FILE_VERBATIMPATH_H

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>

namespace vellum {

// Puts into `*verbatim` the verbatim form of the value of `path`, an absolute path on a drive (a
// letter, a colon, a separator) or on a share (two separators, a server, a share), naming what
// Windows names by that path: either separator, a run of them as one, "." dropped, ".." going
// back one name but never above the drive or the share, every trailing dot and space dropped
// from the last name and a single trailing dot from an inner one, and a last name made only of
// dots and spaces dropped; a trailing separator is dropped too. A value that is in the
// verbatim form already is taken as it is. Device names (CON, NUL...) are no devices there, but
// the names of files. False, with `*verbatim` untouched, for any other value: a relative one
// (also "X:name" and "\name"), one that names a drive's or a share's root, one holding `*`,
// `?` or a zero unit, a device path ("\\.\..."), and one whose verbatim form passes the 32,767
// units that the system takes. Only the string's allocation may throw.
bool toVerbatimPath(const FilePath& path, vcore::vx_wstring* verbatim);

}  // namespace vellum

#endif  // VELLUM_FILE_VERBATIMPATH_H
