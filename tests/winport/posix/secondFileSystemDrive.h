// Drive S: on a second POSIX file system, for moves between file systems.
#ifndef TESTS_WINPORT_POSIX_SECONDFILESYSTEMDRIVE_H
#define TESTS_WINPORT_POSIX_SECONDFILESYSTEMDRIVE_H

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <winport/drives.h>

#include "support/tempDrive.h"

namespace winport_test {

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

}  // namespace winport_test

#endif  // TESTS_WINPORT_POSIX_SECONDFILESYSTEMDRIVE_H
