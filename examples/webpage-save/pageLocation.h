// Where the sample saves: the Windows path of the page named on the command line. On POSIX the
// page's directory (created when missing) is first mapped to a drive letter.
#ifndef WEBPAGE_SAVE_PAGELOCATION_H
#define WEBPAGE_SAVE_PAGELOCATION_H

#include <string>

#include <vcore/vx_wstring.h>

namespace webpage_save {

// The Windows path of `page`, whose directory exists afterwards; false with *error set when
// that cannot be arranged.
bool locatePage(const std::string& page, vcore::vx_wstring* windowsPath, std::string* error);

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_PAGELOCATION_H
