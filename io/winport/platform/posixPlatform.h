// On POSIX the platform is winport's own implementation in namespace winport::posix.
#ifndef WINPORT_PLATFORM_POSIXPLATFORM_H
#define WINPORT_PLATFORM_POSIXPLATFORM_H

#include "posix/win32Calls.h"

namespace winport {
namespace platform = posix;
}  // namespace winport

#endif  // WINPORT_PLATFORM_POSIXPLATFORM_H
