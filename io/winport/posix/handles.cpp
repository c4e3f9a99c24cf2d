#include "handles.h"

#include <cstdint>

namespace winport {
namespace handles {
namespace {

struct Table {
  std::mutex mutex;
  Entries entries;
  Entries::node_type spare;  // the room reserve() makes: a node to enter the next file in
  std::uintptr_t lastSerial = 0;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Guard::Guard() : lock_(table().mutex) {}

void reserve(const Guard&) {
  Table& t = table();
  // No handle is null, so the node is made under that key and taken out at once.
  if (!t.spare) t.spare = t.entries.extract(t.entries.emplace(nullptr, nullptr).first);
}

HANDLE insert(const Guard& guard, OpenFilePtr file) {
  reserve(guard);
  Table& t = table();
  // Multiples of four, as the system's are; they never reach all bits set. Each is greater
  // than every earlier one, so it goes at the end. A handle only names its entry and is never
  // dereferenced, so a number cast to a pointer is the whole of it.
  const HANDLE handle =
      reinterpret_cast<HANDLE>(++t.lastSerial * 4);  // NOLINT(performance-no-int-to-ptr)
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
  return file;
}

const Entries& entries(const Guard&) { return table().entries; }

OpenFilePtr find(HANDLE handle) {
  Guard guard;
  Table& t = table();
  const auto it = t.entries.find(handle);
  return it == t.entries.end() ? nullptr : it->second;
}

}  // namespace handles
}  // namespace winport
