#include <htmlwriter/fileStream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <htmlwriter/file.h>
#include <winport/testing.h>

#include "fakeStream.h"
#include "fileFixture.h"
#include "support/failingAllocator.h"

namespace vellum {
namespace {

using namespace winport;  // the SDK's constants are macros on Windows

using winport::testing::Call;
using winport::testing::callCount;

constexpr int kOpen = kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite;

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};

winport::LARGE_INTEGER signedOf(long long value) {
  winport::LARGE_INTEGER result = {};
  result.QuadPart = value;
  return result;
}

winport::ULARGE_INTEGER unsignedOf(unsigned long long value) {
  winport::ULARGE_INTEGER result = {};
  result.QuadPart = value;
  return result;
}

// An interface that the stream does not implement.
const winport::IID kOtherInterface = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

bool zeroTime(const winport::FILETIME& time) {
  return time.dwLowDateTime == 0 && time.dwHighDateTime == 0;
}

// Every member but cbSize is zero.
bool zeroApartFromSize(const winport::STATSTG& stat) {
  return stat.pwcsName == nullptr && stat.type == 0 && zeroTime(stat.mtime) &&
         zeroTime(stat.ctime) && zeroTime(stat.atime) && stat.grfMode == 0 &&
         stat.grfLocksSupported == 0 && stat.clsid == winport::GUID{} && stat.grfStateBits == 0 &&
         stat.reserved == 0;
}

// A step of SetSize or Commit that the system refuses, and the HRESULT that tells of it.
struct RefusedStep {
  const char* name;
  Call call;             // refused once through the seam; kCount: by the handle itself
  winport::DWORD error;  // the last error it leaves
  winport::HRESULT hr;
};

// The flush refused for each cause a disk can give, or because the handle may not write.
const RefusedStep kRefusedFlushes[] = {
    {"full disk", Call::FlushFileBuffers, ERROR_DISK_FULL, STG_E_MEDIUMFULL},
    {"full disk, by the handle's count", Call::FlushFileBuffers, ERROR_HANDLE_DISK_FULL,
     STG_E_MEDIUMFULL},
    {"device error", Call::FlushFileBuffers, ERROR_IO_DEVICE, HRESULT_FROM_WIN32(ERROR_IO_DEVICE)},
    {"no error code", Call::FlushFileBuffers, ERROR_SUCCESS, E_FAIL},
    {"read-only handle", Call::kCount, ERROR_ACCESS_DENIED, E_ACCESSDENIED},
};

class FileStreamTest : public vellum_test::FileFixture {
 protected:
  // A File over T:\f.txt, which holds `content`, and a stream over the File's handle.
  IStream* streamOver(const std::string& content, int flags = kOpen) {
    stream_.reset();
    file_.reset();
    drive_.write("f.txt", content);
    file_ = std::make_unique<File>(at("f.txt"), flags, nullptr, nullptr);
    stream_.reset(new VXStream(file_->handle()));
    return stream_.get();
  }
  long long position() const { return positionOf(file_->handle()); }
  // A stream over T:\f.txt holding 0123456789, at position 3: read-write with `step` to fail
  // on its next call, or read-only for a step the handle refuses.
  IStream* streamRefusing(const RefusedStep& step) {
    const bool byTheHandle = step.call == Call::kCount;
    IStream* stream = streamOver(
        "0123456789", byTheHandle ? kPlatformFileOpenExisting | kPlatformFileRead : kOpen);
    seekTo(file_->handle(), 3);
    winport::testing::reset();
    if (!byTheHandle) winport::testing::failNthCall(step.call, 1, step.error);
    return stream;
  }

