#include <htmlwriter/filePath.h>

#include <cstdio>

using namespace vcore::literals;

int main() {
  const vellum::FilePath path(u"C:\\docs\\report.htm"_vx, u""_vx);
  const bool ok = path.DirName().value() == u"C:\\docs"_vx &&
                  path.BaseName().value() == u"report.htm"_vx && path.IsAbsolute();
  std::puts(ok ? "consumer: ok" : "consumer: wrong results");
  return ok ? 0 : 1;
}
