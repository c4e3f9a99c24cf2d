#include "file/shellErrors.h"

#include <winport/errors.h>

using namespace winport;

namespace vellum {
namespace {

// A code of the shell's own and the Win32 code of its cause. The shell's headers no longer
// name these codes, so they are named here.
struct ShellCode {
  int result;
  DWORD error;
};

// The codes a delete can meet: those of a destination (a copy's or a move's) cannot arise.
const ShellCode kShellCodes[] = {
    {0x74, ERROR_ACCESS_DENIED},         // DE_ROOTDIR: the source is a root folder
    {0x75, ERROR_CANCELLED},             // DE_OPCANCELLED
    {0x78, ERROR_ACCESS_DENIED},         // DE_ACCESSDENIEDSRC: refused by security
    {0x79, ERROR_FILENAME_EXCED_RANGE},  // DE_PATHTOODEEP: a path past MAX_PATH
    {0x7C, ERROR_PATH_NOT_FOUND},        // DE_INVALIDFILES: a folder on the way is missing
    {0x81, ERROR_FILENAME_EXCED_RANGE},  // DE_FILENAMETOOLONG
    {0x86, ERROR_WRITE_PROTECT},         // DE_SRC_IS_CDROM
    {0x87, ERROR_WRITE_PROTECT},         // DE_SRC_IS_DVD
    {0x88, ERROR_WRITE_PROTECT},         // DE_SRC_IS_CDRECORD
    {0xB7, ERROR_FILENAME_EXCED_RANGE},  // DE_ERROR_MAX: MAX_PATH exceeded on the way
};

}  // namespace

DWORD lastErrorOfShellResult(int result) {
  for (const ShellCode& code : kShellCodes) {
    if (code.result == result) return code.error;
  }
  return static_cast<DWORD>(result);
}

}  // namespace vellum
