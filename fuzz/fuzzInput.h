// How the fuzz targets read their input: strings of 16-bit code units.
//
// For ThreeStrings, the first two bytes give the lengths, in units, of the first two strings (each
// taken modulo what is left, plus one); the rest of the input, read as little-endian units, fills
// the first string, then the second, and what remains is the third. An odd last byte is dropped.
// Every sequence of units is reachable, lone surrogates, zeros and 0xFFFF included.
#ifndef FUZZ_FUZZINPUT_H
#define FUZZ_FUZZINPUT_H

#include <array>
#include <cstddef>
#include <cstdint>

#include <vcore/vx_wstring.h>

namespace vellum_fuzz {

// The bytes as little-endian units; an odd last byte is dropped.
inline vcore::vx_wstring Units(const std::uint8_t* data, std::size_t size) {
  vcore::vx_wstring units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<unsigned short>(data[i] | (data[i + 1] << 8));
  }
  return units;
}

inline std::array<vcore::vx_wstring, 3> ThreeStrings(const std::uint8_t* data, std::size_t size) {
  std::array<vcore::vx_wstring, 3> strings;
  if (size < 2) return strings;
  const vcore::vx_wstring units = Units(data + 2, size - 2);
  const std::size_t first = data[0] % (units.size() + 1);
  const std::size_t second = data[1] % (units.size() - first + 1);
  strings[0] = units.substr(0, first);
  strings[1] = units.substr(first, second);
  strings[2] = units.substr(first + second);
  return strings;
}

}  // namespace vellum_fuzz

#endif  // FUZZ_FUZZINPUT_H
