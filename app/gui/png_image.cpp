/*
 * Decodes a PNG held in memory through libpng's simplified API: the header read gives the size of
 * the buffer, and the second read fills it.
 */
#include "app/gui/png_image.h"

#include <png.h>

#include <cstring>

namespace orbanite::gui {

std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, matching the buffer size above.
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

}  // namespace orbanite::gui
