#include "handles.h"

#include <algorithm>
#include <cstdint>

namespace winport {
namespace handles {
namespace {

struct Table {
  std::mutex mutex;
  std::vector<std::pair<HANDLE, OpenFilePtr>> entries;
  std::uintptr_t lastSerial = 0;
};

Table& table() {
  static Table t;
  return t;
}

auto position(std::vector<std::pair<HANDLE, OpenFilePtr>>& entries, HANDLE handle) {
  return std::find_if(entries.begin(), entries.end(),
                      [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace

Guard::Guard() : lock_(table().mutex) {}

void reserve(const Guard&) {
  auto& entries = table().entries;
  if (entries.size() == entries.capacity()) {
    entries.reserve(std::max<std::size_t>(16, 2 * entries.size()));
  }
}

HANDLE insert(const Guard&, OpenFilePtr file) {
  Table& t = table();
  // Multiples of four, as the system's are; they never reach all bits set.
  const HANDLE handle = reinterpret_cast<HANDLE>(++t.lastSerial * 4);
  t.entries.emplace_back(handle, std::move(file));
  return handle;
}

OpenFilePtr remove(const Guard&, HANDLE handle) {
  Table& t = table();
  const auto it = position(t.entries, handle);
  if (it == t.entries.end()) return nullptr;
  OpenFilePtr file = std::move(it->second);
  t.entries.erase(it);
  return file;
}

const std::vector<std::pair<HANDLE, OpenFilePtr>>& entries(const Guard&) { return table().entries; }

OpenFilePtr find(HANDLE handle) {
  Guard guard;
  Table& t = table();
  const auto it = position(t.entries, handle);
  return it == t.entries.end() ? nullptr : it->second;
}

std::size_t openCount() {
  Guard guard;
  return table().entries.size();
}

}  // namespace handles
}  // namespace winport
