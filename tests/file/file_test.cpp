#include <htmlwriter/file.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <winport/com.h>
#include <winport/fileapi.h>
#include <winport/testing.h>

#include "fakeStream.h"
#include "fileFixture.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using winport::testing::openHandleCount;

constexpr int kReadWrite = kPlatformFileRead | kPlatformFileWrite;
constexpr int kCreate = kPlatformFileCreateAlways | kReadWrite;
constexpr int kOpen = kPlatformFileOpenExisting | kReadWrite;

// The reference count of `object`, read by adding and giving back one reference.
winport::ULONG referencesOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

class FileTest : public vellum_test::FileFixture {};

TEST_F(FileTest, WithoutAFile) {
  struct Case {
    const char* name;
    int flags;  // 0: a File that never opened
    bool hasPath;
  } cases[] = {
      {"never opened", 0, false},
      {"failed open", kPlatformFileOpenExisting, true},
  };
  for (const Case& c : cases) {
    File file;
    if (c.flags != 0) {
      EXPECT_FALSE(file.createFile(at("missing.txt"), c.flags, nullptr, nullptr));
    }
    void* const expected = c.flags != 0 ? INVALID_HANDLE_VALUE : nullptr;
    EXPECT_FALSE(file.isValid()) << c.name;
    EXPECT_EQ(file.handle(), expected) << c.name;
    EXPECT_EQ(file.getFileSize(), 0) << c.name;
    char buffer[4] = {};
    EXPECT_EQ(file.readFile(0, buffer, 4), -1) << c.name;
    EXPECT_EQ(file.writeFile(0, buffer, 4), -1) << c.name;
    EXPECT_FALSE(file.truncateFile(0)) << c.name;
    EXPECT_FALSE(file.flushFile()) << c.name;
    // A File without an open handle keeps its path through closeFile.
    EXPECT_FALSE(file.closeFile()) << c.name;
    EXPECT_EQ(file.path().value(), c.hasPath ? at("missing.txt").value() : vcore::vx_wstring())
        << c.name;
    EXPECT_EQ(file.handle(), expected) << c.name;
    EXPECT_EQ(file.release(), expected) << c.name;
    EXPECT_TRUE(file.path().empty()) << c.name;
    EXPECT_EQ(file.handle(), nullptr) << c.name;
  }
}

TEST_F(FileTest, OpenReportsThroughOutParameters) {
  struct Case {
    const char* name;
    std::string rel;
    int flags;
    bool valid;
    bool created;
    PlatformFileError error;
  } cases[] = {
      {"created", "new.txt", kCreate, true, true, kPlatformFileOk},
      {"opened", "old.txt", kOpen, true, false, kPlatformFileOk},
      {"missing", "missing.txt", kOpen, false, false, kPlatformFileNotFound},
      {"exists", "old.txt", kPlatformFileCreateNew, false, false, kPlatformFileExists},
      // Nothing can be opened: the File passes on its own initial values.
      {"no disposition", "new2.txt", kReadWrite, false, false, kPlatformFileOk},
  };
  for (const Case& c : cases) {
    for (bool viaString : {false, true}) {
      drive_.write("old.txt", "abcd");
      std::filesystem::remove(drive_.posix("new.txt"));
      bool created = !c.created;
      PlatformFileError error = kPlatformFileAccessDenied;
      File file;
      const FilePath path = at(c.rel);
      const bool result = viaString
                              ? file.createFile(path.value().c_str(), c.flags, &created, &error)
                              : file.createFile(path, c.flags, &created, &error);
      EXPECT_EQ(result, c.valid) << c.name;
      EXPECT_EQ(file.isValid(), c.valid) << c.name;
      EXPECT_EQ(created, c.created) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
      EXPECT_EQ(file.path().value(), path.value()) << c.name;
      EXPECT_TRUE(file.path().valueOriginal().empty()) << c.name;
    }
  }
  EXPECT_FALSE(drive_.exists("new2.txt"));
}

TEST_F(FileTest, ConstructorsOpen) {
  bool created = false;
  PlatformFileError error = kPlatformFileFailed;
  File byPath(at("a.txt"), kCreate, &created, &error);
  EXPECT_TRUE(byPath.isValid());
  EXPECT_TRUE(created);
  EXPECT_EQ(error, kPlatformFileOk);
  File byString(at("a.txt").value().c_str(), kOpen, &created, &error);
  EXPECT_TRUE(byString.isValid());
  EXPECT_FALSE(created);
  EXPECT_EQ(byString.path().value(), at("a.txt").value());
  File failed(at("missing\\a.txt"), kOpen, nullptr, &error);
  EXPECT_FALSE(failed.isValid());
  EXPECT_EQ(error, kPlatformFileFailed);
  EXPECT_EQ(failed.path().value(), at("missing\\a.txt").value());
}

