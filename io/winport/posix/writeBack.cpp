#include "writeBack.h"

#include <array>
#include <atomic>
#include <cstddef>

#include "posixCalls.h"

namespace winport {
namespace {

// The handles holding a note, so that a flush with none to start looks at no table.
std::atomic<long> gUnwritten{0};

// The handles whose write-back one look at the table takes, before the lock is let go.
constexpr std::size_t kBatch = 32;

using Batch = std::array<OpenFilePtr, kBatch>;

// Takes the notes of up to kBatch handles after `after`, in handle order, other than
// `flushing`'s; how many it took. `after` becomes the last handle looked at, and `more` says
// whether the table goes on beyond it.
std::size_t takeBatch(const OpenFile& flushing, HANDLE* after, bool* more, Batch* batch) {
  handles::Guard guard;
  const handles::Entries& entries = handles::entries(guard);
  std::size_t taken = 0;
  auto it = entries.upper_bound(*after);
  for (; it != entries.end() && taken < kBatch; ++it) {
    *after = it->first;
    if (it->second.get() != &flushing && takeWritten(*it->second)) (*batch)[taken++] = it->second;
  }
  *more = it != entries.end();
  return taken;
}

}  // namespace

void noteWritten(OpenFile& file) {
  if (!file.unwritten.exchange(true, std::memory_order_relaxed)) {
    gUnwritten.fetch_add(1, std::memory_order_relaxed);
  }
}

bool takeWritten(OpenFile& file) {
  if (!file.unwritten.exchange(false, std::memory_order_relaxed)) return false;
  gUnwritten.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

void startWriteBackOfOthers(const OpenFile& flushing) {
  HANDLE after = nullptr;
  bool more = true;
  while (more && gUnwritten.load(std::memory_order_relaxed) > 0) {
    Batch batch;
    const std::size_t taken = takeBatch(flushing, &after, &more, &batch);
    // A failure only leaves the data to the file's own flush.
    for (std::size_t i = 0; i < taken; ++i) sys::startWriteBack(batch[i]->fd.get());
  }
}

}  // namespace winport
