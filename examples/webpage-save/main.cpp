// webpage-save PATH.htm [--abandon]: saves a small document as a Web page, a main HTML file
// and its companion folder, the way a host's HTML writer does with the vellum package.
//
// A new page is written under its own name. Over an existing page the package is written under
// a working name beside it and then committed: the written folder replaces the old one and the
// main file is renamed into place. --abandon ends such a save by deleting the working copy.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPack.h>
#include <winport/fileapi.h>

#include "arguments.h"
#include "markup.h"
#include "page.h"
#include "pageLocation.h"
#include "png.h"

namespace {

using namespace vcore::literals;
using vellum::FilePath;
using vellum::HtmlPack;
using vellum::HtmlPart;

constexpr char kUsage[] =
    "usage: webpage-save PATH.htm [--abandon]\n"
    "\n"
    "Saves a small document as a Web page: PATH.htm and its companion folder PATH.files.\n"
    "Over an existing page the save is written under a working name, then committed.\n"
    "\n"
    "  --abandon   end a save over an existing page by deleting the working copy\n"
    "  --help      print this text\n";
// The page's texts, in UTF-8 as its charset says.
constexpr char kTitle[] = u8"Quarterly report: Caf\u00e9 M\u00fcller";
constexpr char kAuthor[] = u8"Zo\u00eb \u00c5ngstr\u00f6m";

struct Options {
  std::string page;
  bool abandon = false;
  bool help = false;
};

bool parseOptions(const std::vector<std::string>& args, Options* options) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--abandon") {
      options->abandon = true;
    } else if (options->page.empty() && !arg.empty() && arg[0] != '-') {
      options->page = arg;
    } else {
      return false;
    }
  }
  return options->help || !options->page.empty();
}

std::string utf8(const vcore::vx_wstring& s) { return vcore::to_utf8(s); }

bool exists(const FilePath& path) {
  return vellum::File::IsExist(path) || vellum::Dir::IsExist(path);
}

// The companion folder that the package makes for a main file.
FilePath companionFolder(const FilePath& main) {
  return FilePath(main.RemoveExtension().value() + u".files"_vx, {});
}

// The first of NAME~1.htm, NAME~2.htm, ... that is free together with its folder.
FilePath workingName(const FilePath& page) {
  for (unsigned n = 1;; ++n) {
    const FilePath candidate =
        page.InsertBeforeExtension(vcore::from_utf8("~" + std::to_string(n)));
    if (!exists(candidate) && !exists(companionFolder(candidate))) return candidate;
  }
}

// Writes `bytes` through the part's stream, which this first request hands over with a
// reference of its own.
bool writePart(HtmlPart* part, const std::string& bytes) {
  using namespace winport;
  IStream* stream = part->getStream();
  if (stream == nullptr) return false;
  winport::ULONG written = 0;
  const winport::HRESULT result =
      stream->Write(bytes.data(), static_cast<winport::ULONG>(bytes.size()), &written);
  stream->Release();
  return result == S_OK && written == bytes.size();
}

// The main part's key.
vcore::vx_wstring mainKeyOf(HtmlPack& pack) { return vcore::make_wstring(pack.mainPart()->path()); }

