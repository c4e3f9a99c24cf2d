// The last error of a call that takes several steps: the cause of the step that failed, kept
// through the steps that tidy up after it. Internal to the library.
#ifndef VELLUM_FILE_LASTERROR_H
#define VELLUM_FILE_LASTERROR_H

#include <winport/fileapi.h>
#include <winport/types.h>

namespace vellum {

// Takes the last error as it stands when made and puts it back when destroyed, whatever the
// calls in between left there: made just after a step fails, it keeps that step's cause for the
// caller through the tidying that follows.
class KeptLastError {
 public:
  KeptLastError() : code_(winport::GetLastError()) {}
  ~KeptLastError() { winport::SetLastError(code_); }
  KeptLastError(const KeptLastError&) = delete;
  KeptLastError& operator=(const KeptLastError&) = delete;

 private:
  winport::DWORD code_;
};

// A refusal of the library's own, before or instead of a system call: sets the last error to
// `code` and returns false.
inline bool refuse(winport::DWORD code) {
  winport::SetLastError(code);
  return false;
}

}  // namespace vellum

#endif  // VELLUM_FILE_LASTERROR_H
