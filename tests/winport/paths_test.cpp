// How Windows paths reach the file system: separators, drives, lexical normalisation, forbidden
// names and the MAX_PATH limits.
#include <winport/drives.h>
#include <winport/fileapi.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

class PathTest : public WinportTest {};

// Each spelling creates a directory; `made` is where it lands, relative to the drive's root.
TEST_F(PathTest, SpellingsResolveInsideTheDrive) {
  struct Case {
    std::string win;  // appended to "T:"
    std::string made;
  } cases[] = {
      {"\\a", "a"},
      {"/a", "a"},
      {"a", "a"},  // "T:a" is relative to the drive's current directory, its root
      {"\\\\\\a", "a"},
      {"\\base\\.\\a", "base/a"},
      {"\\base\\sub\\..\\a", "base/a"},
      {"\\..\\a", "a"},
      {"\\..\\..\\..\\base\\..\\..\\a", "a"},
      {"..\\..\\a", "a"},
      {"\\base/a\\", "base/a"},
      {"\\a.", "a"},
      {"\\a. . ..", "a"},
      {"\\a   ", "a"},
      {"\\base.\\a", "base/a"},  // an inner name loses a single trailing dot
      {"\\base\\a.b", "base/a.b"},
      {"\\base\\ a", "base/ a"},  // leading spaces stay
  };
  for (const Case& c : cases) {
    drive_.mkdir("base");
    EXPECT_TRUE(winport::CreateDirectoryW(W("T:" + c.win).c_str(), nullptr))
        << c.win << " error " << winport::GetLastError();
    EXPECT_TRUE(drive_.isDir(c.made)) << c.win;
    std::filesystem::remove_all(drive_.posix(c.made));
  }
}

TEST_F(PathTest, ALastNameOfDotsOnlyIsTheDirectoryItself) {
  drive_.mkdir("base");
  for (const char* win : {"T:\\base\\...", "T:\\base\\. .", "T:\\base\\x\\.."}) {
    EXPECT_FALSE(winport::CreateDirectoryW(W(win).c_str(), nullptr)) << win;
    EXPECT_EQ(winport::GetLastError(), ERROR_ALREADY_EXISTS) << win;
  }
}

TEST_F(PathTest, InnerNamesKeepTrailingSpacesAndDoubleDots) {
  drive_.mkdir("base");
  struct Case {
    std::string win;
  } cases[] = {{"T:\\base..\\x"}, {"T:\\base \\x"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(winport::CreateDirectoryW(W(c.win).c_str(), nullptr)) << c.win;
    EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND) << c.win;
  }
}

struct PathErrorCase {
  std::string win;
  DWORD error;
};

// GetFileAttributesW fails on each name with its error; the drive holds file.txt and dir.
void expectAttributeErrors(const std::vector<PathErrorCase>& cases) {
  for (const PathErrorCase& c : cases) {
    winport::SetLastError(0);
    EXPECT_EQ(winport::GetFileAttributesW(W(c.win).c_str()), INVALID_FILE_ATTRIBUTES) << c.win;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.win;
  }
}

TEST_F(PathTest, PathErrorsComeFromThePathAlone) {
  drive_.write("file.txt", "x");
  drive_.mkdir("dir");
  expectAttributeErrors({
      {"", ERROR_PATH_NOT_FOUND},
      {"T:\\a<b", ERROR_INVALID_NAME},
      {"T:\\a>b", ERROR_INVALID_NAME},
      {"T:\\a\"b", ERROR_INVALID_NAME},
      {"T:\\a|b", ERROR_INVALID_NAME},
      {"T:\\a?b", ERROR_INVALID_NAME},
      {"T:\\*.*", ERROR_INVALID_NAME},
      {"T:\\a\x01"
       "b",
       ERROR_INVALID_NAME},
      {"T:\\a\x1f", ERROR_INVALID_NAME},
      {"T:\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"T:\\missing\\a.txt", ERROR_PATH_NOT_FOUND},
      {"T:\\file.txt\\a.txt", ERROR_PATH_NOT_FOUND},  // a file on the way
      {"T:\\dir\\missing\\", ERROR_FILE_NOT_FOUND},
  });
  EXPECT_EQ(winport::GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(PathTest, NamesOutsideTheDrivesAndMalformedNamesFailByTheirForm) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 2 for a missing drive (Windows 3), 66 for an unreachable server (Windows 53), "
      "2 or 66 for `\\\\.\\`, stream (`a:b`) and over-long names that Windows "
      "refuses with 123, and 3 for a file's name ending in a separator (Windows 123)");
  drive_.write("file.txt", "x");
  drive_.mkdir("dir");
  expectAttributeErrors({
      {"Q:\\a.txt", ERROR_PATH_NOT_FOUND},  // an unmapped drive
      {"\\\\server\\share\\a.txt", ERROR_BAD_NETPATH},
      {"//server/share", ERROR_BAD_NETPATH},
      {"\\\\.\\nul", ERROR_INVALID_NAME},
      {"T:\\a:b", ERROR_INVALID_NAME},
      {"T:\\" + std::string(256, 'n'), ERROR_INVALID_NAME},
      {"T:\\file.txt\\", ERROR_INVALID_NAME},  // a separator after a file's name
  });
}

TEST_F(PathTest, MaxPathCountsTheResolvedWindowsForm) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine enforces neither MAX_PATH (260) nor the 248-unit limit on a directory's name");
  // "T:\" + name: 259 units is the longest file path, 247 the longest new directory.
  const std::string dir = std::string(200, 'd');
  drive_.mkdir(dir);
  struct Case {
    std::string win;
    bool file;  // probe with CreateFileW, else CreateDirectoryW
    DWORD error;
  } cases[] = {
      {"T:\\" + dir + "\\" + std::string(55, 'f'), true, ERROR_SUCCESS},         // 259
      {"T:\\" + dir + "\\" + std::string(56, 'g'), true, ERROR_PATH_NOT_FOUND},  // 260
      {"T:\\" + dir + "\\x\\..\\" + std::string(55, 'h'), true, ERROR_SUCCESS},  // resolves to 259
      {"T:\\" + dir + "\\" + std::string(43, 'i'), false, ERROR_SUCCESS},        // 247
      {"T:\\" + dir + "\\" + std::string(44, 'j'), false, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    const vcore::vx_wstring win = W(c.win);
    BOOL ok;
    if (c.file) {
      Handle h(
          winport::CreateFileW(win.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
      ok = h.valid();
    } else {
      ok = winport::CreateDirectoryW(win.c_str(), nullptr);
    }
    const DWORD error = ok ? ERROR_SUCCESS : winport::GetLastError();
    EXPECT_EQ(error, c.error) << c.win.size() << " units";
  }
}

TEST_F(PathTest, DriveRootIsADirectoryThatCannotGo) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's drive root is a host folder that RemoveDirectoryW would remove if it were empty "
      "(here 145); Windows refuses a root with 5");
  EXPECT_EQ(winport::GetFileAttributesW(W("T:\\").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(winport::GetFileAttributesW(W("T:").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(winport::RemoveDirectoryW(W("T:\\..").c_str()));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::is_directory(drive_.root()));
}

}  // namespace
}  // namespace winport_test
