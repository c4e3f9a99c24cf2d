// A table of the causes of a failed call and the last error each must leave: one row a cause,
// the calls that can meet it, and the code that Windows leaves. Each call of a row meets the
// cause in a scene of its own (a fresh folder of the test drive), made just before it.
#ifndef TESTS_SUPPORT_CAUSETABLE_H
#define TESTS_SUPPORT_CAUSETABLE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <htmlwriter/filePath.h>
#include <vcore/vx_wstring.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "support/tempDrive.h"
#include "support/testPlatform.h"

namespace vellum_test {

// A value that no call sets, put in the last error just before the call under test.
constexpr winport::DWORD kUnsetLastError = 0x2A2A;

// Where one call meets a row's cause: a folder of the test drive of its own, and the objects
// (an open file, the object a call is a member of) that must live until the call has returned.
class CauseScene {
 public:
  CauseScene(const TempDrive& drive, std::string folder)
      : drive_(drive), folder_(std::move(folder)) {
    drive_.mkdir(folder_);
  }

  // T:\<folder>\rel, or the folder itself for an empty `rel`.
  vellum::FilePath at(const std::string& rel) const {
    return vellum::FilePath(drive_.win(local(rel)), vcore::vx_wstring());
  }
  // A path in the folder of exactly `units` units (more than the folder's own); the names on
  // the way are short enough for any system.
  vellum::FilePath ofUnits(std::size_t units) const {
    vcore::vx_wstring value = at("").value() + vcore::from_utf8("\\");
    while (value.size() + 101 < units) value += vcore::from_utf8(std::string(100, 'a') + "\\");
    value += vcore::vx_wstring(units - value.size(), static_cast<unsigned short>('z'));
    return vellum::FilePath(value, vcore::vx_wstring());
  }
  // Files and folders made through the host's own file system, not the library's.
  void write(const std::string& rel, const std::string& content = "x") const {
    drive_.write(local(rel), content);
  }
  void mkdir(const std::string& rel) const { drive_.mkdir(local(rel)); }
  std::filesystem::path posix(const std::string& rel) const { return drive_.posix(local(rel)); }

  // Keeps `object` alive until the call under test has returned, and lends it.
  template <typename T>
  T* keep(std::unique_ptr<T> object) {
    T* lent = object.get();
    kept_.push_back(std::shared_ptr<T>(std::move(object)));
    return lent;
  }

 private:
  std::string local(const std::string& rel) const {
    return rel.empty() ? folder_ : folder_ + "\\" + rel;
  }

  const TempDrive& drive_;
  std::string folder_;
  std::vector<std::shared_ptr<void>> kept_;
};

// A call that can meet a cause. `bind` makes what the call needs besides `path` (the object it
// is a member of, say) and returns the call alone, which returns true when the call failed.
struct CauseCall {
  const char* name;
  std::function<std::function<bool()>(const vellum::FilePath& path, CauseScene& scene)> bind;
};

struct CauseRow {
  const char* cause;
  // Makes the cause in the scene, through the system where the machine can show it, and
  // returns the path the calls are given.
  std::function<vellum::FilePath(CauseScene& scene)> make;
  // Schedules the system's failure through the test seam, just before the call, where the
  // machine cannot show the cause (a full disk); empty otherwise.
  std::function<void()> inject;
  std::vector<CauseCall> calls;
  winport::DWORD lastError;  // what the call leaves on Windows
  // Why Wine answers otherwise, for a row that is then skipped under Wine; null when Wine agrees.
  const char* wineDiffers = nullptr;
};

// Schedules the n-th following call of `call` to fail with `error` (the seam's failNthCall).
inline std::function<void()> failing(winport::testing::Call call, winport::DWORD error,
                                     unsigned long n = 1) {
  return [=] { winport::testing::failNthCall(call, n, error); };
}

// Makes every call of every row meet its cause, each in a fresh scene: the cause made, the call
// bound, the seam's failure scheduled, the last error set to kUnsetLastError, the call made.
// Expects each call to fail and to leave the row's code, naming the cause and the call when
// one does not.
inline void expectCauses(const TempDrive& drive, const std::vector<CauseRow>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const CauseRow& row = rows[r];
    if (row.wineDiffers != nullptr && runningUnderWine()) {
      std::cout << "Skipped under Wine: " << row.cause << ": " << row.wineDiffers << '\n';
      continue;
    }
    for (std::size_t c = 0; c < row.calls.size(); ++c) {
      const CauseCall& call = row.calls[c];
      const std::string where = std::string(row.cause) + ", " + call.name;
      CauseScene scene(drive, "cause" + std::to_string(r) + "-" + std::to_string(c));
      const vellum::FilePath path = row.make(scene);
      const std::function<bool()> makeCall = call.bind(path, scene);
      winport::testing::reset();
      if (row.inject) row.inject();
      winport::SetLastError(kUnsetLastError);
      const bool failed = makeCall();
      const winport::DWORD lastError = winport::GetLastError();
      winport::testing::reset();
      EXPECT_TRUE(failed) << where;
      EXPECT_EQ(lastError, row.lastError) << where;
    }
  }
}

}  // namespace vellum_test

#endif  // TESTS_SUPPORT_CAUSETABLE_H
