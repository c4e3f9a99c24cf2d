// A replacement of every form of the global operator new and delete that counts allocations
// and fails chosen ones. Linked into a test executable with the static library and the test
// variant of winport (vellum_internal, winport_testing), it serves all of their allocations.
// Unless a test asks otherwise, allocations made inside winport's platform calls, which play the
// operating system, are never failed: the system reports shortages as error codes, which the
// system-call tests cover.
#ifndef TESTS_SUPPORT_FAILINGALLOCATOR_H
#define TESTS_SUPPORT_FAILINGALLOCATOR_H

#include <cstddef>
#include <new>
#include <stdexcept>

namespace vellum_test {

// Allocations made through operator new and not yet freed.
long liveAllocations();

// liveAllocations() once winport's table of handles holds the node it keeps in hand for the next
// handle: every open takes it before it touches the disk, and one that fails keeps it, so two
// counts taken this way agree whatever the opens between them came to. Makes one CreateFileW,
// which fails.
long liveAllocationsWithHandleRoom();

// Allocations made through operator new, and blocks given back through operator delete, since
// the process started; winport's included.
unsigned long allocationCount();
unsigned long releaseCount();

// Which allocations a scheduled failure counts and strikes.
enum class Reach {
  kLibrary,       // every one but those made inside winport
  kWholeProcess,  // winport's too, whose calls then report the shortage as an error code
};

// While it lives, the n-th following allocation (1: the next one; 0 schedules none) within
// `reach` fails: the throwing forms throw std::bad_alloc, the nothrow forms return null. Only
// that one fails.
class FailNthAllocation {
 public:
  explicit FailNthAllocation(unsigned long n, Reach reach = Reach::kLibrary)
      : FailNthAllocation(n, reach, false) {}
  ~FailNthAllocation();
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;

  // The scheduled allocation was reached and failed.
  bool fired() const;
  // It was one of the nothrow forms, which report the failure by a null result.
  bool firedNothrow() const;

 protected:
  // With `onward`, every allocation after the n-th fails as well.
  FailNthAllocation(unsigned long n, Reach reach, bool onward);
};

// While it lives, the n-th following allocation within `reach` and every one after it fail, as
// when memory stays exhausted. fired() and firedNothrow() tell of the n-th.
class FailAllocationsFrom : public FailNthAllocation {
 public:
  explicit FailAllocationsFrom(unsigned long n, Reach reach = Reach::kLibrary)
      : FailNthAllocation(n, reach, true) {}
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

// Runs `op` with its n-th allocation within `reach` failing and catches what it throws.
template <class Op>
FaultRun runFailingAllocation(unsigned long n, Op&& op, Reach reach = Reach::kLibrary) {
  FaultRun run;
  FailNthAllocation failure(n, reach);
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

#endif  // TESTS_SUPPORT_FAILINGALLOCATOR_H
