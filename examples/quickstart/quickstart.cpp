// quickstart: saves C:\docs\report.htm as a Web page with one supporting file, then saves over
// it as a host does: under a working name, then the companion folder and the main file are put
// into place. Exits 0 when both saves went through.
#include <cstdio>
#include <filesystem>
#include <string>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <htmlwriter/htmlPack.h>
#include <winport/fileapi.h>
#if !defined(_WIN32)
#include <winport/drives.h>
#endif

using namespace vcore::literals;
// winport's constants are the SDK's macros on Windows, so they are named without a namespace.
using namespace winport;
using vellum::FilePath;

// Writes `text` through the part's stream. The first getStream() of a part hands the caller a
// reference, released here; later calls would lend the same stream without one.
bool write(vellum::HtmlPart* part, const std::string& text) {
  IStream* stream = part->getStream();
  if (stream == nullptr) return false;
  ULONG written = 0;
  const bool ok = stream->Write(text.data(), static_cast<ULONG>(text.size()), &written) == S_OK &&
                  written == text.size();
  stream->Release();
  return ok;
}

// One save of the page: written at path.value(), linked under the name it bears at the end. The
// library writes no HTML: the host writes the main file and every part.
bool save(const FilePath& path, const char* heading) {
  vellum::HtmlPack pack;
  if (!pack.createPack(path, 0)) return false;
  vellum::HtmlPart* style = pack.createPart(FilePath(u"style.css"_vx, {}));
  if (style == nullptr || !write(style, "h1 { color: #1F3864; }\n")) return false;
  const std::string folder = vcore::to_utf8(pack.getPackDir().value());  // report.files
  const std::string html = "<html><head><link rel=stylesheet href=\"" + folder +
                           "/style.css\"></head><body><h1>" + heading + "</h1></body></html>\n";
  if (!write(pack.mainPart(), html)) return false;
  // A save over a page: the written folder replaces the old one. A new save has no final
  // name, and this does nothing.
  if (!path.valueOriginal().empty() && !pack.endHandleOverrideSave(true)) return false;
  return true;
}  // destroying the package closes the files

int main() {
#if !defined(_WIN32)
  // winport finds the files of a Windows path through its drive table, so C: must stand for a
  // directory before any path on it is used (unmapped, every call fails with the last error 3).
  std::filesystem::create_directories("drive-c");
  if (!winport::mapDrive('C', "drive-c")) return 1;
#endif
  // The package makes its companion folder, but the main file's folder must exist.
  if (!vellum::Dir(FilePath(u"C:\\docs"_vx, {}), nullptr).isValid()) return 1;
  const FilePath page(u"C:\\docs\\report.htm"_vx, {});
  const FilePath working(u"C:\\docs\\report~1.htm"_vx, page.value());
  if (!save(page, "First draft")) {
    (void)std::fputs("quickstart: the first save failed\n", stderr);
    return 1;
  }
  if (!save(working, "Final version")) {
    (void)std::fputs("quickstart: the save over it failed\n", stderr);
    return 1;
  }
  // Putting the main file into place is the host's business: one move that replaces the old,
  // and returns once it is on the disk (the commit wrote the file's data there already).
  if (!winport::MoveFileExW(working.value().c_str(), page.value().c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    (void)std::fprintf(stderr, "quickstart: the main file was not moved (last error %lu)\n",
                       static_cast<unsigned long>(winport::GetLastError()));
    return 1;
  }
  const bool complete =
      vellum::File::IsExist(page) && !vellum::File::IsExist(working) &&
      vellum::File::IsExist(FilePath(u"C:\\docs\\report.files\\style.css"_vx, {}));
  std::puts(complete ? "quickstart: saved C:\\docs\\report.htm, then saved over it"
                     : "quickstart: the page is incomplete");
  return complete ? 0 : 1;
}
