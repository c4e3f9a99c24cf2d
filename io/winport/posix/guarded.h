// How an entry point of winport keeps a shortage of memory from reaching its caller: the calls
// it stands in for report every failure as a value, never as an exception. Each entry point that
// allocates takes its memory before it changes anything on disk, so a shortage has changed
// nothing when it is reported.
#ifndef WINPORT_POSIX_GUARDED_H
#define WINPORT_POSIX_GUARDED_H

#include <winport/errors.h>
#include <winport/fileapi.h>

#include <new>
#include <stdexcept>

namespace winport {

// Runs `body`, the work of an entry point, and returns what it returns; when memory runs out
// inside it (std::bad_alloc, or std::length_error for a size beyond what a container can hold),
// returns what `shortage()` returns instead.
template <typename Shortage, typename Body>
auto guardedWith(Shortage shortage, Body body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return shortage();
}

// The same for a call that reports failure through the last error: a shortage returns `failure`
// with the last error set to ERROR_NOT_ENOUGH_MEMORY.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) {
  return guardedWith(
      [failure] {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failure;
      },
      body);
}

}  // namespace winport

#endif  // WINPORT_POSIX_GUARDED_H
