// The entry check of every Win32 call that tests can make fail: counts the call and says
// whether a scheduled failure applies to it.
#ifndef WINPORT_POSIX_SEAM_H
#define WINPORT_POSIX_SEAM_H

#include <winport/testing.h>
#include <winport/types.h>

#include <string>

namespace winport {
namespace seam {

// What a scheduled failure asks of the call being entered. The flags come first, so that the
// whole fits in one register on the way back from every call.
struct Entry {
  bool fail = false;  // the call must fail with `error` without doing anything
  // The process counts as stopped (failAllCallsFrom): CloseHandle closes, then reports failure.
  bool stopped = false;
  DWORD error = 0;
};

// Counts one call of `call` and reports the failure scheduled for it, if any.
Entry enter(testing::Call call);

// Calls the removal hook, if one is set, with the entry about to be removed.
void beforeRemoval(const std::string& posixPath);

}  // namespace seam
}  // namespace winport

#endif  // WINPORT_POSIX_SEAM_H
