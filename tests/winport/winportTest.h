// Helpers for winport's own tests: UTF-16 paths on the temporary drive, a handle closed at the
// end of its scope, and a fixture that starts every test with a clean seam.
#ifndef TESTS_WINPORT_WINPORTTEST_H
#define TESTS_WINPORT_WINPORTTEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <vcore/vx_wstring.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "support/sdkString.h"
#include "support/tempDrive.h"

namespace winport_test {

// The SDK's constants are macros on Windows: winport's tests name them unqualified.
using namespace winport;

inline vcore::vx_wstring W(const std::string& utf8) { return vcore::from_utf8(utf8); }

// The string as the SDK's structures take it: wchar_t on Windows, of the units' size.
inline LPCWSTR sdkString(const vcore::vx_wstring& s) {
  return reinterpret_cast<LPCWSTR>(s.c_str());
}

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

class WinportTest : public vellum_test::DriveTest {
 protected:
  void SetUp() override { winport::testing::reset(); }
  void TearDown() override {
    winport::testing::reset();
    winport::testing::setCallHook(nullptr, nullptr);
#if !defined(_WIN32)
    winport::testing::setRemovalHook(nullptr, nullptr);  // POSIX only
#endif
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
