// Every declaration of the platform seam: types, error codes, file calls, the shell's delete,
// the system's message texts, the COM stream interfaces and the C runtime's case mappings.
// <winport/drives.h> (POSIX only) stands apart, as does <winport/testing.h>, which only the test
// variant of winport offers.
#ifndef WINPORT_WINPORT_H
#define WINPORT_WINPORT_H

#include <winport/com.h>
#include <winport/crt.h>
#include <winport/errors.h>
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/types.h>
#include <winport/winbase.h>

#endif  // WINPORT_WINPORT_H
