// Decoding of the embedded PNG pictures into RGBA pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orbanite::gui {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top-down
};

// Empty when the bytes are not a readable PNG.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> png);

}  // namespace orbanite::gui
