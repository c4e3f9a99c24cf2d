// The change observer: set and cleared by tests, asked by every observed call of the seam.
#include "testing/changeObserver.h"

#include <atomic>
#include <mutex>

namespace winport {
namespace {

struct ObserverState {
  std::mutex mutex;
  testing::ChangeObserver observer = nullptr;
  void* context = nullptr;
  std::atomic<bool> set{false};
};

ObserverState& state() {
  static ObserverState s;
  return s;
}

}  // namespace

namespace seam {

bool observing() { return state().set.load(std::memory_order_acquire); }

void observe(const testing::ChangeRecord& record) {
  ObserverState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.observer != nullptr) s.observer(record, s.context);
}

}  // namespace seam

namespace testing {

void setChangeObserver(ChangeObserver observer, void* context) {
  ObserverState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.observer = observer;
  s.context = context;
  s.set.store(observer != nullptr, std::memory_order_release);
}

}  // namespace testing
}  // namespace winport
