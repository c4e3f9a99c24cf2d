// Where the sample saves: the Windows path of the page named on the command line. On POSIX the
// deepest of the page's folder and its ancestors that exists is first mapped to a drive letter.
#ifndef WEBPAGE_SAVE_PAGELOCATION_H
#define WEBPAGE_SAVE_PAGELOCATION_H

#include <string>

#include <vcore/vx_wstring.h>

namespace webpage_save {

// The Windows path of `page`, whose folders may still be missing; nothing is created. False,
// with the Win32 cause in *cause, when `page` cannot be given a Windows path: a name that no
// Windows path carries (ERROR_INVALID_NAME), or a drive that cannot be mapped.
bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, unsigned long* cause);

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_PAGELOCATION_H
