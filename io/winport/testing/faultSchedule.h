// The state of the test seam behind <winport/testing.h>: the calls counted, the failures
// scheduled, and the handles and searches seen opened and closed.
#ifndef WINPORT_TESTING_FAULTSCHEDULE_H
#define WINPORT_TESTING_FAULTSCHEDULE_H

#include <winport/testing.h>
#include <winport/types.h>

namespace winport {
namespace seam {

// What a scheduled failure asks of the call being entered. The flags come first, so that the
// whole fits in one register on the way back from every call.
struct Entry {
  bool fail = false;  // the call must fail with `error` without doing anything
  // The process counts as stopped (failAllCallsFrom): CloseHandle and FindClose close, then
  // report failure.
  bool stopped = false;
  DWORD error = 0;
};

// Counts one call of `call` and reports the failure scheduled for it, if any.
Entry enter(testing::Call call);

// Counts a handle that the platform gave out, or one that it closed.
void handleOpened();
void handleClosed();

// Counts a search that the platform opened, or one that it closed.
void searchOpened();
void searchClosed();

// Marks the calling thread as inside a platform call while it lives.
class InPlatform {
 public:
  InPlatform();
  ~InPlatform();
  InPlatform(const InPlatform&) = delete;
  InPlatform& operator=(const InPlatform&) = delete;
};

// Runs `call`, a call of the platform, marked as such.
template <typename Call>
auto inPlatform(Call call) -> decltype(call()) {
  const InPlatform scope;
  return call();
}

}  // namespace seam
}  // namespace winport

#endif  // WINPORT_TESTING_FAULTSCHEDULE_H
