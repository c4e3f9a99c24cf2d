// toVerbatimPath: an absolute path read as Windows reads it, then in the verbatim form.
#include "file/verbatimPath.h"

#include <gtest/gtest.h>

#include <string>

#include <support/unitStrings.h>

namespace vellum {
namespace {

using vellum_test::P;
using vellum_test::Show;
using vellum_test::W;

TEST(VerbatimPathTest, AbsolutePathsTakeTheFormOfWhatWindowsNames) {
  const struct {
    std::u16string_view value;
    std::u16string_view verbatim;
  } cases[] = {
      {u"C:\\docs\\report.~1", u"\\\\?\\C:\\docs\\report.~1"},
      {u"c:/docs/report.files/", u"\\\\?\\c:\\docs\\report.files"},
      {u"C:\\\\docs\\\\\\a", u"\\\\?\\C:\\docs\\a"},
      {u"C:\\docs\\.\\a\\.", u"\\\\?\\C:\\docs\\a"},
      {u"C:\\docs\\x\\..\\a", u"\\\\?\\C:\\docs\\a"},
      {u"C:\\..\\..\\docs\\a", u"\\\\?\\C:\\docs\\a"},
      {u"C:\\docs\\a. . ", u"\\\\?\\C:\\docs\\a"},   // the last name's dots and spaces
      {u"C:\\docs.\\a", u"\\\\?\\C:\\docs\\a"},      // an inner name's single dot
      {u"C:\\docs..\\a", u"\\\\?\\C:\\docs..\\a"},   // but not two
      {u"C:\\docs \\a", u"\\\\?\\C:\\docs \\a"},     // nor a space
      {u"C:\\docs\\a\\...", u"\\\\?\\C:\\docs\\a"},  // a last name of dots alone goes
      {u"C:\\docs\\CON", u"\\\\?\\C:\\docs\\CON"},   // a file's name, no device
      {u"\\\\server\\share\\docs\\a", u"\\\\?\\UNC\\server\\share\\docs\\a"},
      {u"//server/share/x/../a", u"\\\\?\\UNC\\server\\share\\a"},
      {u"\\\\server\\share\\..\\..\\a", u"\\\\?\\UNC\\server\\share\\a"},
      {u"\\\\?\\C:\\docs\\a.", u"\\\\?\\C:\\docs\\a."},  // verbatim already
      {u"\\\\?\\UNC\\server\\share\\a", u"\\\\?\\UNC\\server\\share\\a"},
  };
  for (const auto& c : cases) {
    vcore::vx_wstring verbatim;
    ASSERT_TRUE(toVerbatimPath(P(c.value), &verbatim)) << Show(c.value);
    EXPECT_EQ(verbatim, W(c.verbatim)) << Show(c.value);
  }
}

TEST(VerbatimPathTest, OtherPathsAreRefusedAndLeaveTheResultAlone) {
  std::u16string overlong = u"C:\\";
  while (overlong.size() <= 32767) overlong += u"abcdefgh\\";
  // A value the system takes, whose verbatim form, four units longer, it does not.
  std::u16string nearLimit = u"C:\\";
  while (nearLimit.size() < 32766) nearLimit += u'n';
  std::u16string withZero = u"C:\\a";
  withZero += u'\0';
  withZero += u"b";
  const std::u16string cases[] = {
      u"",
      u"report.~1",
      u"docs\\report.~1",
      u"\\docs\\report.~1",  // the current drive's
      u"C:report.~1",        // the drive's current folder's
      u"C:\\",
      u"C:\\docs\\..",
      u"C:\\.\\..\\ . ",
      u"\\\\server\\share",
      u"\\\\server\\share\\",
      u"\\\\server",
      u"\\\\server\\..\\a",
      u"\\\\.\\C:\\a",
      u"//?/C:/a",
      u"\\\\?\\C:\\",
      u"\\\\?\\C:",
      u"\\\\?\\UNC\\server\\share",
      u"\\\\?\\C:\\a*",
      u"C:\\docs\\*.files",
      u"C:\\docs\\a?",
      overlong,
      nearLimit,
      withZero,
  };
  for (const std::u16string& value : cases) {
    vcore::vx_wstring verbatim = W(u"untouched");
    EXPECT_FALSE(toVerbatimPath(P(value), &verbatim)) << Show(value);
    EXPECT_EQ(verbatim, W(u"untouched")) << Show(value);
  }
}

}  // namespace
}  // namespace vellum
