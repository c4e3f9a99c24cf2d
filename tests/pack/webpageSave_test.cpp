// The sample host run as a process: a new save, a save over it, an abandoned save, the failures
// it must explain, and the recovery of a save that a crash cut short.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <htmlwriter/pageSave.h>
#include <winport/errors.h>
#include <winport/testing.h>
#include <zlib.h>

#include "packTestSupport.h"
#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;
// A folder as the host's file system shows it: each file below it by its path, with its bytes;
// each folder by its path and a '/', with nothing. A file given for the folder is the one entry "".
using Tree = std::map<std::string, std::string>;

struct Outcome {
  int exitCode;
  std::string out, err;
};

// The text with its line ends as "\n": a Windows console program ends its lines with "\r\n".
std::string lineEndsOf(std::string text) {
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  return text;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a case of the failure table needs besides its files: a prefix that runs the sample as
// another user, what to undo once the case is done (last first), or why the machine cannot show
// the cause.
struct Scene {
  std::string prefix;
  std::vector<std::function<void()>> undo;
  std::string cannotShow;
};

struct FailureCase {
  const char* cause;
  std::string page;  // relative to the drive; its first folder is where the case plays
  std::function<void(Scene&)> make;
  std::string lead;     // what the message says could not be done; "cannot save PAGE" when empty
  std::string options;  // given after the page
  const char* words;    // Windows' text for the cause's code
};

class WebpageSaveTest : public DriveTest {
 protected:
  // Runs the sample with `args`, after `prefix` (which may run it as another user).
  Outcome run(const std::string& args, const std::string& prefix = "") const {
    const fs::path out = drive_.posix(".stdout"), err = drive_.posix(".stderr");
    // The sample host runs as its users run it, from a shell that redirects its output.
    const std::string command = prefix + std::string(WEBPAGE_SAVE_BINARY) + ' ' + args + " >" +
                                out.u8string() + " 2>" + err.u8string();
    Outcome result{runShellCommand(command), lineEndsOf(drive_.read(".stdout")),
                   lineEndsOf(drive_.read(".stderr"))};
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  // `rel` on the drive as the sample is given it.
  std::string at(const std::string& rel) const { return drive_.posix(rel).u8string(); }
  std::string page() const { return at("out/report.htm"); }

  Tree treeOf(const std::string& rel) const {
    const fs::path root = drive_.posix(rel);
    if (fs::is_regular_file(root)) return {{"", bytesOf(root)}};
    Tree tree;
    if (!fs::is_directory(root)) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().lexically_relative(root).generic_u8string();
      tree[entry.is_directory() ? name + '/' : name] =
          entry.is_directory() ? std::string() : bytesOf(entry.path());
    }
    return tree;
  }

  // The page report.htm in `folder` as an earlier save left it.
  void writeEarlierPage(const std::string& folder) const {
    drive_.write(folder + "/report.htm", "earlier page");
    drive_.write(folder + "/report.files/image001.png", "earlier png");
  }

  // The first line of `err` says "webpage-save: LEAD: WORDS". Wine has texts of its own for the
  // codes, so under Wine any reason does.
  static void expectSaid(const std::string& err, const std::string& lead, const char* words) {
    const std::string said = "webpage-save: " + lead + ": ";
    const std::string line = err.substr(0, err.find('\n'));
    if (runningUnderWine()) {
      EXPECT_EQ(line.rfind(said, 0), 0u) << err;
      EXPECT_GT(line.size(), said.size()) << "no reason follows: " << err;
    } else {
      EXPECT_EQ(line, said + words);
    }
  }

  void makeReadOnly(Scene& scene, const std::string& rel) const {
    const fs::path file = drive_.posix(rel);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write;
    fs::permissions(file, writable, fs::perm_options::remove);
    scene.undo.push_back(
        [file, writable] { fs::permissions(file, writable, fs::perm_options::add); });
  }

  // Takes the right to write `folder` from the user that the sample runs as: the test's own
  // user, or the user nobody when the test runs as root, who may write anything.
  void refuseWrites(Scene& scene, const std::string& folder) const {
#if defined(_WIN32)
    (void)folder;
    scene.cannotShow =
        "Windows keeps a folder from a user through its access control list, which this test "
        "does not set, and Wine keeps none";
#else
    const fs::path path = drive_.posix(folder);
    const fs::perms writes =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, writes, fs::perm_options::remove);
    scene.undo.push_back(
        [path] { fs::permissions(path, fs::perms::owner_write, fs::perm_options::add); });
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || runShellCommand("command -v setpriv >/dev/null") != 0) {
      scene.cannotShow =
          "the test runs as root, who writes any folder, and has no setpriv and user nobody to "
          "run the sample as";
      return;
    }
    scene.prefix = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                   " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
    // The drive's folder is the test's alone; nobody must pass through it to the page.
    const fs::path root = drive_.root();
    const fs::perms rootPerms = fs::status(root).permissions();
    fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
    scene.undo.push_back([root, rootPerms] { fs::permissions(root, rootPerms); });
    if (runShellCommand(scene.prefix + "test -r " + shellQuoted(path.u8string()) + " -a -x " +
                        shellQuoted(WEBPAGE_SAVE_BINARY)) != 0) {
      scene.cannotShow = "the user nobody cannot reach the test's folder or the sample";
    }
#endif
  }

  // Mounts a small file system at `folder`, writes the earlier page into it, and fills it but
  // for `pagesLeft` pages of the file system's size.
  void fillDisk(Scene& scene, const std::string& folder, unsigned long pagesLeft) const {
#if defined(_WIN32)
    (void)folder;
    (void)pagesLeft;
    scene.cannotShow = "a small file system to fill is mounted through POSIX's mount";
#else
    const fs::path path = drive_.posix(folder);
    fs::create_directories(path);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0) {
      scene.cannotShow = std::string("a small file system cannot be mounted here (") +
                         std::strerror(errno) + "): mounting takes root";
      return;
    }
    scene.undo.push_back([path] { ::umount2(path.c_str(), MNT_DETACH); });
    writeEarlierPage(folder);
    struct statvfs room {};
    if (::statvfs(path.c_str(), &room) == 0 && room.f_bavail > pagesLeft) {
      std::ofstream(path / "filler", std::ios::binary)
          << std::string((room.f_bavail - pagesLeft) * room.f_bsize, 'x');
    }
    if (::statvfs(path.c_str(), &room) != 0 || room.f_bavail != pagesLeft) {
      scene.cannotShow = "the small file system did not fill as planned";
    }
