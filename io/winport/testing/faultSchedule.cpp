// The test seam's state: scheduled failures, call counters and the counts of open handles and
// searches.
#include "testing/faultSchedule.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/platform.h"

namespace winport {
namespace {

constexpr std::size_t kCalls = static_cast<std::size_t>(testing::Call::kCount);

struct Schedule {
  unsigned long failAt = 0;  // the value of the call's counter that fails; 0 for none
  DWORD error = 0;
};

// The counters are atomics, so that a call with nothing scheduled only counts itself, without
// the lock: every Win32 call of the library passes here. The schedules are read and changed
// under the lock, and `armed` tells whether there are any.
struct SeamState {
  std::mutex mutex;
  std::array<std::atomic<unsigned long>, kCalls> counts{};
  std::array<Schedule, kCalls> schedules{};
  unsigned long stopAt = 0;  // the total count from which every call fails; 0 for none
  DWORD stopError = 0;
  std::atomic<bool> armed{false};
  std::atomic<std::size_t> openHandles{0};
  std::atomic<std::size_t> openSearches{0};
  // The call hook, read under the lock only when `hooked` says there is one.
  std::atomic<bool> hooked{false};
  testing::CallHook hook = nullptr;
  void* hookContext = nullptr;
};

// How deep the calling thread is in platform calls (a removal hook may call winport again).
thread_local unsigned tPlatformDepth = 0;

SeamState& state() {
  static SeamState s;
  return s;
}

unsigned long total(const SeamState& s) {
  unsigned long sum = 0;
  for (const auto& count : s.counts) sum += count.load(std::memory_order_relaxed);
  return sum;
}

// Under the lock: whether a schedule or a stop is set.
void rearm(SeamState& s) {
  bool any = s.stopAt != 0;
  for (const Schedule& schedule : s.schedules) any = any || schedule.failAt != 0;
  s.armed.store(any, std::memory_order_release);
}

// Runs the call hook, if one is set, outside the lock: it may take a while.
void runHook(SeamState& s, testing::Call call) {
  testing::CallHook hook;
  void* context;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    hook = s.hook;
    context = s.hookContext;
  }
  if (hook != nullptr) hook(call, context);
}

}  // namespace

namespace seam {

Entry enter(testing::Call call) {
  SeamState& s = state();
  if (s.hooked.load(std::memory_order_acquire)) runHook(s, call);
  const auto index = static_cast<std::size_t>(call);
  if (!s.armed.load(std::memory_order_acquire)) {
    s.counts[index].fetch_add(1, std::memory_order_relaxed);
    return Entry{};
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  const unsigned long made = s.counts[index].fetch_add(1, std::memory_order_relaxed) + 1;
  Entry entry;
  if (s.stopAt != 0 && total(s) >= s.stopAt) {
    entry.fail = true;
    entry.stopped = true;
    entry.error = s.stopError;
  } else if (s.schedules[index].failAt == made) {
    entry.fail = true;
    entry.error = s.schedules[index].error;
    s.schedules[index] = Schedule{};
    rearm(s);
  }
  return entry;
}

void handleOpened() { state().openHandles.fetch_add(1, std::memory_order_relaxed); }

void handleClosed() { state().openHandles.fetch_sub(1, std::memory_order_relaxed); }

void searchOpened() { state().openSearches.fetch_add(1, std::memory_order_relaxed); }

void searchClosed() { state().openSearches.fetch_sub(1, std::memory_order_relaxed); }

InPlatform::InPlatform() { ++tPlatformDepth; }

InPlatform::~InPlatform() { --tPlatformDepth; }

}  // namespace seam

namespace testing {

void failNthCall(Call call, unsigned long n, DWORD error) {
  if (call >= Call::kCount) return;
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto index = static_cast<std::size_t>(call);
  s.schedules[index] = n == 0 ? Schedule{} : Schedule{s.counts[index].load() + n, error};
  rearm(s);
}

void failAllCallsFrom(unsigned long n, DWORD error) {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.stopAt = n == 0 ? 0 : total(s) + n;
  s.stopError = error;
  rearm(s);
}

void reset() {
  SeamState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& count : s.counts) count.store(0, std::memory_order_relaxed);
    s.schedules.fill(Schedule{});
    s.stopAt = 0;
    s.stopError = 0;
    rearm(s);
  }
  platform::resetCounters();
}

unsigned long callCount(Call call) {
  if (call >= Call::kCount) return 0;
  return state().counts[static_cast<std::size_t>(call)].load(std::memory_order_relaxed);
}

unsigned long totalCallCount() { return total(state()); }

void setCallHook(CallHook hook, void* context) {
  SeamState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.hook = hook;
  s.hookContext = hook != nullptr ? context : nullptr;
  s.hooked.store(hook != nullptr, std::memory_order_release);
}

std::size_t openHandleCount() { return state().openHandles.load(std::memory_order_relaxed); }

std::size_t openSearchCount() { return state().openSearches.load(std::memory_order_relaxed); }

bool insidePlatformCall() { return tPlatformDepth != 0; }

}  // namespace testing
}  // namespace winport
