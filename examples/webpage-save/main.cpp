// webpage-save PATH.htm [--abandon] | --recover PATH.htm: saves a small document as a Web page,
// a main HTML file and its companion folder, the way a host's HTML writer does with the vellum
// library's page save; or sets right a save of the page that a crash cut short.
//
// The page save decides where the page is written (beside an existing page under working
// names, a new page under its own), puts both names in place as one and sets right what a crash
// left; this host fills the package, and tells its user what happened, a failure's cause in the
// system's own words.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPack.h>
#include <htmlwriter/pageSave.h>
#include <winport/errors.h>
#include <winport/fileapi.h>

#include "arguments.h"
#include "markup.h"
#include "page.h"
#include "pageLocation.h"
#include "png.h"
#include "reason.h"

namespace {

using namespace vcore::literals;
using vellum::FilePath;
using vellum::HtmlPack;
using vellum::HtmlPart;
using vellum::PageRecovery;
using vellum::PageSave;
using winport::DWORD;

constexpr char kUsage[] =
    "usage: webpage-save PATH.htm [--abandon]\n"
    "       webpage-save --recover PATH.htm\n"
    "\n"
    "Saves a small document as a Web page: PATH.htm and its companion folder PATH.files, put\n"
    "in place together. Over an existing page the save is written under working names beside\n"
    "it, then committed; a save that fails before the new page is in place leaves the earlier\n"
    "page as it was.\n"
    "\n"
    "  --abandon   write the save, then end it without keeping it: the earlier page stays as\n"
    "              it was, and a new page is not made\n"
    "  --recover   save nothing: set right a save of PATH.htm that a crash cut short, and say\n"
    "              what was done\n"
    "  --help      print this text\n";
// The page's texts, in UTF-8 as its charset says.
constexpr char kTitle[] = u8"Quarterly report: Caf\u00e9 M\u00fcller";
constexpr char kAuthor[] = u8"Zo\u00eb \u00c5ngstr\u00f6m";

struct Options {
  std::string page;
  bool abandon = false;
  bool recover = false;
  bool help = false;
};

bool parseOptions(const std::vector<std::string>& args, Options* options) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--abandon") {
      options->abandon = true;
    } else if (arg == "--recover") {
      options->recover = true;
    } else if (options->page.empty() && !arg.empty() && arg[0] != '-') {
      options->page = arg;
    } else {
      return false;
    }
  }
  return options->help || (!options->page.empty() && !(options->abandon && options->recover));
}

std::string utf8(const vcore::vx_wstring& s) { return vcore::to_utf8(s); }

int fail(const std::string& message) {
  (void)std::fprintf(stderr, "webpage-save: %s\n", message.c_str());
  return 1;
}

// "webpage-save: WHAT: " followed by the system's words for `cause`.
int fail(const std::string& what, DWORD cause) {
  return fail(what + ": " + webpage_save::reasonOf(cause));
}

