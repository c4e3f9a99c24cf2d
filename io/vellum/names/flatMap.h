// FlatMap: an ordered map kept as one sorted array of (key, value) rows. It orders and inserts
// like an ordered map (an existing key keeps its value) while its lookups walk contiguous
// memory, and a lookup may use any key type that Compare orders against Key.
#ifndef VELLUM_NAMES_FLATMAP_H
#define VELLUM_NAMES_FLATMAP_H

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace HtmlNS {

template <class Key, class Value, class Compare = std::less<>>
class FlatMap {
 public:
  using Row = std::pair<Key, Value>;
  using const_iterator = typename std::vector<Row>::const_iterator;

  // The value stored under key, or null. Allocates nothing.
  template <class K>
  const Value* find(const K& key) const noexcept {
    const const_iterator at = lowerBound(rows_, key);
    return at != rows_.end() && !compare_(key, at->first) ? &at->second : nullptr;
  }

  // The value stored under key. When key is absent, a row of Key(key) and Value(args...) is
  // inserted first; a present key keeps its value and args are not used. If an allocation
  // fails, the map is left as it was.
  template <class K, class... Args>
  Value& tryEmplace(const K& key, Args&&... args) {
    auto at = lowerBound(rows_, key);
    if (at == rows_.end() || compare_(key, at->first)) {
      at = rows_.emplace(at, std::piecewise_construct, std::forward_as_tuple(key),
                         std::forward_as_tuple(std::forward<Args>(args)...));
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
    std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), keyLess);
    merged.erase(std::unique(merged.begin(), merged.end(), sameKey), merged.end());
    rows_.swap(merged);
  }

  // Removes every row and releases the storage.
  void clear() noexcept { std::vector<Row>().swap(rows_); }

  bool empty() const noexcept { return rows_.empty(); }
  std::size_t size() const noexcept { return rows_.size(); }
  const_iterator begin() const noexcept { return rows_.begin(); }
  const_iterator end() const noexcept { return rows_.end(); }

 private:
  template <class Rows, class K>
  auto lowerBound(Rows& rows, const K& key) const {
    return std::lower_bound(rows.begin(), rows.end(), key,
                            [this](const Row& row, const K& k) { return compare_(row.first, k); });
  }

  std::vector<Row> rows_;
  Compare compare_;
};

}  // namespace HtmlNS

#endif  // VELLUM_NAMES_FLATMAP_H
