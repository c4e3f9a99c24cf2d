// The name registry's lookups beside the standard hash maps that C++17 code would build from
// the same tables, and beside a perfect-hash table generated at build time, on a fixed shuffled
// mix of every registered name and identifier with one in five unknown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <htmlwriter/xmlName2ID.h>
#include <vcore/vx_wstring.h>

#include "allocationCounter.h"
#include "benchmarks.h"
#include "names/nameTables.h"
#include "perfectNameHash.h"
#include "rows.h"
#include "timedCall.h"

namespace vellum_bench {

namespace {

using HtmlNS::XmlName2ID;
using XmlNameStr = XmlName2ID::XmlNameStr;

std::u16string toU16(const unsigned short* units) {
  const vcore::vx_wstring_view view = vcore::make_view(units);
  return std::u16string(view.begin(), view.end());
}

// The registry as C++17 code would write it with the standard hash maps: one map of local
// names per namespace URI and one map from identifier to name, filled from the same tables in
// the same order, so that the first registration of a key wins as in the registry. A lookup
// builds its key strings from the pointers it is given.
class StandardMaps {
 public:
  void build() {
    for (const HtmlNS::XmlNsTable& table : HtmlNS::kNameTables) {
      auto& names = forward_[toU16(table.uri)];
      for (int i = 0; i < table.count; ++i) {
        const HtmlNS::XmlNameEntry& row = table.entries[i];
        names.emplace(toU16(row.name), row.id);
        inverse_.emplace(row.id, XmlNameStr{table.uri, row.name});
      }
    }
  }
  void clear() {
    forward_.clear();
    inverse_.clear();
  }
  unsigned int map(const unsigned short* nsUri, const unsigned short* localName) const {
    const auto names = forward_.find(toU16(nsUri));
    if (names == forward_.end()) return 0;
    const auto id = names->second.find(toU16(localName));
    return id == names->second.end() ? 0 : id->second;
  }
  XmlNameStr mapInverse(unsigned int id) const {
    const auto name = inverse_.find(id);
    return name == inverse_.end() ? XmlNameStr{nullptr, nullptr} : name->second;
  }

 private:
  std::unordered_map<std::u16string, std::unordered_map<std::u16string, unsigned int>> forward_;
  std::unordered_map<unsigned int, XmlNameStr> inverse_;
};

struct Name {
  const unsigned short* nsUri;
  const unsigned short* localName;
};

// The lookups of the benchmarks, each list shuffled with a fixed seed: every registered name
// (or identifier) once, and a quarter as many unknown ones, so one lookup in five finds
// nothing.
struct Mix {
  std::vector<Name> names;
  std::vector<unsigned int> ids;
  std::deque<vcore::vx_wstring> storage;  // the unknown names' units; a deque keeps them in place
  StandardMaps standardMaps;
};

const unsigned short* keep(Mix& mix, vcore::vx_wstring units) {
  mix.storage.push_back(std::move(units));
  return mix.storage.back().c_str();
}

void addUnknownNames(Mix& mix, std::size_t wanted) {
  const std::size_t known = mix.names.size();
  const vcore::vx_wstring strangerUri = vcore::from_utf8("urn:schemas-microsoft-com:office:word");
  for (std::size_t i = 0; mix.names.size() < known + wanted; ++i) {
    const Name& base = mix.names[(i * 7) % known];
    vcore::vx_wstring name = vcore::make_wstring(base.localName);
    switch (i % 4) {
      case 0:  // a registered name in a namespace that does not exist
        mix.names.push_back({keep(mix, strangerUri), base.localName});
        continue;
      case 1:  // one unit more
        name.push_back('x');
        break;
      case 2:  // the last unit dropped
        name.pop_back();
        break;
      default:  // a letter in the other case
        name[0] ^= 0x20;
        break;
    }
    if (mix.standardMaps.map(base.nsUri, name.c_str()) == 0) {
      mix.names.push_back({base.nsUri, keep(mix, std::move(name))});
    }
  }
}

void addUnknownIds(Mix& mix, std::size_t wanted) {
  const std::size_t known = mix.ids.size();
  for (unsigned int i = 0; mix.ids.size() < known + wanted; ++i) {
    const unsigned int base = mix.ids[(i * std::size_t{7}) % known];
    const unsigned int candidates[] = {
        base & 0xFF000000u,                          // local index 0
        base + 0x00100000u,                          // far past the table's end
        ((8 + i % 200) << 24) | (base & 0xFFFFFFu),  // no such namespace
        i,                                           // namespace 0
    };
    const unsigned int id = candidates[i % 4];
    if (mix.standardMaps.mapInverse(id).localName == nullptr) mix.ids.push_back(id);
  }
}

std::shared_ptr<Mix> makeMix() {
  auto mix = std::make_shared<Mix>();
  mix->standardMaps.build();
  for (const HtmlNS::XmlNsTable& table : HtmlNS::kNameTables) {
    for (int i = 0; i < table.count; ++i) {
      mix->names.push_back({table.uri, table.entries[i].name});
      mix->ids.push_back(table.entries[i].id);
    }
  }
  addUnknownNames(*mix, mix->names.size() / 4);
  addUnknownIds(*mix, mix->ids.size() / 4);
  // The same order in every run, so that runs compare.
  std::mt19937 random(20241107);  // NOLINT(cert-msc51-cpp)
  std::shuffle(mix->names.begin(), mix->names.end(), random);
  std::shuffle(mix->ids.begin(), mix->ids.end(), random);
  return mix;
}

// Whether two strings of the registry are both absent or hold the same units. The peers read
// their own copy of the name tables, so equal names need not be the same pointers.
bool sameString(const unsigned short* a, const unsigned short* b) {
  return (a == nullptr) == (b == nullptr) && vcore::make_view(a) == vcore::make_view(b);
}

// The three lookups must agree on every name of the mix, or the rows would compare different
// work.
void checkAgreement(const Mix& mix) {
  for (const Name& name : mix.names) {
    const unsigned int ours = XmlName2ID::map(name.nsUri, name.localName);
    if (ours != mix.standardMaps.map(name.nsUri, name.localName) ||
        ours != perfectHashMap(name.nsUri, name.localName)) {
      (void)std::fprintf(stderr, "registry benchmark: the lookups disagree on %s\n",
                         vcore::to_utf8(vcore::make_wstring(name.localName)).c_str());
      std::abort();
    }
  }
  for (unsigned int id : mix.ids) {
    const XmlNameStr ours = XmlName2ID::mapInverse(id);
    const XmlNameStr peer = mix.standardMaps.mapInverse(id);
    if (!sameString(ours.nsUri, peer.nsUri) || !sameString(ours.localName, peer.localName)) {
      (void)std::fprintf(stderr, "registry benchmark: the inverse lookups disagree on 0x%08X\n",
                         id);
      std::abort();
    }
  }
}

// Each call looks up the next entry of the list, round and round.
template <typename T, typename Lookup>
auto cycling(const std::shared_ptr<Mix>& mix, const std::vector<T> Mix::*list, Lookup lookup) {
  return [mix, list, lookup, next = std::size_t{0}]() mutable {
    const std::vector<T>& entries = (*mix).*list;
    const T& entry = entries[next];
    if (++next == entries.size()) next = 0;
    return lookup(*mix, entry);
  };
}

template <typename Empty, typename Load>
void benchmarkReload(benchmark::State& state, Empty empty, Load load) {
  unsigned long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    empty();
    state.ResumeTiming();
    const unsigned long before = allocationCount();
    load();
    allocations += allocationCount() - before;
  }
  reportAllocations(state, allocations);
}

}  // namespace

