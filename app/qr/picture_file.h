// Pictures picked for a scan, read as 8-bit greyscale (luma). A picture is
// outside input: its size is checked against a fixed budget from its header,
// before any pixel is decoded, and a file that does not decode is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "primitives/common/result.h"

namespace orbanite::app {

// The largest picture read: 100 megapixels, one byte each once grey.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

struct LumaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height, rows top-down
};

enum class PictureFormat { kPng, kJpeg, kUnknown };

// From the extension, whatever its case: "png", "jpg" or "jpeg".
PictureFormat picture_format_of(const std::filesystem::path& path);

// The picture in the format its extension names. Fails with
// "❌ Image trop grande : 100 mégapixels au plus." when the header announces
// more than the budget, and with "❌ Image illisible : ..." when the file
// cannot be read, its extension names no picture format, or it does not
// decode.
Result<LumaImage> read_picture_file(const std::filesystem::path& path);

}  // namespace orbanite::app
