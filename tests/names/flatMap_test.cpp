#include "names/flatMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <vcore/vx_wstring.h>

#include "names/nameRegistry.h"

namespace {

using vcore::vx_wstring;
using namespace vcore::literals;
using Names = HtmlNS::FlatMap<vx_wstring, int, HtmlNS::UnitOrder, HtmlNS::UnitHash>;

std::vector<std::pair<vx_wstring, int>> rowsOf(const Names& names) {
  return {names.begin(), names.end()};
}

TEST(FlatMapTest, InsertAllKeepsTheFirstOfEqualKeys) {
  Names names;
  names.insertAll({{u"b"_vx, -1}, {u"d"_vx, -2}});
  // Each of the keys a to h arrives eight times, scrambled (a f c h e b g d, over and over);
  // b and d are present already. Enough rows that a sort which is not stable reorders them.
  std::vector<std::pair<vx_wstring, int>> added;
  added.reserve(64);
  for (int i = 0; i < 64; ++i) {
    added.emplace_back(vx_wstring(1, static_cast<unsigned short>('a' + i * 5 % 8)), i);
  }
  names.insertAll(added);
  const std::vector<std::pair<vx_wstring, int>> expected = {
      {u"a"_vx, 0}, {u"b"_vx, -1}, {u"c"_vx, 2}, {u"d"_vx, -2},
      {u"e"_vx, 4}, {u"f"_vx, 1},  {u"g"_vx, 6}, {u"h"_vx, 3}};
  EXPECT_EQ(rowsOf(names), expected);
}

TEST(FlatMapTest, TryEmplaceNeverChangesAPresentValue) {
  Names names;
  EXPECT_EQ(names.tryEmplace(vcore::vx_wstring_view(u"k"_vx), 1), 1);
  EXPECT_EQ(names.tryEmplace(vcore::vx_wstring_view(u"k"_vx), 2), 1);
  EXPECT_EQ(names.size(), 1u);
}

TEST(FlatMapTest, OrdersAndFindsUnitByUnitWithoutFolding) {
  Names names;
  const vx_wstring keys[] = {u"\u8000"_vx, u"colour"_vx, u"Color"_vx, u"col"_vx,
                             u"color"_vx,  u"\u00e9"_vx, u""_vx};
  int value = 0;
  std::vector<std::pair<vx_wstring, int>> added;
  for (const vx_wstring& key : keys) added.emplace_back(key, value++);
  names.insertAll(added);

  const std::vector<vx_wstring> order = {u""_vx,       u"Color"_vx,  u"col"_vx,   u"color"_vx,
                                         u"colour"_vx, u"\u00e9"_vx, u"\u8000"_vx};
  std::vector<vx_wstring> got;
  for (const auto& row : names) got.push_back(row.first);
  EXPECT_EQ(got, order);

  for (const auto& row : added) {
    const int* found = names.find(vcore::vx_wstring_view(row.first));
    ASSERT_NE(found, nullptr) << vcore::to_utf8(row.first);
    EXPECT_EQ(*found, row.second) << vcore::to_utf8(row.first);
  }
  for (const vx_wstring& absent : {u"COLOR"_vx, u"co"_vx, u"colors"_vx, u"\u7fff"_vx}) {
    EXPECT_EQ(names.find(vcore::vx_wstring_view(absent)), nullptr) << vcore::to_utf8(absent);
  }
}

// Keys that differ only in their high bits, as namespace keys do, and enough of them that the
// index grows and its searches wrap round; each way of inserting keeps every row findable.
TEST(FlatMapTest, FindsEveryKeyAfterEachWayOfInserting) {
  HtmlNS::FlatMap<unsigned int, unsigned int> ids;
  std::vector<std::pair<unsigned int, unsigned int>> added;
  for (unsigned int key = 1; key <= 40; ++key) {
    ids.tryEmplace(key << 24, key);
    for (unsigned int low = 1; low <= 25; ++low) added.emplace_back((key << 24) | low, low);
  }
  ids.insertAll(added);
  ids.tryEmplace(0u, 0u);
  for (unsigned int key = 1; key <= 40; ++key) {
    const unsigned int* high = ids.find(key << 24);
    ASSERT_NE(high, nullptr) << key;
    EXPECT_EQ(*high, key);
    for (unsigned int low = 1; low <= 25; ++low) {
      const unsigned int* found = ids.find((key << 24) | low);
      ASSERT_NE(found, nullptr) << key << "/" << low;
      EXPECT_EQ(*found, low);
    }
    EXPECT_EQ(ids.find((key << 24) | 26), nullptr) << key;
  }
  ASSERT_NE(ids.find(0u), nullptr);
  EXPECT_EQ(ids.find(41u << 24), nullptr);
  EXPECT_EQ(ids.size(), 40u * 26 + 1);
}

TEST(FlatMapTest, ClearRemovesEveryRow) {
  Names names;
  names.insertAll({{u"x"_vx, 1}});
  names.clear();
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(names.find(vcore::vx_wstring_view(u"x"_vx)), nullptr);
}

}  // namespace