void registerRegistryBenchmarks() {
  XmlName2ID::init();
  const std::shared_ptr<Mix> mix = makeMix();
  checkAgreement(*mix);

  registerTimedCall("registry/map/ours", cycling(mix, &Mix::names, [](Mix&, const Name& n) {
                      return XmlName2ID::map(n.nsUri, n.localName);
                    }));
  registerTimedCall("registry/map/unordered_map",
                    cycling(mix, &Mix::names, [](Mix& m, const Name& n) {
                      return m.standardMaps.map(n.nsUri, n.localName);
                    }));
  registerTimedCall("registry/map/perfect_hash", cycling(mix, &Mix::names, [](Mix&, const Name& n) {
                      return perfectHashMap(n.nsUri, n.localName);
                    }));
  registerTimedCall("registry/mapInverse/ours", cycling(mix, &Mix::ids, [](Mix&, unsigned int id) {
                      return XmlName2ID::mapInverse(id).localName;
                    }));
  registerTimedCall("registry/mapInverse/unordered_map",
                    cycling(mix, &Mix::ids, [](Mix& m, unsigned int id) {
                      return m.standardMaps.mapInverse(id).localName;
                    }));
  // Only the loading is timed, not the emptying before it. Both end loaded, so the lookups
  // above find the tables whatever order the runs take.
  benchmark::RegisterBenchmark("registry/init/ours", [](benchmark::State& state) {
    benchmarkReload(
        state, [] { XmlName2ID::term(); }, [] { XmlName2ID::init(); });
  });
  benchmark::RegisterBenchmark("registry/init/unordered_map", [mix](benchmark::State& state) {
    benchmarkReload(
        state, [&] { mix->standardMaps.clear(); }, [&] { mix->standardMaps.build(); });
  });

  const Goal noAllocation{1.0, 0, 0};
  addComparison({"map vs unordered_map, key built per lookup", "registry/map/ours",
                 "registry/map/unordered_map", noAllocation});
  addComparison({"map vs perfect-hash table", "registry/map/ours", "registry/map/perfect_hash",
                 Goal{5.0, 0, 0}});
  addComparison({"mapInverse vs unordered_map", "registry/mapInverse/ours",
                 "registry/mapInverse/unordered_map", noAllocation});
  // "Well under a millisecond", read as at most half of one.
  addComparison({"init after term vs filling the unordered_maps", "registry/init/ours",
                 "registry/init/unordered_map", Goal{0, 0.5e-3, -1}});
}

}  // namespace vellum_bench
