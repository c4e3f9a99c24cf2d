// The POSIX side of paths: the drive table, names as the POSIX file system spells them (letter
// case kept, UTF-16 as WTF-8) and paths without a drive.
#include <winport/drives.h>
#include <winport/fileapi.h>

#include <filesystem>

#include "winport/winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class DriveTableTest : public WinportTest {};

TEST_F(DriveTableTest, LetterCaseIsSignificant) {
  drive_.write("Name.txt", "x");
  EXPECT_NE(winport::GetFileAttributesW(path("Name.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetFileAttributesW(path("name.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_FILE_NOT_FOUND);
  // The drive letter itself is not.
  EXPECT_NE(winport::GetFileAttributesW(W("t:\\Name.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DriveTableTest, NamesGoToUtf8AndLoneSurrogatesSurvive) {
  vcore::vx_wstring name = path("");
  name += vcore::vx_wstring{0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0xD800, 'x'};
  Handle h(winport::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(h.valid());
  const std::string expected =
      vcore::to_utf8(vcore::vx_wstring{0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0xD800, 'x'});
  EXPECT_TRUE(std::filesystem::exists(drive_.root() / expected));
  EXPECT_TRUE(drive_.exists("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xED\xA0\x80x"));
}

TEST_F(DriveTableTest, PathsWithoutDriveArePosixPaths) {
  drive_.write("sub/a.txt", "x");
  std::string rooted = (drive_.root() / "sub" / "a.txt").string();
  for (char& c : rooted) c = c == '/' ? '\\' : c;
  EXPECT_NE(winport::GetFileAttributesW(W(rooted).c_str()), INVALID_FILE_ATTRIBUTES) << rooted;

  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(drive_.posix("sub"));
  EXPECT_NE(winport::GetFileAttributesW(W("a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(winport::GetFileAttributesW(W(".\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(winport::GetFileAttributesW(W("..\\sub\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  std::filesystem::current_path(before);
}

// The current directory's names are the file system's own: a relative path starts from them
// as they are, while what the caller typed still follows the Windows rules.
TEST_F(DriveTableTest, RelativePathsStartFromTheCurrentDirectoryAsNamed) {
  struct Case {
    std::string cwd;  // below the drive's directory
    std::string win;
    DWORD error;  // ERROR_SUCCESS when the file at cwd/f.txt is found
  } cases[] = {
      {"dot.", "f.txt", ERROR_SUCCESS},
      {"space ", "f.txt", ERROR_SUCCESS},
      {"a:b", "f.txt", ERROR_SUCCESS},
      {"a:b", "..\\a:b\\f.txt", ERROR_INVALID_NAME},  // typed by the caller
      {"q?", ".\\f.txt", ERROR_SUCCESS},
      {"\xE9t\xE9", "f.txt", ERROR_SUCCESS},  // bytes that are no UTF-8 stay as they are
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    drive_.write(c.cwd + "/f.txt", "x");
    std::filesystem::current_path(drive_.posix(c.cwd));
    const DWORD attributes = winport::GetFileAttributesW(W(c.win).c_str());
    const DWORD error =
        attributes == INVALID_FILE_ATTRIBUTES ? winport::GetLastError() : ERROR_SUCCESS;
    std::filesystem::current_path(before);
    EXPECT_EQ(error, c.error) << "'" << c.cwd << "' " << c.win;
  }
}

// A drive's mapped directory belongs to the host: it takes no attributes through winport.
TEST_F(DriveTableTest, ADrivesRootTakesNoAttributes) {
  const auto mode = std::filesystem::status(drive_.root()).permissions();
  for (const char* root : {"T:\\", "T:", "\\\\?\\T:\\"}) {
    EXPECT_FALSE(winport::SetFileAttributesW(W(root).c_str(), FILE_ATTRIBUTE_READONLY)) << root;
    EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED) << root;
  }
  EXPECT_EQ(std::filesystem::status(drive_.root()).permissions(), mode);
}

TEST_F(DriveTableTest, DriveTableMapsReplacesAndForgets) {
  vellum_test::TempDrive other('Q');
  other.write("q.txt", "x");
  drive_.write("t.txt", "x");
  EXPECT_NE(winport::GetFileAttributesW(W("q:\\q.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_TRUE(mapDrive('q', drive_.root().c_str()));  // either case, replacing the mapping
  EXPECT_NE(winport::GetFileAttributesW(W("Q:\\t.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_FALSE(mapDrive('Q', (drive_.root() / "missing").c_str()));
  EXPECT_FALSE(mapDrive('1', drive_.root().c_str()));
  EXPECT_FALSE(mapDrive('Q', nullptr));
  EXPECT_NE(winport::GetFileAttributesW(W("Q:\\t.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  unmapDrive('q');
  EXPECT_EQ(winport::GetFileAttributesW(W("Q:\\t.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace winport_test
