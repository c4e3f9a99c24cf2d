// The drive table of the POSIX stand-in: which directory each drive letter stands for. Windows
// paths with a drive prefix ("X:\a", "X:a") resolve inside the mapped directory, and ".."
// never climbs above it. Not available on Windows, where drives are the system's.
#ifndef WINPORT_DRIVES_H
#define WINPORT_DRIVES_H

#if !defined(_WIN32)
#include <winport/export.h>

namespace winport {

// Maps the drive letter (either case) to an existing directory, replacing an earlier mapping of
// the letter. False, with nothing changed, when the letter is no ASCII letter or the directory
// does not exist, and when memory runs out (the last error is then ERROR_NOT_ENOUGH_MEMORY).
WINPORT_API bool mapDrive(char letter, const char* directory);

// Forgets the letter's mapping; paths on that drive then give ERROR_PATH_NOT_FOUND.
WINPORT_API void unmapDrive(char letter);

}  // namespace winport
#endif  // !_WIN32

#endif  // WINPORT_DRIVES_H