// Writes `bytes` through the part's stream, which this first request hands over with a
// reference of its own. A write taken only in part goes on with the rest, so that what stops it
// is the system's refusal. ERROR_SUCCESS, or the system's cause.
DWORD writePart(HtmlPart* part, const std::string& bytes) {
  using namespace winport;
  IStream* stream = part->getStream();
  if (stream == nullptr) return ERROR_INVALID_HANDLE;
  DWORD cause = ERROR_SUCCESS;
  for (std::size_t done = 0; done < bytes.size();) {
    winport::ULONG written = 0;
    const winport::HRESULT result = stream->Write(
        bytes.data() + done, static_cast<winport::ULONG>(bytes.size() - done), &written);
    done += written;
    if (result != S_OK && written == 0) {
      cause = winport::GetLastError();
      break;
    }
  }
  stream->Release();
  return cause;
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

// Writes the picture, the file list and the main HTML file into the package. ERROR_SUCCESS, or
// the system's cause of the step that failed.
DWORD writePage(HtmlPack& pack, const webpage_save::Page& page, const std::string& png,
                const webpage_save::Picture& chart) {
  HtmlPart* picture = pack.createPart(FilePath(u"image001.png"_vx, {}));
  if (picture == nullptr) return winport::GetLastError();
  HtmlPart* list = pack.createPart(FilePath(u"filelist.xml"_vx, {}));
  if (list == nullptr) return winport::GetLastError();
  const webpage_save::PageLinks links{kTitle,
                                      kAuthor,
                                      utf8(pack.getPackDir().value()),
                                      utf8(picture->path()),
                                      utf8(list->path()),
                                      chart.width,
                                      chart.height};
  DWORD cause = writePart(picture, png);
  if (cause == 0)
    cause = writePart(list, page.fileList(utf8(mainKeyOf(pack)), supportingKeys(pack)));
  if (cause == 0) cause = writePart(pack.mainPart(), page.mainHtml(links));
  return cause;
}

// What a saved page holds, as the package named it: the main file, its folder's final name and
// the keys of the folder's files.
struct Package {
  FilePath page;
  vcore::vx_wstring folder;
  std::vector<std::string> keys;
};

// One line a file of the package with its size.
int printPackage(const Package& package) {
  const FilePath folder = package.page.DirName().Append(package.folder);
  const std::string folderName = utf8(package.folder);
  std::vector<std::pair<std::string, FilePath>> files = {
      {utf8(package.page.BaseName().value()), package.page}};
  for (const std::string& key : package.keys) {
    std::string name = folderName + '/';
    name += key;
    files.emplace_back(std::move(name), folder.Append(vcore::from_utf8(key)));
  }
  std::size_t width = 0;
  for (const auto& file : files) width = std::max(width, file.first.size());
  for (const auto& [name, path] : files) {
    vellum::File file(path, vellum::kPlatformFileOpenExisting | vellum::kPlatformFileRead, nullptr,
                      nullptr);
    if (!file.isValid()) return fail("cannot list " + utf8(path.value()), winport::GetLastError());
    std::printf("  %-*s %8lld bytes\n", static_cast<int>(width), name.c_str(), file.getFileSize());
  }
  return 0;
}

// Ends a save that failed, keeping nothing of it, and says so when even that fails.
void abandonFailedSave(PageSave& save, const std::string& page) {
  using namespace winport;
  if (save.abandon()) return;
  const DWORD cause = winport::GetLastError();
  if (cause == ERROR_INVALID_FUNCTION) {  // the commit had put the new page in place already
    fail("the new page had already replaced the earlier one, and stays");
    return;
  }
  fail("cannot undo the save of " + page, cause);
  fail("the next save of " + page + ", or webpage-save --recover " + page + ", sets it right");
}

int abandonSave(PageSave& save, const Options& options) {
  const std::string working = utf8(save.workingFile().BaseName().value());
  const bool over = save.replacesPage();
  if (!save.abandon()) {
    return fail("cannot abandon the save of " + options.page, winport::GetLastError());
  }
  if (over) {
    std::printf(
        "webpage-save: abandoned the save over %s; the working copy %s is deleted and the "
        "page is unchanged\n",
        options.page.c_str(), working.c_str());
  } else {
    std::printf(
        "webpage-save: abandoned the save of %s as a new page; nothing of the page is kept\n",
        options.page.c_str());
  }
  return 0;
}

// The folder of the page that the command line names, as it names it.
std::string folderOf(const std::string& page) {
  const std::filesystem::path folder = std::filesystem::u8path(page).parent_path();
  return folder.empty() ? "." : folder.u8string();
}

int save(const Options& options, const FilePath& page) {
  using namespace winport;  // the SDK's error codes are macros on Windows
  webpage_save::Page content;
  std::string missing;
  if (!content.load(&missing)) return fail("the name registry lacks \"" + missing + "\"");
  const webpage_save::Picture chart = webpage_save::barChart({45, 70, 90}, 240, 160);
  const std::string png = webpage_save::encodePng(chart);
  const std::string failed = "cannot save " + options.page;
  if (png.empty()) return fail(failed, ERROR_NOT_ENOUGH_MEMORY);

  vellum::Dir folder;
  if (!folder.createDir(page.DirName(), nullptr)) {
    return fail("cannot create the folder " + folderOf(options.page), winport::GetLastError());
  }
  PageSave save;
  if (!save.begin(page)) return fail(failed, winport::GetLastError());
  if (const DWORD cause = writePage(save.pack(), content, png, chart)) {
    fail(failed, cause);
    abandonFailedSave(save, options.page);
    return 1;
  }
  if (options.abandon) return abandonSave(save, options);
  const Package package{page, save.pack().getPackDir().value(), supportingKeys(save.pack())};
  const std::string working = utf8(save.workingFile().BaseName().value());
  const bool over = save.replacesPage();
  if (!save.commit()) {
    fail(failed, winport::GetLastError());
    abandonFailedSave(save, options.page);
    return 1;
  }
  if (over) {
    std::printf("webpage-save: saved %s over the earlier page (written as %s, then committed)\n",
                options.page.c_str(), working.c_str());
  } else {
    std::printf("webpage-save: saved %s as a new page\n", options.page.c_str());
  }
  return printPackage(package);
}

int recover(const Options& options, const FilePath& page) {
  const std::string& name = options.page;
  std::string said;
  switch (PageSave::recover(page)) {
    case PageRecovery::kNothing:
      said = "nothing to set right: no save of " + name + " was left unfinished";
      break;
    case PageRecovery::kRolledBack:
      said = "an unfinished save of " + name + " was undone; the page is as it was before it";
      break;
    case PageRecovery::kCompleted:
      said = "a save of " + name + " that had begun putting the new page in place was finished";
      break;
    case PageRecovery::kFailed:
      return fail("cannot recover " + name, winport::GetLastError());
  }
  std::printf("webpage-save: %s\n", said.c_str());
  return 0;
}

// Saves or recovers the page that the command line names; the exit code.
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
  unsigned long cause = 0;
  if (!webpage_save::locatePage(options.page, &location, &cause)) {
    return fail((options.recover ? "cannot recover " : "cannot save ") + options.page, cause);
  }
  const FilePath page(location, {});
  if (options.recover) return recover(options, page);
  const webpage_save::Registry registry;
  return save(options, page);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    using namespace winport;
    return fail(webpage_save::reasonOf(ERROR_NOT_ENOUGH_MEMORY));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