#endif
  }

  // A save of the page, over the earlier page when `over`, that a crash cut short: from the
  // first call of its commit after which the folder shows what `shows` looks for, every call is
  // refused, undoing included, as if the process had stopped there. False when no call of the
  // commit leaves that.
  bool crashSave(bool over, const std::function<bool()>& shows) const {
    using namespace winport;
    for (unsigned long n = 1;; ++n) {
      fs::remove_all(drive_.posix("out"));
      drive_.mkdir("out");
      if (over) writeEarlierPage("out");
      bool committed = false;
      {
        vellum::PageSave save;
        if (!save.begin(vellum::FilePath(drive_.win("out\\report.htm"), {}))) return false;
        if (!WriteThroughStream(save.pack().mainPart(), "new page") ||
            !WriteThroughStream(save.pack().createPart(P("image001.png")), "new png")) {
          return false;
        }
        winport::testing::failAllCallsFrom(n, ERROR_IO_DEVICE);
        committed = save.commit();
      }  // its abandon is refused as well
      winport::testing::reset();
      if (committed) return false;
      if (shows()) return true;
    }
  }

  // Every file that the listing names exists with the size it gives, and the listing names
  // exactly the package of the page `stem`.htm in `dir` on disk.
  void expectListingMatchesDisk(const std::string& out, const std::string& dir = "out",
                                const std::string& stem = "report") const {
    const std::regex line(R"(^  (\S+) +(\d+) bytes$)");
    Names listed;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      listed.insert(m[1]);
      EXPECT_EQ(fs::file_size(drive_.posix(dir + "/" + m[1].str())), std::stoull(m[2])) << text;
    }
    const std::string folder = stem + ".files";
    EXPECT_EQ(listed, (Names{stem + ".htm", folder + "/filelist.xml", folder + "/image001.png"}));
    EXPECT_EQ(drive_.names(dir), (Names{folder, stem + ".htm"}));
    EXPECT_EQ(drive_.names(dir + "/" + folder), (Names{"filelist.xml", "image001.png"}));
  }

  // Every href, src and HRef of `file` names a file that exists, relative to `file`.
  void expectLinksResolve(const std::string& file, std::size_t expectedLinks) const {
    const std::string text = drive_.read(file);
    const std::regex link(R"re((?:href|src|HRef)="([^"]+)")re");
    std::size_t links = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it, ++links) {
      EXPECT_TRUE(
          fs::is_regular_file(drive_.posix(file).parent_path() / fs::u8path((*it)[1].str())))
          << file << " links to " << (*it)[1];
    }
    EXPECT_EQ(links, expectedLinks) << file;
  }

  // The page as the dialect writes it: CR LF line ends only; namespaces declared exactly for
  // the prefixes that the page uses; each <xml> block inside a conditional comment that
  // browsers skip.
  static void expectDialectForm(const std::string& html) {
    for (std::size_t at = html.find('\n'); at != std::string::npos; at = html.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && html[at - 1] == '\r') << "a bare line feed at byte " << at;
    }
    const std::regex declaration(R"(xmlns:(\w+)=)"), use(R"(</?(\w+):\w)");
    Names declared, used;
    for (std::sregex_iterator it(html.begin(), html.end(), declaration), end; it != end; ++it) {
      declared.insert((*it)[1]);
    }
    for (std::sregex_iterator it(html.begin(), html.end(), use), end; it != end; ++it) {
      used.insert((*it)[1]);
    }
    EXPECT_EQ(declared, used);
    std::size_t blocks = 0;
    for (std::size_t at = html.find("<xml>"); at != std::string::npos;
         at = html.find("<xml>", at + 1), ++blocks) {
      const std::string opener = "<!--[if gte mso 9]>";
      EXPECT_TRUE(at >= opener.size() &&
                  html.compare(at - opener.size(), opener.size(), opener) == 0)
          << "the <xml> block at byte " << at << " is outside a conditional comment";
      const std::size_t close = html.find("</xml>", at);
      ASSERT_NE(close, std::string::npos);
      EXPECT_EQ(html.compare(close, 18, "</xml><![endif]-->"), 0);
    }
    EXPECT_EQ(blocks, 1u);
  }

  // A 240 by 160 RGB picture whose data zlib compresses and that decodes to one filtered row
  // a line, white in the top corner.
  static void expectChartPng(const std::string& png) {
    ASSERT_GT(png.size(), 45u);
    EXPECT_EQ(png.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\xf0\0\0\0\xa0", 8)) << "240 by 160";
    EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
    const std::size_t idat = 8 + 25;  // signature, then the IHDR chunk
    ASSERT_EQ(png.compare(idat + 4, 4, "IDAT"), 0);
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(png[idat]) << 24 |
                                                 static_cast<unsigned char>(png[idat + 1]) << 16 |
                                                 static_cast<unsigned char>(png[idat + 2]) << 8 |
                                                 static_cast<unsigned char>(png[idat + 3]));
    EXPECT_LT(length, 4096u) << "the picture's data is compressed";
    const std::size_t stride = 1 + 240 * 3;
    std::string rows(160 * stride + 1, '\x7f');
    uLongf decoded = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &decoded,
                         reinterpret_cast<const Bytef*>(png.data() + idat + 8),
                         static_cast<uLong>(length)),
              Z_OK);
    ASSERT_EQ(decoded, 160 * stride);
    for (std::size_t row = 0; row < 160; ++row) {
      ASSERT_EQ(rows[row * stride], '\0') << "row " << row << " has filter type None";
    }
    EXPECT_EQ(rows.substr(1, 3), "\xff\xff\xff");
  }
};

