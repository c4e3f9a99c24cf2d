// The system calls that tests have refused (<winport/testing.h>): the n-th following call of a
// named function fails with a chosen errno without being made, or a transfer moves fewer bytes
// than it asked for. Built into the test variant of winport alone.
#include <winport/testing.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

// Read on every system call once armed, so a call allocates nothing here: the schedules are
// made and dropped by the test's own calls.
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
  const auto due = std::find_if(r.pending.begin(), r.pending.end(), [&](const Refusal& refusal) {
    return refusal.name == name && (refusal.fails || count != nullptr);
  });
  if (due == r.pending.end() || --due->remaining != 0) return false;
  const bool fails = due->fails;
  const int error = due->error;
  const std::size_t limit = due->count;
  r.pending.erase(due);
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
