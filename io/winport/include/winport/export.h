// WINPORT_API marks the functions and data of the POSIX winport library.
#ifndef WINPORT_EXPORT_H
#define WINPORT_EXPORT_H

#if defined(_WIN32)
#define WINPORT_API
#else
#define WINPORT_API __attribute__((visibility("default")))
#endif

#endif  // WINPORT_EXPORT_H