TEST_F(WebpageSaveTest, ANewSaveWritesALinkedPageAndListsIt) {
  const Outcome r = run(page());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("saved " + page() + " as a new page"), std::string::npos) << r.out;
  expectListingMatchesDisk(r.out);

  const std::string html = drive_.read("out/report.htm");
  for (const char* expected : {
           "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
           "xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n",
           "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n",
           "<meta name=Generator content=webpage-save>\r\n",
           "<title>Quarterly report: Caf\xc3\xa9 M\xc3\xbcller</title>",
           "<link rel=File-List href=\"report.files/filelist.xml\">",
           "<img width=240 height=160 src=\"report.files/image001.png\"",
           "<!--[if gte mso 9]><xml>\r\n <o:DocumentProperties>\r\n"
           "  <o:Author>Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m</o:Author>\r\n",
           "</o:DocumentProperties>\r\n</xml><![endif]-->\r\n</head>",
       }) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
  expectDialectForm(html);
  expectLinksResolve("out/report.htm", 2);

  const std::string fileList = drive_.read("out/report.files/filelist.xml");
  EXPECT_EQ(fileList,
            "<xml xmlns:o=\"urn:schemas-microsoft-com:office:office\">\r\n"
            " <o:MainFile HRef=\"../report.htm\"/>\r\n"
            " <o:File HRef=\"filelist.xml\"/>\r\n"
            " <o:File HRef=\"image001.png\"/>\r\n"
            "</xml>\r\n");
  expectLinksResolve("out/report.files/filelist.xml", 3);

  expectChartPng(drive_.read("out/report.files/image001.png"));
}