TEST_F(FileTest, ZeroUnitInsideThePathIsRefused) {
  PlatformFileError error = kPlatformFileOk;
  File file(withZeroUnit("a.txt", "b"), kCreate, nullptr, &error);
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(error, kPlatformFileFailed);
  EXPECT_FALSE(drive_.exists("a.txt"));
  EXPECT_FALSE(File::IsExist(withZeroUnit("a.txt", "b")));
}

TEST_F(FileTest, InputAndOutput) {
  File file(at("a.txt"), kCreate, nullptr, nullptr);
  char text[] = "0123456789";
  EXPECT_EQ(file.writeFile(0, text, 10), 10);
  EXPECT_EQ(file.writeFile(20, text, 5), 5);
  EXPECT_EQ(file.getFileSize(), 25);
  char buffer[8] = {};
  EXPECT_EQ(file.readFile(2, buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "23456789");
  EXPECT_EQ(file.readFile(25, buffer, 8), -1);
  EXPECT_TRUE(file.truncateFile(4));
  EXPECT_EQ(file.getFileSize(), 4);
  EXPECT_TRUE(file.flushFile());
  EXPECT_TRUE(file.closeFile());
  EXPECT_EQ(drive_.read("a.txt"), "0123");
}

TEST_F(FileTest, CloseForgetsHandleAndPath) {
  const size_t before = openHandleCount();
  File file(at("a.txt"), kCreate, nullptr, nullptr);
  EXPECT_EQ(openHandleCount(), before + 1);
  EXPECT_TRUE(file.closeFile());
  EXPECT_EQ(openHandleCount(), before);
  EXPECT_EQ(file.handle(), nullptr);
  EXPECT_TRUE(file.path().empty());
  EXPECT_FALSE(file.closeFile());
}

TEST_F(FileTest, FailedCloseStillForgetsTheHandle) {
  File file(at("a.txt"), kCreate, nullptr, nullptr);
  void* const handle = file.handle();
  winport::testing::failNthCall(winport::testing::Call::CloseHandle, 1, ERROR_IO_DEVICE);
  EXPECT_FALSE(file.closeFile());
  EXPECT_EQ(file.handle(), nullptr);
  EXPECT_TRUE(file.path().empty());
  winport::testing::reset();
  winport::CloseHandle(handle);
}

TEST_F(FileTest, ReopenOpensTheNewHandleFirst) {
  const size_t before = openHandleCount();
  File file(at("a.txt"), kCreate | kPlatformFileNoShareWrite, nullptr, nullptr);
  ASSERT_TRUE(file.isValid());

  // The earlier handle withholds write sharing and is still open during the new open.
  PlatformFileError error = kPlatformFileOk;
  EXPECT_FALSE(file.createFile(at("a.txt"), kOpen, nullptr, &error));
  EXPECT_EQ(error, kPlatformFileSharingViolation);
  EXPECT_EQ(file.handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(file.path().value(), at("a.txt").value());
  EXPECT_EQ(openHandleCount(), before);  // closed all the same

  // Nothing collides now; a successful reopen also closes the earlier handle.
  EXPECT_TRUE(file.createFile(at("a.txt"), kOpen, nullptr, &error));
  EXPECT_TRUE(file.createFile(at("b.txt"), kCreate, nullptr, &error));
  EXPECT_EQ(openHandleCount(), before + 1);
  EXPECT_EQ(file.path().value(), at("b.txt").value());
}

TEST_F(FileTest, ReleaseHandsTheHandleOver) {
  const size_t before = openHandleCount();
  void* handle = nullptr;
  {
    File file(at("a.txt"), kCreate, nullptr, nullptr);
    handle = file.release();
    EXPECT_FALSE(file.isValid());
    EXPECT_EQ(file.handle(), nullptr);
    EXPECT_TRUE(file.path().empty());
  }
  EXPECT_EQ(openHandleCount(), before + 1);
  EXPECT_TRUE(winport::CloseHandle(handle));
}

TEST_F(FileTest, AdoptedHandlesAreClosed) {
  const size_t before = openHandleCount();
  auto openRaw = [this](const char* rel) {
    return winport::CreateFileW(at(rel).value().c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr);
  };
  void* first = openRaw("a.txt");
  void* second = openRaw("b.txt");
  {
    File file(first);
    EXPECT_TRUE(file.isValid());
    EXPECT_TRUE(file.path().empty());
    EXPECT_TRUE(file.createFile(at("c.txt"), kCreate, nullptr, nullptr));
    // Adopting clears the path and closes the handle held so far.
    file.createFile(second);
    EXPECT_EQ(file.handle(), second);
    EXPECT_TRUE(file.path().empty());
    EXPECT_EQ(openHandleCount(), before + 1);
  }
  EXPECT_EQ(openHandleCount(), before);
  EXPECT_FALSE(winport::CloseHandle(second));
  EXPECT_FALSE(winport::CloseHandle(first));
}

TEST_F(FileTest, AdoptingTheHeldHandleKeepsItOpen) {
  const size_t before = openHandleCount();
  void* handle = nullptr;
  {
    File file(at("a.txt"), kCreate, nullptr, nullptr);
    IStream* stream = file.stream();
    handle = file.handle();
    file.createFile(handle);
    EXPECT_EQ(file.handle(), handle);
    EXPECT_TRUE(file.path().empty());
    char text[] = "abc";
    EXPECT_EQ(file.writeFile(0, text, 3), 3);
    EXPECT_EQ(file.getFileSize(), 3);
    EXPECT_EQ(openHandleCount(), before + 1);
    // The handle stayed, and so does the stream over it.
    EXPECT_EQ(file.stream(), stream);
    winport::STATSTG stat = {};
    EXPECT_EQ(stream->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 3u);
    stream->Release();
  }
  // Closed once, by the destructor.
  EXPECT_EQ(openHandleCount(), before);
  EXPECT_FALSE(winport::CloseHandle(handle));
  EXPECT_EQ(drive_.read("a.txt"), "abc");
}

TEST_F(FileTest, DeleteFile) {
  drive_.write("a.txt", "x");
  drive_.mkdir("empty");
  drive_.write("full\\x", "x");
  struct Case {
    const char* name;
    std::string rel;
    int flags;
    bool removed;
  } cases[] = {
      {"open file", "a.txt", kOpen, true},
      // The attempted path of a failed open is removed all the same.
      {"failed open", "a.txt", kPlatformFileCreateNew, true},
      {"empty directory", "empty", kOpen, true},
      {"full directory", "full", kOpen, false},
  };
  for (const Case& c : cases) {
    drive_.write("a.txt", "x");
    const size_t before = openHandleCount();
    File file(at(c.rel), c.flags, nullptr, nullptr);
    EXPECT_EQ(file.deleteFile(), c.removed) << c.name;
    EXPECT_EQ(drive_.exists(c.rel), !c.removed) << c.name;
    EXPECT_FALSE(file.isValid()) << c.name;
    EXPECT_EQ(openHandleCount(), before) << c.name;
  }
}

TEST_F(FileTest, IsExist) {
  drive_.write("a.txt", "x");
  drive_.mkdir("dir");
  struct Case {
    const char* rel;
    bool exists;
  } cases[] = {{"a.txt", true}, {"dir", false}, {"missing", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(File::IsExist(at(c.rel)), c.exists) << c.rel;
  EXPECT_FALSE(File::IsExist(FilePath()));
}

TEST_F(FileTest, OwnStreamIsMadeOnceAndShared) {
  File file(at("a.txt"), kCreate, nullptr, nullptr);
  IStream* stream = file.stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(referencesOf(stream), 2u);
  EXPECT_EQ(file.stream(), stream);
  EXPECT_EQ(referencesOf(stream), 2u);
  stream->Release();  // the first caller's reference; the File keeps its own
  EXPECT_EQ(referencesOf(stream), 1u);

  winport::ULONG written = 0;
  EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
  char buffer[3] = {};
  EXPECT_EQ(file.readFile(0, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FileTest, AttachedStream) {
  vellum_test::FakeStream attached;
  {
    File file;
    file.attachStream(&attached);
    EXPECT_EQ(attached.references(), 2u);
    EXPECT_EQ(file.stream(), &attached);
    EXPECT_EQ(attached.references(), 2u);
    // The File still has no handle of its own.
    EXPECT_FALSE(file.isValid());
    char buffer[4] = {};
    EXPECT_EQ(file.readFile(0, buffer, 4), -1);
    EXPECT_EQ(file.getFileSize(), 0);
    // Opening, closing and releasing the handle leave the slot alone.
    EXPECT_TRUE(file.createFile(at("a.txt"), kCreate, nullptr, nullptr));
    EXPECT_TRUE(file.closeFile());
    file.release();
    EXPECT_EQ(file.stream(), &attached);
  }
  EXPECT_EQ(attached.references(), 1u);
}

TEST_F(FileTest, AttachingAgainGivesTheEarlierReferenceBack) {
  vellum_test::FakeStream first;
  vellum_test::FakeStream second;
  {
    File file(at("a.txt"), kCreate, nullptr, nullptr);
    file.attachStream(&first);
    EXPECT_EQ(first.references(), 2u);
    // Attaching the stream already held, when the File holds the only reference to it.
    first.Release();
    file.attachStream(&first);
    EXPECT_EQ(first.references(), 1u);
    EXPECT_FALSE(first.everReleased());
    first.AddRef();
    file.attachStream(&second);
    EXPECT_EQ(first.references(), 1u);
    EXPECT_EQ(second.references(), 2u);
    file.attachStream(nullptr);  // refused: the slot keeps its stream
    EXPECT_EQ(file.stream(), &second);
  }
  EXPECT_EQ(second.references(), 1u);
}

TEST_F(FileTest, StreamWithoutAHandle) {
  struct Case {
    const char* name;
    bool failedOpen;
  } cases[] = {{"no handle", false}, {"failed open", true}};
  for (const Case& c : cases) {
    File file;
    if (c.failedOpen) file.createFile(at("missing.txt"), kOpen, nullptr, nullptr);
    IStream* stream = file.stream();
    ASSERT_NE(stream, nullptr) << c.name;
    char buffer[4] = {};
    winport::ULONG read = 7;
    EXPECT_EQ(stream->Read(buffer, 4, &read), E_FAIL) << c.name;
    EXPECT_EQ(read, 0u) << c.name;
    winport::LARGE_INTEGER move = {};
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), E_FAIL) << c.name;
    // Once a file is open, stream() serves it with a stream of its own.
    ASSERT_TRUE(file.createFile(at("a.txt"), kCreate, nullptr, nullptr)) << c.name;
    EXPECT_EQ(stream->Read(buffer, 4, &read), STG_E_REVERTED) << c.name;
    IStream* opened = file.stream();
    EXPECT_NE(opened, stream) << c.name;
    EXPECT_EQ(opened->Write("abcd", 4, nullptr), S_OK) << c.name;
    opened->Release();
    stream->Release();
  }
}

// Each way the handle goes. The stream made over it is revoked: a pointer to it stays safe to
// call, borrowed ones included, and reaches no file; stream() then serves what the File holds.
TEST_F(FileTest, ItsOwnStreamIsRevokedWhenTheHandleGoes) {
  drive_.write("b.txt", "second");
  void* released = nullptr;
  vellum_test::FakeStream attached;
  struct Case {
    const char* name;
    std::function<void(File&)> letGo;
    // What the next stream() reads from the start: "" when it has no file to read.
    std::string nextReads;
  } cases[] = {
      {"reopened", [&](File& f) { f.createFile(at("b.txt"), kOpen, nullptr, nullptr); }, "second"},
      {"reopen failed", [&](File& f) { f.createFile(at("missing.txt"), kOpen, nullptr, nullptr); },
       ""},
      {"another handle adopted",
       [&](File& f) { f.createFile(File(at("b.txt"), kOpen, nullptr, nullptr).release()); },
       "second"},
      {"released", [&](File& f) { released = f.release(); }, ""},
      {"closed", [&](File& f) { f.closeFile(); }, ""},
      {"deleted", [&](File& f) { f.deleteFile(); }, ""},
      {"a stream attached", [&](File& f) { f.attachStream(&attached); }, ""},
  };
  for (const Case& c : cases) {
    const size_t handles = openHandleCount();
    {
      File file(at("a.txt"), kCreate, nullptr, nullptr);
      char first[] = "first";
      ASSERT_EQ(file.writeFile(0, first, 5), 5) << c.name;
      IStream* own = file.stream();
      own->Release();  // the caller's reference: the File holds the only one now
      IStream* borrowed = file.stream();
      ASSERT_EQ(borrowed, own) << c.name;

      c.letGo(file);
      EXPECT_EQ(referencesOf(borrowed), 1u) << c.name << ": kept by the File";
      char buffer[8] = {};
      winport::ULONG count = 7;
      EXPECT_EQ(borrowed->Write("XX", 2, &count), STG_E_REVERTED) << c.name;
      EXPECT_EQ(count, 0u) << c.name;
      EXPECT_EQ(borrowed->Read(buffer, 8, &count), STG_E_REVERTED) << c.name;
      const winport::LARGE_INTEGER start = {};
      EXPECT_EQ(borrowed->Seek(start, STREAM_SEEK_SET, nullptr), STG_E_REVERTED) << c.name;
      winport::ULARGE_INTEGER none = {};
      EXPECT_EQ(borrowed->SetSize(none), STG_E_REVERTED) << c.name;
      EXPECT_EQ(borrowed->Commit(0), STG_E_REVERTED) << c.name;

      IStream* next = file.stream();
      if (next == &attached) continue;
      EXPECT_NE(next, own) << c.name;
      EXPECT_EQ(referencesOf(next), 2u) << c.name << ": one is the caller's";
      winport::ULONG read = 0;
      EXPECT_EQ(next->Read(buffer, 8, &read), c.nextReads.empty() ? E_FAIL : S_OK) << c.name;
      EXPECT_EQ(std::string(buffer, read), c.nextReads) << c.name;
      next->Release();
    }
    if (released != nullptr) {
      EXPECT_TRUE(winport::CloseHandle(released)) << c.name;
      released = nullptr;
    }
    EXPECT_EQ(openHandleCount(), handles) << c.name;
    // Neither file was touched through the revoked stream (deleteFile removes a.txt).
    if (drive_.exists("a.txt")) {
      EXPECT_EQ(drive_.read("a.txt"), "first") << c.name;
    }
    EXPECT_EQ(drive_.read("b.txt"), "second") << c.name;
  }
  EXPECT_EQ(attached.references(), 1u);
}

// A stream the host still holds when the File goes closes with it, as far as the stream can
// tell: it reaches no file from then on.
TEST_F(FileTest, AStreamThatOutlivesItsFileReachesNoFile) {
  IStream* stream = nullptr;
  {
    File file(at("a.txt"), kCreate, nullptr, nullptr);
    stream = file.stream();
  }
  EXPECT_EQ(referencesOf(stream), 1u);
  EXPECT_EQ(stream->Write("XX", 2, nullptr), STG_E_REVERTED);
  EXPECT_EQ(stream->Commit(0), STG_E_REVERTED);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(drive_.read("a.txt"), "");
}

// Windows gives the value of a closed handle to the next file opened. A stream left with that
// value would read and write the other file; a revoked one cannot touch it.
TEST_F(FileTest, ARevokedStreamCannotTouchTheFileOpenedAfterIt) {
  drive_.write("b.txt", "second");
  File file(at("a.txt"), kCreate, nullptr, nullptr);
  IStream* stream = file.stream();
  void* const closed = file.handle();
  ASSERT_TRUE(file.closeFile());
  File next(at("b.txt"), kOpen, nullptr, nullptr);
  ASSERT_TRUE(next.isValid());
  SCOPED_TRACE(next.handle() == closed ? "b.txt has the closed handle's value" : "a new value");

  winport::ULONG count = 7;
  EXPECT_EQ(stream->Write("XX", 2, &count), STG_E_REVERTED);
  char buffer[6] = {};
  EXPECT_EQ(stream->Read(buffer, 6, &count), STG_E_REVERTED);
  EXPECT_EQ(count, 0u);
  winport::LARGE_INTEGER end = {};
  EXPECT_EQ(stream->Seek(end, STREAM_SEEK_END, nullptr), STG_E_REVERTED);
  winport::ULARGE_INTEGER none = {};
  EXPECT_EQ(stream->SetSize(none), STG_E_REVERTED);
  winport::STATSTG stat = {};
  EXPECT_EQ(stream->Stat(&stat, 0), STG_E_REVERTED);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);

  EXPECT_EQ(vellum_test::FileFixture::positionOf(next.handle()), 0);
  EXPECT_EQ(next.getFileSize(), 6);
  EXPECT_EQ(next.readFile(0, buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "second");
  stream->Release();
}

}  // namespace
}  // namespace vellum
