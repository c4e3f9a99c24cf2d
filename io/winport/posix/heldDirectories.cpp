#include "heldDirectories.h"

#include <sys/stat.h>

#include <string>

#include "handles.h"
#include "posixCalls.h"

namespace winport {
namespace {

// Whether the system names each open descriptor as a path.
bool descriptorsHaveNames() {
  static const bool named = [] {
    struct stat info;
    return sys::stat("/proc/self/fd", &info) == 0 && S_ISDIR(info.st_mode);
  }();
  return named;
}

}  // namespace

void reachThroughHeld(WinPath* path) {
  if (!handles::anyHoldsName() || !descriptorsHaveNames()) return;
  handles::Guard guard;
  const OpenFilePtr* held = nullptr;
  for (const auto& entry : handles::entries(guard)) {
    const OpenFile& file = *entry.second;
    if (file.holdsName && isWithin(path->posix, file.path) &&
        (held == nullptr || file.path.size() > (*held)->path.size())) {
      held = &entry.second;
    }
  }
  if (held == nullptr) return;
  const std::string& heldPath = (*held)->path;
  const std::size_t restStart = heldPath == "/" ? 0 : heldPath.size();
  std::string through = "/proc/self/fd/" + std::to_string((*held)->fd.get());
  through += restStart == path->posix.size() ? std::string("/.") : path->posix.substr(restStart);
  path->throughHeld = std::move(through);
  path->holder = *held;
}

}  // namespace winport
