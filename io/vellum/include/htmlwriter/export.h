// VELLUM_API marks the classes and data that the vellum library exports. Code linked with the
// static form of the library (VELLUM_STATIC) takes them as its own.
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
