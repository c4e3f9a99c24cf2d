#include "png.h"

#include <algorithm>
#include <array>

#include <zlib.h>

namespace webpage_save {

namespace {

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// A chunk: length, type, data, and the CRC-32 of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  out += typed;
  putBigEndian(out,
               static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

// `raw` as a zlib stream at the best compression; empty when zlib runs out of memory.
std::string zlibCompressed(const std::string& raw) {
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return std::string();
  }
  out.resize(length);
  return out;
}

}  // namespace

std::string encodePng(const Picture& picture) {
  std::string header;
  putBigEndian(header, picture.width);
  putBigEndian(header, picture.height);
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

  std::string scanlines;
  const std::size_t stride = std::size_t{picture.width} * 3;
  for (std::uint32_t row = 0; row < picture.height; ++row) {
    scanlines += '\0';  // filter type None
    scanlines.append(reinterpret_cast<const char*>(picture.rgb.data()) + row * stride, stride);
  }

  const std::string data = zlibCompressed(scanlines);
  if (data.empty()) return std::string();
  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", data);
  putChunk(png, "IEND", std::string());
  return png;
}

Picture barChart(const std::vector<int>& values, std::uint32_t width, std::uint32_t height) {
  using Colour = std::array<std::uint8_t, 3>;
  static const Colour kBars[] = {{0x2E, 0x5C, 0x8A}, {0xE0, 0x7B, 0x39}, {0x4C, 0x9A, 0x5B}};
  const Colour kAxis = {0x60, 0x60, 0x60};

  Picture picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3, 0xFF)};
  auto paint = [&](std::uint32_t x, std::uint32_t y, const Colour& colour) {
    std::copy(colour.begin(), colour.end(), picture.rgb.begin() + (std::size_t{y} * width + x) * 3);
  };
  const std::uint32_t margin = 6, base = height - margin;
  for (std::uint32_t x = margin; x < width - margin; ++x) paint(x, base, kAxis);
  for (std::uint32_t y = margin; y <= base; ++y) paint(margin, y, kAxis);

  const std::uint32_t slot = (width - 2 * margin) / std::max<std::size_t>(values.size(), 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint32_t top = base - (base - margin) * std::clamp(values[i], 0, 100) / 100;
    const std::uint32_t left = margin + static_cast<std::uint32_t>(i) * slot + slot / 5;
    for (std::uint32_t x = left; x < left + slot * 3 / 5; ++x) {
      for (std::uint32_t y = top; y < base; ++y) paint(x, y, kBars[i % 3]);
    }
  }
  return picture;
}

}  // namespace webpage_save
