#include "support/failingAllocator.h"

#include <atomic>
#include <cstdlib>

#include <winport/fileapi.h>
#include <winport/testing.h>

#include "support/testPlatform.h"

namespace {

std::atomic<unsigned long> gAllocations{0};
std::atomic<unsigned long> gReleases{0};
// Allocations still to go before the scheduled failure, that one included; 0 when none is
// scheduled. It stays at 1 while every later allocation fails too.
std::atomic<unsigned long> gCountdown{0};
std::atomic<bool> gOnward{false};
std::atomic<bool> gSpareTheSystem{true};
std::atomic<bool> gFired{false};
std::atomic<bool> gFiredNothrow{false};

// Which form of operator new asks: the throwing one or a nothrow one.
enum class Form { kThrowing, kNothrow };

// Whether winport's platform, which plays the operating system, asks for the memory: the test
// seam tells when the thread is inside a call it passed on. The system reports its own shortages
// as error codes (which the system-call tests cover), never as the library's exceptions, so its
// allocations are neither failed nor counted towards the n-th.
bool madeForTheSystem() { return winport::testing::insidePlatformCall(); }

// True when this allocation is the scheduled one, or comes after it while failures go on.
bool failsNow(Form form) {
  const unsigned long left = gCountdown.load(std::memory_order_relaxed);
  if (left == 0) return false;
  if (gSpareTheSystem.load(std::memory_order_relaxed) && madeForTheSystem()) return false;
  if (left != 1) {
    gCountdown.store(left - 1, std::memory_order_relaxed);
    return false;
  }
  if (!gOnward.load(std::memory_order_relaxed)) gCountdown.store(0, std::memory_order_relaxed);
  if (!gFired.exchange(true, std::memory_order_relaxed)) {
    gFiredNothrow.store(form == Form::kNothrow, std::memory_order_relaxed);
  }
  return true;
}

void* allocate(std::size_t size, std::size_t alignment, Form form) {
  if (failsNow(form)) return nullptr;
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size)
                                                   : vellum_test::allocateAligned(size, alignment);
  if (p != nullptr) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = allocate(size, alignment, Form::kThrowing);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  gReleases.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

// What operator new gave with the alignment `alignment`.
void release(void* p, std::align_val_t alignment) noexcept {
  if (static_cast<std::size_t>(alignment) <= alignof(std::max_align_t)) return release(p);
  if (p == nullptr) return;
  gReleases.fetch_add(1, std::memory_order_relaxed);
  vellum_test::releaseAligned(p);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace vellum_test {

long liveAllocations() { return static_cast<long>(allocationCount() - releaseCount()); }

long liveAllocationsWithHandleRoom() {
  using namespace winport;
  static const unsigned short kMissing[] = {'\\', 'v', 'e', 'l', 'l',  'u', 'm', '-',
                                            'n',  'o', 'n', 'e', '\\', 'x', 0};
  winport::CreateFileW(kMissing, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  return liveAllocations();
}

unsigned long allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

unsigned long releaseCount() { return gReleases.load(std::memory_order_relaxed); }

FailNthAllocation::FailNthAllocation(unsigned long n, Reach reach, bool onward) {
  gFired.store(false, std::memory_order_relaxed);
  gFiredNothrow.store(false, std::memory_order_relaxed);
  gOnward.store(onward, std::memory_order_relaxed);
  gSpareTheSystem.store(reach == Reach::kLibrary, std::memory_order_relaxed);
  gCountdown.store(n, std::memory_order_relaxed);
}

FailNthAllocation::~FailNthAllocation() { gCountdown.store(0, std::memory_order_relaxed); }

bool FailNthAllocation::fired() const { return gFired.load(std::memory_order_relaxed); }

bool FailNthAllocation::firedNothrow() const {
  return gFiredNothrow.load(std::memory_order_relaxed);
}

}  // namespace vellum_test

void* operator new(std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain, Form::kNothrow);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain, Form::kNothrow);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateOrThrow(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align), Form::kNothrow);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align), Form::kNothrow);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t align) noexcept { release(p, align); }
void operator delete[](void* p, std::align_val_t align) noexcept { release(p, align); }
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { release(p, align); }
void operator delete[](void* p, std::size_t, std::align_val_t align) noexcept { release(p, align); }
void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
  release(p, align);
}
void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
  release(p, align);
}
