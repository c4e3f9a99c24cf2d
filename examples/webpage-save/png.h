// A small picture encoded as PNG, for the sample page to show.
#ifndef WEBPAGE_SAVE_PNG_H
#define WEBPAGE_SAVE_PNG_H

#include <cstdint>
#include <string>
#include <vector>

namespace webpage_save {

// An 8-bit RGB picture, rows from the top, three bytes a pixel.
struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> rgb;
};

// The bytes of a PNG file of `picture`, its image data compressed with zlib; empty when zlib
// runs out of memory.
std::string encodePng(const Picture& picture);

// A bar chart of `values` (0 to 100) on a white ground, `width` by `height` pixels.
Picture barChart(const std::vector<int>& values, std::uint32_t width, std::uint32_t height);

}  // namespace webpage_save

#endif  // WEBPAGE_SAVE_PNG_H