  std::unique_ptr<File> file_;
  std::unique_ptr<VXStream, Releaser> stream_;
};

TEST_F(FileStreamTest, QueryInterface) {
  IStream* stream = streamOver("");
  struct Case {
    const char* name;
    const winport::IID* iid;
    winport::HRESULT hr;
  } cases[] = {
      {"IStream", &winport::IID_IStream, S_OK},
      {"IUnknown", &winport::IID_IUnknown, S_OK},
      {"ISequentialStream", &winport::IID_ISequentialStream, E_NOINTERFACE},
      {"another interface", &kOtherInterface, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    void* object = &object;
    EXPECT_EQ(stream->QueryInterface(*c.iid, &object), c.hr) << c.name;
    const bool found = c.hr == S_OK;
    EXPECT_EQ(object, found ? static_cast<void*>(stream) : nullptr) << c.name;
    EXPECT_EQ(stream->AddRef(), found ? 3u : 2u) << c.name;
    stream->Release();
    if (found) stream->Release();
  }
  EXPECT_EQ(stream->QueryInterface(winport::IID_IStream, nullptr), E_POINTER);
}

TEST_F(FileStreamTest, LastReleaseLeavesTheHandleOpen) {
  IStream* stream = streamOver("abcd");
  const size_t handles = winport::testing::openHandleCount();
  EXPECT_EQ(stream->AddRef(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream_.release()->Release(), 0u);
  EXPECT_EQ(winport::testing::openHandleCount(), handles);
  char buffer[4] = {};
  EXPECT_EQ(file_->readFile(0, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(FileStreamTest, Read) {
  struct Case {
    const char* name;
    long long from;
    winport::ULONG cb;
    winport::HRESULT hr;
    std::string read;
  } cases[] = {
      {"whole", 0, 4, S_OK, "abcd"},     {"short", 2, 10, S_OK, "cd"},
      {"at the end", 4, 10, S_OK, ""},   {"past the end", 9, 10, S_OK, ""},
      {"nothing asked", 1, 0, S_OK, ""},
  };
  IStream* stream = streamOver("abcd");
  for (const Case& c : cases) {
    ASSERT_TRUE(seekTo(file_->handle(), c.from));
    char buffer[10] = {};
    winport::ULONG read = 77;
    EXPECT_EQ(stream->Read(buffer, c.cb, &read), c.hr) << c.name;
    EXPECT_EQ(std::string(buffer, read), c.read) << c.name;
    EXPECT_EQ(position(), c.from + static_cast<long long>(c.read.size())) << c.name;
    EXPECT_EQ(stream->Read(buffer, c.cb, nullptr), S_OK) << c.name;
  }

  // A handle that cannot read.
  stream = streamOver("abcd", kPlatformFileOpenExisting | kPlatformFileWrite);
  char buffer[4] = {};
  winport::ULONG read = 77;
  EXPECT_EQ(stream->Read(buffer, 4, &read), E_FAIL);
  EXPECT_EQ(read, 0u);
}

TEST_F(FileStreamTest, Write) {
  IStream* stream = streamOver("abcd");
  ASSERT_TRUE(seekTo(file_->handle(), 2));
  winport::ULONG written = 0;
  EXPECT_EQ(stream->Write("XYZ", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(stream->Write("!", 1, nullptr), S_OK);
  EXPECT_EQ(position(), 6);
  stream_.reset();
  file_.reset();
  EXPECT_EQ(drive_.read("f.txt"), "abXYZ!");

  // A handle that cannot write.
  stream = streamOver("abcd", kPlatformFileOpenExisting | kPlatformFileRead);
  written = 77;
  EXPECT_EQ(stream->Write("XYZ", 3, &written), STG_E_WRITEFAULT);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(drive_.read("f.txt"), "abcd");
}

TEST_F(FileStreamTest, Seek) {
  struct Case {
    const char* name;
    long long move;
    winport::DWORD origin;
    bool moves;
    unsigned long long position;  // after the move, from 4
  } cases[] = {
      {"from the end", -1, STREAM_SEEK_END, true, 9},
      {"from the start", 3, STREAM_SEEK_SET, true, 3},
      {"forward", 2, STREAM_SEEK_CUR, true, 6},
      {"backward", -4, STREAM_SEEK_CUR, true, 0},
      {"past the end", 100, STREAM_SEEK_SET, true, 100},
      {"high half ignored", 0x100000003LL, STREAM_SEEK_SET, true, 3},
      {"before the start", -11, STREAM_SEEK_END, false, 4},
      {"unknown origin", 0, 3, false, 4},
  };
  IStream* stream = streamOver("0123456789");
  for (const Case& c : cases) {
    ASSERT_TRUE(seekTo(file_->handle(), 4));
    winport::ULARGE_INTEGER newPosition = unsignedOf(0xDEADBEEFDEADBEEFULL);
    EXPECT_EQ(stream->Seek(signedOf(c.move), c.origin, &newPosition), c.moves ? S_OK : E_FAIL)
        << c.name;
    EXPECT_EQ(newPosition.QuadPart, c.moves ? c.position : 0xDEADBEEFDEADBEEFULL) << c.name;
    EXPECT_EQ(position(), static_cast<long long>(c.position)) << c.name;
    EXPECT_EQ(stream->Seek(signedOf(0), STREAM_SEEK_CUR, nullptr), S_OK);
  }
  // The size stays.
  EXPECT_EQ(file_->getFileSize(), 10);
}

TEST_F(FileStreamTest, SetSize) {
  struct Case {
    const char* name;
    unsigned long long size;
    winport::HRESULT hr;
    long long sizeAfter;
    long long positionAfter;  // from 3
    unsigned long flushes;
  } cases[] = {
      {"grow", 100, S_OK, 100, 100, 1},
      {"shrink", 4, S_OK, 4, 4, 1},
      {"empty", 0, S_OK, 0, 0, 1},
      {"high half set", 0x100000005ULL, STG_E_INVALIDFUNCTION, 10, 3, 0},
      // A distance of 2 GiB or more is taken as negative.
      {"beyond 2 GiB", 0x80000000ULL, STG_E_MEDIUMFULL, 10, 3, 1},
  };
  for (const Case& c : cases) {
    IStream* stream = streamOver("0123456789");
    ASSERT_TRUE(seekTo(file_->handle(), 3));
    winport::testing::reset();
    EXPECT_EQ(stream->SetSize(unsignedOf(c.size)), c.hr) << c.name;
    EXPECT_EQ(file_->getFileSize(), c.sizeAfter) << c.name;
    EXPECT_EQ(position(), c.positionAfter) << c.name;
    EXPECT_EQ(callCount(Call::FlushFileBuffers), c.flushes) << c.name;
  }
}

TEST_F(FileStreamTest, CommitReportsARefusedFlush) {
  for (const RefusedStep& step : kRefusedFlushes) {
    IStream* stream = streamRefusing(step);
    EXPECT_EQ(stream->Commit(0), step.hr) << step.name;
    EXPECT_EQ(callCount(Call::FlushFileBuffers), 1u) << step.name;
    winport::testing::reset();
  }
  IStream* stream = streamOver("0123456789");
  winport::testing::reset();
  EXPECT_EQ(stream->Commit(0), S_OK);
  EXPECT_EQ(callCount(Call::FlushFileBuffers), 1u);
}

// A refused step leaves the file's length; the position moves only when the end itself was
// refused.
TEST_F(FileStreamTest, SetSizeReportsARefusedStep) {
  std::vector<RefusedStep> steps(std::begin(kRefusedFlushes), std::end(kRefusedFlushes));
  steps.push_back({"position", Call::SetFilePointer, ERROR_IO_DEVICE, STG_E_MEDIUMFULL});
  steps.push_back({"end of file, full disk", Call::SetEndOfFile, ERROR_DISK_FULL, E_FAIL});
  steps.push_back({"end of file, device error", Call::SetEndOfFile, ERROR_IO_DEVICE, E_FAIL});
  for (const RefusedStep& step : steps) {
    IStream* stream = streamRefusing(step);
    EXPECT_EQ(stream->SetSize(unsignedOf(4)), step.hr) << step.name;
    winport::testing::reset();
    EXPECT_EQ(file_->getFileSize(), 10) << step.name;
    EXPECT_EQ(position(), step.call == Call::SetEndOfFile ? 4 : 3) << step.name;
  }
}

TEST_F(FileStreamTest, CopyTo) {
  struct Case {
    const char* name;
    size_t sourceSize;
    unsigned long long cb;
    winport::ULONG accept;  // per destination Write
    unsigned failingWrite;  // 0: none
    winport::HRESULT hr;
    std::vector<winport::ULONG> writes;  // offered to the destination
    unsigned long long read, written;
  } cases[] = {
      {"chunks", 12000, 10000, ~0u, 0, S_OK, {4096, 4096, 1808}, 10000, 10000},
      {"source ends first", 5000, 10000, ~0u, 0, S_OK, {4096, 904, 0}, 5000, 5000},
      {"exactly one chunk", 4096, 4096, ~0u, 0, S_OK, {4096}, 4096, 4096},
      {"nothing asked", 5000, 0, ~0u, 0, S_OK, {}, 0, 0},
      {"high half ignored", 5000, 0x100000000ULL + 10, ~0u, 0, S_OK, {10}, 10, 10},
      {"empty source", 0, 100, ~0u, 0, S_OK, {0}, 0, 0},
      {"destination takes less", 12000, 10000, 1000, 0, S_OK, {4096}, 4096, 1000},
      {"destination fails", 12000, 10000, ~0u, 2, STG_E_MEDIUMFULL, {4096, 4096}, 4096, 4096},
      {"destination fails at once", 12000, 10000, ~0u, 1, STG_E_MEDIUMFULL, {4096}, 0, 0},
  };
  for (const Case& c : cases) {
    IStream* stream = streamOver(std::string(c.sourceSize, 'x'));
    vellum_test::FakeStream destination(c.accept, c.failingWrite, STG_E_MEDIUMFULL);
    winport::ULARGE_INTEGER read = unsignedOf(~0ULL);
    winport::ULARGE_INTEGER written = unsignedOf(~0ULL);
    winport::testing::reset();
    EXPECT_EQ(stream->CopyTo(&destination, unsignedOf(c.cb), &read, &written), c.hr) << c.name;
    EXPECT_EQ(destination.writes(), c.writes) << c.name;
    EXPECT_EQ(read.QuadPart, c.read) << c.name;
    EXPECT_EQ(written.QuadPart, c.written) << c.name;
    EXPECT_EQ(callCount(Call::ReadFile), c.writes.size()) << c.name;
    EXPECT_EQ(position(), static_cast<long long>(c.read) +
                              (c.failingWrite != 0 ? static_cast<long long>(c.writes.back()) : 0))
        << c.name;
  }
}

TEST_F(FileStreamTest, CopyToFailingRead) {
  IStream* stream = streamOver("abcd", kPlatformFileOpenExisting | kPlatformFileWrite);
  vellum_test::FakeStream destination;
  winport::ULARGE_INTEGER read = unsignedOf(~0ULL);
  winport::ULARGE_INTEGER written = unsignedOf(~0ULL);
  EXPECT_EQ(stream->CopyTo(&destination, unsignedOf(4), &read, &written), E_FAIL);
  EXPECT_TRUE(destination.writes().empty());
  EXPECT_EQ(read.QuadPart, 0u);
  EXPECT_EQ(written.QuadPart, 0u);
  // Without out-parameters.
  EXPECT_EQ(stream->CopyTo(&destination, unsignedOf(4), nullptr, nullptr), E_FAIL);
}

TEST_F(FileStreamTest, CopyToWithoutBufferOrDestination) {
  IStream* stream = streamOver("abcd");
  struct Case {
    const char* name;
    bool noMemory;
    bool noDestination;
    winport::HRESULT hr;
  } cases[] = {
      {"no memory", true, false, E_OUTOFMEMORY},
      {"no destination", false, true, STG_E_INVALIDPOINTER},
  };
  for (const Case& c : cases) {
    vellum_test::FakeStream destination;
    winport::ULARGE_INTEGER read = unsignedOf(~0ULL);
    winport::ULARGE_INTEGER written = unsignedOf(~0ULL);
    winport::testing::reset();
    winport::HRESULT hr;
    {
      // No memory left: every allocation from the next one on fails (0 schedules none).
      const vellum_test::FailAllocationsFrom exhausted(c.noMemory ? 1 : 0,
                                                       vellum_test::Reach::kWholeProcess);
      hr = stream->CopyTo(c.noDestination ? nullptr : &destination, unsignedOf(4), &read, &written);
    }
    EXPECT_EQ(hr, c.hr) << c.name;
    EXPECT_EQ(read.QuadPart, 0u) << c.name;
    EXPECT_EQ(written.QuadPart, 0u) << c.name;
    EXPECT_TRUE(destination.writes().empty()) << c.name;
    EXPECT_EQ(winport::testing::totalCallCount(), 0u) << c.name;
  }
}

TEST_F(FileStreamTest, OperationsThatChangeNothing) {
  IStream* stream = streamOver("abcd");
  ASSERT_TRUE(seekTo(file_->handle(), 1));
  const winport::ULARGE_INTEGER zero = {};
  IStream* clone = stream;
  EXPECT_EQ(stream->Commit(0), S_OK);
  EXPECT_EQ(stream->Revert(), E_NOTIMPL);
  EXPECT_EQ(stream->LockRegion(zero, unsignedOf(4), 0), E_NOTIMPL);
  EXPECT_EQ(stream->UnlockRegion(zero, unsignedOf(4), 0), E_NOTIMPL);
  EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, stream);
  EXPECT_EQ(position(), 1);
  EXPECT_EQ(file_->getFileSize(), 4);
  EXPECT_EQ(drive_.read("f.txt"), "abcd");
}

TEST_F(FileStreamTest, Stat) {
  const unsigned long long k4GiB = 0x100000000ULL;
  struct Case {
    const char* name;
    unsigned long long size;  // of the file, sparse
    bool sizeQueryFails;
    winport::HRESULT hr;
    unsigned long long reported;
  } cases[] = {
      {"five bytes", 5, false, S_OK, 5},
      {"empty", 0, false, S_OK, 0},
      // Told apart from a failure by the last error.
      {"4 GiB less one", k4GiB - 1, false, S_OK, k4GiB - 1},
      {"low half only", k4GiB + 5, false, S_OK, 5},
      {"size query fails", 5, true, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    IStream* stream = streamOver("");
    std::filesystem::resize_file(drive_.posix("f.txt"), c.size);
    if (c.sizeQueryFails) {
      winport::testing::failNthCall(Call::GetFileSize, 1, ERROR_IO_DEVICE);
    }
    // A stale last error plays no part.
    winport::SetLastError(ERROR_ACCESS_DENIED);
    winport::STATSTG stat;
    std::memset(&stat, 0xAB, sizeof stat);
    EXPECT_EQ(stream->Stat(&stat, 0), c.hr) << c.name;
    EXPECT_EQ(stat.cbSize.QuadPart, c.reported) << c.name;
    EXPECT_TRUE(zeroApartFromSize(stat)) << c.name;
  }
  EXPECT_EQ(stream_->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
}

TEST_F(FileStreamTest, WithoutAFile) {
  void* const handles[] = {nullptr, INVALID_HANDLE_VALUE};
  for (void* handle : handles) {
    std::unique_ptr<VXStream, Releaser> stream(new VXStream(handle));
    char buffer[4] = {};
    winport::ULONG count = 77;
    EXPECT_EQ(stream->Read(buffer, 4, &count), E_FAIL) << handle;
    EXPECT_EQ(count, 0u) << handle;
    EXPECT_EQ(stream->Write("abcd", 4, &count), STG_E_WRITEFAULT) << handle;
    EXPECT_EQ(stream->Seek(signedOf(0), STREAM_SEEK_SET, nullptr), E_FAIL) << handle;
    // The flush comes first, and the system names the handle invalid.
    EXPECT_EQ(stream->SetSize(unsignedOf(0)), E_HANDLE) << handle;
    winport::STATSTG stat;
    EXPECT_EQ(stream->Stat(&stat, 0), E_FAIL) << handle;
    EXPECT_EQ(stat.cbSize.QuadPart, 0u) << handle;
    EXPECT_EQ(stream->Commit(0), E_HANDLE) << handle;
  }
}

// A revoked stream reaches no file: every call that would answers STG_E_REVERTED with its
// out-parameters as after a failure, and makes no system call.
TEST_F(FileStreamTest, Revoked) {
  IStream* stream = streamOver("0123456789");
  ASSERT_TRUE(seekTo(file_->handle(), 3));
  stream_->revoke();
  winport::testing::reset();

  char buffer[4] = {};
  winport::ULONG count = 77;
  EXPECT_EQ(stream->Read(buffer, 4, &count), STG_E_REVERTED);
  EXPECT_EQ(count, 0u);
  count = 77;
  EXPECT_EQ(stream->Write("abcd", 4, &count), STG_E_REVERTED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream->Read(buffer, 4, nullptr), STG_E_REVERTED);
  EXPECT_EQ(stream->Write("abcd", 4, nullptr), STG_E_REVERTED);
  winport::ULARGE_INTEGER newPosition = unsignedOf(0xDEADBEEFULL);
  EXPECT_EQ(stream->Seek(signedOf(0), STREAM_SEEK_SET, &newPosition), STG_E_REVERTED);
  EXPECT_EQ(newPosition.QuadPart, 0xDEADBEEFULL);
  EXPECT_EQ(stream->SetSize(unsignedOf(0)), STG_E_REVERTED);
  EXPECT_EQ(stream->SetSize(unsignedOf(0x100000000ULL)), STG_E_REVERTED);
  vellum_test::FakeStream destination;
  winport::ULARGE_INTEGER read = unsignedOf(~0ULL);
  winport::ULARGE_INTEGER written = unsignedOf(~0ULL);
  EXPECT_EQ(stream->CopyTo(&destination, unsignedOf(4), &read, &written), STG_E_REVERTED);
  EXPECT_EQ(read.QuadPart, 0u);
  EXPECT_EQ(written.QuadPart, 0u);
  EXPECT_TRUE(destination.writes().empty());
  EXPECT_EQ(stream->Commit(0), STG_E_REVERTED);
  winport::STATSTG stat;
  std::memset(&stat, 0xAB, sizeof stat);
  EXPECT_EQ(stream->Stat(&stat, 0), STG_E_REVERTED);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  EXPECT_TRUE(zeroApartFromSize(stat));
  EXPECT_EQ(winport::testing::totalCallCount(), 0u);

  // The rest of the interface works as before.
  void* object = nullptr;
  EXPECT_EQ(stream->QueryInterface(winport::IID_IStream, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(stream));
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->Revert(), E_NOTIMPL);
  EXPECT_EQ(position(), 3);
  EXPECT_EQ(drive_.read("f.txt"), "0123456789");
}

}  // namespace
}  // namespace vellum
