// The entry check of every Win32 call that tests can make fail: counts the call and says
// whether a scheduled failure applies to it.
#ifndef WINPORT_POSIX_SEAM_H
#define WINPORT_POSIX_SEAM_H

#include <winport/testing.h>
#include <winport/types.h>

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

// The POSIX path of an entry that a tree removal meets: the path of the directory holding it and
// the entry's name; the walk's first entry has no parent and its whole path as its name. Kept
// in parts on the walk's stack, so that the walk needs no memory of its own.
struct WalkPath {
  const WalkPath* parent;
  const char* name;
};

// Calls the removal hook, if one is set, with the entry about to be removed. Only then is the
// path put together, which allocates.
void beforeRemoval(const WalkPath& path);

}  // namespace seam
}  // namespace winport

#endif  // WINPORT_POSIX_SEAM_H
