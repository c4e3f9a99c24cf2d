// The file stream when the system fails: each system call of Write, SetSize and CopyTo fails
// in turn, and the HRESULT, the counts and the file's contents must be the ones the stream
// promises for that failure.
#include <htmlwriter/file.h>

#include <gtest/gtest.h>

#include <string>

#include <winport/com.h>
#include <winport/errors.h>

#include "pack/packTestSupport.h"
#include "support/tempDrive.h"
#include "systemFaults.h"

namespace vellum_test {
namespace {

using namespace winport;
using vellum::File;

constexpr int kCreateReadWrite =
    vellum::kPlatformFileCreateAlways | vellum::kPlatformFileRead | vellum::kPlatformFileWrite;

// A file on the test drive with the given contents, open, and its stream.
class StreamFile {
 public:
  StreamFile(const TempDrive& drive, const std::string& name, const std::string& contents)
      : file_(P("T:\\" + name), kCreateReadWrite, nullptr, nullptr) {
    drive.write(name, contents);
    stream_ = file_.stream();
  }
  ~StreamFile() { stream_->Release(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  IStream* stream() { return stream_; }

 private:
  File file_;
  IStream* stream_;
};

class StreamSystemFailureTest : public DriveTest {
 protected:
  void TearDown() override { winport::testing::reset(); }
};

TEST_F(StreamSystemFailureTest, Write) {
  const std::string bytes(100, 'w');
  CallCounts counts;
  {
    StreamFile probe(drive_, "probe.bin", "");
    counts = countCalls([&] { probe.stream()->Write(bytes.data(), 100, nullptr); });
  }
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    StreamFile target(drive_, "target.bin", "old");
    ULONG written = 7;
    inject(fault);
    const HRESULT result = target.stream()->Write(bytes.data(), 100, &written);
    winport::testing::reset();
    EXPECT_EQ(result, STG_E_WRITEFAULT) << describe(fault);
    EXPECT_EQ(written, 0u) << describe(fault);
    EXPECT_EQ(drive_.read("target.bin"), "old") << describe(fault);
  }
}

TEST_F(StreamSystemFailureTest, SetSize) {
  ULARGE_INTEGER size{};
  size.QuadPart = 100;
  CallCounts counts;
  {
    StreamFile probe(drive_, "probe.bin", "0123456789");
    counts = countCalls([&] { probe.stream()->SetSize(size); });
  }
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    StreamFile target(drive_, "target.bin", "0123456789");
    inject(fault);
    const HRESULT result = target.stream()->SetSize(size);
    winport::testing::reset();
    // Every refused step is reported: the flush by its cause, a full disk as such.
    HRESULT expected = S_OK;
    if (fault.call == Call::FlushFileBuffers) {
      expected =
          fault.error == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : HRESULT_FROM_WIN32(fault.error);
    }
    if (fault.call == Call::SetFilePointer) expected = STG_E_MEDIUMFULL;
    if (fault.call == Call::SetEndOfFile) expected = E_FAIL;
    EXPECT_EQ(result, expected) << describe(fault);
    EXPECT_EQ(drive_.read("target.bin").size(), expected == S_OK ? 100u : 10u) << describe(fault);
  }
}

// 10000 bytes go in three passes of 4096, 4096 and 1808: a pass whose Read or Write fails
// ends the copy with that HRESULT and counts nothing, the passes before it stand.
TEST_F(StreamSystemFailureTest, CopyTo) {
  std::string source;
  for (int i = 0; i < 10000; ++i) source += static_cast<char>('a' + i % 26);
  const ULONG passes[] = {4096, 4096, 1808};
  ULARGE_INTEGER count{};
  count.QuadPart = 10000;
  CallCounts counts;
  {
    StreamFile from(drive_, "probe-from.bin", source);
    StreamFile to(drive_, "probe-to.bin", "");
    counts = countCalls([&] { from.stream()->CopyTo(to.stream(), count, nullptr, nullptr); });
  }
  EXPECT_FALSE(faultsFor(counts).empty());
  for (const CallFault& fault : faultsFor(counts)) {
    StreamFile from(drive_, "from.bin", source);
    StreamFile to(drive_, "to.bin", "");
    ULARGE_INTEGER read{};
    ULARGE_INTEGER written{};
    inject(fault);
    const HRESULT result = from.stream()->CopyTo(to.stream(), count, &read, &written);
    winport::testing::reset();
    ASSERT_TRUE(fault.call == Call::ReadFile || fault.call == Call::WriteFile) << describe(fault);
    ULONG before = 0;
    for (unsigned long pass = 1; pass < fault.nth; ++pass) before += passes[pass - 1];
    EXPECT_EQ(result, fault.call == Call::ReadFile ? E_FAIL : STG_E_WRITEFAULT) << describe(fault);
    EXPECT_EQ(read.QuadPart, before) << describe(fault);
    EXPECT_EQ(written.QuadPart, before) << describe(fault);
    EXPECT_EQ(drive_.read("to.bin"), source.substr(0, before)) << describe(fault);
  }
}

}  // namespace
}  // namespace vellum_test
