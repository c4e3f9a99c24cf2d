// The cause of a failure in the system's own words.
#ifndef WEBPAGE_SAVE_REASON_H
#define WEBPAGE_SAVE_REASON_H

#include <string>

namespace webpage_save {

// The text that the system gives the Win32 error `code` ("Access is denied."), in UTF-8 and
// without its line end: FormatMessageW's, in the user's language on Windows and in English
// elsewhere. "error N" for a code that the system has no text for.
std::string reasonOf(unsigned long code);

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_REASON_H
