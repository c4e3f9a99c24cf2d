// quickstart: saves C:\docs\report.htm as a Web page with one supporting file, then saves over
// it. Each save is one PageSave: begun on the page's name, filled through its package, and
// committed, which puts the main file and its folder in place together. Exits 0 when both saves
// went through.
#include <cstdio>
#include <filesystem>
#include <string>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <htmlwriter/pageSave.h>
#include <winport/errors.h>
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

// One save of the page; ERROR_SUCCESS, or the last error of the step that failed. The library
// writes no HTML: the host writes the main file and every part. Returning early drops the save,
// which abandons it.
DWORD save(const FilePath& page, const char* heading) {
  vellum::PageSave save;
  if (!save.begin(page)) return winport::GetLastError();
  vellum::HtmlPack& pack = save.pack();
  vellum::HtmlPart* style = pack.createPart(FilePath(u"style.css"_vx, {}));
  if (style == nullptr || !write(style, "h1 { color: #1F3864; }\n")) return winport::GetLastError();
  const std::string folder = vcore::to_utf8(pack.getPackDir().value());  // report.files
  const std::string html = "<html><head><link rel=stylesheet href=\"" + folder +
                           "/style.css\"></head><body><h1>" + heading + "</h1></body></html>\n";
  if (!write(pack.mainPart(), html)) return winport::GetLastError();
  // Both names hold the new page, on the disk; on false, the old page stands as it was.
  return save.commit() ? ERROR_SUCCESS : winport::GetLastError();
}

int main() {
#if !defined(_WIN32)
  // winport finds the files of a Windows path through its drive table, so C: must stand for a
  // directory before any path on it is used (unmapped, every call fails with the last error 3).
  std::filesystem::create_directories("drive-c");
  if (!winport::mapDrive('C', "drive-c")) return 1;
#endif
  // The page save makes the companion folder, but the main file's folder must exist.
  if (!vellum::Dir(FilePath(u"C:\\docs"_vx, {}), nullptr).isValid()) return 1;
  const FilePath page(u"C:\\docs\\report.htm"_vx, {});
  for (const char* heading : {"First draft", "Final version"}) {
    if (const DWORD error = save(page, heading)) {
      (void)std::fprintf(stderr, "quickstart: the save of \"%s\" failed (last error %lu)\n",
                         heading, static_cast<unsigned long>(error));
      return 1;
    }
  }
  const bool complete =
      vellum::File::IsExist(page) &&
      vellum::File::IsExist(FilePath(u"C:\\docs\\report.files\\style.css"_vx, {})) &&
      !vellum::File::IsExist(FilePath(u"C:\\docs\\report~1.htm"_vx, {}));
  std::puts(complete ? "quickstart: saved C:\\docs\\report.htm, then saved over it"
                     : "quickstart: the page is incomplete");
  return complete ? 0 : 1;
}
