// The test seam: scheduled failures, call counters and the removal hook.
#include <winport/testing.h>

#include <array>
#include <mutex>
#include <string>

#include "handles.h"
#include "posixCalls.h"
#include "seam.h"

namespace winport {
namespace {

constexpr std::size_t kCalls = static_cast<std::size_t>(testing::Call::kCount);

struct Schedule {
  unsigned long failAt = 0;  // the value of the call's counter that fails; 0 for none
  DWORD error = 0;
};

struct SeamState {
  std::mutex mutex;
  std::array<unsigned long, kCalls> counts{};
  std::array<Schedule, kCalls> schedules{};
  unsigned long total = 0;
  unsigned long stopAt = 0;  // the total count from which every call fails; 0 for none
  DWORD stopError = 0;
  testing::RemovalHook hook = nullptr;
  void* hookContext = nullptr;
};

SeamState& state() {
  static SeamState s;
  return s;
}

}  // namespace

namespace seam {

Entry enter(testing::Call call) {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto index = static_cast<std::size_t>(call);
  const unsigned long made = ++s.counts[index];
  const unsigned long total = ++s.total;
  Entry entry;
  if (s.stopAt != 0 && total >= s.stopAt) {
    entry.fail = true;
    entry.stopped = true;
    entry.error = s.stopError;
  } else if (s.schedules[index].failAt == made) {
    entry.fail = true;
    entry.error = s.schedules[index].error;
    s.schedules[index] = Schedule{};
  }
  return entry;
}

namespace {

std::string joined(const WalkPath& path) {
  return path.parent == nullptr ? std::string(path.name) : joined(*path.parent) + "/" + path.name;
}

}  // namespace

void beforeRemoval(const WalkPath& path) {
  testing::RemovalHook hook;
  void* context;
  {
    SeamState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    hook = s.hook;
    context = s.hookContext;
  }
  if (hook != nullptr) hook(joined(path).c_str(), context);
}

}  // namespace seam

namespace testing {

void failNthCall(Call call, unsigned long n, DWORD error) {
  if (call >= Call::kCount) return;
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto index = static_cast<std::size_t>(call);
  s.schedules[index] = n == 0 ? Schedule{} : Schedule{s.counts[index] + n, error};
}

void failAllCallsFrom(unsigned long n, DWORD error) {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.stopAt = n == 0 ? 0 : s.total + n;
  s.stopError = error;
}

void reset() {
  SeamState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.counts.fill(0);
    s.schedules.fill(Schedule{});
    s.total = 0;
    s.stopAt = 0;
    s.stopError = 0;
  }
  sys::resetCount();
}

unsigned long callCount(Call call) {
  if (call >= Call::kCount) return 0;
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.counts[static_cast<std::size_t>(call)];
}

unsigned long totalCallCount() {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.total;
}

unsigned long systemCallCount() { return sys::callCount(); }

std::size_t openHandleCount() { return handles::openCount(); }

void setRemovalHook(RemovalHook hook, void* context) {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.hook = hook;
  s.hookContext = hook != nullptr ? context : nullptr;
}

}  // namespace testing
}  // namespace winport
