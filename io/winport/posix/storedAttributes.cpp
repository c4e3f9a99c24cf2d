#include "storedAttributes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "posixCalls.h"

namespace winport {
namespace {

constexpr const char* kAttributeName = "user.winport.attrib";
constexpr std::size_t kValueSize = 16;

// The attributes in a value that a read of up to kValueSize bytes put into `text`, which has room
// for one byte more; `read` is what the read returned.
DWORD parse(char* text, ssize_t read) {
  if (read <= 0) return 0;
  text[read] = 0;
  return static_cast<DWORD>(std::strtoul(text, nullptr, 16)) & kStoredAttributes;
}

}  // namespace

DWORD storedAttributes(int fd) {
  char text[kValueSize + 1];
  return parse(text, sys::fgetxattr(fd, kAttributeName, text, kValueSize));
}

DWORD storedAttributesAt(const char* posixPath) {
  char text[kValueSize + 1];
  return parse(text, sys::getxattr(posixPath, kAttributeName, text, kValueSize));
}

bool storeAttributes(int fd, DWORD attributes) {
  attributes &= kStoredAttributes;
  if (attributes == 0) {
    return sys::fremovexattr(fd, kAttributeName) == 0 || errno == ENODATA;
  }
  char text[kValueSize];
  const int length = std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(attributes));
  return sys::fsetxattr(fd, kAttributeName, text, static_cast<std::size_t>(length)) == 0;
}

DWORD attributesOf(const struct stat& info, DWORD stored) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (isReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes | (stored & kStoredAttributes);
}

DWORD linkAttributes(bool toDirectory) {
  return FILE_ATTRIBUTE_REPARSE_POINT |
         (toDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace winport
