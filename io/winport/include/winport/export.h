// WINPORT_API marks what the POSIX winport library exports. On Windows winport is a static
// library linked into vellum.dll, and nothing of it is exported.
#ifndef WINPORT_EXPORT_H
#define WINPORT_EXPORT_H

#if defined(_WIN32)
#define WINPORT_API
#else
#define WINPORT_API __attribute__((visibility("default")))
#endif

#endif  // WINPORT_EXPORT_H
