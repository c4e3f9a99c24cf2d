#include "reason.h"

#include <iterator>
#include <string>

#include <vcore/vx_wstring.h>
#include <winport/winbase.h>

namespace webpage_save {

std::string reasonOf(unsigned long code) {
  using namespace winport;  // the SDK's flags are macros on Windows
  unsigned short text[512];
  const DWORD length = winport::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      0, text, static_cast<DWORD>(std::size(text)), nullptr);
  std::string reason = vcore::to_utf8(vcore::vx_wstring(text, text + length));
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace webpage_save
