// Helpers for winport's own tests: UTF-16 paths on the temporary drive, a handle closed at the
// end of its scope, a drive on a second file system, and a fixture that starts every test with
// a clean seam.
#ifndef TESTS_WINPORT_WINPORTTEST_H
#define TESTS_WINPORT_WINPORTTEST_H

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <vcore/vx_wstring.h>
#include <winport/drives.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "support/tempDrive.h"

namespace winport_test {

// The SDK's constants are macros on Windows: winport's tests name them unqualified.
using namespace winport;

inline vcore::vx_wstring W(const std::string& utf8) { return vcore::from_utf8(utf8); }

// Owns a handle from CreateFileW and closes it when it goes.
class Handle {
 public:
  explicit Handle(winport::HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }

  winport::HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) winport::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  winport::HANDLE h_;
};

// Drive S: mapped to a fresh directory on /dev/shm, a file system beside the temporary one, from
// map() on; the mapping and the directory go with the object.
class SecondFileSystemDrive {
 public:
  SecondFileSystemDrive() = default;
  ~SecondFileSystemDrive() {
    winport::unmapDrive('S');
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  SecondFileSystemDrive(const SecondFileSystemDrive&) = delete;
  SecondFileSystemDrive& operator=(const SecondFileSystemDrive&) = delete;

  // Whether the machine has such a file system beside the directory of `drive`.
  static bool availableBeside(const vellum_test::TempDrive& drive) {
    struct stat tmp, shm;
    return ::stat(drive.root().c_str(), &tmp) == 0 && ::stat("/dev/shm", &shm) == 0 &&
           tmp.st_dev != shm.st_dev;
  }

  // Makes the directory and maps S: to it; false when either fails.
  bool map() {
    std::string pattern = "/dev/shm/vellum-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    root_ = pattern;
    return winport::mapDrive('S', root_.c_str());
  }

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

class WinportTest : public vellum_test::DriveTest {
 protected:
  void SetUp() override { winport::testing::reset(); }
  void TearDown() override {
    winport::testing::reset();
    winport::testing::setRemovalHook(nullptr, nullptr);
  }

  // The drive path of `rel` as UTF-16.
  vcore::vx_wstring path(const std::string& rel) const { return drive_.win(rel); }

  // CreateFileW on the drive path of `rel`.
  Handle open(const std::string& rel, winport::DWORD access, winport::DWORD share,
              winport::DWORD disposition, winport::DWORD flags = 0) const {
    return Handle(winport::CreateFileW(path(rel).c_str(), access, share, nullptr, disposition,
                                       flags, nullptr));
  }
};

}  // namespace winport_test

#endif  // TESTS_WINPORT_WINPORTTEST_H
