#include "names/nameRegistry.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "names/nameTables.h"

namespace {

using HtmlNS::NameRegistry;

std::size_t localNameCount(const NameRegistry& registry) {
  std::size_t total = 0;
  for (const auto& ns : registry.forward()) total += ns.second.size();
  return total;
}

std::size_t identifierCount(const NameRegistry& registry) {
  std::size_t total = 0;
  for (const auto& key : registry.inverse()) total += key.second.size();
  return total;
}

TEST(NameRegistryTest, HoldsEachNamespaceOnceAndEachIdentifierOnce) {
  NameRegistry registry;
  for (const HtmlNS::XmlNsTable& table : HtmlNS::kNameTables) registry.add(table);
  EXPECT_EQ(registry.forward().size(), 6u);    // the element and style tables share a URI
  EXPECT_EQ(localNameCount(registry), 1236u);  // their 11 shared names once
  EXPECT_EQ(registry.inverse().size(), 7u);
  EXPECT_EQ(identifierCount(registry), 1247u);

  unsigned int key = 0x01000000;
  for (const auto& entry : registry.inverse()) {
    EXPECT_EQ(entry.first, key);
    key += 0x01000000;
  }
}

TEST(NameRegistryTest, ATableWithoutRowsRegistersNothing) {
  const unsigned short uri[] = {'u', 0};
  NameRegistry registry;
  registry.add({uri, nullptr, 0});
  EXPECT_TRUE(registry.empty());
  EXPECT_TRUE(registry.inverse().empty());
}

TEST(NameRegistryTest, ClearEmptiesBothMaps) {
  NameRegistry registry;
  for (const HtmlNS::XmlNsTable& table : HtmlNS::kNameTables) registry.add(table);
  registry.clear();
  EXPECT_TRUE(registry.empty());
  EXPECT_TRUE(registry.inverse().empty());
}

}  // namespace
