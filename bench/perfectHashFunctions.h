// The hash functions of the perfect-hash name table, shared by its build-time generator and its
// lookup so that both place every name in the same slot.
#ifndef BENCH_PERFECTHASHFUNCTIONS_H
#define BENCH_PERFECTHASHFUNCTIONS_H

#include <cstddef>
#include <cstdint>

namespace vellum_bench {
namespace perfect_hash {

// The namespace URIs are told apart by their length and one unit at a chosen position (the
// last one for shorter URIs), spread by a multiplier; the generator picks both so that every
// URI gets a slot of its own among kUriSlotCount.
constexpr std::uint32_t kUriSlotCount = 8;

inline std::uint32_t uriSlot(const unsigned short* uri, std::size_t length, std::uint32_t position,
                             std::uint32_t multiplier) {
  const std::uint32_t unit = length == 0 ? 0 : uri[position < length ? position : length - 1];
  return (static_cast<std::uint32_t>(length) + unit * multiplier) % kUriSlotCount;
}

// FNV-1a over the units of a zero-terminated name, started from the URI's slot.
inline std::uint32_t nameHash(const unsigned short* name, std::uint32_t uriSlot) {
  std::uint32_t h = 2166136261u ^ (uriSlot * 0x9E3779B1u);
  for (; *name != 0; ++name) {
    h ^= *name;
    h *= 16777619u;
  }
  return h;
}

// The finaliser of MurmurHash3: spreads a seeded hash over all 32 bits.
inline std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// The slot of a name: its hash picks a bucket, and the bucket's seed, chosen by the generator,
// sends every name of the bucket to a slot no other name takes.
inline std::uint32_t nameSlot(std::uint32_t hash, const std::uint32_t* bucketSeeds,
                              std::uint32_t bucketCount, std::uint32_t slotCount) {
  return mix(hash ^ bucketSeeds[hash % bucketCount]) % slotCount;
}

}  // namespace perfect_hash
}  // namespace vellum_bench

#endif  // BENCH_PERFECTHASHFUNCTIONS_H
