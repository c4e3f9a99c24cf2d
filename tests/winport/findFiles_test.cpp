// FindFirstFileW, FindNextFileW and FindClose: a directory's entries ("." and ".." first, but in a
// drive's root) or one named entry, each with its attributes, times and size, and the errors of
// names that lead nowhere.
#include <winport/fileapi.h>
#include <winport/testing.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

// What a listing tells of one entry.
struct Entry {
  DWORD attributes;
  DWORD size;
  bool operator==(const Entry& other) const {
    return attributes == other.attributes && size == other.size;
  }
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << "{attributes " << std::hex << entry.attributes << std::dec << ", size "
             << entry.size << "}";
}

std::string nameOf(const WIN32_FIND_DATAW& data) {
  return vcore::to_utf8(vcore::make_view(reinterpret_cast<const unsigned short*>(data.cFileName)));
}

// The attributes that winport keeps (Windows keeps more, which these tests do not set).
constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_REPARSE_POINT;

class FindFilesTest : public WinportTest {
 protected:
  // The names that a search for `name` lists, in order, each with what it tells; the search
  // must end with ERROR_NO_MORE_FILES, twice.
  std::vector<std::pair<std::string, Entry>> search(const vcore::vx_wstring& name) const {
    std::vector<std::pair<std::string, Entry>> entries;
    WIN32_FIND_DATAW data;
    const HANDLE search = winport::FindFirstFileW(name.c_str(), &data);
    EXPECT_NE(search, INVALID_HANDLE_VALUE)
        << vcore::to_utf8(name) << ": " << winport::GetLastError();
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
      const std::string found = nameOf(data);
      if (found != vellum_test::kScratchDriveMarker) {
        entries.emplace_back(found, Entry{data.dwFileAttributes & kKept, data.nFileSizeLow});
      }
    } while (winport::FindNextFileW(search, &data));
    EXPECT_EQ(winport::GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_FALSE(winport::FindNextFileW(search, &data));
    EXPECT_EQ(winport::GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(winport::FindClose(search));
    return entries;
  }

  // A search for each name must fail with its error.
  struct Refusal {
    std::string name;  // on the drive, after "T:\"; "" for none at all
    DWORD error;
  };
  void expectRefused(const std::vector<Refusal>& cases) const {
    for (const Refusal& c : cases) {
      WIN32_FIND_DATAW data;
      winport::SetLastError(0);
      const vcore::vx_wstring name = c.name.empty() ? vcore::vx_wstring() : path(c.name);
      EXPECT_EQ(winport::FindFirstFileW(name.c_str(), &data), INVALID_HANDLE_VALUE) << c.name;
      EXPECT_EQ(winport::GetLastError(), c.error) << "'" << c.name << "'";
    }
    EXPECT_EQ(winport::testing::openSearchCount(), 0u);
  }
};

TEST_F(FindFilesTest, AListingGivesDotsFirstThenEveryEntry) {
  drive_.write("dir\\five.txt", "12345");
  drive_.mkdir("dir\\sub");
  Handle hidden(winport::CreateFileW(path("dir\\hidden.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
  ASSERT_TRUE(hidden.valid());
  hidden.close();
  Handle readOnly(winport::CreateFileW(path("dir\\ro.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr));
  ASSERT_TRUE(readOnly.valid());
  readOnly.close();
  for (const char* pattern : {"dir\\*", "dir\\*.*", "dir/*"}) {
    const auto entries = search(path(pattern));
    ASSERT_GE(entries.size(), 2u) << pattern;
    EXPECT_EQ(entries[0].first, ".") << pattern;
    EXPECT_EQ(entries[1].first, "..") << pattern;
    EXPECT_EQ(entries[0].second.attributes & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
    const std::map<std::string, Entry> rest(entries.begin() + 2, entries.end());
    const std::map<std::string, Entry> expected = {
        {"five.txt", {FILE_ATTRIBUTE_ARCHIVE, 5}},
        {"hidden.txt", {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0}},
        {"ro.txt", {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0}},
        {"sub", {FILE_ATTRIBUTE_DIRECTORY, 0}},
    };
    EXPECT_EQ(rest, expected) << pattern;
  }
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
}

TEST_F(FindFilesTest, AnEmptyFolderListsItsDotsAlone) {
  drive_.mkdir("empty");
  const auto entries = search(path("empty\\*"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, ".");
  EXPECT_EQ(entries[1].first, "..");
}

TEST_F(FindFilesTest, ADrivesRootListsNoDots) {
  drive_.write("top.txt", "t");
  const auto entries = search(W(std::string(1, drive_.letter()) + ":\\*"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "top.txt");
}

TEST_F(FindFilesTest, ANameFindsItsOwnEntryAlone) {
  drive_.write("dir\\five.txt", "12345");
  drive_.mkdir("dir\\sub\\inner");
  struct Case {
    std::string name;
    std::string found;
    Entry entry;
  } cases[] = {
      {"dir\\five.txt", "five.txt", {FILE_ATTRIBUTE_ARCHIVE, 5}},
      {"dir\\sub", "sub", {FILE_ATTRIBUTE_DIRECTORY, 0}},  // the folder, not what it holds
      {"dir\\five.txt.", "five.txt", {FILE_ATTRIBUTE_ARCHIVE, 5}},
      {"dir\\sub\\inner\\..", "sub", {FILE_ATTRIBUTE_DIRECTORY, 0}},
  };
  for (const Case& c : cases) {
    const auto entries = search(path(c.name));
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0].first, c.found) << c.name;
    EXPECT_EQ(entries[0].second, c.entry) << c.name;
  }
}

TEST_F(FindFilesTest, AnEntrysTimesAreItsAttributeTimes) {
  drive_.write("dir\\f.txt", "12345");
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  ASSERT_TRUE(winport::GetFileAttributesExW(path("dir\\f.txt").c_str(), GetFileExInfoStandard,
                                            &attributes));
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dir\\f.txt").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  winport::FindClose(search);
  const auto same = [](const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
  };
  EXPECT_TRUE(same(data.ftLastWriteTime, attributes.ftLastWriteTime));
  EXPECT_TRUE(same(data.ftCreationTime, attributes.ftCreationTime));
  EXPECT_EQ(data.nFileSizeLow, attributes.nFileSizeLow);
}

TEST_F(FindFilesTest, NamesThatLeadNowhereFailByWhereTheyLead) {
  drive_.write("dir\\file.txt", "x");
  expectRefused({
      {"", ERROR_PATH_NOT_FOUND},
      {"missing", ERROR_FILE_NOT_FOUND},
      {"dir\\missing.txt", ERROR_FILE_NOT_FOUND},
      {"missing\\*", ERROR_PATH_NOT_FOUND},
      {"missing\\x.txt", ERROR_PATH_NOT_FOUND},
      {"missing\\deeper\\*", ERROR_PATH_NOT_FOUND},
      {"dir\\", ERROR_FILE_NOT_FOUND},  // a folder with nothing named in it
  });
  // The root itself is no entry of any folder.
  WIN32_FIND_DATAW data;
  EXPECT_EQ(winport::FindFirstFileW(W(std::string(1, drive_.letter()) + ":\\").c_str(), &data),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(winport::GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FindFilesTest, AMissingFolderEndingInASeparatorIsAMissingPath) {
  VELLUM_SKIP_UNDER_WINE("Wine answers 2 for a missing folder followed by a separator");
  expectRefused({{"missing\\", ERROR_PATH_NOT_FOUND}});
}

TEST_F(FindFilesTest, AFileOnTheWayFailsTheSearch) {
  drive_.write("file.txt", "x");
  for (const char* name : {"file.txt\\*", "file.txt\\x"}) {
    WIN32_FIND_DATAW data;
    EXPECT_EQ(winport::FindFirstFileW(path(name).c_str(), &data), INVALID_HANDLE_VALUE) << name;
  }
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
}

TEST_F(FindFilesTest, OnlyOpenSearchesAnswer) {
  drive_.mkdir("dir");
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dir\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(winport::testing::openSearchCount(), 1u);
  EXPECT_TRUE(winport::FindClose(search));
  EXPECT_EQ(winport::testing::openSearchCount(), 0u);
  EXPECT_FALSE(winport::FindClose(INVALID_HANDLE_VALUE));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
}

// A listing goes on while the entries it gave are removed, as a tree's removal does.
TEST_F(FindFilesTest, EntriesRemovedBehindTheListingLeaveItWhole) {
  for (int i = 0; i < 40; ++i) drive_.write("dir\\f" + std::to_string(i), "x");
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dir\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::set<std::string> seen;
  do {
    const std::string name = nameOf(data);
    if (name == "." || name == "..") continue;
    EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
    EXPECT_TRUE(winport::DeleteFileW(path("dir\\" + name).c_str())) << name;
  } while (winport::FindNextFileW(search, &data));
  EXPECT_EQ(winport::GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(winport::FindClose(search));
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_TRUE(drive_.names("dir").empty());
}

TEST_F(FindFilesTest, ALinkIsListedAsItself) {
  VELLUM_SKIP_UNDER_WINE("Wine has no symbolic links");
  drive_.write("target\\inner.txt", "12345");
  drive_.mkdir("dir");
  std::filesystem::create_directory_symlink(drive_.posix("target"), drive_.posix("dir/dirlink"));
  std::filesystem::create_symlink(drive_.posix("target/inner.txt"), drive_.posix("dir/filelink"));
  std::map<std::string, WIN32_FIND_DATAW> found;
  WIN32_FIND_DATAW data;
  const HANDLE search = winport::FindFirstFileW(path("dir\\*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    found[nameOf(data)] = data;
  } while (winport::FindNextFileW(search, &data));
  winport::FindClose(search);
  struct Case {
    std::string name;
    DWORD attributes;
  } cases[] = {
      {"dirlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
      {"filelink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(found.count(c.name), 1u) << c.name;
    EXPECT_EQ(found[c.name].dwFileAttributes & kKept, c.attributes) << c.name;
    EXPECT_EQ(found[c.name].dwReserved0, DWORD(IO_REPARSE_TAG_SYMLINK)) << c.name;
    EXPECT_EQ(found[c.name].nFileSizeLow, 0u) << c.name;
  }
  EXPECT_EQ(found.size(), 4u);  // ".", ".." and the two links: nothing of what they lead to
}

}  // namespace
}  // namespace winport_test
