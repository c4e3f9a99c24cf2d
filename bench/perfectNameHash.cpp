#include "perfectNameHash.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "perfectHashFunctions.h"

namespace vellum_bench {

namespace {

using namespace perfect_hash;

struct UriSlot {
  std::uint32_t offset;
  std::uint32_t length;
  bool used;
};

struct NameSlot {
  std::uint32_t offset;
  std::uint32_t uriSlot;  // 0xFF for an empty slot
  std::uint32_t id;
};

#include "perfectNameHash.inc"

const unsigned short kEmpty[] = {0};

std::size_t unitLength(const unsigned short* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

bool sameName(const unsigned short* a, const unsigned short* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == 0) return true;
  }
  return false;
}

}  // namespace

unsigned int perfectHashMap(const unsigned short* nsUri, const unsigned short* localName) {
  if (nsUri == nullptr) nsUri = kEmpty;
  if (localName == nullptr) return 0;
  const std::size_t length = unitLength(nsUri);
  const std::uint32_t uri = uriSlot(nsUri, length, kUriPosition, kUriMultiplier);
  const UriSlot& known = kUriSlots[uri];
  if (!known.used || known.length != length ||
      std::memcmp(kPool + known.offset, nsUri, length * sizeof *nsUri) != 0) {
    return 0;
  }
  const NameSlot& slot =
      kNameSlots[nameSlot(nameHash(localName, uri), kBucketSeeds, kBucketCount, kSlotCount)];
  if (slot.uriSlot != uri || !sameName(kPool + slot.offset, localName)) return 0;
  return slot.id;
}

}  // namespace vellum_bench
