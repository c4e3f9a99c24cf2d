// The sample host run as a process: a new save, a save over it, an abandoned save, and the
// failures it must report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempDrive.h"

namespace vellum_test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

struct Outcome {
  int exitCode;
  std::string out, err;
};

class WebpageSaveTest : public DriveTest {
 protected:
  Outcome run(const std::string& args) const {
    const fs::path out = drive_.posix(".stdout"), err = drive_.posix(".stderr");
    const std::string command =
        std::string(WEBPAGE_SAVE_BINARY) + ' ' + args + " >" + out.string() + " 2>" + err.string();
    // The sample host runs as its users run it, from a shell that redirects its output; the
    // command is made of the test's own paths and arguments.
    const int status = std::system(command.c_str());  // NOLINT(cert-env33-c)
    Outcome result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, drive_.read(".stdout"),
                   drive_.read(".stderr")};
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  std::string page() const { return drive_.posix("out/report.htm").string(); }

  // Every file that the listing names exists with the size it gives, and the listing names
  // exactly the package on disk.
  void expectListingMatchesDisk(const std::string& out) const {
    const std::regex line(R"(^  (\S+) +(\d+) bytes$)");
    Names listed;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      listed.insert(m[1]);
      EXPECT_EQ(fs::file_size(drive_.posix("out/" + m[1].str())), std::stoull(m[2])) << text;
    }
    EXPECT_EQ(listed,
              (Names{"report.htm", "report.files/filelist.xml", "report.files/image001.png"}));
    EXPECT_EQ(drive_.names("out"), (Names{"report.files", "report.htm"}));
    EXPECT_EQ(drive_.names("out/report.files"), (Names{"filelist.xml", "image001.png"}));
  }

  // Every href, src and HRef of `file` names a file that exists, relative to `file`.
  void expectLinksResolve(const std::string& file, std::size_t expectedLinks) const {
    const std::string text = drive_.read(file);
    const std::regex link(R"re((?:href|src|HRef)="([^"]+)")re");
    std::size_t links = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it, ++links) {
      EXPECT_TRUE(fs::is_regular_file(drive_.posix(file).parent_path() / (*it)[1].str()))
          << file << " links to " << (*it)[1];
    }
    EXPECT_EQ(links, expectedLinks) << file;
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
           "<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\n",
           "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n",
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n",
           "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\"\n",
           "xmlns=\"http://www.w3.org/TR/REC-html40\">",
           "<link rel=File-List href=\"report.files/filelist.xml\">",
           "<img width=240 height=160 src=\"report.files/image001.png\"",
           "<o:DocumentProperties>",
       }) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
  expectLinksResolve("out/report.htm", 2);

  EXPECT_EQ(drive_.read("out/report.files/filelist.xml"),
            "<xml xmlns:o=\"urn:schemas-microsoft-com:office:office\">\n"
            " <o:MainFile HRef=\"../report.htm\"/>\n"
            " <o:File HRef=\"filelist.xml\"/>\n"
            " <o:File HRef=\"image001.png\"/>\n"
            "</xml>\n");
  expectLinksResolve("out/report.files/filelist.xml", 3);

  const std::string png = drive_.read("out/report.files/image001.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\xf0\0\0\0\xa0", 8)) << "240 by 160";
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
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
      {drive_.posix("blocked/report.htm").string(), 1, "cannot create the directory"},
      {drive_.posix("taken/report.htm").string(), 1, "cannot create"},
      {drive_.posix("partial/report.htm").string(), 1, "cannot create the files"},
      {drive_.posix("over/report.htm").string(), 1, "cannot put the new folder in place"},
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
