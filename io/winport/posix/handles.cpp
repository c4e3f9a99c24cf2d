#include "handles.h"

#include <cstdint>

namespace winport {
namespace handles {
namespace {

struct Table {
  std::mutex mutex;
  Entries entries;
  std::uintptr_t lastSerial = 0;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Guard::Guard() : lock_(table().mutex) {}

HANDLE insert(const Guard&, OpenFilePtr file) {
  Table& t = table();
  // Multiples of four, as the system's are; they never reach all bits set.
  const HANDLE handle = reinterpret_cast<HANDLE>(++t.lastSerial * 4);
  t.entries.emplace_hint(t.entries.end(), handle, std::move(file));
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

std::size_t openCount() {
  Guard guard;
  return table().entries.size();
}

}  // namespace handles
}  // namespace winport
