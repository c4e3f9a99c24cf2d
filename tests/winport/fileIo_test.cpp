// ReadFile and WriteFile with and without an offset, the file pointer, the length, flushing,
// and the access each of them needs.
#include <winport/fileapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/testPlatform.h"
#include "winportTest.h"

namespace winport_test {
namespace {

using namespace winport;

constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// The NT status of a read that starts at or past the end of the file.
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

LONGLONG pointerOf(HANDLE h) {
  LARGE_INTEGER zero{}, position{};
  EXPECT_TRUE(winport::SetFilePointerEx(h, zero, &position, FILE_CURRENT));
  return position.QuadPart;
}

class FileIoTest : public WinportTest {
 protected:
  Handle openRW(const std::string& content) {
    drive_.write("f.bin", content);
    Handle h = open("f.bin", kRW, kShareRW, OPEN_EXISTING);
    EXPECT_TRUE(h.valid());
    return h;
  }
};

// Each case reads from the file "0123456789" at an offset, its pointer first at 3.
struct PositionalReadCase {
  std::int64_t offset;
  DWORD count;
  BOOL ok;
  std::string data;
  DWORD error;       // when not ok
  LONGLONG pointer;  // afterwards, starting from 3
  ULONG_PTR status;  // the record's Internal afterwards: the transfer's NT status
};

class PositionalReadTest : public FileIoTest {
 protected:
  void expectReads(const std::vector<PositionalReadCase>& cases) {
    Handle h = openRW("0123456789");
    for (const PositionalReadCase& c : cases) {
      ASSERT_NE(winport::SetFilePointer(h.get(), 3, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
      char buffer[16] = {};
      DWORD read = 0xDEAD;
      OVERLAPPED o = at(c.offset);
      EXPECT_EQ(winport::ReadFile(h.get(), buffer, c.count, &read, &o), c.ok) << c.offset;
      EXPECT_EQ(std::string(buffer, read), c.data) << c.offset;
      if (!c.ok) {
        EXPECT_EQ(winport::GetLastError(), c.error) << c.offset;
      }
      EXPECT_EQ(pointerOf(h.get()), c.pointer) << c.offset;
      EXPECT_EQ(o.Internal, c.status) << c.offset;
    }
  }
};

TEST_F(PositionalReadTest, ReadsAtAnOffsetWithinTheFileMoveThePointerPastWhatTheyRead) {
  expectReads({
      {0, 10, TRUE, "0123456789", 0, 10, 0},
      {0, 4, TRUE, "0123", 0, 4, 0},
      {8, 10, TRUE, "89", 0, 10, 0},  // a short read is no error
  });
}

// Nothing is read at or past the end, and a negative offset is refused; the pointer stays.
TEST_F(PositionalReadTest, ReadsAtTheEndOrANegativeOffsetLeaveThePointer) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine moves the file pointer to an offset read at or past the end and leaves a refused "
      "read's record pending (259); Windows leaves the pointer where it was and the record "
      "untouched");
  expectReads({
      {10, 4, FALSE, "", ERROR_HANDLE_EOF, 3, kStatusEndOfFile},
      {100, 4, FALSE, "", ERROR_HANDLE_EOF, 3, kStatusEndOfFile},
      {10, 0, TRUE, "", 0, 3, 0},  // asking for nothing at the end succeeds
      {-1, 4, FALSE, "", ERROR_INVALID_PARAMETER, 3, 0},
      {-5, 4, FALSE, "", ERROR_INVALID_PARAMETER, 3, 0},
  });
}

TEST_F(FileIoTest, PositionalWritesMoveThePointerExtendAndAppend) {
  struct Case {
    std::int64_t offset;
    std::string data;
    std::string after;
    LONGLONG pointer;  // afterwards, starting from 1
  } cases[] = {
      {0, "ab", "ab23", 2},
      {4, "xy", "0123xy", 6},
      {6, "z", std::string("0123") + '\0' + '\0' + "z", 7},  // the gap reads as zeros
      {-1, "END", "0123END", 7},                             // all bits set appends
      {-2, "P", "0P23", 2},                                  // at the file pointer
  };
  for (const Case& c : cases) {
    Handle h = openRW("0123");
    ASSERT_NE(winport::SetFilePointer(h.get(), 1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    DWORD written = 0;
    OVERLAPPED o = at(c.offset);
    EXPECT_TRUE(
        winport::WriteFile(h.get(), c.data.data(), static_cast<DWORD>(c.data.size()), &written, &o))
        << c.offset;
    EXPECT_EQ(written, c.data.size()) << c.offset;
    EXPECT_EQ(pointerOf(h.get()), c.pointer) << c.offset;
    h.close();
    EXPECT_EQ(drive_.read("f.bin"), c.after) << c.offset;
  }
}

TEST_F(FileIoTest, SequentialTransfersUseAndAdvanceThePointer) {
  Handle h = openRW("0123456789");
  char buffer[8] = {};
  DWORD n = 0;
  EXPECT_TRUE(winport::ReadFile(h.get(), buffer, 4, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "0123");
  EXPECT_TRUE(winport::WriteFile(h.get(), "ab", 2, &n, nullptr));
  EXPECT_EQ(pointerOf(h.get()), 6);
  ASSERT_NE(winport::SetFilePointer(h.get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(
      winport::ReadFile(h.get(), buffer, 4, &n, nullptr));  // at the end: TRUE, nothing read
  EXPECT_EQ(n, 0u);
  ASSERT_NE(winport::SetFilePointer(h.get(), 20, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_TRUE(winport::ReadFile(h.get(), buffer, 4, &n, nullptr));
  EXPECT_EQ(n, 0u);
  h.close();
  EXPECT_EQ(drive_.read("f.bin"), "0123ab6789");
}

TEST_F(FileIoTest, SuccessLeavesTheLastErrorAlone) {
  Handle h = openRW("0123");
  char buffer[4];
  DWORD n = 0;
  winport::SetLastError(0xBEEF);
  EXPECT_TRUE(winport::ReadFile(h.get(), buffer, 4, &n, nullptr));
  EXPECT_TRUE(winport::WriteFile(h.get(), "x", 1, &n, nullptr));
  EXPECT_TRUE(winport::FlushFileBuffers(h.get()));
  EXPECT_TRUE(winport::SetEndOfFile(h.get()));
  EXPECT_EQ(winport::GetFileSize(h.get(), nullptr), 5u);
  EXPECT_EQ(winport::GetLastError(), 0xBEEFu);
}

TEST_F(FileIoTest, EachCallChecksTheHandlesAccess) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine answers 6 for SetEndOfFile on a handle without write access; Windows answers 5");
  drive_.write("f.bin", "0123");
  struct Case {
    DWORD access;
    bool read, write, flush, setEnd;
  } cases[] = {
      {GENERIC_READ, true, false, false, false},
      {GENERIC_WRITE, false, true, true, true},
      {kRW, true, true, true, true},
      {FILE_WRITE_ATTRIBUTES, false, false, false, false},
      {0, false, false, false, false},
      {FILE_APPEND_DATA, false, true, true, true},
  };
  for (const Case& c : cases) {
    Handle h = open("f.bin", c.access, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(h.valid()) << std::hex << c.access;
    char buffer[4];
    DWORD n = 7;
    const auto check = [&](BOOL ok, bool expected, const char* what) {
      EXPECT_EQ(ok != FALSE, expected) << what << " with access " << std::hex << c.access;
      if (!expected) {
        EXPECT_EQ(winport::GetLastError(), ERROR_ACCESS_DENIED) << what;
      }
    };
    check(winport::ReadFile(h.get(), buffer, 4, &n, nullptr), c.read, "read");
    if (!c.read) {
      EXPECT_EQ(n, 0u);
    }
    check(winport::WriteFile(h.get(), "0123", 4, &n, nullptr), c.write, "write");
    check(winport::FlushFileBuffers(h.get()), c.flush, "flush");
    check(winport::SetEndOfFile(h.get()), c.setEnd, "set end");
    // Size and pointer need no data access.
    LARGE_INTEGER size{};
    EXPECT_TRUE(winport::GetFileSizeEx(h.get(), &size));
    EXPECT_NE(winport::SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  }
}

TEST_F(FileIoTest, InvalidHandlesFailEveryCall) {
  drive_.write("f.bin", "x");
  HANDLE closed = open("f.bin", GENERIC_READ, kShareRW, OPEN_EXISTING).get();
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, closed}) {
    char buffer[4];
    DWORD n = 9;
    LARGE_INTEGER li{};
    EXPECT_FALSE(winport::ReadFile(h, buffer, 4, &n, nullptr));
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    n = 9;
    EXPECT_FALSE(winport::WriteFile(h, buffer, 0, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(winport::SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(winport::SetFilePointerEx(h, li, &li, FILE_BEGIN));
    EXPECT_FALSE(winport::SetEndOfFile(h));
    EXPECT_FALSE(winport::FlushFileBuffers(h));
    EXPECT_EQ(winport::GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_NE(winport::GetLastError(), 0u);
    EXPECT_FALSE(winport::GetFileSizeEx(h, &li));
    EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(FileIoTest, BadBuffersAreRefused) {
  Handle h = openRW("0123");
  DWORD n = 5;
  EXPECT_FALSE(winport::ReadFile(h.get(), nullptr, 4, &n, nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_NOACCESS);
  EXPECT_FALSE(winport::WriteFile(h.get(), nullptr, 4, &n, nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_USER_BUFFER);
  EXPECT_TRUE(winport::ReadFile(h.get(), nullptr, 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

TEST_F(FileIoTest, OverlappedHandlesNeedAnOffsetAndKeepNoPointer) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's overlapped I/O always reports 997 and leaves the status pending; Windows may "
      "complete at once");
  drive_.write("f.bin", "0123456789");
  Handle h = open("f.bin", kRW, kShareRW, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
  ASSERT_TRUE(h.valid());
  char buffer[4];
  DWORD n = 0;
  EXPECT_FALSE(winport::ReadFile(h.get(), buffer, 4, &n, nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(winport::WriteFile(h.get(), "x", 1, &n, nullptr));
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
  OVERLAPPED o = at(6);
  EXPECT_TRUE(winport::ReadFile(h.get(), buffer, 4, &n, &o));
  EXPECT_EQ(std::string(buffer, n), "6789");
  EXPECT_EQ(o.InternalHigh, 4u);
  EXPECT_EQ(pointerOf(h.get()), 0);
}

TEST_F(FileIoTest, SetFilePointerFollowsTheThirtyTwoBitRules) {
  struct Case {
    LONG distance;
    bool withHigh;
    LONG high;
    DWORD method;
    DWORD result;
    LONG highAfter;
    DWORD error;       // the last error afterwards
    LONGLONG pointer;  // afterwards, starting from 5
  } cases[] = {
      {-1, false, 0, FILE_END, 9, 0, 0xAA, 9},
      {2, false, 0, FILE_CURRENT, 7, 0, 0xAA, 7},
      {-6, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK, 5},
      {-11, false, 0, FILE_END, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK, 5},
      // Without a high part the distance is signed: 0x80000000 is negative.
      {LONG(0x80000000), false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK, 5},
      {100, false, 0, FILE_BEGIN, 100, 0, 0xAA, 100},  // past the end is allowed
      {LONG(0x80000000), true, 0, FILE_BEGIN, 0x80000000, 0, 0xAA, 0x80000000LL},
      {0, true, 1, FILE_BEGIN, 0, 1, 0xAA, 0x100000000LL},
      {-1, true, 0, FILE_BEGIN, 0xFFFFFFFF, 0, ERROR_SUCCESS, 0xFFFFFFFFLL},  // valid, says 0
      {-1, true, -1, FILE_CURRENT, 4, 0, 0xAA, 4},
      {0, false, 0, 3, INVALID_SET_FILE_POINTER, 0, ERROR_INVALID_PARAMETER, 5},
  };
  Handle h = openRW("0123456789");
  for (const Case& c : cases) {
    ASSERT_NE(winport::SetFilePointer(h.get(), 5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    LONG high = c.high;
    winport::SetLastError(0xAA);
    EXPECT_EQ(winport::SetFilePointer(h.get(), c.distance, c.withHigh ? &high : nullptr, c.method),
              c.result)
        << c.distance << " high " << c.high;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.distance << " high " << c.high;
    if (c.withHigh && c.result != INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(high, c.highAfter);
    }
    EXPECT_EQ(pointerOf(h.get()), c.pointer) << c.distance << " high " << c.high;
  }
}

TEST_F(FileIoTest, SetFilePointerWithoutHighPartRefusesResultsBeyondThirtyTwoBits) {
  VELLUM_SKIP_UNDER_WINE(
      "Wine's SetFilePointer without a high part moves to 4 GiB or beyond and returns the low "
      "half; Windows fails with INVALID_SET_FILE_POINTER and 87");
  Handle h = openRW("0123");
  LARGE_INTEGER distant;  // "far" is a macro of the SDK
  distant.QuadPart = 0xFFFFFFF0LL;
  ASSERT_TRUE(winport::SetFilePointerEx(h.get(), distant, nullptr, FILE_BEGIN));
  EXPECT_EQ(winport::SetFilePointer(h.get(), 0x20, nullptr, FILE_CURRENT),
            INVALID_SET_FILE_POINTER);
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(pointerOf(h.get()), 0xFFFFFFF0LL);
}

TEST_F(FileIoTest, SetFilePointerExMovesInSixtyFourBits) {
  Handle h = openRW("0123456789");
  struct Case {
    LONGLONG distance;
    DWORD method;
    BOOL ok;
    LONGLONG position;
  } cases[] = {
      {-1, FILE_END, TRUE, 9},
      {0x123456789LL, FILE_BEGIN, TRUE, 0x123456789LL},
      {-0x123456789LL, FILE_CURRENT, TRUE, 0},
      {-1, FILE_BEGIN, FALSE, 0},
  };
  for (const Case& c : cases) {
    LARGE_INTEGER distance, position{};
    distance.QuadPart = c.distance;
    EXPECT_EQ(winport::SetFilePointerEx(h.get(), distance, &position, c.method), c.ok)
        << c.distance;
    if (c.ok) {
      EXPECT_EQ(position.QuadPart, c.position) << c.distance;
    }
    if (!c.ok) {
      EXPECT_EQ(winport::GetLastError(), ERROR_NEGATIVE_SEEK);
    }
    EXPECT_EQ(pointerOf(h.get()), c.position) << c.distance;
  }
}

TEST_F(FileIoTest, SetEndOfFileCutsOrExtendsAtThePointerAndLeavesIt) {
  struct Case {
    LONG pointer;
    std::string after;
  } cases[] = {{4, "0123"}, {0, ""}, {12, std::string("0123456789") + '\0' + '\0'}};
  for (const Case& c : cases) {
    Handle h = openRW("0123456789");
    ASSERT_NE(winport::SetFilePointer(h.get(), c.pointer, nullptr, FILE_BEGIN),
              INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(winport::SetEndOfFile(h.get()));
    EXPECT_EQ(pointerOf(h.get()), c.pointer);
    LARGE_INTEGER size{};
    EXPECT_TRUE(winport::GetFileSizeEx(h.get(), &size));
    EXPECT_EQ(size.QuadPart, LONGLONG(c.after.size()));
    h.close();
    EXPECT_EQ(drive_.read("f.bin"), c.after);
  }
}

TEST_F(FileIoTest, GetFileSizeSplitsTheSize) {
  Handle h = openRW("");
  LARGE_INTEGER end;
  struct Case {
    LONGLONG size;
    DWORD low, high;
    DWORD error;
  } cases[] = {
      {5, 5, 0, 0xAA},
      {0xFFFFFFFFLL, 0xFFFFFFFF, 0, ERROR_SUCCESS},  // a valid low part equal to the failure value
      {0x100000002LL, 2, 1, 0xAA},
  };
  for (const Case& c : cases) {
    end.QuadPart = c.size;
    ASSERT_TRUE(winport::SetFilePointerEx(h.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(winport::SetEndOfFile(h.get()));
    DWORD high = 77;
    winport::SetLastError(0xAA);
    EXPECT_EQ(winport::GetFileSize(h.get(), &high), c.low) << c.size;
    EXPECT_EQ(high, c.high) << c.size;
    EXPECT_EQ(winport::GetLastError(), c.error) << c.size;
    EXPECT_EQ(winport::GetFileSize(h.get(), nullptr), c.low) << c.size;
  }
}

}  // namespace
}  // namespace winport_test
