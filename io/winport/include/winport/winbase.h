// The system's message texts: FormatMessageW turns an error code into the words Windows gives it.
// On Windows the call and its constants are the SDK's; elsewhere winport answers it for the
// system's messages (FORMAT_MESSAGE_FROM_SYSTEM) in English, with Windows' own texts, for every
// code that winport and the library report (see winport's README for what else differs).
#ifndef WINPORT_WINBASE_H
#define WINPORT_WINBASE_H

#include <cstdarg>

#include <winport/export.h>
#include <winport/types.h>

#if !defined(_WIN32)
namespace winport {

constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

}  // namespace winport
#endif  // !_WIN32

namespace winport {

// Writes the text of message `messageId` into `buffer` (`size` units, the terminating zero
// included) and returns its length in units, the zero not counted; the system's texts end in
// CR LF. 0 on failure, with the last error: ERROR_MR_MID_NOT_FOUND for a code without a text,
// ERROR_INSUFFICIENT_BUFFER when the text and its zero do not fit (the buffer then holds as
// much as fits, ended by a zero, unless `size` is 0).
WINPORT_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                 unsigned short* buffer, DWORD size, va_list* arguments);

}  // namespace winport

#endif  // WINPORT_WINBASE_H
