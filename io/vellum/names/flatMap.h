// FlatMap: an ordered map kept as one sorted array of (key, value) rows, with a hash index over
// the rows. It orders and inserts like an ordered map (an existing key keeps its value) and
// walks its rows in key order, while a lookup hashes its key once and compares it with the few
// rows that share its slots; a lookup may use any key type that Hash, Equal and Compare accept
// beside Key.
#ifndef VELLUM_NAMES_FLATMAP_H
#define VELLUM_NAMES_FLATMAP_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace HtmlNS {

template <class Key, class Value, class Compare = std::less<>, class Hash = std::hash<Key>,
          class Equal = std::equal_to<>>
class FlatMap {
 public:
  using Row = std::pair<Key, Value>;
  using const_iterator = typename std::vector<Row>::const_iterator;

  // The value stored under key, or null. Allocates nothing.
  template <class K>
  const Value* find(const K& key) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = firstSlot(key);; slot = (slot + 1) & mask) {
      const std::uint32_t row = slots_[slot];
      if (row == kEmptySlot) return nullptr;
      if (equal_(rows_[row - 1].first, key)) return &rows_[row - 1].second;
    }
  }

  // The value stored under key. When key is absent, a row of Key(key) and Value(args...) is
  // inserted first; a present key keeps its value and args are not used. If an allocation
  // fails, the map is left as it was.
  template <class K, class... Args>
  Value& tryEmplace(const K& key, Args&&... args) {
    auto at = lowerBound(key);
    if (at == rows_.end() || compare_(key, at->first)) {
      std::vector<std::uint32_t> slots = emptySlots(rows_.size() + 1);
      const std::size_t index = static_cast<std::size_t>(at - rows_.begin());
      rows_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                    std::forward_as_tuple(std::forward<Args>(args)...));
      fillSlots(slots);
      slots_.swap(slots);
      at = rows_.begin() + static_cast<std::ptrdiff_t>(index);
    }
    return at->second;
  }

  // Inserts the rows of added whose key is neither in the map nor held by an earlier row of
  // added: a present key keeps its value (first wins). If an allocation fails, the map is left
  // as it was.
  void insertAll(std::vector<Row> added) {
    const auto keyLess = [this](const Row& a, const Row& b) { return compare_(a.first, b.first); };
    const auto sameKey = [this](const Row& a, const Row& b) {
      return !compare_(a.first, b.first) && !compare_(b.first, a.first);
    };
    // Stable sorting and merging keep equal keys in the order of their arrival, so keeping
    // the first of each run keeps the first registration.
    std::stable_sort(added.begin(), added.end(), keyLess);
    std::vector<Row> merged;
    merged.reserve(rows_.size() + added.size());
    std::vector<std::uint32_t> slots = emptySlots(rows_.size() + added.size());
    std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), keyLess);
    merged.erase(std::unique(merged.begin(), merged.end(), sameKey), merged.end());
    rows_.swap(merged);
    fillSlots(slots);
    slots_.swap(slots);
  }

  // Removes every row and releases the storage.
  void clear() noexcept {
    std::vector<Row>().swap(rows_);
    std::vector<std::uint32_t>().swap(slots_);
  }

  bool empty() const noexcept { return rows_.empty(); }
  std::size_t size() const noexcept { return rows_.size(); }
  const_iterator begin() const noexcept { return rows_.begin(); }
  const_iterator end() const noexcept { return rows_.end(); }

 private:
  // A slot holds the row's index plus one, or kEmptySlot.
  static constexpr std::uint32_t kEmptySlot = 0;

  // An index of a power of two slots, at most half of them taken by `rows` rows.
  static std::vector<std::uint32_t> emptySlots(std::size_t rows) {
    std::size_t count = 4;
    while (count < 2 * rows) count *= 2;
    return std::vector<std::uint32_t>(count, kEmptySlot);
  }

  // Where the search for key starts among `slotCount` slots: the key's hash spread over every
  // bit (Fibonacci hashing), so that keys which differ only in high bits, as namespace keys
  // do, still part.
  template <class K>
  std::size_t slotOf(const K& key, std::size_t slotCount) const noexcept {
    const std::uint64_t spread = static_cast<std::uint64_t>(hash_(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(spread >> 32) & (slotCount - 1);
  }
  template <class K>
  std::size_t firstSlot(const K& key) const noexcept {
    return slotOf(key, slots_.size());
  }

  // Enters every row into `slots`, which has room for them all. Allocates nothing.
  void fillSlots(std::vector<std::uint32_t>& slots) const noexcept {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
      std::size_t slot = slotOf(rows_[row].first, slots.size());
      while (slots[slot] != kEmptySlot) slot = (slot + 1) & mask;
      slots[slot] = static_cast<std::uint32_t>(row + 1);
    }
  }

  template <class K>
  auto lowerBound(const K& key) {
    return std::lower_bound(rows_.begin(), rows_.end(), key,
                            [this](const Row& row, const K& k) { return compare_(row.first, k); });
  }

  std::vector<Row> rows_;
  std::vector<std::uint32_t> slots_;
  Compare compare_;
  Hash hash_;
  Equal equal_;
};

}  // namespace HtmlNS

#endif  // VELLUM_NAMES_FLATMAP_H
