/*
 * Decodes UTF-8 one code point at a time. The lead byte gives the length and the top bits, each
 * continuation byte adds six more, and a final range check refuses what the bit patterns alone let
 * through.
 */
#include "primitives/common/utf8.h"

namespace orbanite {

bool utf8_next_code_point(std::string_view text, std::size_t& i, std::uint32_t& code_point) {
  if (i >= text.size()) return false;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i);
  std::size_t length;
  std::uint32_t value;
  if (lead < 0x80) {
    code_point = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  // A subtraction cannot wrap here, since i is below the size.
  if (length > text.size() - i) return false;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest value that needs each length, indexed by length: the bytes C0 80 decode to 0,
  // below 0x80, and are refused as overlong.
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code_point = value;
  i += length;
  return true;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code_point = 0;
    if (!utf8_next_code_point(text, i, code_point)) return false;
  }
  return true;
}

}  // namespace orbanite
