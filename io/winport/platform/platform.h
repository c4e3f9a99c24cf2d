// The platform beneath winport's layers: winport::platform names the calls of
// <winport/fileapi.h>, <winport/shellapi.h> and <winport/winbase.h> as the system answers them,
// with the same arguments (names as 16-bit units), plus resetCounters() for the counters the
// platform keeps for the test seam. One header per platform says what they are.
#ifndef WINPORT_PLATFORM_PLATFORM_H
#define WINPORT_PLATFORM_PLATFORM_H

#if defined(_WIN32)
#include "platform/windowsPlatform.h"
#else
#include "platform/posixPlatform.h"
#endif

#endif  // WINPORT_PLATFORM_PLATFORM_H
