// What the tests need from the machine they run on, one implementation per platform: the test
// drive, and whether the Windows calls are Wine's.
#ifndef TESTS_SUPPORT_TESTPLATFORM_H
#define TESTS_SUPPORT_TESTPLATFORM_H

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace vellum_test {

// Makes drive `letter` an empty folder that belongs to the calling test, and returns the
// folder's path as this process's file system names it: on POSIX a fresh temporary directory
// that winport maps the letter to; on Windows the drive's root ("T:\"), either a scratch drive
// that the test run set up for Wine (its root holds the file kScratchDriveMarker) or a fresh
// temporary directory the letter is defined to. Aborts the process when it cannot: no test can
// run without its drive, and none may touch a drive it does not own.
std::filesystem::path acquireTestDrive(char letter);

// The Windows path of the existing folder `folder` (as this process's file system names it),
// ending in a separator: on POSIX drive `letter`, which winport maps to the folder; on Windows
// the folder's own path.
std::wstring windowsPathOf(const std::filesystem::path& folder, char letter);

// Empties and gives up the drive that acquireTestDrive made, whose returned path was `root`. An
// entry that cannot go (a test left it open) is a failure of the running test.
void releaseTestDrive(char letter, const std::filesystem::path& root);

// The file whose presence in a drive's root marks it as a scratch drive for the tests.
constexpr char kScratchDriveMarker[] = "vellum-scratch-drive";

// Asks that the file open on `handle` (a Win32 handle) keep no room for ranges never written,
// as POSIX file systems do by themselves; a file system that cannot is left as it is.
void makeSparse(void* handle);

// Memory of `size` bytes aligned to `alignment` (a power of two beyond the default), or null;
// given back only through releaseAligned.
void* allocateAligned(std::size_t size, std::size_t alignment);
void releaseAligned(void* p);

// How many files the process may hold open: POSIX's soft and hard limits on descriptors.
// Windows has no such limit; both are then SIZE_MAX.
struct OpenFileLimit {
  std::size_t soft, hard;
};
OpenFileLimit openFileLimit();

// Runs `command` (UTF-8) through the system's command interpreter, as a user types it there,
// and returns its exit code, or -1 when it did not exit normally. On Windows the command
// reaches the interpreter as wide characters, so names outside the ANSI code page stay whole.
int runShellCommand(const std::string& command);

// `argument` (UTF-8) quoted for the command interpreter, so that it stays one argument whatever
// spaces or non-ASCII characters it holds: single quotes on POSIX, double quotes on Windows.
// An argument holding the quote character itself is not supported.
std::string shellQuoted(const std::string& argument);

// Whether the Windows calls are Wine's (false on POSIX, where they are winport's).
bool runningUnderWine();

}  // namespace vellum_test

// Skips the rest of a test that states how Windows behaves where Wine behaves otherwise.
#define VELLUM_SKIP_UNDER_WINE(reason)                               \
  do {                                                               \
    if (::vellum_test::runningUnderWine()) GTEST_SKIP() << (reason); \
  } while (false)

#endif  // TESTS_SUPPORT_TESTPLATFORM_H