TEST_F(WebpageSaveTest, HelpPrintsUsageToStandardOutput) {
  for (const std::string& args :
       {std::string("--help"), std::string("-h"), page() + " --help",
        std::string("--abandon --help"), "--recover " + page() + " --help"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: webpage-save PATH.htm [--abandon]\n"
                          "       webpage-save --recover PATH.htm\n",
                          0),
              0u)
        << args << ": " << r.out;
    for (const char* option : {"  --abandon ", "  --recover ", "  --help "}) {
      EXPECT_NE(r.out.find(option), std::string::npos) << args << ": " << option;
    }
    EXPECT_EQ(r.err, "") << args;
  }
  EXPECT_FALSE(drive_.exists("out")) << "asking for help saves nothing";
}

TEST_F(WebpageSaveTest, PagePathsOutsideAsciiGoEndToEnd) {
  const std::string dir =
      "out/\xc3\x9c"
      "berblick";                               // Überblick
  const std::string stem = "Bericht-\xc3\x9f";  // Bericht-ß
  const std::string page = dir + "/" + stem + ".htm";
  const std::string list = dir + "/" + stem + ".files/filelist.xml";
  const std::string mainFile = "<o:MainFile HRef=\"../" + stem + ".htm\"/>";
  const std::string path = drive_.posix(page).u8string();
  for (const char* save : {"as a new page", "over the earlier page"}) {
    const Outcome r = run(shellQuoted(path));
    ASSERT_EQ(r.exitCode, 0) << save << ": " << r.err;
    EXPECT_NE(r.out.find("saved " + path + " " + save), std::string::npos) << r.out;
    expectListingMatchesDisk(r.out, dir, stem);
    expectLinksResolve(page, 2);
    expectLinksResolve(list, 3);
    EXPECT_NE(drive_.read(list).find(mainFile), std::string::npos);
  }
}

TEST_F(WebpageSaveTest, ASecondRunCommitsOverTheFirst) {
  ASSERT_EQ(run(page()).exitCode, 0);
  drive_.write("out/report.htm", "earlier page");
  drive_.write("out/report.files/stale.css", "earlier style");

  const Outcome r = run(page());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("over the earlier page (written as report~1.htm"), std::string::npos)
      << r.out;
  expectListingMatchesDisk(r.out);  // stale.css went with the old folder; no working copy is left
  EXPECT_NE(drive_.read("out/report.htm").find("<html"), std::string::npos);
  expectLinksResolve("out/report.htm", 2);
}

#if !defined(_WIN32)
// The committed main file takes the earlier one's place in one step: no moment of the save
// leaves the folder without report.htm, not even between a removal and a move. Watched with
// inotify, so on POSIX only.
TEST_F(WebpageSaveTest, ASaveOverNeverLeavesThePageWithoutItsMainFile) {
  ASSERT_EQ(run(page()).exitCode, 0);
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(inotify_add_watch(watcher, drive_.posix("out").c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
            0);

  const Outcome r = run(page());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> events;  // what happened to report.htm, in order
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && std::string(event->name) == "report.htm") {
        if (event->mask & IN_CREATE) events.push_back("created");
        if (event->mask & IN_DELETE) events.push_back("deleted");
        if (event->mask & IN_MOVED_FROM) events.push_back("moved away");
        if (event->mask & IN_MOVED_TO) events.push_back("moved in");
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watcher);
  EXPECT_EQ(events, std::vector<std::string>{"moved in"});
  expectListingMatchesDisk(r.out);
}
#endif  // !_WIN32

