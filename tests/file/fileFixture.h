// The fixture of the file tests: drive T: mapped to a fresh directory, winport's failure
// schedules and counters cleared around each test, and helpers to name paths on the drive.
#ifndef TESTS_FILE_FILEFIXTURE_H
#define TESTS_FILE_FILEFIXTURE_H

#include <string>

#include <htmlwriter/filePath.h>
#include <support/tempDrive.h>
#include <vcore/vx_wstring.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

namespace vellum_test {

class FileFixture : public DriveTest {
 protected:
  void SetUp() override { winport::testing::reset(); }
  void TearDown() override { winport::testing::reset(); }

  // T:\rel as a path.
  vellum::FilePath at(const std::string& rel) const {
    return vellum::FilePath(drive_.win(rel), vcore::vx_wstring());
  }
  // T:\before, a zero unit, then after: a value the system would read as T:\before alone.
  vellum::FilePath withZeroUnit(const std::string& before, const std::string& after) const {
    vcore::vx_wstring value = drive_.win(before);
    value += static_cast<unsigned short>(0);
    value += vcore::from_utf8(after);
    return vellum::FilePath(value, vcore::vx_wstring());
  }
  // A value of more units than any path the system takes, which would otherwise be read as
  // T:\rel: every ".." climbs back out of the folder before it.
  vellum::FilePath overlong(const std::string& rel) const {
    std::string detours;
    while (detours.size() <= 32767) detours += "a\\..\\";
    return at(detours + rel);
  }
  // The handle's file position, or -1.
  static long long positionOf(void* handle) {
    using namespace winport;
    winport::LARGE_INTEGER none = {};
    winport::LARGE_INTEGER position = {};
    if (!winport::SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return -1;
    return position.QuadPart;
  }
  static bool seekTo(void* handle, long long position) {
    using namespace winport;
    winport::LARGE_INTEGER target = {};
    target.QuadPart = position;
    return winport::SetFilePointerEx(handle, target, nullptr, FILE_BEGIN) != 0;
  }
};

}  // namespace vellum_test

#endif  // TESTS_FILE_FILEFIXTURE_H
