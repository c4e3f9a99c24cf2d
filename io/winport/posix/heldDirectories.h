// Directories held open without delete sharing keep their names for this process's calls, as on
// Windows, where no one renames or removes such a directory while it is held. POSIX cannot stop
// another process from renaming it and putting, say, a link in its place; so a path that leads
// through a held directory reaches the system through the directory's own descriptor
// ("/proc/self/fd/N" and the rest of the path), which finds the directory held wherever it now
// stands, never what took its name. Where the system gives descriptors no names, paths go by
// name as any other.
#ifndef WINPORT_POSIX_HELDDIRECTORIES_H
#define WINPORT_POSIX_HELDDIRECTORIES_H

#include "winPath.h"

namespace winport {

// Points `path` through the deepest held directory that it lies in or names, if any: sets its
// throughHeld and holder. Takes the handle table's lock, and only when some handle holds a
// directory.
void reachThroughHeld(WinPath* path);

}  // namespace winport

#endif  // WINPORT_POSIX_HELDDIRECTORIES_H
