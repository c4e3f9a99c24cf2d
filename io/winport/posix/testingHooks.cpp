// What the test seam offers on POSIX only: the counts of system calls and the hook into the
// shell's tree removal (the refusals of system calls are in refusals.cpp). Built into the test
// variant of winport alone.
#include <winport/testing.h>

#include <mutex>
#include <string>

#include "posixCalls.h"
#include "removalHook.h"
#include "win32Calls.h"

namespace winport {
namespace {

struct Hook {
  std::mutex mutex;
  testing::RemovalHook call = nullptr;
  void* context = nullptr;
};

Hook& hook() {
  static Hook h;
  return h;
}

std::string joined(const WalkPath& path) {
  return path.parent == nullptr ? std::string(path.name) : joined(*path.parent) + "/" + path.name;
}

}  // namespace

void beforeRemoval(const WalkPath& path) {
  testing::RemovalHook call;
  void* context;
  {
    Hook& h = hook();
    std::lock_guard<std::mutex> lock(h.mutex);
    call = h.call;
    context = h.context;
  }
  if (call != nullptr) call(joined(path).c_str(), context);
}

namespace posix {

void resetCounters() {
  sys::resetCount();
  sys::clearRefusals();
}

}  // namespace posix

namespace testing {

unsigned long systemCallCount() { return sys::callCount(); }

unsigned long writeBackCount() { return sys::writeBackCount(); }

void setRemovalHook(RemovalHook call, void* context) {
  Hook& h = hook();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.call = call;
  h.context = call != nullptr ? context : nullptr;
}

}  // namespace testing
}  // namespace winport
