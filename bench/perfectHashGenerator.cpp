// Writes the perfect-hash table of the registered names as C++ source, at build time: every
// (namespace URI, local name) pair that the registry maps, with the identifier the registry
// gives it (the first registration of a name wins), placed so that one hash and one comparison
// find it. Usage: perfect_hash_generator OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <vcore/vx_wstring.h>

#include "names/nameTables.h"
#include "perfectHashFunctions.h"

namespace {

using vcore::vx_wstring;
using namespace vellum_bench::perfect_hash;

struct Key {
  vx_wstring uri;
  vx_wstring name;
  std::uint32_t id;
  std::uint32_t uriSlot = 0;
  std::uint32_t hash = 0;
};

std::vector<Key> registeredKeys() {
  std::vector<Key> keys;
  std::set<std::pair<vx_wstring, vx_wstring>> seen;
  for (const HtmlNS::XmlNsTable& table : HtmlNS::kNameTables) {
    const vx_wstring uri = vcore::make_wstring(table.uri);
    for (int i = 0; i < table.count; ++i) {
      const vx_wstring name = vcore::make_wstring(table.entries[i].name);
      if (seen.insert({uri, name}).second) keys.push_back({uri, name, table.entries[i].id});
    }
  }
  return keys;
}

struct UriHash {
  std::uint32_t position;
  std::uint32_t multiplier;
};

bool separatesUris(const std::vector<vx_wstring>& uris, UriHash hash) {
  std::set<std::uint32_t> slots;
  for (const vx_wstring& uri : uris) {
    slots.insert(uriSlot(uri.data(), uri.size(), hash.position, hash.multiplier));
  }
  return slots.size() == uris.size();
}

bool findUriHash(const std::vector<vx_wstring>& uris, UriHash* found) {
  for (std::uint32_t position = 0; position < 64; ++position) {
    for (std::uint32_t multiplier = 1; multiplier < 256; multiplier += 2) {
      if (separatesUris(uris, {position, multiplier})) {
        *found = {position, multiplier};
        return true;
      }
    }
  }
  return false;
}

struct Placement {
  std::uint32_t bucketCount;
  std::uint32_t slotCount;
  std::vector<std::uint32_t> seeds;
  std::vector<int> keyOfSlot;  // -1 for an empty slot
};

// Hash and displace: the largest buckets first, each given the first seed that sends all its
// keys to free slots.
bool place(const std::vector<Key>& keys, Placement* placement) {
  std::vector<std::vector<int>> buckets(placement->bucketCount);
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
    buckets[keys[i].hash % placement->bucketCount].push_back(i);
  }
  std::vector<std::uint32_t> order(placement->bucketCount);
  for (std::uint32_t b = 0; b < placement->bucketCount; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  placement->seeds.assign(placement->bucketCount, 0);
  placement->keyOfSlot.assign(placement->slotCount, -1);
  for (std::uint32_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t seed = 1; seed < 1000000 && !placed; ++seed) {
      std::vector<std::uint32_t> slots;
      for (int key : buckets[b]) {
        const std::uint32_t slot = mix(keys[key].hash ^ seed) % placement->slotCount;
        if (placement->keyOfSlot[slot] != -1 ||
            std::find(slots.begin(), slots.end(), slot) != slots.end()) {
          break;
        }
        slots.push_back(slot);
      }
      if (slots.size() != buckets[b].size()) continue;
      for (std::size_t i = 0; i < slots.size(); ++i) placement->keyOfSlot[slots[i]] = buckets[b][i];
      placement->seeds[b] = seed;
      placed = true;
    }
    if (!placed) return false;
  }
  return true;
}

