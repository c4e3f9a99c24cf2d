// The system calls that tests have refused (<winport/testing.h>): the n-th following call of a
// named function fails with a chosen errno without being made, or a transfer moves fewer bytes
// than it asked for. Built into the test variant of winport alone.
#include <winport/testing.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "posixCalls.h"

namespace winport {
namespace {

struct Refusal {
  std::string name;         // the system's function
  unsigned long remaining;  // its calls up to the refused one, that one included
  bool fails;               // fails with `error`; else a transfer moves at most `count` bytes
  int error;
  std::size_t count;
};

// Looked at by every system call while a refusal is pending, which then allocates nothing here:
// the schedules are made and dropped by the tests' own calls.
struct Refusals {
  std::mutex mutex;
  std::vector<Refusal> pending;
  std::atomic<bool> armed{false};
};

Refusals& refusals() {
  static Refusals r;
  return r;
}

// Under the lock: drops the refusal of `name`, if any.
void drop(Refusals& r, const char* name) {
  r.pending.erase(std::remove_if(r.pending.begin(), r.pending.end(),
                                 [&](const Refusal& refusal) { return refusal.name == name; }),
                  r.pending.end());
}

// Under the lock: where the refusal that a call of `name` meets stands among the pending ones
// (their count when none does); a shortening meets transfers only.
std::size_t indexOf(const Refusals& r, const char* name, bool transfer) {
  std::size_t i = 0;
  for (; i < r.pending.size(); ++i) {
    const Refusal& refusal = r.pending[i];
    if (refusal.name == name && (refusal.fails || transfer)) break;
  }
  return i;
}

void schedule(const char* name, unsigned long n, bool fails, int error, std::size_t count) {
  Refusals& r = refusals();
  std::lock_guard<std::mutex> lock(r.mutex);
  drop(r, name);
  if (n != 0) r.pending.push_back(Refusal{name, n, fails, error, count});
  r.armed.store(!r.pending.empty(), std::memory_order_release);
}

}  // namespace

namespace sys {

bool refused(const char* name, std::size_t* count) {
  Refusals& r = refusals();
  if (!r.armed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(r.mutex);
  const std::size_t i = indexOf(r, name, count != nullptr);
  if (i == r.pending.size() || --r.pending[i].remaining != 0) return false;
  const bool fails = r.pending[i].fails;
  const int error = r.pending[i].error;
  const std::size_t limit = r.pending[i].count;
  r.pending.erase(r.pending.begin() + static_cast<std::ptrdiff_t>(i));
  r.armed.store(!r.pending.empty(), std::memory_order_release);
  if (fails) {
    errno = error;
    return true;
  }
  *count = std::min(*count, limit);
  return false;
}

void clearRefusals() {
  Refusals& r = refusals();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.pending.clear();
  r.armed.store(false, std::memory_order_release);
}

}  // namespace sys

namespace testing {

void failNthSystemCall(const char* name, unsigned long n, int error) {
  schedule(name, n, true, error, 0);
}

void shortenNthSystemCall(const char* name, unsigned long n, std::size_t count) {
  schedule(name, n, false, 0, count);
}

}  // namespace testing
}  // namespace winport
