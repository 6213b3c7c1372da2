// Finding and reading the first QR code of a greyscale picture (zxing-cpp).
#pragma once

#include <string>

#include "app/qr/picture_file.h"

namespace orbanite::app {

enum class QrScanStatus {
  kRead,        // `text` holds the content, normalised to NFC
  kNoCode,      // no code grid found
  kUnreadable,  // a grid was found but its content did not decode
};

struct QrScan {
  QrScanStatus status = QrScanStatus::kNoCode;
  std::string text;
};

// Reads the first grid the finder returns; the others are not decoded.
QrScan scan_qr_code(const LumaImage& picture);

}  // namespace orbanite::app