// The units pool: every URI and name laid end to end, each with its terminating zero.
class Pool {
 public:
  std::uint32_t add(const vx_wstring& units) {
    const std::uint32_t at = static_cast<std::uint32_t>(units_.size());
    units_.insert(units_.end(), units.begin(), units.end());
    units_.push_back(0);
    return at;
  }
  void write(std::ostream& out) const {
    out << "constexpr unsigned short kPool[] = {";
    for (std::size_t i = 0; i < units_.size(); ++i) {
      out << (i % 16 == 0 ? "\n    " : " ") << units_[i] << ',';
    }
    out << "\n};\n\n";
  }

 private:
  std::vector<unsigned short> units_;
};

void write(std::ostream& out, const std::vector<vx_wstring>& uris, UriHash uriHash,
           const std::vector<Key>& keys, const Placement& placement) {
  Pool pool;
  std::vector<std::string> uriSlots(kUriSlotCount, "    {0, 0, false},\n");
  for (const vx_wstring& uri : uris) {
    const std::uint32_t slot =
        uriSlot(uri.data(), uri.size(), uriHash.position, uriHash.multiplier);
    uriSlots[slot] =
        "    {" + std::to_string(pool.add(uri)) + ", " + std::to_string(uri.size()) + ", true},\n";
  }
  std::vector<std::string> nameSlots;
  for (int key : placement.keyOfSlot) {
    if (key < 0) {
      nameSlots.push_back("    {0, 0xFF, 0},\n");
      continue;
    }
    char id[16];
    (void)std::snprintf(id, sizeof id, "0x%08X", keys[key].id);
    nameSlots.push_back("    {" + std::to_string(pool.add(keys[key].name)) + ", " +
                        std::to_string(keys[key].uriSlot) + ", " + id + "},\n");
  }

  out << "// Generated at build time by perfect_hash_generator from the registry's name tables.\n"
      << "// " << keys.size() << " names in " << placement.slotCount << " slots.\n\n";
  pool.write(out);
  out << "constexpr std::uint32_t kUriPosition = " << uriHash.position << ";\n"
      << "constexpr std::uint32_t kUriMultiplier = " << uriHash.multiplier << ";\n"
      << "constexpr UriSlot kUriSlots[kUriSlotCount] = {\n";
  for (const std::string& slot : uriSlots) out << slot;
  out << "};\n\n"
      << "constexpr std::uint32_t kBucketCount = " << placement.bucketCount << ";\n"
      << "constexpr std::uint32_t kBucketSeeds[kBucketCount] = {";
  for (std::size_t b = 0; b < placement.seeds.size(); ++b) {
    out << (b % 12 == 0 ? "\n    " : " ") << placement.seeds[b] << ',';
  }
  out << "\n};\n\n"
      << "constexpr std::uint32_t kSlotCount = " << placement.slotCount << ";\n"
      << "constexpr NameSlot kNameSlots[kSlotCount] = {\n";
  for (const std::string& slot : nameSlots) out << slot;
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: perfect_hash_generator OUTPUT\n";
    return 2;
  }
  std::vector<Key> keys = registeredKeys();
  std::vector<vx_wstring> uris;
  for (const Key& key : keys) {
    if (std::find(uris.begin(), uris.end(), key.uri) == uris.end()) uris.push_back(key.uri);
  }
  UriHash uriHash{};
  if (!findUriHash(uris, &uriHash)) {
    std::cerr << "perfect_hash_generator: no URI hash separates the namespaces\n";
    return 1;
  }
  for (Key& key : keys) {
    key.uriSlot = uriSlot(key.uri.data(), key.uri.size(), uriHash.position, uriHash.multiplier);
    key.hash = nameHash(key.name.c_str(), key.uriSlot);
  }

  Placement placement{};
  const std::uint32_t count = static_cast<std::uint32_t>(keys.size());
  for (std::uint32_t slack = 0;; ++slack) {
    placement.bucketCount = count / 4 + 1;
    placement.slotCount = count + count / 8 + slack * 16;
    if (place(keys, &placement)) break;
  }

  std::ofstream out(argv[1]);
  write(out, uris, uriHash, keys, placement);
  out.close();
  if (!out) {
    std::cerr << "perfect_hash_generator: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
