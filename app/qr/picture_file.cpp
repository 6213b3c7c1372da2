#include "app/qr/picture_file.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/texts/qr_texts.h"

namespace orbanite::app {
namespace {

// What libjpeg may allocate for one picture (a progressive colour picture at
// the pixel budget keeps its coefficients: about 3 bytes a pixel).
constexpr long kJpegMemoryLimit = 768L * 1024 * 1024;

Error unreadable() { return fail(std::string(texts::kScanUnreadablePicture)); }
Error too_large() { return fail(std::string(texts::kScanPictureTooLarge)); }

bool within_budget(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

Result<LumaImage> decode_png_stream(std::FILE* file) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file)) {
    png_image_free(&image);
    return unreadable();
  }
  if (!within_budget(image.width, image.height)) {
    png_image_free(&image);
    return too_large();
  }
  // Grey output: colour pictures are reduced to their luma, and transparent
  // parts are laid on white, as a viewer shows them on a light page.
  image.format = PNG_FORMAT_GRAY;
  LumaImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.assign(PNG_IMAGE_SIZE(image), 255);
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return unreadable();
  }
  return decoded;
}

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the decoder's frame.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void jpeg_error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  std::longjmp(errors->back, 1);
}
void jpeg_quiet_message(j_common_ptr) {}

enum class JpegStatus { kOk, kUnreadable, kTooLarge };

// No C++ object with a destructor lives in this frame across the jump; the
// rows go into `out`, sized before the first row is read.
JpegStatus decode_jpeg_rows(std::FILE* file, LumaImage& out) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof(info));
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_error_exit;
  errors.manager.output_message = jpeg_quiet_message;
  if (setjmp(errors.back) != 0) {
    jpeg_destroy_decompress(&info);
    return JpegStatus::kUnreadable;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (!within_budget(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return JpegStatus::kTooLarge;
  }
  // libjpeg gives the luma channel itself for YCbCr and grey pictures.
  if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE) {
    jpeg_destroy_decompress(&info);
    return JpegStatus::kUnreadable;
  }
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  if (info.output_components != 1) {
    jpeg_destroy_decompress(&info);
    return JpegStatus::kUnreadable;
  }
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.pixels.resize(static_cast<std::size_t>(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return JpegStatus::kOk;
}

Result<LumaImage> decode_jpeg_stream(std::FILE* file) {
  LumaImage decoded;
  switch (decode_jpeg_rows(file, decoded)) {
    case JpegStatus::kOk:
      return decoded;
    case JpegStatus::kTooLarge:
      return too_large();
    case JpegStatus::kUnreadable:
      break;
  }
  return unreadable();
}

Result<LumaImage> decode_stream(std::FILE* file, PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return decode_png_stream(file);
    case PictureFormat::kJpeg:
      return decode_jpeg_stream(file);
    case PictureFormat::kUnknown:
      break;
  }
  return unreadable();
}

}  // namespace

PictureFormat picture_format_of(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == ".png") return PictureFormat::kPng;
  if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::kJpeg;
  return PictureFormat::kUnknown;
}

Result<LumaImage> read_picture_file(const std::filesystem::path& path) {
  const PictureFormat format = picture_format_of(path);
  if (format == PictureFormat::kUnknown) return unreadable();
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return unreadable();
  return decode_stream(file.get(), format);
}

}  // namespace orbanite::app
