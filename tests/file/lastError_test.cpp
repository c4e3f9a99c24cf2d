// What a failed call of File and Dir leaves in GetLastError: the system's cause when the call
// reached the system and the system refused it, and the value from before the call when the
// call refused its input itself. The header comments and the README promise both.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <htmlwriter/dir.h>
#include <htmlwriter/file.h>
#include <winport/fileapi.h>

#include "fileFixture.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

// A value no call sets, put in the last error just before the call under test.
constexpr DWORD kBefore = 0x2A2A;

constexpr int kCreate = kPlatformFileCreateAlways | kPlatformFileRead | kPlatformFileWrite;

class LastErrorTest : public vellum_test::FileFixture {
 protected:
  // Sets the last error to kBefore; a case calls it right before the call under test.
  static void arm() { winport::SetLastError(kBefore); }
};

struct Case {
  const char* name;
  // Prepares, arms, then makes the call under test; true when that call failed.
  std::function<bool()> fails;
  DWORD lastError;
};

TEST_F(LastErrorTest, AFailureOfTheSystemLeavesItsCause) {
  char byte = 'x';
  const Case cases[] = {
      {"open of a missing file",
       [&] {
         arm();
         return !File(at("missing.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr,
                      nullptr)
                     .isValid();
       },
       ERROR_FILE_NOT_FOUND},
      {"open in a missing folder",
       [&] {
         arm();
         return !File(at("missing\\a.txt"), kCreate, nullptr, nullptr).isValid();
       },
       ERROR_PATH_NOT_FOUND},
      {"create-new over a file",
       [&] {
         drive_.write("taken.txt", "x");
         arm();
         return !File(at("taken.txt"), kPlatformFileCreateNew | kPlatformFileWrite, nullptr,
                      nullptr)
                     .isValid();
       },
       ERROR_FILE_EXISTS},
      {"reopen of an open File at a missing file",
       [&] {
         File file(at("open.txt"), kCreate, nullptr, nullptr);
         arm();
         return !file.createFile(at("missing.txt"), kPlatformFileOpenExisting | kPlatformFileRead,
                                 nullptr, nullptr);
       },
       ERROR_FILE_NOT_FOUND},
      {"write through a handle opened for reading",
       [&] {
         drive_.write("read.txt", "x");
         File file(at("read.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
         arm();
         return file.writeFile(0, &byte, 1) == -1;
       },
       ERROR_ACCESS_DENIED},
      {"read through a handle opened for writing",
       [&] {
         File file(at("write.txt"), kPlatformFileCreateAlways | kPlatformFileWrite, nullptr,
                   nullptr);
         arm();
         return file.readFile(0, &byte, 1) == -1;
       },
       ERROR_ACCESS_DENIED},
      {"flush through a handle opened for reading",
       [&] {
         drive_.write("flush.txt", "xyz");
         File file(at("flush.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr,
                   nullptr);
         arm();
         return !file.flushFile();
       },
       ERROR_ACCESS_DENIED},
      {"move of a folder onto a folder",
       [&] {
         drive_.mkdir("there");
         Dir dir(at("here"), nullptr);
         arm();
         return !dir.moveDir(at("there"));
       },
       ERROR_ALREADY_EXISTS},
      {"move of a folder into a missing folder",
       [&] {
         Dir dir(at("here2"), nullptr);
         arm();
         return !dir.moveDir(at("missing\\here2"));
       },
       ERROR_PATH_NOT_FOUND},
      {"move of a folder that is gone",
       [&] {
         Dir dir(at("gone"), nullptr);
         std::filesystem::remove(drive_.posix("gone"));
         arm();
         return !dir.moveDir(at("elsewhere"));
       },
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

TEST_F(LastErrorTest, TruncationThroughAHandleOpenedForReadingLeavesAccessDenied) {
  VELLUM_SKIP_UNDER_WINE("Wine's SetEndOfFile gives 87 on a read-only handle, Windows 5");
  drive_.write("short.txt", "xyz");
  File file(at("short.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
  arm();
  EXPECT_FALSE(file.truncateFile(1));
  EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(LastErrorTest, InputRefusedBeforeTheSystemLeavesTheLastErrorAsItWas) {
  char byte = 'x';
  drive_.write("file.txt", "xyz");
  File open(at("file.txt"), kPlatformFileOpenExisting | kPlatformFileRead, nullptr, nullptr);
  ASSERT_TRUE(open.isValid());
  File closed;
  Dir dir(at("dir"), nullptr);
  const Case cases[] = {
      {"open of a value holding a zero unit",
       [&] {
         arm();
         return !File(withZeroUnit("a", "b.txt"), kCreate, nullptr, nullptr).isValid();
       },
       kBefore},
      {"open without a disposition",
       [&] {
         arm();
         return !File(at("file.txt"), kPlatformFileRead, nullptr, nullptr).isValid();
       },
       kBefore},
      {"open of an overlong value",
       [&] {
         arm();
         return !File(overlong("a.txt"), kCreate, nullptr, nullptr).isValid();
       },
       kBefore},
      {"read at a negative offset",
       [&] {
         arm();
         return open.readFile(-1, &byte, 1) == -1;
       },
       kBefore},
      {"write of a negative count",
       [&] {
         arm();
         return open.writeFile(0, &byte, -1) == -1;
       },
       kBefore},
      {"read of a File without a handle",
       [&] {
         arm();
         return closed.readFile(0, &byte, 1) == -1;
       },
       kBefore},
      {"truncation of a File without a handle",
       [&] {
         arm();
         return !closed.truncateFile(0);
       },
       kBefore},
      {"move of a folder to an empty path",
       [&] {
         arm();
         return !dir.moveDir(FilePath());
       },
       kBefore},
      {"creation of a folder with a zero unit",
       [&] {
         arm();
         return !Dir().createDir(withZeroUnit("a", "b"), nullptr);
       },
       kBefore},
      {"a relative file at an absolute path",
       [&] {
         arm();
         return std::unique_ptr<File>(
                    dir.createRelativeFile(at("x.txt"), kCreate, nullptr, nullptr)) == nullptr;
       },
       kBefore},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

}  // namespace
}  // namespace vellum
