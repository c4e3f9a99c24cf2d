// The sample host run as a process: a new save, a save over it, an abandoned save, and the
// failures it must report.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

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

class WebpageSaveTest : public DriveTest {
 protected:
  Outcome run(const std::string& args) const {
    const fs::path out = drive_.posix(".stdout"), err = drive_.posix(".stderr");
    // The sample host runs as its users run it, from a shell that redirects its output.
    const std::string command = std::string(WEBPAGE_SAVE_BINARY) + ' ' + args + " >" +
                                out.u8string() + " 2>" + err.u8string();
    Outcome result{runShellCommand(command), lineEndsOf(drive_.read(".stdout")),
                   lineEndsOf(drive_.read(".stderr"))};
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  std::string page() const { return drive_.posix("out/report.htm").u8string(); }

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
  for (const std::string& args : {std::string("--help"), std::string("-h"), page() + " --help",
                                  std::string("--abandon --help")}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: webpage-save PATH.htm [--abandon]\n", 0), 0u)
        << args << ": " << r.out;
    EXPECT_NE(r.out.find("--abandon"), std::string::npos) << args;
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

  const Outcome r = run(page() + " --abandon");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("abandoned the save over " + page()), std::string::npos) << r.out;
  EXPECT_EQ(drive_.read("out/report.htm"), "earlier page");
  EXPECT_EQ(drive_.names("out"), (Names{"report.files", "report.htm"}));
  EXPECT_EQ(drive_.names("out/report.files"), (Names{"filelist.xml", "image001.png", "stale.css"}));
}

TEST_F(WebpageSaveTest, FailuresExitNonZeroWithAMessage) {
  drive_.write("blocked", "a file where a directory should be");
  drive_.write("taken/report.files", "a file where the folder goes");
  drive_.mkdir("partial/report.files/image001.png");
  drive_.write("over/report.htm", "earlier page");
  drive_.write("over/report.files", "a file where the folder goes");
  struct Case {
    std::string args;
    int exitCode;
    std::string message;
  } cases[] = {
      {"", 2, "usage: webpage-save PATH.htm [--abandon]"},
      {page() + " --bogus", 2, "usage:"},
      {page() + " " + page(), 2, "usage:"},
      {page() + " --abandon", 1, "--abandon ends a save over an existing page"},
      {drive_.posix("blocked/report.htm").u8string(), 1, "cannot create the directory"},
      {drive_.posix("taken/report.htm").u8string(), 1, "cannot create"},
      {drive_.posix("partial/report.htm").u8string(), 1, "cannot create the files"},
      {drive_.posix("over/report.htm").u8string(), 1, "cannot put the new folder in place"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  EXPECT_FALSE(drive_.exists("out/report.htm"));
  EXPECT_EQ(drive_.names("taken"), (Names{"report.files"}))
      << "a failed new save leaves no main file";
  EXPECT_EQ(drive_.read("taken/report.files"), "a file where the folder goes");
  EXPECT_EQ(drive_.names("partial"), (Names{"report.files"})) << "a folder there before is kept";
  EXPECT_EQ(drive_.read("over/report.htm"), "earlier page");
  EXPECT_EQ(drive_.names("over"), (Names{"report.files", "report.htm"}))
      << "no working copy is left";
}

}  // namespace
}  // namespace vellum_test
