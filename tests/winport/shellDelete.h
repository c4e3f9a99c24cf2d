// The shell's delete as winport's tests call it, and their fixture.
#ifndef TESTS_WINPORT_SHELLDELETE_H
#define TESTS_WINPORT_SHELLDELETE_H

#include <string>
#include <vector>

#include <vcore/vx_wstring.h>
#include <winport/shellapi.h>

#include "winportTest.h"

namespace winport_test {

#if defined(_WIN32)
// The shell's own result for a name whose parent folder does not exist, which the SDK does not
// name.
constexpr int DE_INVALIDFILES = 0x7C;
#endif

constexpr FILEOP_FLAGS kRecursive =
    FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
constexpr FILEOP_FLAGS kFilesOnly = kRecursive | FOF_FILESONLY | FOF_NORECURSION;

// Runs FO_DELETE on a list of names; `aborted` receives fAnyOperationsAborted.
inline int shellDelete(const std::vector<vcore::vx_wstring>& names, FILEOP_FLAGS flags,
                       BOOL* aborted = nullptr) {
  vcore::vx_wstring list;
  for (const vcore::vx_wstring& name : names) list += name + vcore::vx_wstring(1, 0);
  list += vcore::vx_wstring(1, 0);
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = sdkString(list);
  op.fFlags = flags;
  op.fAnyOperationsAborted = TRUE;
  const int result = winport::SHFileOperationW(&op);
  if (aborted != nullptr) *aborted = op.fAnyOperationsAborted;
  return result;
}

class ShellDeleteTest : public WinportTest {
 protected:
  int remove(const std::string& rel, FILEOP_FLAGS flags = kRecursive, BOOL* aborted = nullptr) {
    return shellDelete({path(rel)}, flags, aborted);
  }
};

}  // namespace winport_test

#endif  // TESTS_WINPORT_SHELLDELETE_H
