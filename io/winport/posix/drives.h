// The drive table: which POSIX directory each drive letter stands for.
#ifndef WINPORT_POSIX_DRIVES_H
#define WINPORT_POSIX_DRIVES_H

#include <optional>
#include <string>

namespace winport {

// The absolute POSIX directory mapped to the drive letter (either case), without a trailing
// slash except for "/" itself; nothing when the letter is not mapped.
std::optional<std::string> driveRoot(char letter);

}  // namespace winport

#endif  // WINPORT_POSIX_DRIVES_H
