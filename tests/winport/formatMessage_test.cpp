// FormatMessageW for the system's messages: Windows' English texts for the codes that winport and
// the library report, its count, and its failures.
#include <winport/winbase.h>

#include <gtest/gtest.h>

#include <string>

#include <winport/errors.h>
#include <winport/fileapi.h>

#include "support/testPlatform.h"

namespace {

using namespace winport;  // the SDK's constants are macros on Windows

constexpr DWORD kSystemMessage = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// A code that names no message: the customer bit set, which the system never uses.
constexpr DWORD kNoMessage = 0x2000002A;

// The message for `code` as ASCII, with what FormatMessageW returned and the last error it left.
struct Answer {
  DWORD count;
  DWORD lastError;
  std::string text;
};
Answer formatted(DWORD code, DWORD size = 512) {
  unsigned short buffer[512];
  for (unsigned short& unit : buffer) unit = 'x';
  winport::SetLastError(0);
  const DWORD count =
      winport::FormatMessageW(kSystemMessage, nullptr, code, 0, buffer, size, nullptr);
  Answer answer{count, winport::GetLastError(), {}};
  for (DWORD i = 0; i < size && buffer[i] != 0; ++i) {
    answer.text += static_cast<char>(buffer[i]);
  }
  return answer;
}

TEST(FormatMessageTest, TheSystemsTextsForTheCodesReported) {
  struct Case {
    DWORD code;
    const char* text;  // Windows' own, without the CR LF that ends it
  } cases[] = {
      {ERROR_SUCCESS, "The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, "Incorrect function."},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
      {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY,
       "Not enough memory resources are available to process this command."},
      {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
      {ERROR_NO_MORE_FILES, "There are no more files."},
      {ERROR_WRITE_PROTECT, "The media is write protected."},
      {ERROR_SHARING_VIOLATION,
       "The process cannot access the file because it is being used by another process."},
      {ERROR_HANDLE_EOF, "Reached the end of the file."},
      {ERROR_BAD_NETPATH, "The network path was not found."},
      {ERROR_FILE_EXISTS, "The file exists."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_DISK_FULL, "There is not enough space on the disk."},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_NEGATIVE_SEEK,
       "An attempt was made to move the file pointer before the beginning of the file."},
      {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
      {ERROR_DIRECTORY, "The directory name is invalid."},
      {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
      {ERROR_NOACCESS, "Invalid access to memory location."},
      {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
      {ERROR_CANCELLED, "The operation was canceled by the user."},
      {ERROR_INVALID_USER_BUFFER,
       "The supplied user buffer is not valid for the requested operation."},
      {ERROR_RESOURCE_LANG_NOT_FOUND,
       "The specified resource language ID cannot be found in the image file."},
      {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
  };
  // Wine has shorter texts of its own ("Access denied."): only their form is Windows'.
  const bool exact = !vellum_test::runningUnderWine();
  for (const Case& c : cases) {
    const Answer answer = formatted(c.code);
    EXPECT_EQ(answer.count, answer.text.size()) << c.code;
    if (exact) {
      EXPECT_EQ(answer.text, std::string(c.text) + "\r\n") << c.code;
    } else {
      EXPECT_GT(answer.text.size(), 2u) << c.code;
      EXPECT_EQ(answer.text.substr(answer.text.size() - 2), "\r\n") << c.code;
    }
  }
}

TEST(FormatMessageTest, ACodeWithoutAMessageFails) {
  const Answer answer = formatted(kNoMessage);
  EXPECT_EQ(answer.count, 0u);
  EXPECT_EQ(answer.lastError, ERROR_MR_MID_NOT_FOUND);
}

TEST(FormatMessageTest, AShortBufferFailsWithTheStartOfTheText) {
  const std::string whole = formatted(ERROR_ACCESS_DENIED).text;
  ASSERT_GT(whole.size(), 4u);
  // Room for the text but not for its zero.
  const Answer answer = formatted(ERROR_ACCESS_DENIED, static_cast<DWORD>(whole.size()));
  EXPECT_EQ(answer.count, 0u);
  EXPECT_EQ(answer.lastError, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(answer.text, whole.substr(0, whole.size() - 1));
}

TEST(FormatMessageTest, NoBufferIsAnInvalidParameter) {
  winport::SetLastError(0);
  EXPECT_EQ(winport::FormatMessageW(kSystemMessage, nullptr, ERROR_ACCESS_DENIED, 0, nullptr, 64,
                                    nullptr),
            0u);
  EXPECT_EQ(winport::GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
