// A host program built against vellum: it finds the headers, links the libraries and reads the
// version that its build system reported (EXPECTED_VERSION) from <htmlwriter/version.h>.
#include <htmlwriter/filePath.h>
#include <htmlwriter/version.h>

#include <cstdio>
#include <cstring>

using namespace vcore::literals;

#define VELLUM_TEXT(x) #x
#define VELLUM_JOINED(major, minor, patch) \
  VELLUM_TEXT(major) "." VELLUM_TEXT(minor) "." VELLUM_TEXT(patch)

int main() {
  const vellum::FilePath path(u"C:\\docs\\report.htm"_vx, u""_vx);
  const bool paths = path.DirName().value() == u"C:\\docs"_vx &&
                     path.BaseName().value() == u"report.htm"_vx && path.IsAbsolute();
  const bool version =
      std::strcmp(VELLUM_VERSION_STRING, EXPECTED_VERSION) == 0 &&
      std::strcmp(VELLUM_VERSION_STRING, VELLUM_JOINED(VELLUM_VERSION_MAJOR, VELLUM_VERSION_MINOR,
                                                       VELLUM_VERSION_PATCH)) == 0;
  if (!paths) std::puts("consumer: wrong path results");
  if (!version)
    std::printf("consumer: version %s, expected %s\n", VELLUM_VERSION_STRING, EXPECTED_VERSION);
  if (paths && version) std::puts("consumer: ok");
  return paths && version ? 0 : 1;
}
