// What winport's FormatMessageW leaves to Windows: it answers the system's messages in English
// into the caller's buffer, and nothing else.
#include <winport/winbase.h>

#include <gtest/gtest.h>

#include <winport/errors.h>
#include <winport/fileapi.h>

namespace {

using namespace winport;

TEST(FormatMessageLimitsTest, OnlyTheSystemsEnglishMessagesIntoTheCallersBuffer) {
  struct Case {
    const char* name;
    DWORD flags;
    DWORD language;
    DWORD lastError;  // 0: the message comes back
  } cases[] = {
      {"the user's language", FORMAT_MESSAGE_FROM_SYSTEM, 0x0000, 0},
      {"English (United States)", FORMAT_MESSAGE_FROM_SYSTEM, 0x0409, 0},
      {"English (United Kingdom)", FORMAT_MESSAGE_FROM_SYSTEM, 0x0809, 0},
      {"the system's default language", FORMAT_MESSAGE_FROM_SYSTEM, 0x0800, 0},
      {"German", FORMAT_MESSAGE_FROM_SYSTEM, 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND},
      {"no source", FORMAT_MESSAGE_IGNORE_INSERTS, 0, ERROR_INVALID_PARAMETER},
      {"a buffer to allocate", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, 0,
       ERROR_INVALID_PARAMETER},
      {"a string of the caller's", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_STRING, 0,
       ERROR_INVALID_PARAMETER},
      {"a line width", FORMAT_MESSAGE_FROM_SYSTEM | 80, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    unsigned short buffer[128] = {};
    winport::SetLastError(0);
    const DWORD count = winport::FormatMessageW(c.flags, nullptr, ERROR_ACCESS_DENIED, c.language,
                                                buffer, 128, nullptr);
    EXPECT_EQ(count, c.lastError == 0 ? 19u : 0u) << c.name;  // "Access is denied.\r\n"
    EXPECT_EQ(winport::GetLastError(), c.lastError) << c.name;
  }
}

}  // namespace
