// VELLUM_API marks the classes and data that the vellum library exports.
#ifndef HTMLWRITER_EXPORT_H
#define HTMLWRITER_EXPORT_H

#if defined(_WIN32)
#if defined(VELLUM_BUILDING)
#define VELLUM_API __declspec(dllexport)
#else
#define VELLUM_API __declspec(dllimport)
#endif
#else
#define VELLUM_API __attribute__((visibility("default")))
#endif

#endif  // HTMLWRITER_EXPORT_H
