// FormatMessageW for the system's messages: the texts an English Windows gives the codes that
// winport and the library report.
#include <winport/errors.h>
#include <winport/winbase.h>

#include <cstring>

#include "failure.h"
#include "win32Calls.h"

namespace winport {
namespace {

struct Message {
  DWORD code;
  const char* text;  // ASCII, without the CR LF that ends every system message
};

const Message kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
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

// The flags answered: the system's messages, whose texts have no inserts to ignore.
constexpr DWORD kAnsweredFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The language id's primary language: neutral (0, the user's default) or English (9).
bool isEnglish(DWORD languageId) {
  const DWORD primary = languageId & 0x3FF;
  return primary == 0x00 || primary == 0x09;
}

// Unit `i` of a message: its text, then CR LF.
unsigned short unitAt(const char* text, std::size_t textLength, std::size_t i) {
  if (i < textLength) return static_cast<unsigned char>(text[i]);
  return i == textLength ? '\r' : '\n';
}

const char* textOf(DWORD code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

}  // namespace

namespace posix {

DWORD FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId,
                     LPWSTR buffer, DWORD size, va_list* /*arguments*/) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~kAnsweredFlags) != 0 ||
      buffer == nullptr) {
    return failWith(ERROR_INVALID_PARAMETER, DWORD{0});
  }
  if (!isEnglish(languageId)) return failWith(ERROR_RESOURCE_LANG_NOT_FOUND, DWORD{0});
  const char* text = textOf(messageId);
  if (text == nullptr) return failWith(ERROR_MR_MID_NOT_FOUND, DWORD{0});
  const std::size_t textLength = std::strlen(text);
  const std::size_t length = textLength + 2;
  // As much as fits, then the zero: the whole message or, when it does not fit, its start.
  const std::size_t written = length < size ? length : (size > 0 ? size - 1 : 0);
  for (std::size_t i = 0; i < written; ++i) buffer[i] = unitAt(text, textLength, i);
  if (size > 0) buffer[written] = 0;
  if (length >= size) return failWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
  return static_cast<DWORD>(length);
}

}  // namespace posix
}  // namespace winport