TEST_F(WebpageSaveTest, AnAbandonedSaveLeavesTheEarlierPage) {
  ASSERT_EQ(run(page()).exitCode, 0);
  drive_.write("out/report.htm", "earlier page");
  drive_.write("out/report.files/stale.css", "earlier style");
  const Tree before = treeOf("out");

  const Outcome r = run(page() + " --abandon");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "webpage-save: abandoned the save over " + page() +
                       "; the working copy report~1.htm is deleted and the page is unchanged\n");
  EXPECT_EQ(treeOf("out"), before);
}

TEST_F(WebpageSaveTest, AnAbandonedNewPageLeavesNothingOfIt) {
  const Outcome r = run(page() + " --abandon");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "webpage-save: abandoned the save of " + page() +
                       " as a new page; nothing of the page is kept\n");
  EXPECT_EQ(treeOf("out"), Tree{});
}

TEST_F(WebpageSaveTest, AWrongCommandLinePrintsTheUsage) {
  for (const std::string& args :
       {std::string(), page() + " --bogus", page() + " " + page(), std::string("--recover"),
        std::string("--abandon"), "--recover " + page() + " --abandon"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.err.rfind("usage: webpage-save PATH.htm [--abandon]\n", 0), 0u) << args;
    EXPECT_EQ(r.out, "") << args;
  }
  EXPECT_FALSE(drive_.exists("out"));
}

// Each failure exits 1 saying what could not be done and why, in Windows' words for the code the
// library left, and loses nothing: the folder where the page goes is as it was, byte for byte,
// with no working copy or record of the save beside the earlier page.
TEST_F(WebpageSaveTest, AFailureSaysItsCauseAndLosesNothing) {
  const std::string longName(300, 'x');
  // The companion folder's files reach MAX_PATH (260 units), which the library counts itself
  // where the system does not (Wine): from W:\ on POSIX, where the page's folder is the drive,
  // and from T:\out\ on Windows.
  const std::string nameOfLongFiles(238, 'y');
  const std::vector<FailureCase> cases = {
      {"a folder the user may not write", "locked/report.htm",
       [this](Scene& scene) {
         writeEarlierPage("locked");
         refuseWrites(scene, "locked");
       },
       "", "", "Access is denied."},
      {"a folder under the main file's name", "out/report.htm",
       [this](Scene&) { drive_.write("out/report.htm/kept.txt", "a file of the folder"); }, "", "",
       "Access is denied."},
      {"a read-only earlier main file", "out/report.htm",
       [this](Scene& scene) {
         writeEarlierPage("out");
         makeReadOnly(scene, "out/report.htm");
       },
       "", "", "Access is denied."},
      {"a file under the companion folder's name", "out/report.htm",
       [this](Scene&) {
         drive_.write("out/report.htm", "earlier page");
         drive_.write("out/report.files", "a file where the folder goes");
       },
       "", "", "Cannot create a file when that file already exists."},
      {"a file where the page's folder must be", "blocked/report.htm",
       [this](Scene&) { drive_.write("blocked", "a file where the folder goes"); },
       "cannot create the folder " + at("blocked"), "",
       "Cannot create a file when that file already exists."},
      {"a ? in the name", "out/a?b.htm", [this](Scene&) { writeEarlierPage("out"); }, "", "",
       "The filename, directory name, or volume label syntax is incorrect."},
      {"a device's name", "out/CON.htm", [this](Scene&) { writeEarlierPage("out"); }, "", "",
       "The filename, directory name, or volume label syntax is incorrect."},
      {"a device's name with a further extension", "out/aux.txt.htm",
       [this](Scene&) { writeEarlierPage("out"); }, "", "",
       "The filename, directory name, or volume label syntax is incorrect."},
      {"a name longer than any system takes", "out/" + longName + ".htm",
       [this](Scene&) { writeEarlierPage("out"); }, "", "",
       "The filename or extension is too long."},
      {"a name whose folder's files pass MAX_PATH", "out/" + nameOfLongFiles + ".htm",
       [this](Scene&) { writeEarlierPage("out"); }, "", "",
       "The filename or extension is too long."},
      {"a full disk", "full/report.htm", [this](Scene& scene) { fillDisk(scene, "full", 0); }, "",
       "", "There is not enough space on the disk."},
      {"a disk that fills while the page is written", "full/report.htm",
       [this](Scene& scene) { fillDisk(scene, "full", 1); }, "", "",
       "There is not enough space on the disk."},
      {"a file under the record's name that is no record", "out/report.htm",
       [this](Scene&) {
         writeEarlierPage("out");
         drive_.write("out/report.~save", "a file of the user's");
       },
       "", "", "The file exists."},
      {"a file under the record's name that is no record, recovered", "out/report.htm",
       [this](Scene&) {
         writeEarlierPage("out");
         drive_.write("out/report.~save", "a file of the user's");
       },
       "cannot recover " + at("out/report.htm"), " --recover", "The file exists."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.cause);
    Scene scene;
    c.make(scene);
    const std::string folder = c.page.substr(0, c.page.find('/'));
    if (scene.cannotShow.empty()) {
      const Tree before = treeOf(folder);
      const Outcome r = run(shellQuoted(at(c.page)) + c.options, scene.prefix);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_EQ(r.out, "");
      expectSaid(r.err, c.lead.empty() ? "cannot save " + at(c.page) : c.lead, c.words);
      EXPECT_EQ(treeOf(folder), before);
    } else {
      std::cout << "Skipped: " << c.cause << ": " << scene.cannotShow << '\n';
    }
    for (auto undo = scene.undo.rbegin(); undo != scene.undo.rend(); ++undo) (*undo)();
    fs::remove_all(drive_.posix(folder));
  }
}

