#include "storedAttributes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "posixCalls.h"

namespace winport {
namespace {

constexpr const char* kAttributeName = "user.winport.attrib";

DWORD parse(const char* text, ssize_t size) {
  if (size <= 0) return 0;
  const std::string value(text, static_cast<std::size_t>(size));
  return static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 16)) & kStoredAttributes;
}

}  // namespace

DWORD storedAttributes(int fd) {
  char text[16];
  return parse(text, sys::fgetxattr(fd, kAttributeName, text, sizeof text));
}

DWORD storedAttributesAt(const std::string& posixPath) {
  char text[16];
  return parse(text, sys::getxattr(posixPath.c_str(), kAttributeName, text, sizeof text));
}

bool storeAttributes(int fd, DWORD attributes) {
  attributes &= kStoredAttributes;
  if (attributes == 0) {
    return sys::fremovexattr(fd, kAttributeName) == 0 || errno == ENODATA;
  }
  char text[16];
  const int length = std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(attributes));
  return sys::fsetxattr(fd, kAttributeName, text, static_cast<std::size_t>(length)) == 0;
}

DWORD attributesOf(const struct stat& info, DWORD stored) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (isReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes | (stored & kStoredAttributes);
}

}  // namespace winport
