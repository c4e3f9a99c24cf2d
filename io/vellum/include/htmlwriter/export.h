// VELLUM_API marks the classes and data that the vellum library exports. The library ships as
// a shared library only (vellum.dll with its import library on Windows, libvellum.so
// elsewhere), and a host defines none of the macros below: on Windows it then imports the
// classes from the DLL. VELLUM_BUILDING is defined while the library itself is compiled, and
// VELLUM_STATIC by the project's own tests, which link the library's objects from a static
// archive and so take the classes as their own.
#ifndef HTMLWRITER_EXPORT_H
#define HTMLWRITER_EXPORT_H

#if defined(_WIN32)
#if defined(VELLUM_BUILDING)
#define VELLUM_API __declspec(dllexport)
#elif defined(VELLUM_STATIC)
#define VELLUM_API
#else
#define VELLUM_API __declspec(dllimport)
#endif
#else
#define VELLUM_API __attribute__((visibility("default")))
#endif

#endif  // HTMLWRITER_EXPORT_H
