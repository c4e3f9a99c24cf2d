#include "handles.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace winport {
namespace handles {
namespace {

struct Table {
  std::mutex mutex;
  Entries entries;
  Entries::node_type spare;  // the room reserve() makes: a node to enter the next file in
  std::uintptr_t lastSerial = 0;
  std::atomic<std::size_t> namesHeld{0};  // the entries that hold their directory's name
};

Table& table() {
  static Table t;
  return t;
}

// The handles a thread used last, each with a weak reference to its entry. A handle value is
// never given out again, so a remembered value names its own entry or a closed one. The weak
// reference keeps the entry's memory but not its descriptor.
class RecentHandles {
 public:
  // The entry of `handle` if it is remembered and still open, else null.
  OpenFilePtr find(HANDLE handle) const {
    for (const Slot& slot : slots_) {
      if (slot.handle != handle) continue;
      OpenFilePtr file = slot.file.lock();
      if (file && !file->closed.load(std::memory_order_acquire)) return file;
      return nullptr;
    }
    return nullptr;
  }

  // Forgets `handle`, if it is remembered, and lets go of its entry's memory.
  void forget(HANDLE handle) {
    for (Slot& slot : slots_) {
      if (slot.handle == handle) slot = Slot{};
    }
  }

  // Remembers `file` as the entry of `handle`, in place of the handle used longest ago.
  void remember(HANDLE handle, const OpenFilePtr& file) {
    slots_[next_] = Slot{handle, file};
    next_ = (next_ + 1) % kSlots;
  }

 private:
  // A copy between two files reads one handle and writes another: both stay remembered.
  static constexpr std::size_t kSlots = 4;

  struct Slot {
    HANDLE handle = nullptr;
    std::weak_ptr<OpenFile> file;
  };
  std::array<Slot, kSlots> slots_;
  std::size_t next_ = 0;
};

// Set on a thread once its RecentHandles is destroyed (at the thread's end, or for the main
// thread before the static objects go), so that handles used or closed by destructors that run
// later are looked up in the table alone. A plain flag, which needs no destruction itself.
thread_local bool tRecentHandlesGone = false;

// The calling thread's recent handles, or null once they are gone.
RecentHandles* recentHandles() {
  struct Owner {
    ~Owner() { tRecentHandlesGone = true; }
    RecentHandles recent;
  };
  if (tRecentHandlesGone) return nullptr;
  thread_local Owner owner;
  return &owner.recent;
}

}  // namespace

Guard::Guard() : lock_(table().mutex) {}

void reserve(const Guard&) {
  Table& t = table();
  // No handle is null, so the node is made under that key and taken out at once.
  if (!t.spare) t.spare = t.entries.extract(t.entries.emplace(nullptr, nullptr).first);
}

HANDLE newValue(const Guard&) {
  // Multiples of four, as the system's are; they never reach all bits set. Each is greater
  // than every earlier one. A handle only names its object and is never dereferenced, so a
  // number cast to a pointer is the whole of it.
  return reinterpret_cast<HANDLE>(++table().lastSerial * 4);  // NOLINT(performance-no-int-to-ptr)
}

HANDLE insert(const Guard& guard, OpenFilePtr file) {
  reserve(guard);
  Table& t = table();
  // Greater than every earlier value, so it goes at the end.
  const HANDLE handle = newValue(guard);
  if (file->holdsName) t.namesHeld.fetch_add(1, std::memory_order_relaxed);
  t.spare.key() = handle;
  t.spare.mapped() = std::move(file);
  t.entries.insert(t.entries.end(), std::move(t.spare));
  return handle;
}

OpenFilePtr remove(const Guard&, HANDLE handle) {
  Table& t = table();
  const auto it = t.entries.find(handle);
  if (it == t.entries.end()) return nullptr;
  OpenFilePtr file = std::move(it->second);
  t.entries.erase(it);
  if (file->holdsName) t.namesHeld.fetch_sub(1, std::memory_order_relaxed);
  file->closed.store(true, std::memory_order_release);
  // A thread mostly closes the handles it used: their entries' memory goes with them. Another
  // thread that used the handle lets go of it when it has used a few others, or when it ends.
  if (RecentHandles* recent = recentHandles()) recent->forget(handle);
  return file;
}

const Entries& entries(const Guard&) { return table().entries; }

bool anyHoldsName() { return table().namesHeld.load(std::memory_order_relaxed) != 0; }

OpenFilePtr find(HANDLE handle) {
  RecentHandles* recent = recentHandles();
  if (recent != nullptr) {
    if (OpenFilePtr file = recent->find(handle)) return file;
  }
  OpenFilePtr file;
  {
    Guard guard;
    Table& t = table();
    const auto it = t.entries.find(handle);
    if (it == t.entries.end()) return nullptr;
    file = it->second;
  }
  if (recent != nullptr) recent->remember(handle, file);
  return file;
}

}  // namespace handles
}  // namespace winport