// The parts but the main one, by key.
std::vector<std::string> supportingKeys(HtmlPack& pack) {
  const vcore::vx_wstring mainKey = mainKeyOf(pack);
  std::vector<std::string> keys;
  for (const auto& entry : pack) {
    if (entry.first != mainKey) keys.push_back(utf8(entry.first));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Writes the picture, the file list and the main HTML file into a created package.
bool writePage(HtmlPack& pack, std::string* error) {
  webpage_save::Page page;
  std::string missing;
  if (!page.load(&missing)) {
    *error = "the name registry lacks \"" + missing + "\"";
    return false;
  }
  const webpage_save::Picture chart = webpage_save::barChart({45, 70, 90}, 240, 160);
  HtmlPart* picture = pack.createPart(FilePath(u"image001.png"_vx, {}));
  HtmlPart* list = pack.createPart(FilePath(u"filelist.xml"_vx, {}));
  if (picture == nullptr || list == nullptr) {
    *error = "cannot create the files of the companion folder";
    return false;
  }
  const webpage_save::PageLinks links{kTitle,
                                      kAuthor,
                                      utf8(pack.getPackDir().value()),
                                      utf8(picture->path()),
                                      utf8(list->path()),
                                      chart.width,
                                      chart.height};
  const std::string png = webpage_save::encodePng(chart);
  if (png.empty()) {
    *error = "cannot compress the picture";
    return false;
  }
  if (!writePart(picture, png) ||
      !writePart(list, page.fileList(utf8(mainKeyOf(pack)), supportingKeys(pack))) ||
      !writePart(pack.mainPart(), page.mainHtml(links))) {
    *error = "cannot write the package's files";
    return false;
  }
  return true;
}

// Deletes the working copy of an unfinished save over a page: its folder and its main file.
bool discardWorkingCopy(HtmlPack& pack, const FilePath& working) {
  const bool folderDeleted = pack.endHandleOverrideSave(false);
  pack.resetPartMap();  // closes the main file also where no folder was made
  return winport::DeleteFileW(working.value().c_str()) && folderDeleted;
}

// Removes what a failed new save made: its main file and, when the save made it, its folder.
void discardNewPage(HtmlPack& pack, const FilePath& page, bool folderExisted) {
  pack.resetPartMap();  // closes the main file
  winport::DeleteFileW(page.value().c_str());
  const FilePath folder = companionFolder(page);
  if (!folderExisted && vellum::Dir::IsExist(folder)) vellum::Dir(folder, nullptr).deleteDir(true);
}

// Puts the committed main file in the old one's place in one step, so that the page is never
// without a main file, and returns once the move is on the disk. The commit has already written
// the main file's data to the disk with the parts, so a crash after this finds the new page.
bool replaceMainFile(const FilePath& working, const FilePath& page) {
  using namespace winport;
  return winport::MoveFileExW(working.value().c_str(), page.value().c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// One line a file of the package at `page` with its size.
bool printPackage(const FilePath& page, const std::vector<std::string>& keys, std::string* error) {
  const FilePath folder = companionFolder(page);
  const std::string folderName = utf8(folder.BaseName().value());
  std::vector<std::pair<std::string, FilePath>> files = {{utf8(page.BaseName().value()), page}};
  for (const std::string& key : keys) {
    std::string name = folderName + '/';
    name += key;
    files.emplace_back(std::move(name), folder.Append(vcore::from_utf8(key)));
  }
  std::size_t width = 0;
  for (const auto& file : files) width = std::max(width, file.first.size());
  for (const auto& [name, path] : files) {
    vellum::File file(path, vellum::kPlatformFileOpenExisting | vellum::kPlatformFileRead, nullptr,
                      nullptr);
    if (!file.isValid()) {
      *error = "cannot open " + utf8(path.value()) + " to list it";
      return false;
    }
    std::printf("  %-*s %8lld bytes\n", static_cast<int>(width), name.c_str(), file.getFileSize());
  }
  return true;
}

int fail(const std::string& message) {
  (void)std::fprintf(stderr, "webpage-save: %s\n", message.c_str());
  return 1;
}

int saveNew(const Options& options, const FilePath& page) {
  const bool folderExisted = vellum::Dir::IsExist(companionFolder(page));
  std::vector<std::string> keys;
  std::string error;
  {
    HtmlPack pack;
    const bool created = pack.createPack(page, 0);
    if (!created || !writePage(pack, &error)) {
      discardNewPage(pack, page, folderExisted);
      return fail(created ? error : "cannot create " + options.page + " and its folder");
    }
    keys = supportingKeys(pack);
  }  // destroying the package closes its files
  std::printf("webpage-save: saved %s as a new page\n", options.page.c_str());
  return printPackage(page, keys, &error) ? 0 : fail(error);
}

int saveOver(const Options& options, const FilePath& page) {
  const FilePath working = workingName(page);
  const std::string workingFile = utf8(working.BaseName().value());
  HtmlPack pack;
  std::string error;
  if (!pack.createPack(FilePath(working.value(), page.value()), 0) || !writePage(pack, &error)) {
    discardWorkingCopy(pack, working);
    return fail("cannot write the working copy " + workingFile +
                (error.empty() ? "" : ": " + error) + "; " + options.page + " is unchanged");
  }
  if (options.abandon) {
    if (!discardWorkingCopy(pack, working))
      return fail("cannot delete the working copy " + workingFile);
    std::printf(
        "webpage-save: abandoned the save over %s; the working copy %s is deleted and the "
        "page is unchanged\n",
        options.page.c_str(), workingFile.c_str());
    return 0;
  }
  const std::vector<std::string> keys = supportingKeys(pack);
  if (!pack.endHandleOverrideSave(true)) {
    discardWorkingCopy(pack, working);
    return fail("cannot put the new folder in place of the old one; " + options.page +
                " is unchanged");
  }
  if (!replaceMainFile(working, page)) {
    return fail("the new folder is in place, but " + workingFile + " cannot replace " +
                options.page + "; the new main file stays " + workingFile);
  }
  std::printf("webpage-save: saved %s over the earlier page (written as %s, then committed)\n",
              options.page.c_str(), workingFile.c_str());
  return printPackage(page, keys, &error) ? 0 : fail(error);
}

// Saves the page that the command line names; the exit code.
int run(int argc, char** argv) {
  Options options;
  if (!parseOptions(webpage_save::utf8Arguments(argc, argv), &options)) {
    (void)std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.help) {
    (void)std::fputs(kUsage, stdout);
    return 0;
  }
  vcore::vx_wstring location;
  std::string error;
  if (!webpage_save::locatePage(options.page, &location, &error)) return fail(error);
  const FilePath page(location, {});
  const webpage_save::Registry registry;
  if (!vellum::File::IsExist(page)) {
    if (options.abandon) {
      return fail("--abandon ends a save over an existing page, and " + options.page +
                  " does not exist");
    }
    return saveNew(options, page);
  }
  return saveOver(options, page);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
