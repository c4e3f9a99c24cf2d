#include "drives.h"

#include <winport/drives.h>

#include <array>
#include <mutex>

#include "guarded.h"
#include "posixCalls.h"

namespace winport {
namespace {

struct DriveTable {
  std::mutex mutex;
  std::array<std::optional<std::string>, 26> roots;
};

DriveTable& table() {
  static DriveTable t;
  return t;
}

// The slot of an ASCII letter of either case, or -1.
int slotOf(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

}  // namespace

std::optional<std::string> driveRoot(char letter) {
  const int slot = slotOf(letter);
  if (slot < 0) return std::nullopt;
  DriveTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.roots[slot];
}

bool mapDrive(char letter, const char* directory) {
  return guarded(false, [&] {
    const int slot = slotOf(letter);
    if (slot < 0 || directory == nullptr) return false;
    struct stat info;
    if (sys::stat(directory, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::string root = sys::realpath(directory);
    if (root.empty()) return false;
    DriveTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.roots[slot] = std::move(root);
    return true;
  });
}

void unmapDrive(char letter) {
  const int slot = slotOf(letter);
  if (slot < 0) return;
  DriveTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.roots[slot].reset();
}

}  // namespace winport
