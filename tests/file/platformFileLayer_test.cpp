#include "file/platformFileLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <htmlwriter/ownedHandle.h>
#include <winport/testing.h>

#include "fileFixture.h"
#include "support/testPlatform.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using winport::testing::Call;
using winport::testing::callCount;

class PlatformFileLayerTest : public vellum_test::FileFixture {
 protected:
  void* open(const std::string& rel, int flags, bool* created = nullptr,
             PlatformFileError* error = nullptr) {
    return openFileHandle(at(rel).value(), flags, created, error);
  }
  void makeReadOnly(const std::string& rel) {
    std::filesystem::permissions(drive_.posix(rel),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
};

// A value no open writes, to see that an out-parameter was left alone.
const PlatformFileError kUntouched = static_cast<PlatformFileError>(7);

TEST_F(PlatformFileLayerTest, DispositionsCreatedAndErrors) {
  struct Case {
    const char* name;
    int flags;
    bool existed;  // "abcd" stands at the path beforehand
    bool opens;
    bool created;  // as reported after a successful open
    PlatformFileError error;
    int sizeAfter;  // -1: nothing at the path afterwards
  } cases[] = {
      {"open existing", kPlatformFileOpenExisting, true, true, false, kPlatformFileOk, 4},
      {"open existing, missing", kPlatformFileOpenExisting, false, false, false,
       kPlatformFileNotFound, -1},
      {"create new", kPlatformFileCreateNew, false, true, true, kPlatformFileOk, 0},
      {"create new, existing", kPlatformFileCreateNew, true, false, false, kPlatformFileExists, 4},
      {"open always, existing", kPlatformFileOpenAlways, true, true, false, kPlatformFileOk, 4},
      {"open always, missing", kPlatformFileOpenAlways, false, true, true, kPlatformFileOk, 0},
      {"create always, existing", kPlatformFileCreateAlways, true, true, true, kPlatformFileOk, 0},
      {"create always, missing", kPlatformFileCreateAlways, false, true, true, kPlatformFileOk, 0},
      {"truncate existing", kPlatformFileTruncateExisting | kPlatformFileWrite, true, true, false,
       kPlatformFileOk, 0},
      {"truncate existing, missing", kPlatformFileTruncateExisting | kPlatformFileWrite, false,
       false, false, kPlatformFileNotFound, -1},
      // Several dispositions: the later in the precedence order wins.
      {"open always + create always, existing", kPlatformFileOpenAlways | kPlatformFileCreateAlways,
       true, true, false, kPlatformFileOk, 0},
      {"open always + create always, missing", kPlatformFileOpenAlways | kPlatformFileCreateAlways,
       false, true, true, kPlatformFileOk, 0},
      {"open existing + create new, missing", kPlatformFileOpenExisting | kPlatformFileCreateNew,
       false, true, true, kPlatformFileOk, 0},
      {"create new + open always, existing", kPlatformFileCreateNew | kPlatformFileOpenAlways, true,
       true, false, kPlatformFileOk, 4},
      {"create always + truncate existing, missing",
       kPlatformFileCreateAlways | kPlatformFileTruncateExisting | kPlatformFileWrite, false, false,
       false, kPlatformFileNotFound, -1},
      // No disposition: nothing is opened or created and neither out-parameter is written.
      {"no disposition", kPlatformFileRead | kPlatformFileWrite, false, false, false, kUntouched,
       -1},
  };
  for (const Case& c : cases) {
    for (bool createdBefore : {false, true}) {
      std::filesystem::remove(drive_.posix("f.txt"));
      if (c.existed) drive_.write("f.txt", "abcd");
      bool created = createdBefore;
      PlatformFileError error = kUntouched;
      OwnedHandle handle;
      handle.set(open("f.txt", c.flags, &created, &error));
      EXPECT_EQ(handle.isValid(), c.opens) << c.name;
      EXPECT_EQ(handle.get() == INVALID_HANDLE_VALUE, !c.opens) << c.name;
      EXPECT_EQ(created, c.opens ? c.created : createdBefore) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
      handle.close();
      if (c.sizeAfter < 0) {
        EXPECT_FALSE(drive_.exists("f.txt")) << c.name;
      } else {
        EXPECT_EQ(drive_.read("f.txt").size(), static_cast<size_t>(c.sizeAfter)) << c.name;
      }
    }
  }
}

TEST_F(PlatformFileLayerTest, NoDispositionMakesNoSystemCall) {
  EXPECT_EQ(open("f.txt", kPlatformFileRead), INVALID_HANDLE_VALUE);
  EXPECT_EQ(callCount(Call::CreateFileW), 0u);
}

TEST_F(PlatformFileLayerTest, OpenFailuresMapToErrors) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine running as root does not enforce read-only files: the write open of one succeeds");
  drive_.mkdir("dir");
  drive_.write("readonly.txt", "x");
  makeReadOnly("readonly.txt");
  struct Case {
    const char* name;
    FilePath path;
    int flags;
    PlatformFileError error;
  } cases[] = {
      {"missing folder on the way", at("missing\\f.txt"), kPlatformFileOpenExisting,
       kPlatformFileFailed},
      {"missing folder, create", at("missing\\f.txt"), kPlatformFileCreateAlways,
       kPlatformFileFailed},
      {"a directory", at("dir"), kPlatformFileOpenExisting | kPlatformFileRead,
       kPlatformFileAccessDenied},
      {"read-only file for writing", at("readonly.txt"),
       kPlatformFileOpenExisting | kPlatformFileWrite, kPlatformFileAccessDenied},
      {"wildcard in the name", at("a*.txt"), kPlatformFileCreateAlways, kPlatformFileFailed},
      {"zero unit inside the value", withZeroUnit("g.txt", "h"), kPlatformFileCreateAlways,
       kPlatformFileFailed},
  };
  for (const Case& c : cases) {
    bool created = true;
    PlatformFileError error = kUntouched;
    EXPECT_EQ(openFileHandle(c.path.value(), c.flags, &created, &error), INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(created) << c.name;
  }
  // The zero unit would have cut the value short to T:\g.txt.
  EXPECT_FALSE(drive_.exists("g.txt"));
}

TEST_F(PlatformFileLayerTest, OpenErrorCodes) {
  struct Case {
    winport::DWORD code;
    PlatformFileError error;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, kPlatformFileSharingViolation},
      {ERROR_FILE_EXISTS, kPlatformFileExists},
      {ERROR_FILE_NOT_FOUND, kPlatformFileNotFound},
      {ERROR_ACCESS_DENIED, kPlatformFileAccessDenied},
      // Not singled out.
      {ERROR_PATH_NOT_FOUND, kPlatformFileFailed},
      {ERROR_ALREADY_EXISTS, kPlatformFileFailed},
      {ERROR_INVALID_NAME, kPlatformFileFailed},
      {ERROR_DISK_FULL, kPlatformFileFailed},
  };
  for (const Case& c : cases) {
    winport::testing::failNthCall(Call::CreateFileW, 1, c.code);
    PlatformFileError error = kUntouched;
    EXPECT_EQ(open("f.txt", kPlatformFileCreateAlways, nullptr, &error), INVALID_HANDLE_VALUE)
        << c.code;
    EXPECT_EQ(error, c.error) << c.code;
  }
}

TEST_F(PlatformFileLayerTest, OverlongValuesAreRefused) {
  drive_.write("old.txt", "abcd");
  for (const char* rel : {"old.txt", "new.txt"}) {
    winport::testing::reset();
    PlatformFileError error = kUntouched;
    EXPECT_EQ(openFileHandle(overlong(rel).value(), kPlatformFileCreateAlways, nullptr, &error),
              INVALID_HANDLE_VALUE)
        << rel;
    EXPECT_EQ(error, kPlatformFileFailed) << rel;
    PathInfo info;
    EXPECT_FALSE(queryPathInfo(overlong(rel), &info)) << rel;
    EXPECT_FALSE(removePath(overlong(rel), false)) << rel;
    EXPECT_EQ(winport::testing::totalCallCount(), 0u) << rel;
  }
  EXPECT_EQ(drive_.read("old.txt"), "abcd");
  EXPECT_FALSE(drive_.exists("new.txt"));
}

TEST_F(PlatformFileLayerTest, ShareModes) {
  drive_.write("f.txt", "abcd");
  const int rw = kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite;
  struct Case {
    const char* name;
    int first;
    int second;
    PlatformFileError error;
  } cases[] = {
      {"shared read and write", rw, rw, kPlatformFileOk},
      {"write withheld, writer", rw | kPlatformFileNoShareWrite,
       kPlatformFileOpenExisting | kPlatformFileWrite, kPlatformFileSharingViolation},
      {"write withheld, reader", rw | kPlatformFileNoShareWrite,
       kPlatformFileOpenExisting | kPlatformFileRead, kPlatformFileOk},
      {"read withheld, reader", rw | kPlatformFileNoShareRead,
       kPlatformFileOpenExisting | kPlatformFileRead, kPlatformFileSharingViolation},
      {"read withheld, writer", rw | kPlatformFileNoShareRead,
       kPlatformFileOpenExisting | kPlatformFileWrite, kPlatformFileOk},
      {"second withholds what the first does", rw,
       kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileNoShareWrite,
       kPlatformFileSharingViolation},
  };
  for (const Case& c : cases) {
    OwnedHandle first;
    first.set(open("f.txt", c.first));
    ASSERT_TRUE(first.isValid()) << c.name;
    PlatformFileError error = kUntouched;
    OwnedHandle second;
    second.set(open("f.txt", c.second, nullptr, &error));
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(second.isValid(), c.error == kPlatformFileOk) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, AccessFlags) {
  drive_.write("f.txt", "abcd");
  struct Case {
    const char* name;
    int flags;
    bool reads;
    bool writes;
  } cases[] = {
      {"no access", 0, false, false},
      {"read", kPlatformFileRead, true, false},
      {"write", kPlatformFileWrite, false, true},
      {"read and write", kPlatformFileRead | kPlatformFileWrite, true, true},
      {"attributes only", kPlatformFileWriteAttributes, false, false},
  };
  for (const Case& c : cases) {
    OwnedHandle handle;
    handle.set(open("f.txt", kPlatformFileOpenExisting | c.flags));
    ASSERT_TRUE(handle.isValid()) << c.name;
    char buffer[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(readFileAt(handle.get(), 0, buffer, 4), c.reads ? 4 : -1) << c.name;
    EXPECT_EQ(writeFileAt(handle.get(), 0, buffer, 4), c.writes ? 4 : -1) << c.name;
    EXPECT_EQ(flushFileHandle(handle.get()), c.writes) << c.name;
    // Any handle can tell the size.
    EXPECT_EQ(getFileHandleSize(handle.get()), 4) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, AttributeFlags) {
  const winport::DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
  struct Case {
    const char* name;
    int flags;
    winport::DWORD attributes;
  } cases[] = {
      {"none", 0, 0},
      {"hidden", kPlatformFileHidden, FILE_ATTRIBUTE_HIDDEN},
      {"temporary", kPlatformFileTemporary, FILE_ATTRIBUTE_TEMPORARY},
      {"both", kPlatformFileHidden | kPlatformFileTemporary, kept},
  };
  for (const Case& c : cases) {
    const std::string rel = std::string(c.name) + ".txt";
    OwnedHandle handle;
    handle.set(open(rel, kPlatformFileCreateNew | kPlatformFileWrite | c.flags));
    ASSERT_TRUE(handle.isValid()) << c.name;
    const winport::DWORD attributes = winport::GetFileAttributesW(at(rel).value().c_str());
    if (c.attributes != 0 && (attributes & kept) == 0) {
      GTEST_SKIP() << "this file system keeps no extended attributes";
    }
    EXPECT_EQ(attributes & kept, c.attributes) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, OverlappedHandles) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine leaves a write that extends a file on an overlapped handle pending; Windows "
      "completes it at once");
  OwnedHandle handle;
  handle.set(open("f.txt", kPlatformFileCreateNew | kPlatformFileRead | kPlatformFileWrite |
                               kPlatformFileOverlapped));
  ASSERT_TRUE(handle.isValid());
  // Transfers at an offset work; the handle has no file position for plain reads.
  char buffer[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(writeFileAt(handle.get(), 0, buffer, 4), 4);
  EXPECT_EQ(readFileAt(handle.get(), 0, buffer, 4), 4);
  winport::DWORD read = 0;
  EXPECT_FALSE(winport::ReadFile(handle.get(), buffer, 4, &read, nullptr));
  // A transfer the system leaves pending counts as failed.
  winport::testing::failNthCall(Call::ReadFile, 1, ERROR_IO_PENDING);
  EXPECT_EQ(readFileAt(handle.get(), 0, buffer, 4), -1);
}

TEST_F(PlatformFileLayerTest, DeleteOnClose) {
  OwnedHandle handle;
  handle.set(
      open("f.txt", kPlatformFileCreateNew | kPlatformFileWrite | kPlatformFileDeleteOnClose));
  ASSERT_TRUE(handle.isValid());
  EXPECT_TRUE(drive_.exists("f.txt"));
  handle.close();
  EXPECT_FALSE(drive_.exists("f.txt"));
}

TEST_F(PlatformFileLayerTest, PositionalTransfers) {
  drive_.write("f.txt", "abcd");
  OwnedHandle handle;
  handle.set(open("f.txt", kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite));
  ASSERT_TRUE(handle.isValid());
  char buffer[10] = {};

  // The offset decides, not the position.
  ASSERT_TRUE(seekTo(handle.get(), 3));
  EXPECT_EQ(readFileAt(handle.get(), 0, buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(readFileAt(handle.get(), 4, buffer, 10), -1);  // at the end
  EXPECT_EQ(readFileAt(handle.get(), 2, buffer, -1), -1);

  const char ten[] = "0123456789";
  EXPECT_EQ(writeFileAt(handle.get(), 100, const_cast<char*>(ten), 10), 10);
  EXPECT_EQ(getFileHandleSize(handle.get()), 110);
  EXPECT_EQ(writeFileAt(handle.get(), 0, const_cast<char*>(ten), -5), -1);
  handle.close();
  const std::string content = drive_.read("f.txt");
  EXPECT_EQ(content, "abcd" + std::string(96, '\0') + "0123456789");
}

TEST_F(PlatformFileLayerTest, NegativeOffsetsAreRefused) {
  // The system reads some negative offsets as "at the end" or "at the file position".
  drive_.write("f.txt", "abcd");
  OwnedHandle handle;
  handle.set(open("f.txt", kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite));
  ASSERT_TRUE(handle.isValid());
  ASSERT_TRUE(seekTo(handle.get(), 1));
  const long long offsets[] = {-1, -2, -3, std::numeric_limits<long long>::min()};
  for (long long offset : offsets) {
    winport::testing::reset();
    char buffer[2] = {'X', 'Y'};
    EXPECT_EQ(writeFileAt(handle.get(), offset, buffer, 2), -1) << offset;
    EXPECT_EQ(readFileAt(handle.get(), offset, buffer, 2), -1) << offset;
    EXPECT_EQ(winport::testing::totalCallCount(), 0u) << offset;
    EXPECT_EQ(positionOf(handle.get()), 1) << offset;
  }
  handle.close();
  EXPECT_EQ(drive_.read("f.txt"), "abcd");
}

TEST_F(PlatformFileLayerTest, EachTransferIsOneSystemCall) {
  drive_.write("f.txt", std::string(100, 'a'));
  OwnedHandle handle;
  handle.set(open("f.txt", kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite));
  winport::testing::reset();
  char buffer[10] = {};
  readFileAt(handle.get(), 5, buffer, 10);
  writeFileAt(handle.get(), 5, buffer, 10);
  flushFileHandle(handle.get());
  getFileHandleSize(handle.get());
  EXPECT_EQ(callCount(Call::ReadFile), 1u);
  EXPECT_EQ(callCount(Call::WriteFile), 1u);
  EXPECT_EQ(callCount(Call::FlushFileBuffers), 1u);
  EXPECT_EQ(callCount(Call::GetFileSizeEx), 1u);
}

TEST_F(PlatformFileLayerTest, InvalidHandleFailsWithoutSystemCalls) {
  void* const invalid = INVALID_HANDLE_VALUE;
  char buffer[4] = {};
  EXPECT_EQ(readFileAt(invalid, 0, buffer, 4), -1);
  EXPECT_EQ(writeFileAt(invalid, 0, buffer, 4), -1);
  EXPECT_FALSE(truncateFileHandle(invalid, 0));
  EXPECT_FALSE(flushFileHandle(invalid));
  EXPECT_EQ(getFileHandleSize(invalid), -1);
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);
}

TEST_F(PlatformFileLayerTest, TruncateKeepsPosition) {
  struct Case {
    const char* name;
    int size;
    long long position;
    long long length;
    bool succeeds = true;
  } cases[] = {
      {"extend", 4, 2, 10},
      {"shrink", 10, 2, 5},
      {"shrink below the position", 10, 8, 3},
      {"to zero", 10, 10, 0},
      {"negative", 10, 2, -1, false},
  };
  for (const Case& c : cases) {
    drive_.write("f.txt", std::string(c.size, 'a'));
    OwnedHandle handle;
    handle.set(open("f.txt", kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite));
    ASSERT_TRUE(seekTo(handle.get(), c.position)) << c.name;
    EXPECT_EQ(truncateFileHandle(handle.get(), c.length), c.succeeds) << c.name;
    EXPECT_EQ(getFileHandleSize(handle.get()), c.succeeds ? c.length : c.size) << c.name;
    EXPECT_EQ(positionOf(handle.get()), c.position) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, TruncateStopsAtTheFirstFailingStep) {
  struct Case {
    const char* name;
    Call call;
    unsigned long nth;
    long long sizeAfter;
    long long positionAfter;
  } cases[] = {
      {"reading the position", Call::SetFilePointerEx, 1, 10, 2},
      {"moving to the length", Call::SetFilePointerEx, 2, 10, 2},
      {"setting the end", Call::SetEndOfFile, 1, 10, 6},
      {"moving back", Call::SetFilePointerEx, 3, 6, 6},
  };
  for (const Case& c : cases) {
    drive_.write("f.txt", std::string(10, 'a'));
    OwnedHandle handle;
    handle.set(open("f.txt", kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite));
    ASSERT_TRUE(seekTo(handle.get(), 2)) << c.name;
    winport::testing::failNthCall(c.call, c.nth, ERROR_DISK_FULL);
    EXPECT_FALSE(truncateFileHandle(handle.get(), 6)) << c.name;
    winport::testing::reset();
    EXPECT_EQ(getFileHandleSize(handle.get()), c.sizeAfter) << c.name;
    EXPECT_EQ(positionOf(handle.get()), c.positionAfter) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, SizeQueryFailure) {
  drive_.write("f.txt", "abcd");
  OwnedHandle handle;
  handle.set(open("f.txt", kPlatformFileOpenExisting));
  winport::testing::failNthCall(Call::GetFileSizeEx, 1, ERROR_INVALID_HANDLE);
  EXPECT_EQ(getFileHandleSize(handle.get()), -1);
}

TEST_F(PlatformFileLayerTest, FlushDirectory) {
  drive_.write("dir\\f.txt", "x");
  drive_.mkdir("empty");
  struct Case {
    const char* name;
    FilePath path;
    bool flushed;
  } cases[] = {
      {"a folder", at("dir"), true},
      {"an empty folder", at("empty"), true},
      {"the drive's root", at(""), true},
      {"missing", at("missing"), false},
      {"below a missing folder", at("missing\\x"), false},
      {"empty", FilePath(), false},
      {"zero unit inside the value", withZeroUnit("dir", "x"), false},
      {"overlong", overlong("dir"), false},
  };
  for (const Case& c : cases) {
    const std::size_t handles = winport::testing::openHandleCount();
    winport::testing::reset();
    EXPECT_EQ(flushDirectory(c.path), c.flushed) << c.name;
    EXPECT_EQ(callCount(Call::FlushFileBuffers), c.flushed ? 1u : 0u) << c.name;
    EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name;
  }
  EXPECT_EQ(drive_.read("dir\\f.txt"), "x");
}

// A name that nothing can bear is told apart from a question the system could not answer;
// neither leaves a handle open or the identity written.
TEST_F(PlatformFileLayerTest, QueryIdentity) {
  drive_.write("dir\\f.txt", "x");
  struct Case {
    const char* name;
    FilePath path;
    PlatformFileError result;
    Call failing = Call::kCount;  // fails once, if any
    DWORD error = 0;
  } cases[] = {
      {"directory", at("dir"), kPlatformFileOk},
      {"file", at("dir\\f.txt"), kPlatformFileOk},
      {"missing name", at("missing"), kPlatformFileNotFound},
      {"missing folder on the way", at("missing\\x"), kPlatformFileNotFound},
      {"below a file", at("dir\\f.txt\\x"), kPlatformFileNotFound},
      {"no valid name", at("a|b"), kPlatformFileNotFound},
      {"longer than any path", at(std::string(300, 'a')), kPlatformFileNotFound},
      {"zero unit", withZeroUnit("dir", "x"), kPlatformFileNotFound},
      {"attributes refused", at("dir"), kPlatformFileAccessDenied, Call::GetFileAttributesExW,
       ERROR_ACCESS_DENIED},
      {"open fails", at("dir"), kPlatformFileFailed, Call::CreateFileW, ERROR_IO_DEVICE},
      {"open in conflict", at("dir"), kPlatformFileSharingViolation, Call::CreateFileW,
       ERROR_SHARING_VIOLATION},
      {"query fails", at("dir"), kPlatformFileFailed, Call::GetFileInformationByHandle,
       ERROR_IO_DEVICE},
  };
  FileIdentity first;
  ASSERT_EQ(queryIdentity(at("dir"), &first), kPlatformFileOk);
  for (const Case& c : cases) {
    const std::size_t handles = winport::testing::openHandleCount();
    winport::testing::reset();
    if (c.failing != Call::kCount) winport::testing::failNthCall(c.failing, 1, c.error);
    FileIdentity identity;
    identity.indexLow = 7;
    EXPECT_EQ(queryIdentity(c.path, &identity), c.result) << c.name;
    if (c.result != kPlatformFileOk) {
      EXPECT_EQ(identity.indexLow, 7u) << c.name;
    }
    winport::testing::reset();
    EXPECT_EQ(winport::testing::openHandleCount(), handles) << c.name;
  }
  FileIdentity file;
  FileIdentity again;
  ASSERT_EQ(queryIdentity(at("dir\\f.txt"), &file), kPlatformFileOk);
  ASSERT_EQ(queryIdentity(FilePath(vcore::from_utf8("T:/./dir//"), {}), &again), kPlatformFileOk);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(file == first);
}

TEST_F(PlatformFileLayerTest, FlushDirectoryFailsWithTheCallThatFails) {
  drive_.mkdir("dir");
  for (const Call call : {Call::CreateFileW, Call::FlushFileBuffers}) {
    const std::size_t handles = winport::testing::openHandleCount();
    winport::testing::reset();
    winport::testing::failNthCall(call, 1, ERROR_IO_DEVICE);
    EXPECT_FALSE(flushDirectory(at("dir"))) << static_cast<int>(call);
    EXPECT_EQ(winport::testing::openHandleCount(), handles) << static_cast<int>(call);
  }
}

TEST_F(PlatformFileLayerTest, QueryPathInfo) {
  drive_.write("f.txt", "x");
  drive_.mkdir("dir");
  struct Case {
    const char* name;
    FilePath path;
    bool exists;
    bool isDirectory;
  } cases[] = {
      {"file", at("f.txt"), true, false},
      {"directory", at("dir"), true, true},
      {"drive root", at(""), true, true},
      {"missing", at("missing"), false, false},
      {"below a file", at("f.txt\\x"), false, false},
      {"empty", FilePath(), false, false},
      // Would otherwise be read as T:\dir.
      {"zero unit inside the value", withZeroUnit("dir", "x"), false, false},
  };
  for (const Case& c : cases) {
    for (bool before : {false, true}) {
      PathInfo info;
      info.isDirectory = before;
      EXPECT_EQ(queryPathInfo(c.path, &info), c.exists) << c.name;
      EXPECT_EQ(info.isDirectory, c.exists ? c.isDirectory : before) << c.name;
    }
  }
}

TEST_F(PlatformFileLayerTest, RemovePath) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made beforehand, with their folders
    std::vector<std::string> dirs;
    std::string target;
    bool recursive;
    bool removed;
    std::vector<std::string> gone;  // absent afterwards
    std::vector<std::string> kept;  // still there afterwards
  } cases[] = {
      {"file", {"f.txt"}, {}, "f.txt", false, true, {"f.txt"}, {}},
      {"empty directory", {}, {"d"}, "d", false, true, {"d"}, {}},
      {"full directory", {"d\\f.txt"}, {}, "d", false, false, {}, {"d\\f.txt"}},
      {"full directory, recursive",
       {"d\\e\\f.txt", "d\\g.txt"},
       {"d\\h"},
       "d",
       true,
       true,
       {"d"},
       {}},
      {"file, recursive",
       {"f.txt", "f.files\\x"},
       {},
       "f.txt",
       true,
       true,
       {"f.txt"},
       {"f.files\\x"}},
      {"missing file in a folder", {}, {"d"}, "d\\f.txt", false, true, {}, {"d"}},
      {"missing file in a missing folder", {}, {}, "d\\f.txt", false, false, {}, {}},
      {"question mark", {"a1", "a2"}, {}, "a?", false, false, {}, {"a1", "a2"}},
      {"star, recursive", {"a1", "b\\a2"}, {}, "*", true, false, {}, {"a1", "b\\a2"}},
  };
  for (const Case& c : cases) {
    for (const std::string& file : c.files) drive_.write(file, "x");
    for (const std::string& dir : c.dirs) drive_.mkdir(dir);
    EXPECT_EQ(removePath(at(c.target), c.recursive), c.removed) << c.name;
    for (const std::string& rel : c.gone) EXPECT_FALSE(drive_.exists(rel)) << c.name << ": " << rel;
    for (const std::string& rel : c.kept) EXPECT_TRUE(drive_.exists(rel)) << c.name << ": " << rel;
    std::filesystem::remove_all(drive_.posix("d"));
    for (const std::string& file : c.files) std::filesystem::remove_all(drive_.posix(file));
  }
}

TEST_F(PlatformFileLayerTest, RemoveRefusesAZeroUnit) {
  drive_.write("d\\f.txt", "x");
  for (bool recursive : {false, true}) {
    EXPECT_FALSE(removePath(withZeroUnit("d", "x"), recursive)) << recursive;
    EXPECT_TRUE(drive_.exists("d\\f.txt")) << recursive;
  }
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);
}

TEST_F(PlatformFileLayerTest, RemoveTakesTheDirectWayFirst) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's shell delete refuses a read-only file named directly (5); Windows clears the "
      "attribute and deletes it");
  drive_.write("full\\f.txt", "x");
  drive_.mkdir("empty");
  drive_.write("f.txt", "x");
  drive_.write("readonly.txt", "x");
  makeReadOnly("readonly.txt");
  struct Case {
    const char* name;
    std::string target;
    bool recursive;
    bool removed;
    unsigned long removeDirectory, deleteFile, shell;
  } cases[] = {
      {"empty directory: removed directly", "empty", false, true, 1, 0, 0},
      {"full directory: no fallback", "full", false, false, 1, 0, 0},
      {"file: deleted directly", "f.txt", false, true, 0, 1, 0},
      {"read-only file: through the shell", "readonly.txt", false, true, 0, 1, 1},
      {"recursive: the shell alone", "full", true, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    winport::testing::reset();
    EXPECT_EQ(removePath(at(c.target), c.recursive), c.removed) << c.name;
    EXPECT_EQ(drive_.exists(c.target), !c.removed) << c.name;
    EXPECT_EQ(callCount(Call::RemoveDirectoryW), c.removeDirectory) << c.name;
    EXPECT_EQ(callCount(Call::DeleteFileW), c.deleteFile) << c.name;
    EXPECT_EQ(callCount(Call::SHFileOperationW), c.shell) << c.name;
  }
}

TEST_F(PlatformFileLayerTest, RemoveLengthLimit) {
  // Folders of 100 units keep every component within the system's limits.
  const std::string folders = std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\";
  struct Case {
    size_t units;  // of the whole path, T:\ included
    bool removed;
  } cases[] = {{259, true}, {260, false}, {270, false}};
  for (const Case& c : cases) {
    const std::string rel = folders + std::string(c.units - 3 - folders.size(), 'c');
    drive_.write(rel, "x");
    ASSERT_EQ(at(rel).value().size(), c.units);
    winport::testing::reset();
    EXPECT_EQ(removePath(at(rel), false), c.removed) << c.units;
    EXPECT_EQ(drive_.exists(rel), !c.removed) << c.units;
    if (!c.removed) {
      EXPECT_EQ(winport::testing::totalCallCount(), 0u) << c.units;
    }
    std::filesystem::remove(drive_.posix(rel));
  }
}

TEST_F(PlatformFileLayerTest, ShellResultCodes) {
  // The shell reports through its result alone; a failed removal leaves its cause as a Win32
  // code, the shell's own codes (some of them other Win32 codes' numbers) turned into theirs.
  struct Case {
    int code;
    bool removed;
    DWORD lastError;  // after a failed removal
  } cases[] = {
      {2, true, 0},                               // nothing was there
      {0x402, true, 0},                           // the shell's unknown error
      {0x7C, false, ERROR_PATH_NOT_FOUND},        // DE_INVALIDFILES: missing parent folder
      {0x20, false, ERROR_SHARING_VIOLATION},     // in use
      {5, false, ERROR_ACCESS_DENIED},            // access denied
      {8, false, ERROR_NOT_ENOUGH_MEMORY},        // memory ran out
      {0x74, false, ERROR_ACCESS_DENIED},         // DE_ROOTDIR
      {0x75, false, ERROR_CANCELLED},             // DE_OPCANCELLED
      {0x78, false, ERROR_ACCESS_DENIED},         // DE_ACCESSDENIEDSRC: refused by security
      {0x79, false, ERROR_FILENAME_EXCED_RANGE},  // DE_PATHTOODEEP
      {0x7B, false, ERROR_INVALID_NAME},          // no shell code: ERROR_INVALID_NAME itself
      {0x81, false, ERROR_FILENAME_EXCED_RANGE},  // DE_FILENAMETOOLONG
      {0x86, false, ERROR_WRITE_PROTECT},         // DE_SRC_IS_CDROM
      {0x87, false, ERROR_WRITE_PROTECT},         // DE_SRC_IS_DVD
      {0x88, false, ERROR_WRITE_PROTECT},         // DE_SRC_IS_CDRECORD
      {0xB7, false, ERROR_FILENAME_EXCED_RANGE},  // DE_ERROR_MAX, not ERROR_ALREADY_EXISTS
  };
  drive_.mkdir("d");
  for (const Case& c : cases) {
    winport::testing::failNthCall(Call::SHFileOperationW, 1, c.code);
    EXPECT_EQ(removePath(at("d"), true), c.removed) << c.code;
    if (!c.removed) {
      EXPECT_EQ(winport::GetLastError(), c.lastError) << c.code;
    }
    EXPECT_TRUE(drive_.exists("d")) << c.code;
  }
}

}  // namespace
}  // namespace vellum
