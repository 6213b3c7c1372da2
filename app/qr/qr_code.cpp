/*
 * Turns a text into a square grid of QR modules, and that grid into either a window texture or a
 * greyscale PNG. encode_qr comes first; its modules feed qr_texture_pixels directly, or go through
 * qr_picture, which enlarges them and adds the border, and then encode_grey_png. The calls share
 * no state, and the steps that can fail return a user-facing text in their Result. Modules,
 * picture and PNG bytes are held in SecretBytes, while the texture is a plain vector.
 */
#include "app/qr/qr_code.h"

#include <png.h>
#include <qrencode.h>

#include <cstring>
#include <string>

#include "app/texts/qr_texts.h"

namespace orbanite::app {

Result<QrModules> encode_qr(std::string_view text) {
  // The encoder takes a C string and would stop at the first NUL, giving a valid code for a
  // shortened text.
  if (text.find('\0') != std::string_view::npos) return fail(std::string(texts::kReceiveTooLong));
  SecretString terminated(text);
  // Case-sensitive, byte mode as the widest: the encoder splits the text
  // into numeric, alphanumeric and byte segments itself.
  QRcode* code = QRcode_encodeString(terminated.str().c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code == nullptr) return fail(std::string(texts::kReceiveTooLong));
  QrModules modules;
  modules.size = code->width;
  const std::size_t count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  modules.dark = SecretBytes(count);
  // Only bit 0 of a libqrencode module byte says dark or light; the others describe the module's
  // role and must be masked off.
  for (std::size_t i = 0; i < count; ++i) modules.dark[i] = code->data[i] & 1;
  // QRcode_free releases the memory without clearing it, so the wipe has to come first.
  secure_wipe(code->data, count);
  QRcode_free(code);
  return modules;
}

GreyPicture qr_picture(const QrModules& modules) {
  GreyPicture picture;
  // A 21-module code gives (21 + 2 * 4) * 10 = 290 pixels a side.
  picture.width = picture.height = (modules.size + 2 * kQrBorderModules) * kQrPixelsPerModule;
  const std::size_t side = static_cast<std::size_t>(picture.width);
  picture.pixels = SecretBytes(side * side);
  // Starting all white covers the border and the light modules, so the loops below paint dark ones
  // only.
  std::memset(picture.pixels.data(), 255, picture.pixels.size());
  const int border = kQrBorderModules * kQrPixelsPerModule;
  for (int y = 0; y < modules.size; ++y) {
    for (int x = 0; x < modules.size; ++x) {
      if (!modules.is_dark(x, y)) continue;
      const std::size_t left = static_cast<std::size_t>(border + x * kQrPixelsPerModule);
      for (int row = 0; row < kQrPixelsPerModule; ++row) {
        const std::size_t top = static_cast<std::size_t>(border + y * kQrPixelsPerModule + row);
        std::memset(picture.pixels.data() + top * side + left, 0, kQrPixelsPerModule);
      }
    }
  }
  return picture;
}

std::vector<std::uint8_t> qr_texture_pixels(const QrModules& modules) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(modules.size) * modules.size * 4);
  for (std::size_t i = 0; i < modules.dark.size(); ++i) {
    const std::uint8_t shade = modules.dark[i] ? 0 : 255;
    pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = shade;
    pixels[4 * i + 3] = 255;
  }
  return pixels;
}

Result<SecretBytes> encode_grey_png(const GreyPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call takes it as the
  // capacity and sets it to the bytes written.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr) || size == 0) {
    png_image_free(&image);
    return fail(std::string(texts::kQrSaveFailedBefore) + "PNG");
  }
  SecretBytes png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return fail(std::string(texts::kQrSaveFailedBefore) + "PNG");
  }
  png_image_free(&image);
  SecretBytes written(ByteView(png.data(), size));
  return written;
}

}  // namespace orbanite::app