// --recover sets right what a crash left of a save, from the save's record, and says which of
// the three it found: nothing to do, a save undone, a save finished. Afterwards the page is whole,
// the earlier or the new, with nothing of the save beside it.
TEST_F(WebpageSaveTest, RecoverSaysWhatItSetRight) {
  const Tree earlier = {{"report.files/", ""},
                        {"report.files/image001.png", "earlier png"},
                        {"report.htm", "earlier page"}};
  const Tree saved = {
      {"report.files/", ""}, {"report.files/image001.png", "new png"}, {"report.htm", "new page"}};
  const std::string p = page();
  const struct {
    const char* state;
    std::function<bool()> make;  // false when the state cannot be made
    std::string said;
    Tree after;
  } cases[] = {
      {"a page that no save left unfinished",
       [this] {
         writeEarlierPage("out");
         return true;
       },
       "nothing to set right: no save of " + p + " was left unfinished", earlier},
      {"a save over the page cut short while it was written",
       [this] {
         return crashSave(true, [this] {
           return drive_.exists("out/report~1.htm") && !drive_.exists("out/report.~1");
         });
       },
       "an unfinished save of " + p + " was undone; the page is as it was before it", earlier},
      {"a commit cut short with the earlier folder set aside",
       [this] {
         return crashSave(true, [this] {
           return drive_.exists("out/report~1.htm") && drive_.exists("out/report.~1");
         });
       },
       "an unfinished save of " + p + " was undone; the page is as it was before it", earlier},
      {"a commit cut short once the main file was replaced",
       [this] {
         return crashSave(true, [this] {
           return !drive_.exists("out/report~1.htm") && drive_.exists("out/report.~save");
         });
       },
       "a save of " + p + " that had begun putting the new page in place was finished", saved},
      {"a new page's save cut short while it was written",
       [this] { return crashSave(false, [this] { return drive_.exists("out/report.~save"); }); },
       "an unfinished save of " + p + " was undone; the page is as it was before it", Tree{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    fs::remove_all(drive_.posix("out"));
    drive_.mkdir("out");
    ASSERT_TRUE(c.make());
    const Outcome r = run(shellQuoted(p) + " --recover");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "webpage-save: " + c.said + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(treeOf("out"), c.after);
  }
}

}  // namespace
}  // namespace vellum_test
