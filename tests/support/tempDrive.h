// A drive letter that is an empty folder for the life of a test, with helpers that look at the
// folder through the host's own file system (std::filesystem), beside the library.
#ifndef TESTS_SUPPORT_TEMPDRIVE_H
#define TESTS_SUPPORT_TEMPDRIVE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <vcore/vx_wstring.h>

#include "support/testPlatform.h"

namespace vellum_test {

class TempDrive {
 public:
  explicit TempDrive(char letter = 'T') : letter_(letter), root_(acquireTestDrive(letter)) {}
  ~TempDrive() { releaseTestDrive(letter_, root_); }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // The Windows path of `rel` on this drive: "T:\" followed by rel.
  vcore::vx_wstring win(const std::string& rel = "") const {
    return vcore::from_utf8(std::string(1, letter_) + ":\\" + rel);
  }
  // The host's path of `rel` (backslashes taken as separators).
  std::filesystem::path posix(std::string rel = "") const {
    for (char& c : rel) {
      if (c == '\\') c = '/';
    }
    return (root_ / std::filesystem::u8path(rel)).make_preferred();
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(posix(rel)); }
  bool isDir(const std::string& rel) const { return std::filesystem::is_directory(posix(rel)); }
  std::string read(const std::string& rel) const {
    std::ifstream in(posix(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(posix(rel).parent_path());
    std::ofstream(posix(rel), std::ios::binary) << content;
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(posix(rel)); }
  // The names in the folder `rel`; none when it is no folder.
  std::set<std::string> names(const std::string& rel) const {
    std::set<std::string> names;
    if (!isDir(rel)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(posix(rel))) {
      const std::filesystem::path name = entry.path().filename();
      if (name != kScratchDriveMarker) names.insert(name.u8string());
    }
    return names;
  }
  const std::filesystem::path& root() const { return root_; }
  char letter() const { return letter_; }

 private:
  char letter_;
  std::filesystem::path root_;
};

// A fixture whose every test runs on drive T:, empty at the start.
class DriveTest : public ::testing::Test {
 protected:
  TempDrive drive_;
};

}  // namespace vellum_test

#endif  // TESTS_SUPPORT_TEMPDRIVE_H
