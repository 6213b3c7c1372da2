// QR codes of texts (libqrencode): level M, the smallest version that holds
// the text, segments chosen by the encoder. The same modules serve the
// texture of the window and the picture file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite::app {

// The modules of one code, row by row from the top-left corner: 1 dark,
// 0 light. The buffer wipes itself (a seed phrase's code is a secret).
struct QrModules {
  int size = 0;  // modules per side
  SecretBytes dark;

  bool is_dark(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x] != 0; }
};

// Fails with "❌ Texte trop long pour un QR Code." for a text beyond what
// level M holds, and for a text with a NUL byte.
Result<QrModules> encode_qr(std::string_view text);

// The picture file's layout: 8-bit grey, 10 x 10 pixels per module, a white
// border of 4 modules, so (size + 8) x 10 pixels square; dark 0, light 255.
inline constexpr int kQrPixelsPerModule = 10;
inline constexpr int kQrBorderModules = 4;

struct GreyPicture {
  int width = 0;
  int height = 0;
  SecretBytes pixels;  // width * height bytes, rows top-down
};

GreyPicture qr_picture(const QrModules& modules);

// The texture's layout: one RGBA pixel per module, no border; dark
// (0, 0, 0, 255), light (255, 255, 255, 255).
std::vector<std::uint8_t> qr_texture_pixels(const QrModules& modules);

// The picture as PNG bytes (8-bit greyscale, no alpha).
Result<SecretBytes> encode_grey_png(const GreyPicture& picture);

}  // namespace orbanite::app
