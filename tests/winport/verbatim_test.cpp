// Verbatim names ("\\?\X:\..."): the system hands what follows the prefix to the file system as
// it is, so "." and ".." and "/" name nothing, trailing dots and spaces stay in a name, and the
// MAX_PATH limits give way to 32,767 units, for every call that takes a name.
#include <winport/fileapi.h>

#include <functional>
#include <set>
#include <string>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

class VerbatimTest : public WinportTest {
 protected:
  // "\\?\T:\" followed by `rel`.
  vcore::vx_wstring verbatim(const std::string& rel) const { return W("\\\\?\\") + path(rel); }

  // The names that a listing of the folder `rel` gives, "." and ".." left out.
  std::set<std::string> listed(const std::string& rel) const {
    std::set<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE search = winport::FindFirstFileW(verbatim(rel + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name =
          vcore::to_utf8(vcore::make_view(reinterpret_cast<const unsigned short*>(data.cFileName)));
      if (name != "." && name != "..") names.insert(name);
    } while (winport::FindNextFileW(search, &data));
    winport::FindClose(search);
    return names;
  }
};

TEST_F(VerbatimTest, NamesReachTheFileSystemUnchanged) {
  drive_.mkdir("dir\\sub");
  drive_.write("dir\\file.txt", "f");
  struct Case {
    std::string rel;   // after "\\?\T:\"
    DWORD attributes;  // of the kinds below, or INVALID_FILE_ATTRIBUTES
    DWORD error;
  } cases[] = {
      {"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"dir\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"", FILE_ATTRIBUTE_DIRECTORY, 0},  // the drive's root
      {"dir\\file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"dir\\.\\sub", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\x\\..\\sub", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\..", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir/sub", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\\\sub", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir.", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},  // the dot is part of the name
      {"dir\\sub.\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"dir\\a<b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\a|b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\a?b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\a*b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"dir\\a\x01", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
  };
  constexpr DWORD kKinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
  for (const Case& c : cases) {
    winport::SetLastError(0);
    const DWORD attributes = winport::GetFileAttributesW(verbatim(c.rel).c_str());
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << c.rel;
      EXPECT_EQ(winport::GetLastError(), c.error) << c.rel;
    } else {
      EXPECT_EQ(attributes & kKinds, c.attributes) << c.rel << " error " << winport::GetLastError();
    }
  }
  EXPECT_NE(winport::GetFileAttributesW(W("\\\\?\\t:\\dir").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a drive letter in lower case";
}

TEST_F(VerbatimTest, TrailingDotsAndSpacesStayInTheName) {
  drive_.mkdir("dir");
  for (const char* name : {"dir\\name.", "dir\\name ", "dir\\name.. ."}) {
    EXPECT_TRUE(winport::CreateDirectoryW(verbatim(name).c_str(), nullptr))
        << name << " error " << winport::GetLastError();
  }
  EXPECT_EQ(listed("dir"), (std::set<std::string>{"name.", "name ", "name.. ."}));
  // The plain form of each is "name", which does not exist.
  EXPECT_EQ(winport::GetFileAttributesW(path("dir\\name.").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_FILE_NOT_FOUND);
  for (const char* name : {"dir\\name.", "dir\\name ", "dir\\name.. ."}) {
    EXPECT_TRUE(winport::RemoveDirectoryW(verbatim(name).c_str()))
        << name << " error " << winport::GetLastError();
  }
  EXPECT_TRUE(listed("dir").empty());
}

// Each call that takes a name, given verbatim ones, in the order a save and its removal make them.
TEST_F(VerbatimTest, EveryCallTakesVerbatimNames) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  WIN32_FIND_DATAW found{};
  const struct {
    const char* name;
    std::function<bool()> step;
  } steps[] = {
      {"CreateDirectoryW",
       [&] { return winport::CreateDirectoryW(verbatim("d.").c_str(), nullptr); }},
      {"CreateFileW",
       [&] {
         Handle h(winport::CreateFileW(verbatim("d.\\f ").c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, 0, nullptr));
         DWORD written = 0;
         return h.valid() && winport::WriteFile(h.get(), "abc", 3, &written, nullptr);
       }},
      {"GetFileAttributesExW",
       [&] {
         return winport::GetFileAttributesExW(verbatim("d.\\f ").c_str(), GetFileExInfoStandard,
                                              &data) &&
                data.nFileSizeLow == 3;
       }},
      {"MoveFileExW",
       [&] {
         return winport::MoveFileExW(verbatim("d.\\f ").c_str(), verbatim("d.\\g.").c_str(), 0);
       }},
      {"SetFileAttributesW",
       [&] {
         return winport::SetFileAttributesW(verbatim("d.\\g.").c_str(), FILE_ATTRIBUTE_READONLY) &&
                (winport::GetFileAttributesW(verbatim("d.\\g.").c_str()) &
                 FILE_ATTRIBUTE_READONLY) != 0;
       }},
      {"FindFirstFileW",
       [&] {
         const HANDLE search = winport::FindFirstFileW(verbatim("d.\\g.").c_str(), &found);
         return search != INVALID_HANDLE_VALUE && winport::FindClose(search);
       }},
      {"DeleteFileW",
       [&] {
         return winport::SetFileAttributesW(verbatim("d.\\g.").c_str(), FILE_ATTRIBUTE_NORMAL) &&
                winport::DeleteFileW(verbatim("d.\\g.").c_str());
       }},
      {"RemoveDirectoryW", [&] { return winport::RemoveDirectoryW(verbatim("d.").c_str()); }},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(s.step()) << s.name << " error " << winport::GetLastError();
  }
  EXPECT_TRUE(drive_.names("").empty());
  EXPECT_EQ(winport::testing::openHandleCount(), 0u);
}

// A tree of 617 units: its folders and files are made, opened and removed by their verbatim
// names alone.
TEST_F(VerbatimTest, NamesPastMaxPathReachDeepTrees) {
  std::string rel = "deep";
  ASSERT_TRUE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr));
  for (char c = 'a'; c < 'j'; ++c) {
    rel += "\\" + std::string(60, c);
    ASSERT_TRUE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr))
        << path(rel).size() << " units, error " << winport::GetLastError();
  }
  const std::string file = rel + "\\file.txt";
  ASSERT_GT(path(file).size(), std::size_t{MAX_PATH});
  Handle h(winport::CreateFileW(verbatim(file).c_str(), GENERIC_WRITE, kShareRW, nullptr,
                                CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(h.valid()) << winport::GetLastError();
  h.close();
  EXPECT_EQ(winport::GetFileAttributesW(verbatim(file).c_str()) & FILE_ATTRIBUTE_ARCHIVE,
            DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(winport::DeleteFileW(verbatim(file).c_str())) << winport::GetLastError();
  for (; rel.find('\\') != std::string::npos; rel.erase(rel.rfind('\\'))) {
    EXPECT_TRUE(winport::RemoveDirectoryW(verbatim(rel).c_str()))
        << path(rel).size() << " units, error " << winport::GetLastError();
  }
  EXPECT_TRUE(winport::RemoveDirectoryW(verbatim(rel).c_str()));
  EXPECT_TRUE(drive_.names("").empty());
}

TEST_F(VerbatimTest, ThePlainFormOfADeepNameIsRefused) {
  VELLUM_SKIP_UNDER_WINE("Wine enforces no MAX_PATH limit on plain names");
  std::string rel = "deep";
  ASSERT_TRUE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr));
  for (char c = 'a'; c < 'f'; ++c) {
    rel += "\\" + std::string(60, c);
    ASSERT_TRUE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr));
  }
  EXPECT_EQ(winport::GetFileAttributesW(path(rel).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_NE(winport::GetFileAttributesW(verbatim(rel).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(VerbatimTest, ANameOfMoreThan32767UnitsIsTooLong) {
  VELLUM_SKIP_UNDER_WINE("Wine answers 161 or 66 for a verbatim name past 32,767 units");
  std::string rel = "dir";
  for (std::size_t units = verbatim(rel).size(); units <= 32767; units += 4) rel += "\\abc";
  EXPECT_EQ(winport::GetFileAttributesW(verbatim(rel).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winport::GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(winport::CreateDirectoryW(verbatim(rel).c_str(), nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
}  // namespace winport_test
