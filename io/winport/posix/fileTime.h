// A POSIX time as Windows counts file times: 100-nanosecond ticks since the start of 1601.
#ifndef WINPORT_POSIX_FILETIME_H
#define WINPORT_POSIX_FILETIME_H

#include <winport/types.h>

#include <cstdint>
#include <ctime>

namespace winport {

inline FILETIME fileTime(const struct timespec& time) {
  // Seconds from the start of 1601 to the start of 1970.
  constexpr std::uint64_t kEpochDifference = 11644473600ull;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.tv_sec) + kEpochDifference) * 10000000ull +
      static_cast<std::uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace winport

#endif  // WINPORT_POSIX_FILETIME_H
