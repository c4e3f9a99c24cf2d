// A replacement of every form of the global operator new and delete that counts the live
// allocations and fails a chosen one. Linked into a test executable it serves the whole
// process: the dynamic linker resolves the shared libraries' calls to the executable's
// definitions. Allocations made inside winport, which plays the operating system, are never
// failed: the system reports shortages as error codes, which the system-call tests cover.
#ifndef TESTS_RELIABILITY_FAILINGALLOCATOR_H
#define TESTS_RELIABILITY_FAILINGALLOCATOR_H

#include <cstddef>
#include <new>
#include <stdexcept>

namespace vellum_test {

// Allocations made through operator new and not yet freed.
long liveAllocations();

// While it lives, the n-th following allocation (1: the next one) fails: the throwing forms
// throw std::bad_alloc, the nothrow forms return null. Only that one allocation fails.
class FailNthAllocation {
 public:
  explicit FailNthAllocation(unsigned long n);
  ~FailNthAllocation();
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;

  // The scheduled allocation was reached and failed.
  bool fired() const;
  // It was one of the nothrow forms, which report the failure by a null result.
  bool firedNothrow() const;
};

// What one run of an operation with its n-th allocation failing came to.
struct FaultRun {
  bool fired = false;         // the n-th allocation was reached and failed
  bool firedNothrow = false;  // ... through a nothrow form
  bool badAlloc = false;      // std::bad_alloc reached the caller
  bool otherError = false;    // some other exception reached the caller

  // The failure was passed on as std::bad_alloc, or absorbed where a nothrow allocation
  // allows it (the standard algorithms fall back to working without a buffer); and nothing
  // was thrown without a failure.
  bool passedOn() const { return !otherError && (fired ? badAlloc || firedNothrow : !badAlloc); }
};

// Runs `op` with its n-th allocation failing and catches what it throws.
template <class Op>
FaultRun runFailingAllocation(unsigned long n, Op&& op) {
  FaultRun run;
  FailNthAllocation failure(n);
  try {
    op();
  } catch (const std::bad_alloc&) {
    run.badAlloc = true;
  } catch (...) {
    run.otherError = true;
  }
  run.fired = failure.fired();
  run.firedNothrow = failure.firedNothrow();
  return run;
}

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_FAILINGALLOCATOR_H
