// Fonts and pictures compiled into the binary.
#pragma once

#include <cstdint>
#include <span>

namespace orbanite::gui {

struct EmbeddedAssets {
  std::span<const std::uint8_t> font_regular;  // Noto Sans Regular
  std::span<const std::uint8_t> font_bold;     // Noto Sans Bold
  std::span<const std::uint8_t> font_symbols;  // symbols and emoji, merged behind the text fonts
  std::span<const std::uint8_t> font_last_resort;  // emoji the symbol font lacks, merged last
  std::span<const std::uint8_t> font_emoji;        // colour emoji (bitmap strikes), drawn over the above
  std::span<const std::uint8_t> icon_png;        // 1024 x 1024
  std::span<const std::uint8_t> background_png;  // 400 x 800
};

const EmbeddedAssets& embedded_assets();

}  // namespace orbanite::gui
