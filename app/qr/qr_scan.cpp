#include "app/qr/qr_scan.h"

// The text accessors in their UTF-8 form.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "wallet/vault/phrase_text.h"

namespace orbanite::app {
namespace {

// What the finder gives, less its stand-in for "nothing here": no format
// and no error. (A grid that failed to decode has an error and no format.)
ZXing::Results grids(const ZXing::ImageView& view, const ZXing::DecodeHints& hints) {
  ZXing::Results found = ZXing::ReadBarcodes(view, hints);
  std::erase_if(found, [](const ZXing::Result& result) { return result.format() == ZXing::BarcodeFormat::None && !result.error();
  });
  return found;
}

}  // namespace

QrScan scan_qr_code(const LumaImage& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return QrScan{QrScanStatus::kNoCode, {}};
  }
  const ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
  // Grids whose content fails to decode are asked for too, so that a found
  // but unreadable code is told apart from no code at all.
  auto hints = ZXing::DecodeHints()
                   .setFormats(ZXing::BarcodeFormat::QRCode)
                   .setTryHarder(true)
                   .setTryRotate(true)
                   .setReturnErrors(true);
  ZXing::Results found = grids(view, hints);
  // The finder drops a grid whose content fails; a picture made of nothing
  // but one code (a saved QR file) is then read again as such, which keeps
  // the failed grid.
  if (found.empty()) found = grids(view, hints.setIsPure(true));
  if (found.empty()) return QrScan{QrScanStatus::kNoCode, {}};
  const ZXing::Result& first = found.front();
  if (!first.isValid()) return QrScan{QrScanStatus::kUnreadable, {}};
  SecretString text = vault::normalize_text(first.text(), vault::NormalForm::kNfc);
  return QrScan{QrScanStatus::kRead, std::move(text.mutable_str())};
}

}  // namespace orbanite::app
